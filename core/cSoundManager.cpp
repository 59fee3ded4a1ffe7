#include "core/cSoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/MemoryManager.h"
#include "core/cConsole.h"
#include "core/cFileSystem.h"
#include "platform/audio.h"
#include "platform/files.h"

namespace {

cSoundManager* gSoundManager = nullptr;

constexpr int32_t kMusicChannels = 2;
constexpr int32_t kEffectChannels = 1;
constexpr int32_t kStreamFrameBytes = 4;  // stereo, 16 bits
// The longest effect kept decoded: ten minutes of mono at the mixing rate.
constexpr int64_t kMaxEffectFrames = int64_t(platform::kAudioRate) * 600;

bool FiniteNumber(float v) { return std::isfinite(v); }

const char kAudioFolder[] = "Data/Audio";
std::string gAudioFolder = kAudioFolder;

// A sound path ("Data/Audio/" + name + ".ogg") to the file on disk. The name comes from scripts, so
// it is resolved below the audio folder, which it may not leave.
bool ResolveSoundFile(const cString& path, std::string& out) {
  const int32_t prefix = int32_t(sizeof kAudioFolder);  // the folder and its slash
  if (path.GetLength() < prefix) return false;
  return platform::ResolvePath(gAudioFolder.c_str(), path.CStr() + prefix, out);
}

void ReportMissingSound(const cString& path) {
  if (cFileSystem* fs = cFileSystem::GetInstance()) fs->ReportMissing(path);
}

// Linear resampling of mono samples to the mixing rate. Answers the new block and its frame count.
int16_t* ResampleToMixRate(const int16_t* in, int64_t frames, int32_t rate, int64_t& outFrames) {
  outFrames = (frames - 1) * platform::kAudioRate / rate + 1;
  if (outFrames <= 0 || outFrames > kMaxEffectFrames) return nullptr;
  auto* out = static_cast<int16_t*>(MemoryAlloc(size_t(outFrames) * 2, "cSoundManager", __LINE__));
  if (!out) return nullptr;
  for (int64_t i = 0; i < outFrames; ++i) {
    const int64_t num = i * rate;
    const int64_t at = num / platform::kAudioRate;
    const float f = float(num % platform::kAudioRate) / float(platform::kAudioRate);
    const float a = in[at];
    const float b = at + 1 < frames ? in[at + 1] : a;
    out[i] = int16_t(std::lrint(a + (b - a) * f));
  }
  return out;
}

}  // namespace

// ---- cSoundData -------------------------------------------------------------------------------

cSoundData::~cSoundData() { MemoryFree(pcm); }

// ---- cSoundChannel ----------------------------------------------------------------------------

cSoundChannel::cSoundChannel(cSoundManager* owner, platform::AudioDevice* audio, int32_t channelCount,
                             int32_t bytes)
    : manager(owner), device(audio), bufferBytes(bytes), bufferChannels(channelCount) {
  if (device) buffer = device->CreateBuffer(channelCount, bytes);
}

cSoundChannel::~cSoundChannel() {
  decoder.Close();
  if (device && buffer) device->DestroyBuffer(buffer);
  buffer = nullptr;
}

int32_t cSoundChannel::VolumeToBuffer(float v) {
  if (!FiniteNumber(v)) return platform::kVolumeSilent;
  const double db = 100.0 - 100.0 * std::pow(100.0, 1.0 - double(v));
  // Beyond 0..1 the formula leaves the buffer's range, which the buffer would refuse.
  return int32_t(std::clamp(std::trunc(db), double(platform::kVolumeSilent), double(platform::kVolumeFull)));
}

void cSoundChannel::ApplyVolume() {
  if (buffer) buffer->SetVolume(VolumeToBuffer(volume * scale));
}

// Buffer volume -10000, stop, position 0.
void cSoundChannel::Silence() {
  if (!buffer) return;
  buffer->SetVolume(platform::kVolumeSilent);
  buffer->Stop();
  buffer->SetPosition(0);
}

