/*
 * Holds a texture in up to two forms: a device texture, made on first need, and optional float
 * maps per channel for editing. Create records format, size and kind; PrepareForRendering or the
 * first Lock makes the device texture from them. ReadChannels carries texels into the maps and
 * WriteChannels carries them back, while channelsChanged_ remembers edits that UpdateFromChannels
 * still has to write. The loaders check their input, call Create and then fill the texels. The
 * device and its size limit are shared by the textures and set through SetDevice.
 */
#include "render/cTexture.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "base/MemoryManager.h"
#include "core/cConsole.h"
#include "core/cFileSystem.h"
#include "render/JpegReader.h"

namespace {

std::atomic<platform::Device*> gDevice{nullptr};
std::atomic<int32_t> gMaxTextureSize{0};

// JPEG images fill textures of at least this size; outside the image they are opaque white.
constexpr int32_t kJpegMinTextureSide = 1024;

// Assembles the value byte by byte, so neither the alignment of the data nor the byte order of the
// machine matters. The bytes 00 04 00 00 give 1024. The shifts are unsigned because a high top
// byte would overflow a signed one.
int32_t ReadLe32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

// A channel value back to its byte: the integer part of value x 256, limited to 0..255.
uint8_t ChannelByte(float value) {
  // Maps hold byte / 256, which a float stores exactly, so an unedited byte survives the round
  // trip: 200 becomes 0.78125 and comes back as 200. An edited value of 1.0 scales to 256 and is
  // limited to 255.
  float scaled = value * 256.0f;
  if (!(scaled > 0.0f)) return 0;  // also NaN
  if (scaled >= 255.0f) return 255;
  return static_cast<uint8_t>(scaled);
}

// A texel's bytes (blue, green, red, alpha in memory) into the alpha, red, green and blue maps.
void UnpackTexel(const uint8_t* t, float* const* maps, size_t i) {
  maps[0][i] = t[3] / 256.0f;
  maps[1][i] = t[2] / 256.0f;
  maps[2][i] = t[1] / 256.0f;
  maps[3][i] = t[0] / 256.0f;
}

// Returns a zeroed map, or null for an empty or too large one. The size is computed in 64 bits and
// checked before it is narrowed to size_t.
float* AllocMap(int64_t count, int32_t line) {
  const int64_t bytes = count * static_cast<int64_t>(sizeof(float));
  if (count <= 0 || bytes > kMemoryLargestBlock) return nullptr;
  float* map = static_cast<float*>(MemoryAlloc(static_cast<size_t>(bytes), "cTexture", line));
  if (map) std::memset(map, 0, static_cast<size_t>(bytes));
  return map;
}

void FreeMaps(float** maps, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (maps[i]) MemoryFree(maps[i]);
    // Null marks a missing map, which the channel code tests for, and makes a second call on the
    // same array harmless.
    maps[i] = nullptr;
  }
}

}  // namespace

void cTexture::SetDevice(platform::Device* device, int32_t maxTextureSize) {
  gDevice.store(device);
  // Without a device the limit becomes 0, which GetMaxTextureSize turns into the default, so sizes
  // can be checked before a device exists.
  gMaxTextureSize.store(device ? maxTextureSize : 0);
}

platform::Device* cTexture::GetDevice() { return gDevice.load(); }

int32_t cTexture::GetMaxTextureSize() {
  int32_t limit = gMaxTextureSize.load();
  return limit > 0 ? limit : kDefaultMaxTextureSize;
}

platform::Format cTexture::DeviceFormat(int32_t formatCode) {
  switch (formatCode) {
    case kFormatA8: return platform::kFormatAlpha8;
    case kFormatRgb32: return platform::kFormatXrgb32;
    case kFormatArgb32: return platform::kFormatArgb32;
    default: return platform::kFormatUnknown;
  }
}

// The result is also the number of channel maps CreateChannelData makes, so the 32-bit format
// without alpha gets four maps as well. Zero for an unknown code means no maps.
int32_t cTexture::FormatBytesPerPixel(int32_t formatCode) {
  switch (formatCode) {
    case kFormatA8: return 1;
    case kFormatRgb32:
    case kFormatArgb32: return 4;
    default: return 0;
  }
}

