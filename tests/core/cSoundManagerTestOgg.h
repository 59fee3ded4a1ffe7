// Helpers of the sound tests: Ogg Vorbis files made on the spot with libvorbisenc, a working
// folder of their own holding Data/Audio/, and decoding a file back for comparison.
#pragma once
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/cOggReader.h"

namespace soundtest {

// value(frame, channel) in -1..1.
inline bool WriteOgg(const std::string& path, int channels, int rate, int frames,
                     const std::function<float(int, int)>& value, float quality = 0.6f) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    std::fclose(f);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 7);
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  auto writePage = [&] {
    std::fwrite(page.header, 1, size_t(page.header_len), f);
    std::fwrite(page.body, 1, size_t(page.body_len), f);
  };
  while (ogg_stream_flush(&os, &page) != 0) writePage();
  auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) writePage();
      }
    }
  };
  for (int done = 0; done < frames;) {
    const int n = std::min(1024, frames - done);
    float** in = vorbis_analysis_buffer(&vd, n);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) in[c][i] = value(done + i, c);
    vorbis_analysis_wrote(&vd, n);
    drain();
    done += n;
  }
  vorbis_analysis_wrote(&vd, 0);
  drain();
  while (ogg_stream_flush(&os, &page) != 0) writePage();
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return std::fclose(f) == 0;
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