// Rewinds and starts the buffer looping; the played count starts again with it.
void cSoundChannel::StartBuffer() {
  playedBytes = 0;
  lastPosition = 0;
  if (!buffer) return;
  buffer->SetPosition(0);
  buffer->Play(true);
}

void cSoundChannel::TrackPlayed() {
  if (!buffer) return;
  const int32_t pos = buffer->GetPosition();
  playedBytes += pos >= lastPosition ? pos - lastPosition : pos + bufferBytes - lastPosition;
  lastPosition = pos;
}

bool cSoundChannel::RefillDue() const {
  const bool inSecondHalf = buffer->GetPosition() >= bufferBytes / 2;
  return fillSecondHalf ? !inSecondHalf : inSecondHalf;
}

void cSoundChannel::Stop() {
  Silence();
  sound = nullptr;
  playing = false;
  dataEnd = -1;
}

void cSoundChannel::StopStream() {
  if (!decoder.IsOpen()) return;
  Stop();
  decoder.Close();
}

void cSoundChannel::SetVolume(float v) {
  volume = targetVolume = v;
  ApplyVolume();
}

void cSoundChannel::SetScale(float s) {
  scale = s;
  ApplyVolume();
}

void cSoundChannel::SetPan(float p) {
  pan = FiniteNumber(p) ? std::clamp(p, -1.0f, 1.0f) : 0.0f;
  if (buffer) buffer->SetPan(int32_t(pan * 10000.0f));
}

void cSoundChannel::SetPitch(float p) {
  pitch = p;
  const double hz = std::trunc(double(p) * platform::kAudioRate);
  // The buffer refuses rates outside its range and keeps the old one.
  if (buffer && std::isfinite(hz) && hz >= 0 && hz <= platform::kFrequencyMax) buffer->SetFrequency(int32_t(hz));
}

// Copies effect data from soundPos. A looping sound starts again from its beginning as often as
// the room asks; a sound played once leaves the rest silent.
void cSoundChannel::WriteSound(uint8_t* dst, int32_t bytes) {
  const int32_t size = sound->byteSize;
  int32_t done = 0;
  while (done < bytes) {
    if (soundPos >= size) {
      if (!loop) break;
      soundPos = 0;
    }
    const int32_t n = std::min(bytes - done, size - soundPos);
    std::memcpy(dst + done, sound->pcm + soundPos, size_t(n));
    soundPos += n;
    done += n;
  }
  std::memset(dst + done, 0, size_t(bytes - done));
}

// Decodes music into dst. The end of the stream loops back to its start; a stream that yields
// nothing right after going back to its start, or that fails to read, ends: the rest is silent,
// the end is recorded, and false is answered.
bool cSoundChannel::WriteStream(uint8_t* dst, int32_t bytes) {
  int32_t done = 0;
  if (dataEnd < 0) {
    bool rewound = false;
    while (done < bytes) {
      const int32_t n =
          decoder.ReadFrames(reinterpret_cast<int16_t*>(dst + done), (bytes - done) / kStreamFrameBytes, kMusicChannels);
      if (n > 0) {
        done += n * kStreamFrameBytes;
        streamWritten += n * kStreamFrameBytes;
        rewound = false;
        continue;
      }
      if (n == 0 && !rewound && decoder.SeekFrame(0)) {
        rewound = true;
        continue;
      }
      dataEnd = streamWritten;
      break;
    }
  }
  std::memset(dst + done, 0, size_t(bytes - done));
  return dataEnd < 0;
}

void cSoundChannel::Play(const cString& name, float newVolume, float newPan, float newPitch, bool looping) {
  if (playing) Stop();
  sound = manager ? manager->GetSound(name) : nullptr;
  loop = looping;
  if (!sound || !buffer) {
    sound = nullptr;
    return;
  }
  playing = true;
  dataEnd = -1;
  uint8_t* dst = buffer->Lock(0, bufferBytes);
  soundPos = 0;
  if (dst) WriteSound(dst, bufferBytes);
  buffer->Unlock();
  fillSecondHalf = false;
  playedBytes = 0;
  lastPosition = 0;
  buffer->SetPosition(0);
  // A sound that fits the buffer and is played once needs no refills: the buffer plays it once.
  // Anything else loops the buffer and is fed by refills.
  buffer->Play(loop || sound->byteSize >= bufferBytes);
  if (!loop) dataEnd = sound->byteSize;
  volume = targetVolume = newVolume;
  ApplyVolume();
  SetPitch(newPitch);
  SetPan(newPan);
}

