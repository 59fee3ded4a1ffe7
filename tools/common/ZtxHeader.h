// The header of the game's texture files (.ztx), for the data makers and for tests that make such
// files on the spot.
#pragma once
#include <cstdint>
#include <initializer_list>

namespace imageencode {

// Appends the little-endian texture header: the texture's width and height, then the image's.
// Works on any container of bytes (std::string, std::vector<uint8_t>).
template <class Bytes>
void AppendZtxHeader(Bytes& out, uint32_t width, uint32_t height, uint32_t imageWidth, uint32_t imageHeight) {
  using Byte = typename Bytes::value_type;
  for (uint32_t v : {width, height, imageWidth, imageHeight})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<Byte>((v >> (8 * i)) & 0xFF));
}

}  // namespace imageencode
