// cOggReader: one Ogg Vorbis file opened through stdio and decoded to 16-bit signed samples. Every
// decoder result is checked: a file that is not a readable Vorbis stream does not open, and reads
// report errors instead of passing them on as data.
//
//   cOggReader r;
//   if (r.Open("Data/Audio/music/menu.ogg")) { int16_t pcm[2048]; r.ReadFrames(pcm, 1024, 2); }
#pragma once
#include <cstdint>

#include "base/cSortable.h"
#include "base/cString.h"

class cOggReader {
 public:
  QV_POOLED("cOggReader")

  cOggReader() = default;
  ~cOggReader() { Close(); }
  cOggReader(const cOggReader&) = delete;
  cOggReader& operator=(const cOggReader&) = delete;

  // Opens the file for binary reading and the decoder over it, and reads the stream information
  // and total length. False (everything closed) when any of them fails or the stream is empty.
  bool Open(const char* path);
  void Close();
  bool IsOpen() const { return decoder_ != nullptr; }

  int32_t GetChannels() const { return channels_; }
  int32_t GetRate() const { return rate_; }
  int64_t GetTotalFrames() const { return totalFrames_; }

  bool SeekFrame(int64_t frame);
  // Up to `frames` frames of `channels` (1 or 2) samples each, whatever the stream carries: mono is
  // doubled, stereo averaged, further channels dropped. Frames read; 0 at the end; -1 on a read
  // error or a stream section of no usable channels.
  int32_t ReadFrames(int16_t* out, int32_t frames, int32_t channels);

 private:
  void* decoder_ = nullptr;  // the decoder's state; it owns the stdio file once opened
  int32_t channels_ = 0;
  int32_t rate_ = 0;
  int64_t totalFrames_ = 0;
};
