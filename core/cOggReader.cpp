/*
 * Decodes an Ogg Vorbis file into 16-bit frames through libvorbisfile. Open must succeed before
 * SeekFrame or ReadFrames can work, and Close returns the object to its empty state, ready for
 * another Open.
 */
#include "core/cOggReader.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>

#include "base/MemoryManager.h"
#include "platform/files.h"

namespace {

OggVorbis_File* Decoder(void* p) { return static_cast<OggVorbis_File*>(p); }

// One decoder read at a time goes through this many bytes.
constexpr int kReadBytes = 8192;
// Even at this limit a frame takes 510 bytes, so one read still has room for 16 whole frames.
constexpr int kMaxStreamChannels = 255;

}  // namespace

bool cOggReader::Open(const char* path) {
  Close();
  FILE* file = path ? platform::OpenStdioRead(path) : nullptr;
  if (!file) return false;
  auto* vf = static_cast<OggVorbis_File*>(MemoryAlloc(sizeof(OggVorbis_File), "cOggReader", __LINE__));
  if (!vf) {
    std::fclose(file);
    return false;
  }
  if (ov_open(file, vf, nullptr, 0) != 0) {
    // A failed open leaves the file to its caller.
    std::fclose(file);
    MemoryFree(vf);
    return false;
  }
  // Stored before the checks below, so that Close can release both decoder and file if one fails.
  decoder_ = vf;
  const vorbis_info* info = ov_info(vf, -1);
  const ogg_int64_t total = ov_pcm_total(vf, -1);
  if (!info || info->channels < 1 || info->channels > kMaxStreamChannels || info->rate <= 0 || total <= 0) {
    Close();
    return false;
  }
  channels_ = info->channels;
  rate_ = int32_t(std::min<long>(info->rate, INT32_MAX));
  totalFrames_ = total;
  return true;
}

void cOggReader::Close() {
  if (decoder_) {
    ov_clear(Decoder(decoder_));  // closes the file too
    MemoryFree(decoder_);
  }
  decoder_ = nullptr;
  channels_ = 0;
  rate_ = 0;
  totalFrames_ = 0;
}

bool cOggReader::SeekFrame(int64_t frame) {
  if (!decoder_ || frame < 0) return false;
  return ov_pcm_seek(Decoder(decoder_), frame) == 0;
}

// Makes one decoder read per call, so fewer frames than asked may come back before the end;
// callers go on until 0 or -1.
int32_t cOggReader::ReadFrames(int16_t* out, int32_t frames, int32_t channels) {
  if (!decoder_ || frames <= 0 || (channels != 1 && channels != 2)) return -1;
  OggVorbis_File* vf = Decoder(decoder_);
  int16_t scratch[kReadBytes / 2];
  // Chained streams may change their channel count between sections, so ask before each read how
  // many the current section has, and read whole frames of it.
  const vorbis_info* current = ov_info(vf, -1);
  const int guess = current ? current->channels : channels_;
  if (guess < 1 || guess > kMaxStreamChannels) return -1;
  // Rounded down to whole frames: six channels take 12 bytes a frame, so at most 8184 of the 8192
  // bytes are requested.
  const int want = std::min<int64_t>(int64_t(frames) * guess * 2, kReadBytes / (guess * 2) * (guess * 2));
  if (want <= 0) return -1;
  int section = 0;
  const long got = ov_read(vf, reinterpret_cast<char*>(scratch), want, 0, 2, 1, &section);
  if (got < 0) return -1;
  if (got == 0) return 0;
  const vorbis_info* info = ov_info(vf, section);
  if (!info || info->channels < 1 || info->channels > kMaxStreamChannels) return -1;
  const int src = info->channels;
  const int n = int(std::min<long>(got / (src * 2), frames));
  for (int i = 0; i < n; ++i) {
    const int16_t* f = scratch + i * src;
    if (channels == 1) {
      // Added in 32 bits, since 30000 + 20000 would overflow 16; the average is 25000.
      out[i] = src == 1 ? f[0] : int16_t((int32_t(f[0]) + f[1]) / 2);
    } else {
      out[2 * i] = f[0];
      out[2 * i + 1] = src == 1 ? f[0] : f[1];
    }
  }
  return n;
}
