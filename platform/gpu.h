// The graphics device: a fixed-function pipeline with render, texture-stage and sampler states,
// world/view/projection transforms, eight lights and a material, textures, vertex and index data,
// clears, indexed drawing, render targets and presentation.
//
// A Gpu stands for the driver: it answers what the machine supports (display modes, depth formats,
// hardware transform and lighting, limits) and creates a Device on a window. Two backends exist:
// OpenGL (gpu_gl.cpp) and a recording device for tests (gpu_recording.cpp, gpu_recording.h).
//
// Numbers that the engine stores in materials, render-state records and scripts (blend factors,
// comparison functions, cull modes, filters, stage operations, formats) keep the values the
// engine's data were written for; they are named once below.
//
// Threads: textures, vertex buffers and index buffers are CPU objects. Any thread may create, lock,
// fill, unlock and release them. Everything else on the Device (states, drawing, clears, targets,
// present) belongs to the thread that created the device. Matrices are 16 floats, row-major, for
// row vectors (a point is transformed as p * M).
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

class Window;

// ---------------------------------------------------------------------------------------------
// Results

enum Result : uint32_t {
  kOk = 0,
  kErrDeviceLost = 1,          // the device is gone; wait until it can be reset
  kErrDeviceNotReset = 2,      // the device can be reset now
  kErrOutOfVideoMemory = 3,
  kErrDriverInternal = 4,
  kErrInvalidCall = 5,         // bad arguments, or resources still held across a reset
  kErrNotAvailable = 6,        // this combination of formats and processing is not supported
};

// ---------------------------------------------------------------------------------------------
// Formats

enum Format : uint32_t {
  kFormatUnknown = 0,
  kFormatArgb32 = 21,   // bytes B, G, R, A in memory
  kFormatXrgb32 = 22,   // bytes B, G, R, unused
  kFormatRgb565 = 23,
  kFormatAlpha8 = 28,
  kFormatDepth24S8 = 75,
  kFormatDepth24X8 = 77,
  kFormatDepth16 = 80,
  kFormatIndex16 = 101,
  kFormatIndex32 = 102,
};

int BytesPerPixel(Format format);  // 4, 2 or 1; 0 for depth and unknown formats

// Texture usage flags and memory pools. A texture's kind in the engine is one usage and one pool.
enum Usage : uint32_t {
  kUsageNone = 0,
  kUsageRenderTarget = 0x1,
  kUsageDynamic = 0x200,
  kUsageAutoGenMipmap = 0x400,
};
enum Pool : uint32_t {
  kPoolDefault = 0,  // lost with the device: must be released before a reset
  kPoolManaged = 1,  // survives a reset
  kPoolSystemMem = 2,  // CPU only, never bound for drawing
};

// ---------------------------------------------------------------------------------------------
// Render states (the id is ours; the values are the stored numbers)

enum RenderState : uint32_t {
  kRsZEnable,              // 0 off, 1 on
  kRsFillMode,             // FillMode
  kRsZWriteEnable,
  kRsAlphaTestEnable,
  kRsSrcBlend,             // Blend
  kRsDestBlend,            // Blend
  kRsCullMode,             // CullMode
  kRsZFunc,                // Compare
  kRsAlphaRef,             // 0..255
  kRsAlphaFunc,            // Compare
  kRsAlphaBlendEnable,
  kRsFogEnable,
  kRsSpecularEnable,
  kRsFogColor,             // ARGB
  kRsFogTableMode,         // FogMode
  kRsFogStart,             // float bits
  kRsFogEnd,               // float bits
  kRsFogDensity,           // float bits
  kRsTextureFactor,        // ARGB
  kRsLighting,
  kRsAmbient,              // ARGB
  kRsColorVertex,
  kRsLocalViewer,
  kRsDiffuseMaterialSource,   // MaterialSource
  kRsSpecularMaterialSource,
  kRsAmbientMaterialSource,
  kRsEmissiveMaterialSource,
  kRsMultisampleAntialias,
  kRsScissorTestEnable,
  kRsNormalizeNormals,
  kRenderStateCount
};

