// The mixer shared by every audio backend: buffers, their cursors and the mixing of them into one
// stereo stream. Backends only decide who calls Render and where its output goes.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/audio.h"

namespace platform {

namespace {

std::atomic<bool> gForeground{true};

constexpr uint64_t kOneFrame = uint64_t(1) << 32;
// Render mixes in slices of this many frames so that its accumulator stays small.
constexpr int kSliceFrames = 1024;
constexpr int kMaxBufferBytes = 1 << 26;

// Hundredths of a decibel to an amplitude factor; the bottom of the range is silence outright.
float Attenuation(int hundredthsDb) {
  if (hundredthsDb <= kVolumeSilent) return 0.0f;
  return float(std::pow(10.0, double(hundredthsDb) / 2000.0));
}

}  // namespace

void SetAudioForeground(bool inFront) { gForeground.store(inFront); }

// ---- SoundBuffer ------------------------------------------------------------------------------

SoundBuffer::~SoundBuffer() {
  delete[] samples_;
  delete[] staging_;
}

uint8_t* SoundBuffer::Lock(int offset, int bytes) {
  std::lock_guard<std::mutex> hold(device_->lock_);
  if (lockOffset_ >= 0) return nullptr;
  const int half = bytes_ / 2;
  const bool whole = offset == 0 && bytes == bytes_;
  const bool halfRange = half % (channels_ * 2) == 0 && bytes == half && (offset == 0 || offset == half);
  if (!whole && !halfRange) return nullptr;
  if (!staging_) staging_ = new uint8_t[size_t(bytes_)];
  // The caller writes a copy; the mixer goes on reading its own samples until Unlock.
  std::memcpy(staging_ + offset, reinterpret_cast<uint8_t*>(samples_) + offset, size_t(bytes));
  lockOffset_ = offset;
  lockBytes_ = bytes;
  return staging_ + offset;
}

void SoundBuffer::Unlock() {
  std::lock_guard<std::mutex> hold(device_->lock_);
  if (lockOffset_ < 0) return;
  std::memcpy(reinterpret_cast<uint8_t*>(samples_) + lockOffset_, staging_ + lockOffset_, size_t(lockBytes_));
  lockOffset_ = -1;
  lockBytes_ = 0;
}

void SoundBuffer::Play(bool looping) {
  std::lock_guard<std::mutex> hold(device_->lock_);
  playing_ = true;
  looping_ = looping;
}

void SoundBuffer::Stop() {
  std::lock_guard<std::mutex> hold(device_->lock_);
  playing_ = false;
}

bool SoundBuffer::IsPlaying() const {
  std::lock_guard<std::mutex> hold(device_->lock_);
  return playing_;
}

bool SoundBuffer::IsLooping() const {
  std::lock_guard<std::mutex> hold(device_->lock_);
  return looping_;
}

bool SoundBuffer::SetPosition(int byte) {
  if (byte < 0 || byte >= bytes_) return false;
  std::lock_guard<std::mutex> hold(device_->lock_);
  cursor_ = uint64_t(byte / (channels_ * 2)) << 32;
  return true;
}

int SoundBuffer::GetPosition() const {
  std::lock_guard<std::mutex> hold(device_->lock_);
  return int(cursor_ >> 32) * channels_ * 2;
}

bool SoundBuffer::SetVolume(int hundredthsDb) {
  if (hundredthsDb < kVolumeSilent || hundredthsDb > kVolumeFull) return false;
  std::lock_guard<std::mutex> hold(device_->lock_);
  volume_ = hundredthsDb;
  UpdateGains();
  return true;
}

bool SoundBuffer::SetPan(int hundredthsDb) {
  if (hundredthsDb < kPanLeft || hundredthsDb > kPanRight) return false;
  std::lock_guard<std::mutex> hold(device_->lock_);
  pan_ = hundredthsDb;
  UpdateGains();
  return true;
}

bool SoundBuffer::SetFrequency(int hz) {
  if (hz != kFrequencyOriginal && (hz < kFrequencyMin || hz > kFrequencyMax)) return false;
  std::lock_guard<std::mutex> hold(device_->lock_);
  frequency_ = hz;
  return true;
}

int SoundBuffer::GetVolume() const {
  std::lock_guard<std::mutex> hold(device_->lock_);
  return volume_;
}

int SoundBuffer::GetPan() const {
  std::lock_guard<std::mutex> hold(device_->lock_);
  return pan_;
}

int SoundBuffer::GetFrequency() const {
  std::lock_guard<std::mutex> hold(device_->lock_);
  return frequency_ == kFrequencyOriginal ? kAudioRate : frequency_;
}

void SoundBuffer::UpdateGains() {
  const float gain = Attenuation(volume_);
  // A pan towards one side attenuates only the other.
  gainLeft_ = gain * (pan_ > 0 ? Attenuation(-pan_) : 1.0f);
  gainRight_ = gain * (pan_ < 0 ? Attenuation(pan_) : 1.0f);
}

// ---- AudioDevice ------------------------------------------------------------------------------

AudioDevice::~AudioDevice() {
  for (SoundBuffer*& slot : slots_) {
    delete slot;
    slot = nullptr;
  }
  delete[] accumulator_;
}

SoundBuffer* AudioDevice::CreateBuffer(int channels, int bytes) {
  if (channels != 1 && channels != 2) return nullptr;
  if (bytes <= 0 || bytes > kMaxBufferBytes || bytes % (channels * 2) != 0) return nullptr;
  std::lock_guard<std::mutex> hold(lock_);
  for (SoundBuffer*& slot : slots_) {
    if (slot) continue;
    SoundBuffer* b = new SoundBuffer;
    b->device_ = this;
    b->channels_ = channels;
    b->bytes_ = bytes;
    b->frames_ = bytes / (channels * 2);
    b->samples_ = new int16_t[size_t(bytes / 2)]();
    slot = b;
    return b;
  }
  return nullptr;
}

void AudioDevice::DestroyBuffer(SoundBuffer* buffer) {
  if (!buffer) return;
  std::lock_guard<std::mutex> hold(lock_);
  for (SoundBuffer*& slot : slots_) {
    if (slot == buffer) {
      delete slot;
      slot = nullptr;
      return;
    }
  }
}

uint64_t AudioDevice::FramesRendered() const {
  std::lock_guard<std::mutex> hold(lock_);
  return framesRendered_;
}

void AudioDevice::Render(int16_t* out, int frames) {
  if (frames <= 0) return;
  std::lock_guard<std::mutex> hold(lock_);
  if (!accumulator_) accumulator_ = new float[2 * kSliceFrames];
  const bool audible = gForeground.load();
  for (int done = 0; done < frames;) {
    const int n = std::min(frames - done, kSliceFrames);
    std::fill(accumulator_, accumulator_ + 2 * n, 0.0f);
    for (SoundBuffer* b : slots_) {
      if (b && b->playing_) MixBuffer(*b, accumulator_, n);
    }
    if (out) {
      int16_t* o = out + 2 * done;
      if (!audible) {
        std::memset(o, 0, sizeof(int16_t) * 2 * size_t(n));
      } else {
        for (int i = 0; i < 2 * n; ++i) {
          const float v = std::clamp(accumulator_[i], -32768.0f, 32767.0f);
          o[i] = int16_t(std::lrint(v));
        }
      }
    }
    done += n;
  }
  framesRendered_ += uint64_t(frames);
}

// Adds `frames` output frames of one buffer to acc and advances its cursor at the buffer's rate.
// Between two source frames the sample is interpolated linearly; the frame after the last is the
// first again when looping, and the last itself otherwise.
void AudioDevice::MixBuffer(SoundBuffer& b, float* acc, int frames) {
  const int rate = b.frequency_ == kFrequencyOriginal ? kAudioRate : b.frequency_;
  const uint64_t step = (uint64_t(rate) << 32) / kAudioRate;
  const uint64_t end = uint64_t(b.frames_) << 32;
  const uint64_t lastFrame = end - kOneFrame;
  const float gl = b.gainLeft_;
  const float gr = b.gainRight_;
  const int16_t* s = b.samples_;
  const int ch = b.channels_;

  if (gl == 0.0f && gr == 0.0f) {
    // Inaudible: only time passes.
    const uint64_t c = b.cursor_ + step * uint64_t(frames);
    if (c < end) {
      b.cursor_ = c;
    } else if (b.looping_) {
      b.cursor_ = c % end;
    } else {
      b.playing_ = false;
      b.cursor_ = 0;
    }
    return;
  }

  // The fraction goes through a signed 31-bit value: that conversion is the processor's cheap one.
  constexpr float kFrac = 1.0f / 2147483648.0f;
  uint64_t c = b.cursor_;
  int i = 0;
  while (i < frames) {
    if (c >= end) {
      if (!b.looping_) {
        b.playing_ = false;
        c = 0;
        break;
      }
      c %= end;
    }
    if (c < lastFrame) {
      // Every frame of this run has its successor inside the buffer.
      const uint64_t room = (lastFrame - c + step - 1) / step;
      const int n = int(std::min<uint64_t>(room, uint64_t(frames - i)));
      float* a = acc + 2 * i;
      if (ch == 1) {
        for (int k = 0; k < n; ++k) {
          const uint32_t idx = uint32_t(c >> 32);
          const int32_t f = int32_t(uint32_t(c) >> 17);  // 15 bits of fraction
          const int32_t s0 = s[idx];
          const float v = float(s0 + (((int32_t(s[idx + 1]) - s0) * f) >> 15));
          a[2 * k] += v * gl;
          a[2 * k + 1] += v * gr;
          c += step;
        }
      } else {
        for (int k = 0; k < n; ++k) {
          const size_t idx = size_t(c >> 32) * 2;
          const int32_t f = int32_t(uint32_t(c) >> 17);
          const int32_t l0 = s[idx], r0 = s[idx + 1];
          a[2 * k] += float(l0 + (((int32_t(s[idx + 2]) - l0) * f) >> 15)) * gl;
          a[2 * k + 1] += float(r0 + (((int32_t(s[idx + 3]) - r0) * f) >> 15)) * gr;
          c += step;
        }
      }
      i += n;
    } else {
      // The last source frame: its successor wraps or holds.
      const size_t idx = size_t(c >> 32) * size_t(ch);
      const size_t next = b.looping_ ? 0 : idx;
      const float f = float(int32_t(uint32_t(c) >> 1)) * kFrac;
      const float l0 = s[idx], r0 = s[idx + size_t(ch - 1)];
      const float l1 = s[next], r1 = s[next + size_t(ch - 1)];
      acc[2 * i] += (l0 + (l1 - l0) * f) * gl;
      acc[2 * i + 1] += (r0 + (r1 - r0) * f) * gr;
      c += step;
      ++i;
    }
  }
  if (c >= end) {
    if (b.looping_) {
      c %= end;
    } else {
      b.playing_ = false;
      c = 0;
    }
  }
  b.cursor_ = c;
}

}  // namespace platform
