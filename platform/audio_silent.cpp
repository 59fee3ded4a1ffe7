// The device-free backend: the full mixer with no output behind it. Its time passes only when the
// owner calls Render, which makes the cursors of tests and benchmarks exact.
#include "platform/audio.h"

namespace platform {

namespace {

class SilentAudioDevice final : public AudioDevice {
 public:
  SilentAudioDevice() : AudioDevice("silent") {}
};

}  // namespace

AudioDevice* OpenSilentAudioDevice() { return new SilentAudioDevice; }

}  // namespace platform