enum FillMode : uint32_t { kFillPoint = 1, kFillWireframe = 2, kFillSolid = 3 };
// Culling names the winding of the faces that are dropped, in screen space, y down.
enum CullMode : uint32_t { kCullNone = 1, kCullClockwise = 2, kCullCounterClockwise = 3 };
enum Blend : uint32_t {
  kBlendZero = 1, kBlendOne = 2, kBlendSrcColor = 3, kBlendInvSrcColor = 4, kBlendSrcAlpha = 5,
  kBlendInvSrcAlpha = 6, kBlendDestAlpha = 7, kBlendInvDestAlpha = 8, kBlendDestColor = 9,
  kBlendInvDestColor = 10, kBlendSrcAlphaSat = 11,
};
enum Compare : uint32_t {
  kCmpNever = 1, kCmpLess = 2, kCmpEqual = 3, kCmpLessEqual = 4, kCmpGreater = 5,
  kCmpNotEqual = 6, kCmpGreaterEqual = 7, kCmpAlways = 8,
};
enum FogMode : uint32_t { kFogNone = 0, kFogExp = 1, kFogExp2 = 2, kFogLinear = 3 };
enum MaterialSource : uint32_t { kSourceMaterial = 0, kSourceColor1 = 1, kSourceColor2 = 2 };

// ---------------------------------------------------------------------------------------------
// Texture stages and samplers

enum StageState : uint32_t {
  kTssColorOp,
  kTssColorArg1,
  kTssColorArg2,
  kTssAlphaOp,
  kTssAlphaArg1,
  kTssAlphaArg2,
  kTssTexCoordIndex,        // coordinate set in the low bits, plus a TexCoordGen
  kTssTextureTransformFlags,
  kStageStateCount
};

enum StageOp : uint32_t {
  kOpDisable = 1, kOpSelectArg1 = 2, kOpSelectArg2 = 3, kOpModulate = 4, kOpModulate2x = 5,
  kOpModulate4x = 6, kOpAdd = 7, kOpAddSigned = 8, kOpAddSigned2x = 9, kOpSubtract = 10,
  kOpAddSmooth = 11, kOpBlendDiffuseAlpha = 12, kOpBlendTextureAlpha = 13,
  kOpBlendFactorAlpha = 14,
};
enum StageArg : uint32_t {
  kArgDiffuse = 0, kArgCurrent = 1, kArgTexture = 2, kArgFactor = 3, kArgSpecular = 4,
  kArgComplement = 0x10, kArgAlphaReplicate = 0x20,  // modifiers, or'ed onto an argument
};
enum TexCoordGen : uint32_t {
  kTexGenNone = 0,
  kTexGenCameraNormal = 0x10000,
  kTexGenCameraPosition = 0x20000,
  kTexGenCameraReflection = 0x30000,
  kTexGenSphereMap = 0x40000,
};
enum TextureTransformFlags : uint32_t { kTttDisable = 0, kTttCount2 = 2, kTttProjected = 256 };

enum SamplerState : uint32_t {
  kSampAddressU,
  kSampAddressV,
  kSampMagFilter,
  kSampMinFilter,
  kSampMipFilter,
  kSamplerStateCount
};
enum Address : uint32_t { kAddressWrap = 1, kAddressMirror = 2, kAddressClamp = 3, kAddressBorder = 4 };
enum Filter : uint32_t { kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2, kFilterAnisotropic = 3 };

constexpr int kMaxStages = 8;
constexpr int kMaxLights = 8;

// ---------------------------------------------------------------------------------------------
// Transforms, lights, material

enum TransformKind : uint32_t {
  kTransformView = 2,
  kTransformProjection = 3,
  kTransformTexture0 = 16,  // + stage, up to kTransformTexture0 + 7
  kTransformWorld = 256,
};

struct ColorValue {
  float r = 0, g = 0, b = 0, a = 0;
  bool operator==(const ColorValue&) const = default;
};

enum LightType : uint32_t { kLightPoint = 1, kLightSpot = 2, kLightDirectional = 3 };

// Positions and directions are in world space; the device applies the view at draw time.
struct Light {
  LightType type = kLightDirectional;
  ColorValue diffuse, specular, ambient;
  float position[3] = {0, 0, 0};
  float direction[3] = {0, 0, 1};  // the way the light travels
  float range = 0;
  float falloff = 0;
  float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
  float theta = 0, phi = 0;
  bool operator==(const Light&) const = default;
};