void cSoundChannel::PlayMusic(const cString& name, float newVolume, int32_t transition, float fadeTime,
                              int32_t startOffset) {
  const cString path = cSoundManager::SoundPath(name);
  if (path == musicPath) return;
  musicPath = path;
  // A negative or broken fade time would fade the wrong way for ever: it counts as none.
  if (!FiniteNumber(fadeTime) || fadeTime < 0) fadeTime = 0;
  pendingTransition = transition;
  pendingFadeTime = fadeTime;
  pendingOffset = startOffset;
  if (transition == kNoTransition) {
    if (OpenStream(startOffset)) {
      StartBuffer();
      volume = targetVolume = newVolume;
      ApplyVolume();
    }
  } else if (transition == kTransitionAfterFade || transition == kTransitionFadeIn) {
    targetVolume = 0;
    if (fadeTime == 0) {
      volume = 0;
      fadeRate = 0;
      ApplyVolume();
    } else {
      fadeRate = 1.0f / fadeTime;
    }
  }
  pendingVolume = newVolume;
}

bool cSoundChannel::OpenStream(int32_t offset) {
  StopStream();
  std::string file;
  bool opened = ResolveSoundFile(musicPath, file) && decoder.Open(file.c_str());
  if (!opened && !file.empty() && !platform::IsFile(file)) ReportMissingSound(musicPath);
  // The music buffer is stereo: a mono stream is widened, anything with more channels is refused
  // rather than played as two of them.
  if (opened && decoder.GetChannels() != 1 && decoder.GetChannels() != kMusicChannels) {
    Log("Cannot play music \"" + musicPath + "\": " + cString::FromInt(decoder.GetChannels()) + " channels", 2);
    decoder.Close();
    opened = false;
  }
  if (opened && decoder.GetRate() != platform::kAudioRate &&
      (decoder.GetRate() < platform::kFrequencyMin || decoder.GetRate() > platform::kFrequencyMax)) {
    Log("Cannot play the sample rate of \"" + musicPath + "\"", 2);
    decoder.Close();
    opened = false;
  }
  if (opened) {
    streaming = true;
    playing = true;
    sound = nullptr;
    dataEnd = -1;
    streamWritten = 0;
    if (offset < 0 || !decoder.SeekFrame(offset / kStreamFrameBytes)) decoder.SeekFrame(0);
    uint8_t* dst = buffer ? buffer->Lock(0, bufferBytes) : nullptr;
    if (dst) WriteStream(dst, bufferBytes);
    if (buffer) buffer->Unlock();
    fillSecondHalf = false;
    // Music of another rate plays at its own rate.
    if (buffer) buffer->SetFrequency(decoder.GetRate() == platform::kAudioRate ? platform::kFrequencyOriginal : decoder.GetRate());
    if (streamWritten > 0) return true;
    // Not a single sample: an empty stream stops instead of looping over nothing.
    decoder.Close();
  }
  if (playing) {
    volume = targetVolume = 0;
    Stop();
  }
  dataEnd = -1;
  targetVolume = 0;
  pendingTransition = 0;
  pendingFadeTime = 0;
  return false;
}

// One refill of the half the play cursor has left, from the effect or from the stream. A channel
// whose data has been played to its end stops (a stream also closes its decoder); an effect
// buffer that played once stops by itself.
void cSoundChannel::Feed() {
  TrackPlayed();
  const bool ended = dataEnd >= 0 && playedBytes >= dataEnd;
  if (ended || (!streaming && !buffer->IsPlaying())) {
    if (streaming) {
      StopStream();
    } else {
      Stop();
    }
    return;
  }
  if (!RefillDue()) return;
  const int32_t half = bufferBytes / 2;
  uint8_t* dst = buffer->Lock(fillSecondHalf ? half : 0, half);
  // The half being refilled has been played; after the data end it becomes silence so that
  // nothing stale repeats before the end is noticed.
  if (dst) {
    if (streaming) {
      WriteStream(dst, half);
    } else {
      WriteSound(dst, half);
    }
  }
  buffer->Unlock();
  fillSecondHalf = !fillSecondHalf;
}

