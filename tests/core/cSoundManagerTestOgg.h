// Helpers of the sound tests: Ogg Vorbis files made on the spot with libvorbisenc, a working
// folder of their own holding Data/Audio/, and decoding a file back for comparison.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/cOggReader.h"
#include "tools/common/OggEncode.h"

namespace soundtest {

// value(frame, channel) in -1..1.
inline bool WriteOgg(const std::string& path, int channels, int rate, int frames,
                     const std::function<float(int, int)>& value, float quality = 0.6f) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool encoded = oggencode::EncodeVorbis(
      channels, rate, quality, 7, static_cast<size_t>(frames > 0 ? frames : 0),
      [&](size_t frame, int c) { return value(static_cast<int>(frame), c); },
      [&](const unsigned char* bytes, size_t count) { std::fwrite(bytes, 1, count, f); });
  const bool closed = std::fclose(f) == 0;
  return encoded && closed;
}

inline std::function<float(int, int)> Tone(double hz, double amplitude, int rate = 44100) {
  return [=](int i, int) { return float(amplitude * std::sin(2 * M_PI * hz * i / rate)); };
}

// A working folder of its own for the duration of a test; the old one comes back afterwards.
class ScopedAudioFolder {
 public:
  explicit ScopedAudioFolder(const std::string& tag) {
    old_ = std::filesystem::current_path();
    // Parallel test processes each get their own folder.
    std::random_device entropy;
    root_ = std::filesystem::temp_directory_path() /
            ("qv-sound-" + tag + "-" + std::to_string(entropy()) + std::to_string(entropy()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "Data" / "Audio");
    std::filesystem::current_path(root_);
  }
  ~ScopedAudioFolder() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // The file of a sound name, relative to the working folder.
  static std::string File(const std::string& name) { return "Data/Audio/" + name + ".ogg"; }
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path old_, root_;
};

// The whole stream decoded as `channels` channels.
inline std::vector<int16_t> Decode(const std::string& path, int channels) {
  std::vector<int16_t> out;
  cOggReader r;
  if (!r.Open(path.c_str())) return out;
  int16_t chunk[4096];
  for (;;) {
    const int n = r.ReadFrames(chunk, 4096 / channels, channels);
    if (n <= 0) break;
    out.insert(out.end(), chunk, chunk + n * channels);
  }
  return out;
}

}  // namespace soundtest
