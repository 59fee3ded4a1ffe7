// The sound manager: 32 channels over the audio device, channel 0 streaming music from an Ogg
// Vorbis file, channels 1 to 31 playing effects decoded whole on first use and cached by name.
// A channel whose sound is longer than its buffer is fed by refilling one half of the buffer while
// the other plays; music always loops and changes with fades. The application calls Update once
// a frame.
//
//   cSoundManager::GetInstance()->PlaySound("sfx/menu_click", 1.0f, 0.0f, 1.0f, false);
//   cSoundManager::GetInstance()->PlayMusic("music/menu", 1.0f, 2, 2.0f, 0);
//
// Files are "Data/Audio/" + name + ".ogg" below the working folder.
#pragma once
#include <cstdint>

#include "base/cSearchableArray.h"
#include "base/cSortable.h"
#include "base/cString.h"
#include "core/cOggReader.h"

namespace platform {
class AudioDevice;
class SoundBuffer;
}  // namespace platform

class cSoundManager;

// One decoded effect: mono 16-bit signed little-endian samples at 44,100 Hz.
class cSoundData : public cSearchable {
 public:
  QV_POOLED("cSoundManager")

  cSoundData() = default;
  ~cSoundData() override;

  int32_t byteSize = 0;
  uint8_t* pcm = nullptr;
};

class cSoundChannel {
 public:
  QV_POOLED("cSoundManager")

  static constexpr int32_t kNoTransition = 0;
  static constexpr int32_t kTransitionAfterFade = 1;   // new music at full volume after the fade-out
  static constexpr int32_t kTransitionFadeIn = 2;      // new music fading in after the fade-out
  static constexpr int32_t kTransitionStop = 3;        // stop after the fade-out

  // A buffer of `channelCount` channels and `bufferBytes` bytes on the device.
  cSoundChannel(cSoundManager* manager, platform::AudioDevice* device, int32_t channelCount, int32_t bufferBytes);
  ~cSoundChannel();
  cSoundChannel(const cSoundChannel&) = delete;
  cSoundChannel& operator=(const cSoundChannel&) = delete;

  void Play(const cString& name, float volume, float pan, float pitch, bool loop);
  void PlayMusic(const cString& name, float volume, int32_t transition, float fadeTime, int32_t startOffset);
  void Update(float dt);
  void Stop();
  void StopStream();
  bool OpenStream(int32_t offset);

  void SetVolume(float v);
  // The volume moves towards target by rate per second in the channel's updates.
  void FadeTowards(float target, float rate) {
    targetVolume = target;
    fadeRate = rate;
  }
  void SetScale(float s);
  void SetPan(float p);
  void SetPitch(float p);
  bool IsPlaying() const { return playing; }
  bool IsIdle() const { return !playing; }

  float GetVolume() const { return volume; }
  float GetTargetVolume() const { return targetVolume; }
  float GetFadeRate() const { return fadeRate; }
  float GetScale() const { return scale; }
  float GetPan() const { return pan; }
  float GetPitch() const { return pitch; }
  int32_t GetPendingTransition() const { return pendingTransition; }
  const cString& GetMusicPath() const { return musicPath; }
  cSoundData* GetSound() const { return sound; }
  platform::SoundBuffer* GetBuffer() const { return buffer; }

  // Volume 0..1 to hundredths of a decibel: trunc(100 - 100 x 100^(1 - v)), within the buffer's range.
  static int32_t VolumeToBuffer(float v);

 private:
  void ApplyVolume();
  void Silence();
  void StartBuffer();
  void TrackPlayed();
  bool RefillDue() const;
  void WriteSound(uint8_t* dst, int32_t bytes);
  bool WriteStream(uint8_t* dst, int32_t bytes);
  void Feed();
  int32_t PendingStart(bool& opened);

  cSoundManager* manager = nullptr;
  platform::AudioDevice* device = nullptr;
  platform::SoundBuffer* buffer = nullptr;
  int32_t bufferBytes = 0;
  int32_t bufferChannels = 0;
  float volume = 1.0f;
  float targetVolume = 1.0f;
  float fadeRate = 0.0f;
  float pan = 0.0f;
  float pitch = 0.0f;
  bool loop = false;
  float scale = 1.0f;
  cSoundData* sound = nullptr;
  cOggReader decoder;  // the music stream while open
  bool streaming = false;
  bool fillSecondHalf = false;
  int32_t pendingTransition = 0;
  float pendingFadeTime = 0.0f;
  float pendingVolume = 0.0f;
  cString musicPath;
  int32_t pendingOffset = 0;
  int32_t soundPos = 0;
  bool playing = false;

  // Where the end of the data lies, counted in bytes played since the buffer was started: a
  // buffer that loops while its data are refilled cannot tell the end from its play position.
  int64_t playedBytes = 0;
  int32_t lastPosition = 0;
  int64_t streamWritten = 0;
  int64_t dataEnd = -1;  // -1 while the data go on
};

class cSoundManager {
 public:
  QV_POOLED("cSoundManager")

  static constexpr int32_t kChannelCount = 32;
  static constexpr float kMusicFactor = 0.75f;

  // Opens the machine's sound device.
  cSoundManager();
  // Takes the given device (null: no device), for tests and tools.
  explicit cSoundManager(platform::AudioDevice* device);
  ~cSoundManager();
  cSoundManager(const cSoundManager&) = delete;
  cSoundManager& operator=(const cSoundManager&) = delete;

  cSoundChannel* PlaySound(const cString& name, float volume, float pan, float pitch, bool loop);
  void PlayMusic(const cString& name, float volume, int32_t transition, float fadeTime, int32_t startOffset);
  void SetSFXVolume(float volume);
  void SetMusicVolume(float volume);
  float GetSFXVolume() const;
  float GetMusicVolume() const;
  cSoundChannel* GetMusicChannel() const { return channels[0]; }
  cSoundChannel* GetChannel(int32_t index) const;
  cSoundChannel* FindFreeChannel() const;
  cSoundData* GetSound(const cString& name);
  void Update(float dt);

  bool HasNoDevice() const { return noDevice; }
  platform::AudioDevice* GetDevice() const { return device; }
  int32_t GetCachedCount() const { return cache.GetCount(); }

  // The sound manager the game reaches (the last one constructed and not yet deleted).
  static cSoundManager* GetInstance();
  // A sound played once on that manager; nothing without one.
  static void PlayEffect(const cString& name, float volume, float pan = 0.0f, float pitch = 1.0f);

  // "Data/Audio/" + name + ".ogg"
  static cString SoundPath(const cString& name);
  // Where "Data/Audio" lies on disk; relative to the working folder unless a tool says otherwise
  // (null or empty: back to that).
  static void SetAudioFolder(const char* folder);

 private:
  void Create(platform::AudioDevice* device);

  cSearchableArray cache;
  cSoundChannel* channels[kChannelCount] = {};
  platform::AudioDevice* device = nullptr;
  bool noDevice = false;
};
