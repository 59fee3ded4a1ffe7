// Sound output: up to 32 sound buffers of 16-bit signed samples at 44,100 Hz, mixed together into
// one stereo stream. A buffer is written through Lock/Unlock (the whole buffer or one half), plays
// once or looping from its play cursor, and has its own volume, pan and frequency. The engine opens
// one device at start-up: the SDL device when sound output exists, otherwise none ("no device");
// tests and benchmarks use the device-free backend and pull the mixed output themselves.
#pragma once
#include <cstdint>
#include <mutex>

namespace platform {

constexpr int kAudioRate = 44100;
constexpr int kAudioBufferSlots = 32;
constexpr int kMusicBufferBytes = 1048576;   // stereo: 262,144 frames
constexpr int kEffectBufferBytes = 524288;   // mono: 262,144 frames

// Volume and pan are in hundredths of a decibel; frequency in Hz.
constexpr int kVolumeSilent = -10000;
constexpr int kVolumeFull = 0;
constexpr int kPanLeft = -10000;
constexpr int kPanRight = 10000;
constexpr int kFrequencyOriginal = 0;
constexpr int kFrequencyMin = 100;
constexpr int kFrequencyMax = 200000;

class AudioDevice;

class SoundBuffer {
 public:
  int Channels() const { return channels_; }
  int Bytes() const { return bytes_; }

  // Grants writing of bytes [offset, offset + bytes): the whole buffer or one half. The pointer
  // holds the current contents and stays valid until Unlock, which hands the data to the mixer.
  // Null when the range is not the whole buffer or a half, or another lock is open.
  uint8_t* Lock(int offset, int bytes);
  void Unlock();

  // Starts from the play cursor; a buffer played once stops at its end with the cursor at 0.
  void Play(bool looping);
  void Stop();  // keeps the cursor
  bool IsPlaying() const;
  bool IsLooping() const;

  // Byte offsets, rounded down to whole frames; an offset beyond the end is refused.
  bool SetPosition(int byte);
  int GetPosition() const;

  // Out-of-range values are refused and the old value kept.
  bool SetVolume(int hundredthsDb);   // kVolumeSilent..kVolumeFull
  bool SetPan(int hundredthsDb);      // kPanLeft..kPanRight; the opposite side is attenuated
  bool SetFrequency(int hz);          // kFrequencyMin..kFrequencyMax, or kFrequencyOriginal
  int GetVolume() const;
  int GetPan() const;
  int GetFrequency() const;  // the effective rate: kAudioRate after kFrequencyOriginal

 private:
  friend class AudioDevice;
  SoundBuffer() = default;
  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  AudioDevice* device_ = nullptr;
  int channels_ = 0;
  int bytes_ = 0;
  int frames_ = 0;
  int16_t* samples_ = nullptr;   // what the mixer plays
  uint8_t* staging_ = nullptr;   // what a lock hands out
  int lockOffset_ = -1;
  int lockBytes_ = 0;
  bool playing_ = false;
  bool looping_ = false;
  uint64_t cursor_ = 0;  // frames in 32.32 fixed point
  int volume_ = kVolumeFull;
  int pan_ = 0;
  int frequency_ = kFrequencyOriginal;
  float gainLeft_ = 1.0f;
  float gainRight_ = 1.0f;
  void UpdateGains();
};

// One mixer. The backend calls Render from its output thread; every buffer operation and Render
// take the device's own lock, so buffers may be used from any thread.
class AudioDevice {
 public:
  virtual ~AudioDevice();  // destroys every buffer still open
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // A buffer of 1 or 2 channels and a positive byte size that is a whole number of frames, silent
  // and stopped. Null when refused or when all slots are taken.
  SoundBuffer* CreateBuffer(int channels, int bytes);
  void DestroyBuffer(SoundBuffer* buffer);

  // Mixes frames of interleaved stereo into out (out may be null to only advance the cursors).
  void Render(int16_t* out, int frames);
  // Frames rendered since the device opened: the device's own clock.
  uint64_t FramesRendered() const;

  const char* BackendName() const { return backendName_; }

 protected:
  explicit AudioDevice(const char* backendName) : backendName_(backendName) {}

 private:
  friend class SoundBuffer;
  void MixBuffer(SoundBuffer& b, float* acc, int frames);

  mutable std::mutex lock_;
  SoundBuffer* slots_[kAudioBufferSlots] = {};
  uint64_t framesRendered_ = 0;
  float* accumulator_ = nullptr;  // one slice of Render, made on first use
  const char* backendName_;
};

// The sound device of the machine through SDL; null when there is none (no driver, no device).
AudioDevice* OpenAudioDevice();
// A device with no output: time advances only through Render.
AudioDevice* OpenSilentAudioDevice();

// The window module's in-front state: while the window is not in front the output is silent
// (buffers go on playing). Starts in front.
void SetAudioForeground(bool inFront);

}  // namespace platform