void cSoundChannel::Update(float dt) {
  // 1. A transition that waits for its fade-out.
  bool skipFeeding = false;
  if (pendingTransition != 0) {
    const bool fadeOrStart = pendingTransition == kTransitionAfterFade || pendingTransition == kTransitionFadeIn;
    bool start = false;
    if (fadeOrStart && (!playing || fadeRate == 0)) {
      if (OpenStream(pendingOffset)) {
        StartBuffer();
        start = true;
      } else {
        skipFeeding = true;
      }
    } else if (pendingTransition == kTransitionStop && (!playing || fadeRate == 0)) {
      if (playing) Stop();
      pendingTransition = 0;
      pendingFadeTime = 0;
    }
    if (start) {
      fillSecondHalf = false;
      if (pendingTransition == kTransitionAfterFade) {
        volume = targetVolume = pendingVolume;
        ApplyVolume();
      } else {
        targetVolume = pendingVolume;
        if (pendingFadeTime == 0) {
          volume = pendingVolume;
          ApplyVolume();
        } else {
          fadeRate = 1.0f / pendingFadeTime;
        }
      }
      pendingTransition = 0;
      pendingFadeTime = 0;
    }
  }

  // 2. Feeding.
  if (!skipFeeding && playing && buffer) {
    if (streaming || sound) {
      Feed();
    } else {
      playing = false;
    }
  }

  // 3. Fade.
  if (fadeRate != 0) {
    if (targetVolume > volume) {
      volume += fadeRate * dt;
      if (volume >= targetVolume) {
        volume = targetVolume;
        fadeRate = 0;
      }
    } else if (targetVolume < volume) {
      volume -= fadeRate * dt;
      if (volume <= targetVolume) {
        volume = targetVolume;
        fadeRate = 0;
      }
    } else {
      fadeRate = 0;
    }
    ApplyVolume();
  }
}

// ---- cSoundManager ----------------------------------------------------------------------------

cSoundManager::cSoundManager() { Create(platform::OpenAudioDevice()); }

cSoundManager::cSoundManager(platform::AudioDevice* given) { Create(given); }

void cSoundManager::Create(platform::AudioDevice* given) {
  gSoundManager = this;
  device = given;
  noDevice = device == nullptr;
  if (noDevice) {
    Log("Warning! No sound device!", 0);
    return;
  }
  channels[0] = new cSoundChannel(this, device, kMusicChannels, platform::kMusicBufferBytes);
  for (int32_t i = 1; i < kChannelCount; ++i)
    channels[i] = new cSoundChannel(this, device, kEffectChannels, platform::kEffectBufferBytes);
  // Silent until the configuration sets the two volumes.
  for (cSoundChannel* c : channels) {
    if (c) c->SetScale(0);
  }
}

cSoundManager::~cSoundManager() {
  for (cSoundChannel*& c : channels) {
    delete c;
    c = nullptr;
  }
  cache.DeleteAll();
  delete device;
  device = nullptr;
  if (gSoundManager == this) gSoundManager = nullptr;
}

cSoundManager* cSoundManager::GetInstance() { return gSoundManager; }

void cSoundManager::PlayEffect(const cString& name, float volume, float pan, float pitch) {
  if (gSoundManager) gSoundManager->PlaySound(name, volume, pan, pitch, false);
}

cString cSoundManager::SoundPath(const cString& name) { return "Data/Audio/" + name + ".ogg"; }

void cSoundManager::SetAudioFolder(const char* folder) { gAudioFolder = folder && *folder ? folder : kAudioFolder; }

cSoundChannel* cSoundManager::GetChannel(int32_t index) const {
  return index >= 0 && index < kChannelCount ? channels[index] : nullptr;
}

