// Textures: named images. A cTexture holds a device texture of one of six kinds (made lazily, on
// first use), optionally one float map per channel that image generators and the channel commands
// work on, and the size of the image inside it. The resource manager keeps textures by name and
// records who holds them; the draw path binds their device textures.
//
//   cTexture* t = ...;                    // from cResourceManager
//   t->ClearChannel(cTexture::kChannelColor, 0.5f);
//   t->UpdateFromChannels();              // the materials do this once a frame
//
// Texture files (".ztx", little-endian): texture width, texture height, image width, image height
// (int32 each), then width x height texels of the bytes blue, green, red, alpha, rows from the top.
// Channel values are bytes / 256; writing back takes the integer part of value x 256, limited to
// 0..255, so every byte survives a read and a write.
//
// Any thread may create, load and fill textures (device textures are CPU objects until drawn).
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/cArray.h"
#include "base/cString.h"
#include "core/cModule.h"
#include "platform/gpu.h"

class cModel;
class cMaterial;

// A model that puts the texture on one of its sub-meshes' stages.
struct cTextureOwner {
  cModel* owner;
  int32_t slot;   // sub-mesh index
  int32_t stage;  // texture stage 0-7
};

// A holder other than a model: a material on one of its stages, or a holder of the whole texture
// (stage -1): a material's local texture that no stage holds yet, a font's glyphs, a layer's
// target.
struct cTextureUser {
  const void* holder;
  int32_t stage;
};

// What Lock hands out: the surface description of the texture.
struct cTextureSurface {
  int32_t format = 0;  // format code
  int32_t width = 0;
  int32_t height = 0;
  bool locked = false;
  int32_t bytesPerPixel = 0;
  int32_t pitch = 0;
  uint8_t* bits = nullptr;
};

// The four header integers of a texture file.
struct cZtxHeader {
  int32_t width = 0;
  int32_t height = 0;
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
};

class cTexture : public cModule {
 public:
  QV_POOLED("cTexture")

  // Format codes.
  enum { kFormatNone = 0, kFormatA8 = 1, kFormatRgb32 = 2, kFormatArgb32 = 3 };
  // Kinds.
  enum {
    kKindNormal = 0,
    kKindMipmapped = 1,
    kKindDynamic = 2,
    kKindRenderTarget = 3,
    kKindSystemMemory = 4,
    kKindTemporary = 5,
  };
  // Channels of ClearChannel and CopyFrom; 4 is the three colour channels, 5 all of them.
  enum {
    kChannelAlpha = 0,
    kChannelRed = 1,
    kChannelGreen = 2,
    kChannelBlue = 3,
    kChannelColor = 4,
    kChannelAll = 5,
  };
  // Resampling modes of CopyFrom.
  enum { kResampleOff = 0, kResamplePoint = 1, kResampleLinear = 2 };
  static constexpr int32_t kFileHeaderSize = 16;
  // Texture side limit while no device is set (temporary textures, tools).
  static constexpr int32_t kDefaultMaxTextureSize = 8192;

  cTexture();
  ~cTexture() override;

  // The device every texture is created on and the side limit read from it. The renderer sets
  // them when it creates its device and clears them when it releases it.
  static void SetDevice(platform::Device* device, int32_t maxTextureSize);
  static platform::Device* GetDevice();
  // The device's limit, or kDefaultMaxTextureSize without a device.
  static int32_t GetMaxTextureSize();
  // The format table: device format and bytes per pixel of a format code.
  static platform::Format DeviceFormat(int32_t formatCode);
  static int32_t FormatBytesPerPixel(int32_t formatCode);

  // Sizes must lie in 1..GetMaxTextureSize(); otherwise logged and false, texture unchanged.
  bool Create(int32_t formatCode, const cString& textureName, int32_t width, int32_t height,
              int32_t kind, bool withChannelData);
  bool PrepareForRendering();
  // Null when there is no device texture or it cannot be locked (render targets).
  cTextureSurface* Lock(bool readOnly);
  void Unlock();
  // Level 0 of the device texture, a new reference (release it); null without one.
  platform::Surface* GetSurface();