struct Material {
  ColorValue diffuse, ambient, specular, emissive;
  float power = 0;
  bool operator==(const Material&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Vertex formats: a code of flags (the engine's model table stores these codes). Components lie
// in memory in this order: position (3 floats), normal (3 floats), diffuse colour (32-bit ARGB,
// bytes B, G, R, A), then the coordinate pairs (2 floats each).

enum VertexFlags : uint32_t {
  kVertexPosition = 0x002,
  kVertexNormal = 0x010,
  kVertexDiffuse = 0x040,
  kVertexTexCountShift = 8,  // number of coordinate pairs in bits 8..11
  kVertexTex1 = 0x100,
  kVertexTex2 = 0x200,
};
int VertexSize(uint32_t vertexFormat);  // bytes of one vertex; 0 for a code without a position

enum Primitive : uint32_t { kPrimPointList = 1, kPrimLineList = 2, kPrimLineStrip = 3, kPrimTriangleList = 4 };

// ---------------------------------------------------------------------------------------------
// Rectangles, viewport, clears, modes, capabilities

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;  // pixels, y down, right and bottom exclusive
  bool operator==(const Rect&) const = default;
};

struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  float minZ = 0, maxZ = 1;
  bool operator==(const Viewport&) const = default;
};

enum ClearFlags : uint32_t { kClearTarget = 1, kClearZBuffer = 2, kClearStencil = 4 };

struct DisplayMode {
  int width = 0, height = 0;
  int refreshRate = 0;
  Format format = kFormatUnknown;
  bool operator==(const DisplayMode&) const = default;
};

struct Caps {
  bool hardwareTransformAndLighting = false;
  bool sphereMap = false;
  int maxTextureWidth = 0, maxTextureHeight = 0;
  int maxSimultaneousTextures = 0;
  int maxTextureBlendStages = 0;
};

enum VertexProcessing : uint32_t { kVertexProcessingHardware = 0x40, kVertexProcessingSoftware = 0x20 };

// How the device presents. A windowed device with a back-buffer size of 0 takes the window's
// client size.
struct PresentParams {
  int backBufferWidth = 0, backBufferHeight = 0;
  Format backBufferFormat = kFormatUnknown;
  int backBufferCount = 1;
  bool windowed = true;
  bool autoDepthStencil = true;
  Format depthFormat = kFormatDepth24X8;
  int refreshRate = 0;
  bool immediate = true;  // present without waiting for the vertical retrace
  Window* window = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Device objects. Every object starts with one reference; Release answers the references left and
// frees the object at zero. The device's own bindings (a texture on a stage, a render target,
// vertex and index sources) hold a reference too, so an object stays valid while it is bound.

class Resource {
 public:
  uint32_t AddRef();
  uint32_t Release();
  uint32_t RefCount() const { return refs_.load(); }

 protected:
  Resource() = default;
  virtual ~Resource() = default;
  // Called at the last release; the default deletes the object. Backends queue device-side
  // clean-up here so that any thread may drop the last reference.
  virtual void Destroy();
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;

 private:
  std::atomic<uint32_t> refs_{1};
};

struct LockedRect {
  uint8_t* bits = nullptr;
  int pitch = 0;  // always width x bytes per pixel
};

class Surface;

// One-level texture. Its CPU copy (rows from the top, pitch = width x bytes per pixel) is what
// Lock returns; the backend uploads it after an unlock that may have written. Render-target
// textures have no CPU copy: Lock fails on them; their contents reach a system-memory texture
// through Device::GetRenderTargetData.
class Texture : public Resource {
 public:
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  Format GetFormat() const { return format_; }
  uint32_t GetUsage() const { return usage_; }
  Pool GetPool() const { return pool_; }

  Result Lock(LockedRect& out, bool readOnly);
  void Unlock();
  bool IsLocked() const;

  // Level 0 as a surface for StretchRect, GetRenderTargetData and SetRenderTarget (a new
  // reference; release it).
  Surface* GetSurfaceLevel(int level);

  // Backend use: the contents version (bumped by every writing unlock and every device write).
  uint32_t GetVersion() const { return version_.load(); }
  void BumpVersion() { version_.fetch_add(1); }
  // Runs fn(bits) under the texture's lock, unless a caller holds it locked: answers false then.
  template <class Fn>
  bool WithContents(Fn&& fn) {
    std::lock_guard<std::mutex> g(mutex_);
    if (locked_) return false;
    fn(bits_.data());
    return true;
  }

 protected:
  Texture(int width, int height, Format format, uint32_t usage, Pool pool);