cSoundChannel* cSoundManager::FindFreeChannel() const {
  if (noDevice) return nullptr;
  for (int32_t i = 1; i < kChannelCount; ++i) {
    if (channels[i] && channels[i]->IsIdle()) return channels[i];
  }
  return nullptr;
}

cSoundChannel* cSoundManager::PlaySound(const cString& name, float volume, float pan, float pitch, bool loop) {
  cSoundChannel* channel = FindFreeChannel();
  if (!channel) return nullptr;
  channel->Play(name, volume, pan, pitch, loop);
  return channel->IsPlaying() ? channel : nullptr;
}

void cSoundManager::PlayMusic(const cString& name, float volume, int32_t transition, float fadeTime,
                              int32_t startOffset) {
  if (noDevice) return;
  channels[0]->PlayMusic(name, volume, transition, fadeTime, startOffset);
}

void cSoundManager::SetSFXVolume(float volume) {
  if (noDevice) return;
  for (int32_t i = 1; i < kChannelCount; ++i) channels[i]->SetScale(volume);
}

void cSoundManager::SetMusicVolume(float volume) {
  if (noDevice) return;
  channels[0]->SetScale(volume * kMusicFactor);
}

float cSoundManager::GetSFXVolume() const { return noDevice ? 0.0f : channels[1]->GetScale(); }

float cSoundManager::GetMusicVolume() const { return noDevice ? 0.0f : channels[0]->GetScale() * 1.3333334f; }

void cSoundManager::Update(float dt) {
  if (noDevice) return;
  for (cSoundChannel* c : channels) c->Update(dt);
}

cSoundData* cSoundManager::GetSound(const cString& name) {
  if (noDevice) return nullptr;
  if (cSearchable* cached = cache.Find(name)) return static_cast<cSoundData*>(cached);

  const cString path = SoundPath(name);
  std::string file;
  if (!ResolveSoundFile(path, file)) return nullptr;
  cOggReader reader;
  if (!reader.Open(file.c_str())) {
    // A missing file is normal and silent (unless missing files are reported); a file that is
    // there but does not decode is not.
    if (platform::IsFile(file)) {
      Log("Cannot decode sound \"" + path + "\"", 2);
    } else {
      ReportMissingSound(path);
    }
    return nullptr;
  }
  const int64_t total = reader.GetTotalFrames();
  if ((reader.GetChannels() != 1 && reader.GetChannels() != 2) || total > kMaxEffectFrames) {
    Log("Cannot play sound \"" + path + "\": " + cString::FromInt(reader.GetChannels()) + " channels, " +
            cString::FromInt(int32_t(std::min<int64_t>(total, INT32_MAX))) + " frames",
        2);
    return nullptr;
  }

  // Decoded as mono: the effect buffers have one channel.
  auto* block = static_cast<int16_t*>(MemoryAlloc(size_t(total) * 2, "cSoundManager", 117));
  if (!block) return nullptr;
  int64_t got = 0;
  if (reader.SeekFrame(0)) {
    while (got < total) {
      const int32_t n = reader.ReadFrames(block + got, int32_t(std::min<int64_t>(total - got, 1 << 20)), 1);
      if (n <= 0) break;  // the end, or a read error, ends the sound
      got += n;
    }
  }
  const int32_t rate = reader.GetRate();
  reader.Close();
  if (got == 0) {
    Log("Cannot decode sound \"" + path + "\"", 2);
    MemoryFree(block);
    return nullptr;
  }
  if (rate != platform::kAudioRate) {
    int64_t frames = 0;
    int16_t* resampled = ResampleToMixRate(block, got, rate, frames);
    MemoryFree(block);
    if (!resampled) {
      Log("Cannot play sound \"" + path + "\": sample rate " + cString::FromInt(rate), 2);
      return nullptr;
    }
    block = resampled;
    got = frames;
  }

  cSoundData* data = new cSoundData;
  if (!data) {
    MemoryFree(block);
    return nullptr;
  }
  data->name = name;
  data->byteSize = int32_t(got * 2);
  data->pcm = reinterpret_cast<uint8_t*>(block);
  cache.Add(data);
  return data;
}