cTexture::cTexture() {
  SetType("TEXTURE");
  name = "!NULL";
  owners_.grow = 16;
  users_.grow = 16;
}

cTexture::~cTexture() {
  Clear();
  owners_.Free();
  users_.Free();
}

bool cTexture::Create(int32_t formatCode, const cString& textureName, int32_t width, int32_t height,
                      int32_t kind, bool withChannelData) {
  const int32_t limit = GetMaxTextureSize();
  // Checked before anything is changed, so a refused size leaves the existing texture as it was.
  if (width < 1 || height < 1 || width > limit || height > limit) {
    Log(cString("Cannot create texture '") + textureName + "'. Size " + cString::FromInt(width) +
            " x " + cString::FromInt(height) + " is outside 1 to " + cString::FromInt(limit) + ".",
        3);
    return false;
  }
  if (deviceTexture_) {
    Log("Texture already exists. Overwriting.", 2);
    // Clear also unlocks and releases the old device texture. Without one, just the old maps need
    // freeing, since their length belongs to the old size.
    Clear();
  } else {
    FreeChannelData();
  }
  surface_.format = formatCode;
  surface_.width = width;
  surface_.height = height;
  surface_.bytesPerPixel = FormatBytesPerPixel(formatCode);
  surface_.locked = false;
  surface_.pitch = 0;
  surface_.bits = nullptr;
  SetName(textureName);
  // The maps take their size and number from surface_, so this has to follow the assignments
  // above. If they cannot be allocated, Create still succeeds; callers look at hasChannelData_.
  if (withChannelData) CreateChannelData();
  // Set after Clear, which resets the kind to temporary.
  kind_ = kind;
  return true;
}

bool cTexture::PrepareForRendering() {
  // prepared_ records that an attempt was made, not that it worked. A failed attempt is therefore
  // not repeated on each use; Clear or ReleaseDeviceTexture has to reset the flag first.
  if (prepared_) return deviceTexture_ != nullptr;
  if (kind_ == kKindTemporary) {
    prepared_ = false;
    ::Log(cString("Texture ") + name + ": Warning! Temporary textures cannot be prepared for rendering.",
          0);
    return false;
  }
  prepared_ = true;
  uint32_t usage = platform::kUsageNone;
  platform::Pool pool = platform::kPoolManaged;
  // The kind selects usage and memory pool. In Direct3D 9 default-pool textures must be released
  // before a device reset, while managed ones survive it; dynamic_ and renderTarget_ mark the
  // former.
  switch (kind_) {
    case kKindNormal: break;
    case kKindMipmapped: usage = platform::kUsageAutoGenMipmap; break;
    case kKindDynamic:
      usage = platform::kUsageDynamic;
      pool = platform::kPoolDefault;
      dynamic_ = true;
      break;
    case kKindRenderTarget:
      usage = platform::kUsageRenderTarget;
      pool = platform::kPoolDefault;
      renderTarget_ = true;
      break;
    case kKindSystemMemory: pool = platform::kPoolSystemMem; break;
    default: break;
  }
  platform::Device* device = GetDevice();
  platform::Texture* created = nullptr;
  // Starts as an error so that a missing device, an empty size or an unknown format, which skip
  // the call below, end in the same failure path.
  platform::Result result = platform::kErrInvalidCall;
  if (device && surface_.width > 0 && surface_.height > 0 && DeviceFormat(surface_.format) != platform::kFormatUnknown)
    result = device->CreateTexture(surface_.width, surface_.height, 1, usage,
                                   DeviceFormat(surface_.format), pool, &created);
  if (result != platform::kOk || !created) {
    Log("Texture cannot be prepared for rendering.", 3);
    deviceTexture_ = nullptr;
    return false;
  }
  deviceTexture_ = created;
  return true;
}

cTextureSurface* cTexture::Lock(bool readOnly) {
  if (!prepared_) PrepareForRendering();
  if (!deviceTexture_) return nullptr;
  if (surface_.locked) return &surface_;
  platform::LockedRect rect;
  if (deviceTexture_->Lock(rect, readOnly) != platform::kOk || !rect.bits) return nullptr;
  surface_.pitch = rect.pitch;
  surface_.bits = rect.bits;
  surface_.locked = true;
  return &surface_;
}

