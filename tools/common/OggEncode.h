// Ogg Vorbis encoding through libvorbisenc, for the sound maker and for tests that make sound
// files on the spot. The same samples and settings always give the same bytes.
#pragma once
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstddef>

namespace oggencode {

// Encodes `frames` frames of `channels` channels as one stream with the given serial number:
// sample(frame, channel) gives each sample in -1..1, and put(bytes, count) takes the stream as it
// is made, page by page. False when the encoder refuses the channels, rate or quality.
template <class Sample, class Put>
bool EncodeVorbis(int channels, int rate, float quality, int serial, size_t frames, Sample sample, Put put) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  auto putPage = [&] {
    put(page.header, static_cast<size_t>(page.header_len));
    put(page.body, static_cast<size_t>(page.body_len));
  };
  // The headers stand on pages of their own, as players expect.
  while (ogg_stream_flush(&os, &page) != 0) putPage();
  auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) putPage();
      }
    }
  };
  const size_t chunk = 1024;
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min(chunk, frames - done);
    float** in = vorbis_analysis_buffer(&vd, static_cast<int>(n));
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) in[c][i] = sample(done + i, c);
    vorbis_analysis_wrote(&vd, static_cast<int>(n));
    drain();
    done += n;
  }
  vorbis_analysis_wrote(&vd, 0);  // end of stream
  drain();
  while (ogg_stream_flush(&os, &page) != 0) putPage();
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return true;
}

}  // namespace oggencode
