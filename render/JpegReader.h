// JPEG images through the IJG library's version-6 interface. A decoded image is one block of
// width x height x 3 bytes (red, green, blue; rows from the top) from the memory manager.
// Greyscale images come out with equal red, green and blue; images of any other component count
// are refused. A decoding error ends only the one load and frees everything the load took.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/cString.h"

class JpegFile {
 public:
  // Reads the file at path (a name below the working folder, resolved like every other name).
  // maxSide > 0 refuses images wider or taller than it before any pixel memory is taken.
  // Null on any failure (logged); width and height are 0 then.
  static uint8_t* LoadRGB(int32_t& width, int32_t& height, const cString& path, int32_t maxSide);
  // The same from bytes in memory.
  static uint8_t* DecodeRGB(const uint8_t* data, size_t size, int32_t& width, int32_t& height,
                            int32_t maxSide);
  static void Free(uint8_t* pixels);
};