void cTexture::Unlock() {
  if (deviceTexture_ && surface_.locked) deviceTexture_->Unlock();
  // Cleared even when nothing was locked, so no old pointer into texel memory remains.
  surface_.pitch = 0;
  surface_.bits = nullptr;
  surface_.locked = false;
}

platform::Surface* cTexture::GetSurface() {
  // Does not prepare the texture; before PrepareForRendering has succeeded the result is null.
  return deviceTexture_ ? deviceTexture_->GetSurfaceLevel(0) : nullptr;
}

bool cTexture::CreateChannelData() {
  if (hasChannelData_) {
    Log("ChannelData already exists.", 2);
    return true;
  }
  // One map per byte of a texel: a 32-bit format gets alpha, red, green and blue in maps 0 to 3,
  // an "a8" texture has just map 0.
  const int32_t maps = surface_.bytesPerPixel;
  const int64_t count = static_cast<int64_t>(surface_.width) * surface_.height;
  if (maps <= 0 || count <= 0) return false;
  for (int32_t i = 0; i < maps; ++i) {
    channels_[i] = AllocMap(count, 68);
    if (!channels_[i]) {
      // All or nothing: the maps already made are freed, so hasChannelData_ never stands for a
      // partial set.
      FreeMaps(channels_, 4);
      Log("Cannot create channel data. Out of memory.", 3);
      return false;
    }
  }
  hasChannelData_ = true;
  return true;
}

bool cTexture::EnsureChannelData() {
  if (hasChannelData_) return true;
  if (!CreateChannelData()) return false;
  // New maps are zero, so they are filled from the texels here. If the texture cannot be locked,
  // as with a temporary one, they stay zero and the call still succeeds.
  ReadChannels();
  return true;
}

void cTexture::FreeChannelData() {
  FreeMaps(channels_, 4);
  hasChannelData_ = false;
}

void cTexture::ReadChannels() {
  if (!hasChannelData_) return;
  // A caller's lock is left in place; just a lock taken here is undone.
  const bool wasLocked = surface_.locked;
  cTextureSurface* s = Lock(true);
  if (!s) return;
  const int32_t w = s->width;
  const int32_t h = s->height;
  for (int32_t y = 0; y < h; ++y) {
    // The device may pad its rows, so texel rows advance by pitch while map rows are packed at the
    // texture width.
    const uint8_t* row = s->bits + static_cast<size_t>(y) * s->pitch;
    const size_t base = static_cast<size_t>(y) * w;
    if (s->bytesPerPixel == 1) {
      for (int32_t x = 0; x < w; ++x) channels_[0][base + x] = row[x] / 256.0f;
    } else {
      for (int32_t x = 0; x < w; ++x) UnpackTexel(row + x * 4, channels_, base + x);
    }
  }
  if (!wasLocked) Unlock();
  // Maps and texels now agree. Edits not yet written with WriteChannels have been overwritten.
  channelsChanged_ = false;
}

void cTexture::WriteChannels() {
  if (!hasChannelData_) return;
  const bool wasLocked = surface_.locked;
  // On a failed lock channelsChanged_ stays as it is, so UpdateFromChannels tries again later.
  cTextureSurface* s = Lock(false);
  if (!s) return;
  const int32_t w = s->width;
  const int32_t h = s->height;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = s->bits + static_cast<size_t>(y) * s->pitch;
    const size_t base = static_cast<size_t>(y) * w;
    if (s->bytesPerPixel == 1) {
      for (int32_t x = 0; x < w; ++x) row[x] = ChannelByte(channels_[0][base + x]);
    } else {
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* t = row + x * 4;
        // The reverse of UnpackTexel: map 0 goes to the last byte, map 3 to the first.
        t[3] = ChannelByte(channels_[0][base + x]);
        t[2] = ChannelByte(channels_[1][base + x]);
        t[1] = ChannelByte(channels_[2][base + x]);
        t[0] = ChannelByte(channels_[3][base + x]);
      }
    }
  }
  if (!wasLocked) Unlock();
  channelsChanged_ = false;
}