 private:
  int width_, height_;
  Format format_;
  uint32_t usage_;
  Pool pool_;
  mutable std::mutex mutex_;
  bool locked_ = false;
  bool lockWrites_ = false;
  std::vector<uint8_t> bits_;
  std::atomic<uint32_t> version_{0};
};

// A surface is level 0 of a texture, or the device's back buffer.
class Surface : public Resource {
 public:
  Texture* GetTexture() const { return texture_; }  // null for the back buffer
  bool IsBackBuffer() const { return texture_ == nullptr; }
  int GetWidth() const;
  int GetHeight() const;

  // Backend use.
  Surface(Texture* texture, class Device* owner);  // takes a reference to the texture
  class Device* GetOwner() const { return owner_; }

 protected:
  ~Surface() override;

 private:
  Texture* texture_;
  class Device* owner_;
};

// Vertex or index storage; a CPU copy that the backend draws from or uploads. A new buffer reads
// as zeros. Large copies come from a store that keeps the blocks of released buffers for the next
// ones of about their size: a model load makes megabytes of buffers, and pages fresh from the
// system cost a fault each. A kept block is cleared at the first lock or draw, unless a caller
// that writes it whole locks it first.
class Buffer : public Resource {
 public:
  int GetLength() const { return length_; }
  uint32_t GetUsage() const { return usage_; }
  Pool GetPool() const { return pool_; }
  // Locks [offset, offset + size) (size 0: to the end) and answers its start; null when out of range.
  void* Lock(int offset, int size);
  // Locks the whole buffer for a caller that writes every byte of it before the unlock; its old
  // contents are not cleared first. Null for an empty buffer.
  void* LockToOverwrite();
  void Unlock();

  // Backend use.
  const uint8_t* Data() const {
    ClearIfOwed();
    return bytes_;
  }
  uint32_t GetVersion() const { return version_.load(); }

 protected:
  Buffer(int length, uint32_t usage, Pool pool);
  ~Buffer() override;

 private:
  void ClearIfOwed() const;

  uint8_t* bytes_ = nullptr;  // null when empty or out of memory (length 0 then)
  int length_ = 0;
  size_t capacity_ = 0;
  mutable bool owesZeros_ = false;  // a kept block, not cleared yet
  uint32_t usage_;
  Pool pool_;
  bool locked_ = false;
  std::atomic<uint32_t> version_{0};
};

class VertexBuffer : public Buffer {
 public:
  uint32_t GetVertexFormat() const { return vertexFormat_; }

 protected:
  VertexBuffer(int length, uint32_t usage, uint32_t vertexFormat, Pool pool)
      : Buffer(length, usage, pool), vertexFormat_(vertexFormat) {}

 private:
  uint32_t vertexFormat_;
};

class IndexBuffer : public Buffer {
 public:
  Format GetIndexFormat() const { return indexFormat_; }

 protected:
  IndexBuffer(int length, uint32_t usage, Format indexFormat, Pool pool)
      : Buffer(length, usage, pool), indexFormat_(indexFormat) {}

 private:
  Format indexFormat_;
};

// ---------------------------------------------------------------------------------------------
// The device

class Device {
 public:
  virtual ~Device() = default;
  // Drops the application's reference; the device is destroyed when nothing else holds it.
  virtual void Release() = 0;

  virtual Caps GetCaps() = 0;
  virtual PresentParams GetPresentParams() = 0;

  // Loss and reset. kOk: drawing may go on; kErrDeviceLost: lost, cannot be reset yet;
  // kErrDeviceNotReset: call Reset (every default-pool resource and surface released first).
  virtual Result TestCooperativeLevel() = 0;
  virtual Result Reset(const PresentParams& params) = 0;

  // Object creation: any thread.
  virtual Result CreateTexture(int width, int height, int levels, uint32_t usage, Format format,
                               Pool pool, Texture** out) = 0;
  virtual Result CreateVertexBuffer(int length, uint32_t usage, uint32_t vertexFormat, Pool pool,
                                    VertexBuffer** out) = 0;
  virtual Result CreateIndexBuffer(int length, uint32_t usage, Format indexFormat, Pool pool,
                                   IndexBuffer** out) = 0;

