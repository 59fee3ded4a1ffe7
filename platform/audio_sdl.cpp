// The SDL backend: one stereo output stream of 16-bit samples at 44,100 Hz whose callback runs
// the mixer. SDL converts when the hardware wants another format.
#include <SDL.h>

#include "platform/audio.h"

namespace platform {

namespace {

constexpr int kCallbackFrames = 1024;

class SdlAudioDevice final : public AudioDevice {
 public:
  SdlAudioDevice() : AudioDevice("sdl") {}
  ~SdlAudioDevice() override { Close(); }

  bool Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kCallbackFrames;
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id_ == 0) return false;
    SDL_PauseAudioDevice(id_, 0);
    return true;
  }

 private:
  // Closing waits for a running callback, so the mixer is never used after the device is gone.
  void Close() {
    if (id_ != 0) SDL_CloseAudioDevice(id_);
    id_ = 0;
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }

  static void SDLCALL Callback(void* self, Uint8* stream, int len) {
    static_cast<SdlAudioDevice*>(self)->Render(reinterpret_cast<int16_t*>(stream), len / 4);
  }

  SDL_AudioDeviceID id_ = 0;
  bool subsystem_ = false;
};

}  // namespace

AudioDevice* OpenAudioDevice() {
  SdlAudioDevice* device = new SdlAudioDevice;
  if (!device->Open()) {
    delete device;
    return nullptr;
  }
  return device;
}

}  // namespace platform
