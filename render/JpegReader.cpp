/*
 * Decodes JPEG data held in memory into a three-byte-per-pixel block. LoadRGB reads a file and
 * passes its bytes to DecodeRGB, which runs Decode and turns its outcome into log lines, a message
 * box or the finished block. Decode does all the work with the library, whose fatal errors come
 * back to it by longjmp through the error manager. A returned block belongs to the caller, who
 * gives it back through Free.
 */
#include "render/JpegReader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <jpeglib.h>

#include "base/MemoryManager.h"
#include "core/cConsole.h"
#include "platform/dialog.h"
#include "platform/files.h"

namespace {

// The library's error exit must not return: it jumps back to the recovery point of the decoder.
struct JpegErrorManager {
  // Must stay the first member: the library knows only this part, and JpegErrorExit casts its
  // address back to the whole struct.
  jpeg_error_mgr standard;
  jmp_buf recovery;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
  JpegErrorManager* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  // The message box shows at most 200 characters of the library's text.
  std::snprintf(err->message, sizeof(err->message), "%.200s", text);
  // Makes the setjmp in Decode return 1, which enters its cleanup branch; the message has to be
  // stored before the jump.
  longjmp(err->recovery, 1);
}

// Warnings of damaged but readable data go to the log instead of standard error.
void JpegOutputMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  Log(cString("JPEG : ") + text, 2);
}

enum DecodeOutcome { kDecoded, kLibraryError, kOutOfMemory, kTooLarge, kBadComponents };

// What is filled in depends on the outcome: pixels only for kDecoded, the sizes for kDecoded and
// kTooLarge, components for kDecoded and kBadComponents, and message for kLibraryError.
struct DecodeResult {
  uint8_t* pixels;
  int32_t width;
  int32_t height;
  int32_t components;
  char message[JMSG_LENGTH_MAX];
};