  // States. Values are cached by the device, so Get answers the last value set.
  virtual void SetRenderState(RenderState state, uint32_t value) = 0;
  virtual uint32_t GetRenderState(RenderState state) = 0;
  virtual void SetTextureStageState(int stage, StageState state, uint32_t value) = 0;
  virtual uint32_t GetTextureStageState(int stage, StageState state) = 0;
  virtual void SetSamplerState(int sampler, SamplerState state, uint32_t value) = 0;
  virtual uint32_t GetSamplerState(int sampler, SamplerState state) = 0;
  virtual void SetTexture(int stage, Texture* texture) = 0;  // null unbinds
  virtual Texture* GetTexture(int stage) = 0;                // no new reference

  virtual void SetTransform(TransformKind kind, const float* m16) = 0;
  virtual void GetTransform(TransformKind kind, float* m16) = 0;
  virtual void SetLight(int index, const Light& light) = 0;
  virtual void LightEnable(int index, bool on) = 0;
  virtual void SetMaterial(const Material& material) = 0;

  virtual void SetViewport(const Viewport& viewport) = 0;
  virtual Viewport GetViewport() = 0;
  virtual void SetScissorRect(const Rect& rect) = 0;

  // Render targets. GetBackBuffer and GetRenderTarget answer a new reference. Setting a target
  // resets the viewport to the whole target.
  virtual Surface* GetBackBuffer() = 0;
  virtual Surface* GetRenderTarget(int index) = 0;
  virtual Result SetRenderTarget(int index, Surface* surface) = 0;
  // Copies (and scales) a rectangle of a render target or the back buffer into a render-target
  // texture's surface; null rectangles mean the whole surface. Filter is kFilterPoint or
  // kFilterLinear. The destination's first row receives the source's top row.
  virtual Result StretchRect(Surface* source, const Rect* sourceRect, Surface* dest,
                             const Rect* destRect, Filter filter) = 0;
  // Reads a render target back into the CPU copy of a system-memory texture of the same size
  // and format.
  virtual Result GetRenderTargetData(Surface* renderTarget, Surface* systemMemory) = 0;

  // Frame.
  virtual Result Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;
  virtual Result BeginScene() = 0;
  virtual Result EndScene() = 0;
  virtual Result Present() = 0;

  // Drawing.
  virtual void SetVertexFormat(uint32_t vertexFormat) = 0;
  virtual void SetStreamSource(int stream, VertexBuffer* buffer, int offset, int stride) = 0;
  virtual void SetIndices(IndexBuffer* buffer) = 0;
  // From the bound buffers: vertices baseVertex + [minIndex, minIndex + vertexCount), indices
  // from startIndex.
  virtual Result DrawIndexedPrimitive(Primitive type, int baseVertex, int minIndex, int vertexCount,
                                      int startIndex, int primitiveCount) = 0;
  // From caller memory: no buffer needs to be bound.
  virtual Result DrawIndexedPrimitiveUP(Primitive type, int minIndex, int vertexCount,
                                        int primitiveCount, const void* indexData,
                                        Format indexFormat, const void* vertexData,
                                        int vertexStride) = 0;

  // For tests and tools: the back buffer's pixels as ARGB, rows from the top, (x, y) the top-left
  // corner of the block. Answers false where the backend has no pixels.
  virtual bool ReadBackBuffer(int x, int y, int width, int height, uint32_t* argbOut) = 0;
};

// ---------------------------------------------------------------------------------------------
// The driver object

class Gpu {
 public:
  virtual ~Gpu() = default;
  virtual void Release() = 0;

  virtual DisplayMode GetDesktopMode() = 0;
  // The display modes of a back-buffer format (the desktop's modes for every 32-bit format).
  virtual int GetModeCount(Format format) = 0;
  virtual DisplayMode GetMode(Format format, int index) = 0;
  // One of the modes of the format has exactly this size (the default asks the list).
  virtual bool HasMode(Format format, int width, int height);
  virtual Caps GetCaps() = 0;

  // Creates a device on the window for one combination of back-buffer format, depth format and
  // vertex processing. The params are updated to what was created (sizes of 0 filled in).
  virtual Result CreateDevice(Window* window, uint32_t vertexProcessing, PresentParams& params,
                              Device** out) = 0;
};

enum class GpuBackend { OpenGL, Recording };

// The backend chosen at start-up: QUILLAVEN_GPU=recording selects the recording device, anything
// else OpenGL.
GpuBackend ChosenGpuBackend();
Gpu* CreateGpu(GpuBackend backend);  // null when the backend cannot start (the caller reports)

}  // namespace platform