void cTexture::UpdateFromChannels() {
  // Edits collect in the maps and cost one upload here, however many there were.
  if (hasChannelData_ && channelsChanged_) WriteChannels();
}

void cTexture::ClearChannel(int32_t channel, float value) {
  if (!hasChannelData_) {
    if (!EnsureChannelData()) return;
    Log("No Channel Data. Channel data created. ", 2);
  }
  // An "a8" texture has a single map, so any requested channel means that one.
  if (surface_.format == kFormatA8) channel = 0;
  const size_t n = static_cast<size_t>(surface_.width) * surface_.height;
  // Both group channels fill maps 1 to 3; map 0 changes when channel 0 is asked for. Texels stay
  // unchanged until UpdateFromChannels.
  auto fill = [&](int32_t map) {
    if (!channels_[map]) return;
    for (size_t i = 0; i < n; ++i) channels_[map][i] = value;
  };
  if (channel >= 0 && channel <= 3) {
    fill(channel);
  } else if (channel == kChannelColor || channel == kChannelAll) {
    fill(1);
    fill(2);
    fill(3);
  } else {
    return;
  }
  channelsChanged_ = true;
}

void cTexture::ClearColor(uint32_t argb) {
  // 0x80FF4000 gives alpha 0.5, red 0.99609375, green 0.25 and blue 0.
  const float a = ((argb >> 24) & 0xFF) / 256.0f;
  if (surface_.format == kFormatA8) {
    ClearChannel(0, a);
    return;
  }
  ClearChannel(0, a);
  ClearChannel(1, ((argb >> 16) & 0xFF) / 256.0f);
  ClearChannel(2, ((argb >> 8) & 0xFF) / 256.0f);
  ClearChannel(3, (argb & 0xFF) / 256.0f);
}

// Scales the first mapCount maps of this texture into new maps in out, which the caller frees. The
// entries of out must be null on entry, because a failed allocation frees the whole range,
// including entries not reached yet.
bool cTexture::Resample(int32_t width, int32_t height, int32_t mode, int32_t mapCount,
                        float** out) const {
  const int32_t sw = surface_.width;
  const int32_t sh = surface_.height;
  for (int32_t m = 0; m < mapCount; ++m) {
    out[m] = AllocMap(static_cast<int64_t>(width) * height, 555 + (m == 0 ? 0 : 2 + m));
    if (!out[m]) {
      FreeMaps(out, mapCount);
      return false;
    }
  }
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const size_t d = static_cast<size_t>(y) * width + x;
      if (mode == kResampleLinear) {
        // Texel centres mapped onto each other, then the four neighbours weighted.
        float fx = (x + 0.5f) * sw / width - 0.5f;
        float fy = (y + 0.5f) * sh / height - 0.5f;
        // Scaling 2 texels to 4 gives fx -0.25, 0.25, 0.75 and 1.25. The first is raised to 0 and
        // takes texel 0; the second mixes 0.75 of texel 0 with 0.25 of texel 1; the last has x0 =
        // x1 = 1 and takes texel 1 alone. Without these limits the edge would read outside the
        // map.
        if (fx < 0) fx = 0;
        if (fy < 0) fy = 0;
        int32_t x0 = static_cast<int32_t>(fx);
        int32_t y0 = static_cast<int32_t>(fy);
        if (x0 > sw - 1) x0 = sw - 1;
        if (y0 > sh - 1) y0 = sh - 1;
        const int32_t x1 = x0 + 1 < sw ? x0 + 1 : x0;
        const int32_t y1 = y0 + 1 < sh ? y0 + 1 : y0;
        const float tx = fx - x0;
        const float ty = fy - y0;
        for (int32_t m = 0; m < mapCount; ++m) {
          const float* s = channels_[m];
          const float top = s[y0 * sw + x0] * (1 - tx) + s[y0 * sw + x1] * tx;
          const float bottom = s[y1 * sw + x0] * (1 - tx) + s[y1 * sw + x1] * tx;
          out[m][d] = top * (1 - ty) + bottom * ty;
        }
      } else {
        // Rounds down, so the index stays below the source size: from 4 texels to 2, x = 1 reads
        // texel 2. The product is 64-bit so that large sizes cannot overflow it.
        const int32_t sx = static_cast<int32_t>(static_cast<int64_t>(sw) * x / width);
        const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(sh) * y / height);
        for (int32_t m = 0; m < mapCount; ++m) out[m][d] = channels_[m][sy * sw + sx];
      }
    }
  }
  return true;
}