  bool CreateChannelData();
  // Channel maps made on demand start from what the device copy holds; true when the maps exist.
  bool EnsureChannelData();
  void FreeChannelData();
  void ReadChannels();
  void WriteChannels();
  void UpdateFromChannels();
  void ClearChannel(int32_t channel, float value);
  void ClearColor(uint32_t argb);
  void CopyFrom(cTexture* source, int32_t sourceChannel, int32_t destChannel, int32_t resample);

  // "Textures/" + name + ".ztx" through the file system. A missing or damaged file answers false
  // and leaves the texture as it was (a damaged one is logged).
  bool LoadFile(const cString& fileName, int32_t kind, bool withChannelData);
  // The same from the bytes of a texture file.
  bool LoadFromMemory(const cString& textureName, const uint8_t* data, size_t size, int32_t kind,
                      bool withChannelData);
  // Checks a texture file's header against its size and the side limit.
  static bool ParseFileHeader(const uint8_t* data, size_t size, int32_t maxSide, cZtxHeader& out);
  // A JPEG file (a path below the working folder) as a mipmapped texture of at least 1024 x 1024,
  // opaque white outside the image.
  bool LoadJpeg(const cString& path);
  // The same from decoded pixels (red, green, blue per pixel).
  bool FillFromRGB(const cString& textureName, const uint8_t* rgb, int32_t imageWidth,
                   int32_t imageHeight);

  void Clear();
  void ReleaseDeviceTexture();

  platform::Texture* GetDeviceTexture() const { return deviceTexture_; }
  int32_t GetKind() const { return kind_; }
  int32_t GetFormat() const { return surface_.format; }
  int32_t GetWidth() const { return surface_.width; }
  int32_t GetHeight() const { return surface_.height; }
  int32_t GetImageWidth() const { return imageWidth_; }
  int32_t GetImageHeight() const { return imageHeight_; }
  void SetImageSize(int32_t w, int32_t h) {
    imageWidth_ = w;
    imageHeight_ = h;
  }
  // Texture coordinates of the last image texel.
  float GetMaxU() const;
  float GetMaxV() const;
  bool HasChannelData() const { return hasChannelData_; }
  bool ChannelsChanged() const { return channelsChanged_; }
  float* const* GetChannels() { return channels_; }
  const cTextureSurface* GetDescription() const { return &surface_; }
  bool IsPrepared() const { return prepared_; }
  bool IsDynamic() const { return dynamic_; }
  bool IsRenderTarget() const { return renderTarget_; }
  void MarkChannelsChanged() { channelsChanged_ = true; }
  void SetKeep(bool keep) { keep_ = keep; }
  bool GetKeep() const { return keep_; }

  // Holder records, kept by the resource manager and the materials.
  cArray<cTextureOwner>& GetOwners() { return owners_; }
  cArray<cTextureUser>& GetUsers() { return users_; }
  bool IsHeld() const { return owners_.count > 0 || users_.count > 0; }

  // Resource-manager bookkeeping: managed = loaded on demand by the manager; tracked = in the
  // manager's texture table; retired = taken out of the table while still held, deleted when its
  // last holder lets go.
  bool IsManaged() const { return managed_; }
  void SetManaged(bool managed) { managed_ = managed; }
  bool IsTracked() const { return tracked_; }
  void SetTracked(bool tracked) { tracked_ = tracked; }
  bool IsRetired() const { return retired_; }
  void SetRetired(bool retired) { retired_ = retired; }

 private:
  void ReleaseDevice();
  // Channel maps of another size for CopyFrom, sampled from this texture's maps.
  bool Resample(int32_t width, int32_t height, int32_t mode, int32_t mapCount, float** out) const;

  platform::Texture* deviceTexture_ = nullptr;
  cTextureSurface surface_;
  bool dynamic_ = false;
  bool renderTarget_ = false;
  int32_t imageWidth_ = 0;
  int32_t imageHeight_ = 0;
  bool prepared_ = false;
  int32_t kind_ = kKindTemporary;
  bool hasChannelData_ = false;
  float* channels_[4] = {nullptr, nullptr, nullptr, nullptr};
  bool channelsChanged_ = false;
  bool keep_ = false;
  cArray<cTextureOwner> owners_;
  cArray<cTextureUser> users_;
  bool managed_ = false;
  bool tracked_ = false;
  bool retired_ = false;
};