// Only plain data lives in this frame, so the jump back from the error exit skips no destructor.
// Everything taken before an error (the decompressor and the pixel block) is freed here.
DecodeOutcome Decode(const uint8_t* data, size_t size, int32_t maxSide, DecodeResult* out) {
  jpeg_decompress_struct cinfo;
  JpegErrorManager err;
  // The pointer itself is volatile because it changes after setjmp; an ordinary local would have
  // an indeterminate value after the jump, and the cleanup could miss the block or free a wrong
  // address.
  uint8_t* volatile pixels = nullptr;
  out->pixels = nullptr;
  out->width = 0;
  out->height = 0;
  out->components = 0;
  out->message[0] = 0;

  // jpeg_std_error fills in the default handlers, so the two replacements have to follow it.
  cinfo.err = jpeg_std_error(&err.standard);
  err.standard.error_exit = JpegErrorExit;
  err.standard.output_message = JpegOutputMessage;
  err.message[0] = 0;
  // The recovery point is set before the first call that can raise a library error. The direct
  // pass returns 0 and goes on below; a jump from the error exit lands here with 1.
  if (setjmp(err.recovery)) {
    jpeg_destroy_decompress(&cinfo);
    if (pixels) MemoryFree(pixels);
    std::memcpy(out->message, err.message, sizeof(out->message));
    return kLibraryError;
  }

  jpeg_create_decompress(&cinfo);
  // The library reads the caller's bytes in place, so data must stay valid until decoding ends.
  jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
  // TRUE makes a stream that holds only tables and no image a library error.
  jpeg_read_header(&cinfo, TRUE);
  // Only the two layouts the texture fill understands; CMYK and YCCK images are refused.
  if (cinfo.jpeg_color_space == JCS_GRAYSCALE)
    cinfo.out_color_space = JCS_GRAYSCALE;
  else if (cinfo.num_components == 3)
    cinfo.out_color_space = JCS_RGB;
  else {
    out->components = cinfo.num_components;
    jpeg_destroy_decompress(&cinfo);
    return kBadComponents;
  }
  // Gives the output size before decompression starts, so an oversized image is refused before the
  // library sets up its working buffers. With maxSide 2048, an image 2048 wide passes and one 2049
  // wide does not; zero or less turns the limit off.
  jpeg_calc_output_dimensions(&cinfo);
  if (maxSide > 0 && (cinfo.output_width > static_cast<JDIMENSION>(maxSide) ||
                      cinfo.output_height > static_cast<JDIMENSION>(maxSide))) {
    out->width = static_cast<int32_t>(cinfo.output_width);
    out->height = static_cast<int32_t>(cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    return kTooLarge;
  }
  jpeg_start_decompress(&cinfo);
  const int components = cinfo.output_components;
  if (components != 1 && components != 3) {
    out->components = components;
    jpeg_destroy_decompress(&cinfo);
    return kBadComponents;
  }

  const size_t w = cinfo.output_width;
  const size_t h = cinfo.output_height;
  // Three bytes per pixel even for greyscale, since grey is widened below: 640 x 480 takes 921600
  // bytes.
  const size_t bytes = w * h * 3;
  // An empty image or one above the memory manager's largest block never reaches MemoryAlloc, and
  // is reported as kOutOfMemory like a failed allocation.
  pixels = bytes > 0 && bytes <= static_cast<size_t>(kMemoryLargestBlock)
               ? static_cast<uint8_t*>(MemoryAlloc(bytes, "Jpegfile", 214))
               : nullptr;
  if (!pixels) {
    jpeg_destroy_decompress(&cinfo);
    return kOutOfMemory;
  }

  // One row of samples from the library's image pool, released with the decompressor. At width 640
  // it holds 640 samples for grey and 1920 for colour.
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              static_cast<JDIMENSION>(w * components), 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    jpeg_read_scanlines(&cinfo, row, 1);
    // Reading a row has already advanced output_scanline, so the first row sees 1 and lands at
    // offset 0.
    uint8_t* dest = pixels + (cinfo.output_scanline - 1) * w * 3;
    const JSAMPLE* src = row[0];
    if (components == 3) {
      std::memcpy(dest, src, w * 3);
    } else {
      // Each grey sample is written three times: 200 becomes 200, 200, 200.
      for (size_t x = 0; x < w; ++x) {
        dest[x * 3 + 0] = src[x];
        dest[x * 3 + 1] = src[x];
        dest[x * 3 + 2] = src[x];
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // Handed over only after the last library call that can fail; until then the error branch still
  // owns the block and would free it.
  out->pixels = pixels;
  out->width = static_cast<int32_t>(w);
  out->height = static_cast<int32_t>(h);
  out->components = components;
  return kDecoded;
}

}  // namespace

uint8_t* JpegFile::DecodeRGB(const uint8_t* data, size_t size, int32_t& width, int32_t& height,
                             int32_t maxSide) {
  width = 0;
  height = 0;
  if (!data || size == 0) {
    Log("JPEG :\nEmpty image data", 3);
    return nullptr;
  }
  // Left unset here because Decode clears the fields before anything can fail.
  DecodeResult result;
  switch (Decode(data, size, maxSide, &result)) {
    case kDecoded:
      width = result.width;
      height = result.height;
      return result.pixels;
    case kLibraryError: {
      Log(cString("JPEG Fatal Error\n") + result.message, 4);
      // A library error also raises a message box; the other failures are only logged.
      platform::ShowFatalMessage(result.message, "JPEG Fatal Error");
      return nullptr;
    }
    case kOutOfMemory:
      Log("JpegFile :\nOut of memory", 0);
      return nullptr;
    case kTooLarge:
      Log(cString("JpegFile :\nImage too large: ") + cString::FromInt(result.width) + " x " +
              cString::FromInt(result.height),
          3);
      return nullptr;
    case kBadComponents:
      Log(cString("JpegFile :\nUnsupported number of components: ") +
              cString::FromInt(result.components),
          3);
      return nullptr;
  }
  return nullptr;
}

uint8_t* JpegFile::LoadRGB(int32_t& width, int32_t& height, const cString& path, int32_t maxSide) {
  width = 0;
  height = 0;
  std::string resolved;
  std::string bytes;
  if (!platform::ResolvePath(".", path.CStr(), resolved) ||
      !platform::ReadWholeFile(resolved, bytes)) {
    char line[kFormatBufferSize];
    Log(FormatText(line, "JPEG :\nCan't open %s\n", path.CStr()), 0);
    return nullptr;
  }
  // DecodeRGB works directly on the string's bytes, which live until it returns; the pixels are a
  // separate block.
  return DecodeRGB(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), width, height,
                   maxSide);
}

// Accepts null, so the result of a failed load can be passed straight in. Blocks come from
// MemoryAlloc and must go back through MemoryFree, not delete or free.
void JpegFile::Free(uint8_t* pixels) {
  if (pixels) MemoryFree(pixels);
}