// Copies one channel or a group from source, which may be this texture, and works on the maps
// alone: the texels follow with UpdateFromChannels. Missing maps are created on both sides, so
// source can change too. The resample mode matters just when the sizes differ.
void cTexture::CopyFrom(cTexture* source, int32_t sourceChannel, int32_t destChannel,
                        int32_t resample) {
  if (!source) return;
  if (!source->hasChannelData_) {
    if (!source->EnsureChannelData()) return;
    Log(cString("Texture '") + source->name + "' has no Channel Data! Channel data created.", 2);
  }
  if (!hasChannelData_) {
    if (!EnsureChannelData()) return;
    Log("No Channel Data. Channel data created. ", 2);
  }
  const bool sourceA8 = source->surface_.format == kFormatA8;
  if (sourceA8) sourceChannel = 0;
  if (surface_.format == kFormatA8) destChannel = 0;
  if (sourceChannel < 0 || sourceChannel > 5 || destChannel < 0) return;

  float* temp[4] = {nullptr, nullptr, nullptr, nullptr};
  // Points at the source's own maps, or at scaled copies below; the copying code need not know
  // which.
  float* const* s = source->channels_;
  if (source->surface_.width != surface_.width || source->surface_.height != surface_.height) {
    if (resample != kResamplePoint && resample != kResampleLinear) {
      Log(cString("Copy from '") + source->name + "' failed! Resampling needed.", 3);
      return;
    }
    const int32_t mapCount = sourceA8 ? 1 : 4;
    if (!source->Resample(surface_.width, surface_.height, resample, mapCount, temp)) return;
    s = temp;
  }

  float** d = channels_;
  const size_t n = static_cast<size_t>(surface_.width) * surface_.height;
  // The maps a copy reads or writes must exist (an "a8" texture has only map 0).
  auto has = [](float* const* maps, int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i)
      if (!maps[i]) return false;
    return true;
  };
  if (sourceChannel <= 3) {
    if (has(s, sourceChannel, sourceChannel)) {
      const float* src = s[sourceChannel];
      if (destChannel <= 3) {
        if (has(d, destChannel, destChannel)) std::memmove(d[destChannel], src, n * sizeof(float));
      } else if (destChannel == kChannelColor || destChannel == kChannelAll) {
        // Spreads one map over several. In a copy within one texture the map that is its own
        // source is skipped, since memcpy must not be given overlapping ranges.
        const int32_t first = destChannel == kChannelAll ? 0 : 1;
        for (int32_t m = first; m <= 3; ++m)
          if (d[m] && d[m] != src) std::memcpy(d[m], src, n * sizeof(float));
        // A self-copy leaves the source map for last so that the others read it unchanged.
      }
    }
  } else if (has(s, 1, 3)) {
    // A colour source leaves the destination's alpha map alone even if the destination is
    // kChannelAll; the next branch copies alpha as well when both sides have it.
    if (destChannel == kChannelColor || (destChannel == kChannelAll && sourceChannel == kChannelColor)) {
      for (int32_t m = 1; m <= 3; ++m)
        if (d[m] && d[m] != s[m]) std::memcpy(d[m], s[m], n * sizeof(float));
    } else if (destChannel == kChannelAll) {
      for (int32_t m = 0; m <= 3; ++m)
        if (d[m] && s[m] && d[m] != s[m]) std::memcpy(d[m], s[m], n * sizeof(float));
    } else if (destChannel <= 3 && d[destChannel]) {
      float* out = d[destChannel];
      const float* alpha = d[0];
      for (size_t i = 0; i < n; ++i) {
        // Several colour maps into one become their mean: 0.25, 0.5 and 0.75 give about 0.5. The
        // three values are read before out[i] is written, so out may be one of the source maps.
        float grey = (s[1][i] + s[2][i] + s[3][i]) * 0.33333334f;
        out[i] = sourceChannel == kChannelAll ? grey * alpha[i] : grey;
      }
    }
  }
  // Without resampling the four entries are still null and nothing is freed.
  FreeMaps(temp, 4);
  channelsChanged_ = true;
}

bool cTexture::ParseFileHeader(const uint8_t* data, size_t size, int32_t maxSide, cZtxHeader& out) {
  // Reset first and assigned again at the very end, so a refused header leaves default values, not
  // half-read ones.
  out = cZtxHeader();
  if (!data || size < static_cast<size_t>(kFileHeaderSize)) return false;
  cZtxHeader h;
  h.width = ReadLe32(data);
  h.height = ReadLe32(data + 4);
  h.imageWidth = ReadLe32(data + 8);
  h.imageHeight = ReadLe32(data + 12);
  if (h.width < 1 || h.height < 1 || h.width > maxSide || h.height > maxSide) return false;
  // The sides are known to be positive here, so the casts cannot turn a negative into a huge
  // number. The size check above keeps the subtraction below from wrapping. A 1024 x 512 texture
  // needs 2097152 bytes after the header; extra bytes are accepted.
  const uint64_t texelBytes = static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.height) * 4u;
  if (texelBytes > size - kFileHeaderSize) return false;
  if (h.imageWidth < 0 || h.imageHeight < 0 || h.imageWidth > h.width || h.imageHeight > h.height)
    return false;
  out = h;
  return true;
}

bool cTexture::LoadFromMemory(const cString& textureName, const uint8_t* data, size_t size,
                              int32_t kind, bool withChannelData) {
  cZtxHeader h;
  // The header is checked before Create, so damaged data leaves the present content untouched.
  if (!ParseFileHeader(data, size, GetMaxTextureSize(), h)) {
    Log(cString("Cannot load texture '") + textureName + "'. The texture file is damaged.", 3);
    return false;
  }
  if (!Create(kFormatArgb32, textureName, h.width, h.height, kind, withChannelData)) return false;
  imageWidth_ = h.imageWidth;
  imageHeight_ = h.imageHeight;
  const uint8_t* texels = data + kFileHeaderSize;
  const size_t rowBytes = static_cast<size_t>(h.width) * 4;
  // The data is already in the blue, green, red, alpha order of the texels, so rows are copied
  // whole. A temporary texture has no device texture to lock; its maps are filled straight from
  // the data instead.
  if (kind != kKindTemporary) {
    if (cTextureSurface* s = Lock(false)) {
      for (int32_t y = 0; y < h.height; ++y)
        std::memcpy(s->bits + static_cast<size_t>(y) * s->pitch, texels + y * rowBytes, rowBytes);
      Unlock();
    }
    if (hasChannelData_) ReadChannels();
  } else if (hasChannelData_) {
    const size_t n = static_cast<size_t>(h.width) * h.height;
    for (size_t i = 0; i < n; ++i) UnpackTexel(texels + i * 4, channels_, i);
  }
  return true;
}

bool cTexture::LoadFile(const cString& fileName, int32_t kind, bool withChannelData) {
  cFileSystem* fs = cFileSystem::GetInstance();
  if (!fs) return false;
  cFS_File* file = fs->Open(cString("Textures/") + fileName + ".ztx");
  if (!file) return false;
  bool loaded = false;
  // A file that exists but was not loaded fails without a report here; just a missing one is
  // reported. The file is closed in each of these cases.
  if (file->Exists() && file->IsLoaded()) {
    loaded = LoadFromMemory(fileName, file->GetData(), static_cast<size_t>(file->GetSize()), kind,
                            withChannelData);
  } else if (!file->Exists()) {
    fs->ReportMissing(file->GetFullPath());
  }
  fs->Close(file);
  return loaded;
}

bool cTexture::FillFromRGB(const cString& textureName, const uint8_t* rgb, int32_t imageWidth,
                           int32_t imageHeight) {
  if (!rgb || imageWidth < 1 || imageHeight < 1) return false;
  // An image of 1280 x 720 gets a texture of 1280 x 1024, with the picture in the top left corner.
  // Create refuses the result if a side exceeds the device limit.
  const int32_t w = imageWidth > kJpegMinTextureSide ? imageWidth : kJpegMinTextureSide;
  const int32_t h = imageHeight > kJpegMinTextureSide ? imageHeight : kJpegMinTextureSide;
  if (!Create(kFormatArgb32, textureName, w, h, kKindMipmapped, false)) return false;
  imageWidth_ = imageWidth;
  imageHeight_ = imageHeight;
  if (cTextureSurface* s = Lock(false)) {
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = s->bits + static_cast<size_t>(y) * s->pitch;
      // Rows below the image are white throughout; they must not reach the copy, which would read
      // past the end of rgb.
      if (y >= imageHeight) {
        std::memset(row, 0xFF, static_cast<size_t>(w) * 4);
        continue;
      }
      const uint8_t* src = rgb + static_cast<size_t>(y) * imageWidth * 3;
      for (int32_t x = 0; x < imageWidth; ++x) {
        // The source has red first, the texel has blue first, so the outer two bytes change
        // places.
        row[x * 4 + 0] = src[x * 3 + 2];
        row[x * 4 + 1] = src[x * 3 + 1];
        row[x * 4 + 2] = src[x * 3 + 0];
        row[x * 4 + 3] = 0xFF;
      }
      // Fills the margin right of the image; its length is zero when the image is as wide as the
      // texture.
      std::memset(row + static_cast<size_t>(imageWidth) * 4, 0xFF,
                  static_cast<size_t>(w - imageWidth) * 4);
    }
    Unlock();
  }
  if (hasChannelData_) ReadChannels();
  return true;
}

bool cTexture::LoadJpeg(const cString& path) {
  int32_t w = 0;
  int32_t h = 0;
  uint8_t* rgb = JpegFile::LoadRGB(w, h, path, GetMaxTextureSize());
  if (!rgb) return false;
  const bool filled = FillFromRGB(path, rgb, w, h);
  // The pixels belong to this function once LoadRGB returns them, and are freed whether or not the
  // texture could be filled.
  JpegFile::Free(rgb);
  return filled;
}

void cTexture::ReleaseDevice() {
  if (!deviceTexture_) return;
  // The lock has to end while the device texture still exists, because Unlock calls into it.
  if (surface_.locked) Unlock();
  // A count above zero means somebody else still holds a reference. It is logged, and this object
  // drops its pointer regardless.
  const uint32_t left = deviceTexture_->Release();
  if (left > 0) Log(cString("References remained: ") + cString::FromInt(static_cast<int32_t>(left)), 2);
  deviceTexture_ = nullptr;
}

void cTexture::Clear() {
  // Drops maps, device texture and kind but keeps the name, the recorded size and the holder
  // records. With the kind now temporary, the texture cannot be prepared again before Create sets
  // another.
  FreeChannelData();
  ReleaseDevice();
  prepared_ = false;
  dynamic_ = false;
  renderTarget_ = false;
  kind_ = kKindTemporary;
}

void cTexture::ReleaseDeviceTexture() {
  if (!prepared_) return;
  // Unlike Clear, this keeps kind, size and maps, so the next Lock or PrepareForRendering makes an
  // equal device texture. The texels are not restored by that. Resetting the flag also permits a
  // new try after a failed one.
  prepared_ = false;
  ReleaseDevice();
}

float cTexture::GetMaxU() const {
  // The coordinate of the image's last column, not of the texture's edge, so the padding stays out
  // of the picture: a 1280 x 720 image in a 1280 x 1024 texture gives 1279 / 1280 here and 719 /
  // 1024 in GetMaxV.
  return surface_.width > 0 ? (imageWidth_ - 1) / static_cast<float>(surface_.width) : 0.0f;
}

float cTexture::GetMaxV() const {
  return surface_.height > 0 ? (imageHeight_ - 1) / static_cast<float>(surface_.height) : 0.0f;
}
