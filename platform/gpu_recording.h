// The recording graphics device: draws nothing and keeps every state change, draw, clear and
// target operation in order, so that the draw path and its caches are tested without a display.
// Its driver reports a desktop, display modes and capabilities that a test chooses, records every
// device-creation attempt and refuses the combinations it is told to; the device can simulate a
// loss ("lost", then "not reset", then a reset).
#pragma once
#include <mutex>
#include <set>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_states.h"

namespace platform {

struct CreateAttempt {
  Format backBufferFormat = kFormatUnknown;
  Format depthFormat = kFormatUnknown;
  uint32_t vertexProcessing = 0;
  int width = 0, height = 0;
  bool windowed = true;
  bool operator==(const CreateAttempt&) const = default;
};

struct RecordingGpuConfig {
  DisplayMode desktop{1920, 1080, 60, kFormatXrgb32};
  // Modes per format; when empty every 32-bit format lists the desktop mode alone.
  std::vector<DisplayMode> modes;
  Caps caps{true, true, 4096, 4096, 8, 8};
  // Device creation fails for every attempt (refuseAll) or for attempts matching one of these
  // (fields left at 0 / unknown match anything).
  bool refuseAll = false;
  std::vector<CreateAttempt> refused;
};

enum class RecOp {
  RenderState, StageState, SamplerState, SetTexture, Transform, Light, LightEnable, Material,
  Viewport, Scissor, SetRenderTarget, StretchRect, GetRenderTargetData, Clear, BeginScene,
  EndScene, Present, VertexFormat, StreamSource, Indices, Draw, DrawUP, Reset,
};

struct Record {
  RecOp op = RecOp::RenderState;
  int index = 0;          // stage, sampler, light, render-target index; transform kind
  uint32_t state = 0;     // state id; clear flags; primitive type
  uint32_t value = 0;     // state value; clear colour; vertex format; filter
  float z = 0;            // clear depth
  float matrix[16] = {};
  Light light;
  Material material;
  Viewport viewport;
  Rect rect;
  const void* object = nullptr;   // texture, buffer, or source surface
  const void* object2 = nullptr;  // destination surface
  bool on = false;        // light enable
  // Draws: minIndex (or base vertex), vertex count, primitive count, start index, stride.
  int minIndex = 0, vertexCount = 0, primitiveCount = 0, startIndex = 0, stride = 0;
  int baseVertex = 0;
  Format indexFormat = kFormatUnknown;
  // Draws from caller memory: the indices and vertices as they were at the call.
  std::vector<uint8_t> indices, vertices;
};

class RecordingDevice;

class RecordingGpu : public Gpu {
 public:
  explicit RecordingGpu(const RecordingGpuConfig& config) : config_(config) {}
  void Release() override { delete this; }
  DisplayMode GetDesktopMode() override { return config_.desktop; }
  int GetModeCount(Format format) override;
  DisplayMode GetMode(Format format, int index) override;
  Caps GetCaps() override { return config_.caps; }
  Result CreateDevice(Window* window, uint32_t vertexProcessing, PresentParams& params,
                      Device** out) override;

  const std::vector<CreateAttempt>& Attempts() const { return attempts_; }
  RecordingGpuConfig& Config() { return config_; }
  RecordingDevice* LastDevice() const { return lastDevice_; }

 private:
  std::vector<DisplayMode> ModesOf(Format format) const;
  RecordingGpuConfig config_;
  std::vector<CreateAttempt> attempts_;
  RecordingDevice* lastDevice_ = nullptr;
  friend class RecordingDevice;
};

class RecordingDevice : public Device {
 public:
  RecordingDevice(RecordingGpu* gpu, const PresentParams& params, const Caps& caps);
  ~RecordingDevice() override;

  // Inspection.
  const std::vector<Record>& Records() const { return records_; }
  void ClearRecords() { records_.clear(); }
  int Count(RecOp op) const;
  int CountRenderState(RenderState state) const;  // sets of that state since the last clear
  const DeviceStates& States() const { return states_; }
  int LiveDefaultPoolObjects() const;
  uint32_t BackBufferReferences() const;  // references held outside the device

  // Loss: SimulateLoss makes the device "lost"; AllowReset moves it to "not reset"; a successful
  // Reset ends the loss. SetResetResult makes the next resets fail with that code (kOk clears).
  void SimulateLoss();
  void AllowReset();
  void SetResetResult(Result result) { forcedResetResult_ = result; }

  // Device.
  void Release() override { delete this; }
  Caps GetCaps() override { return caps_; }
  PresentParams GetPresentParams() override { return params_; }
  Result TestCooperativeLevel() override;
  Result Reset(const PresentParams& params) override;
  Result CreateTexture(int width, int height, int levels, uint32_t usage, Format format, Pool pool,
                       Texture** out) override;
  Result CreateVertexBuffer(int length, uint32_t usage, uint32_t vertexFormat, Pool pool,
                            VertexBuffer** out) override;
  Result CreateIndexBuffer(int length, uint32_t usage, Format indexFormat, Pool pool,
                           IndexBuffer** out) override;
  void SetRenderState(RenderState state, uint32_t value) override;
  uint32_t GetRenderState(RenderState state) override;
  void SetTextureStageState(int stage, StageState state, uint32_t value) override;
  uint32_t GetTextureStageState(int stage, StageState state) override;
  void SetSamplerState(int sampler, SamplerState state, uint32_t value) override;
  uint32_t GetSamplerState(int sampler, SamplerState state) override;
  void SetTexture(int stage, Texture* texture) override;
  Texture* GetTexture(int stage) override;
  void SetTransform(TransformKind kind, const float* m16) override;
  void GetTransform(TransformKind kind, float* m16) override;
  void SetLight(int index, const Light& light) override;
  void LightEnable(int index, bool on) override;
  void SetMaterial(const Material& material) override;
  void SetViewport(const Viewport& viewport) override;
  Viewport GetViewport() override { return states_.viewport; }
  void SetScissorRect(const Rect& rect) override;
  Surface* GetBackBuffer() override;
  Surface* GetRenderTarget(int index) override;
  Result SetRenderTarget(int index, Surface* surface) override;
  Result StretchRect(Surface* source, const Rect* sourceRect, Surface* dest, const Rect* destRect,
                     Filter filter) override;
  Result GetRenderTargetData(Surface* renderTarget, Surface* systemMemory) override;
  Result Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
  Result BeginScene() override;
  Result EndScene() override;
  Result Present() override;
  void SetVertexFormat(uint32_t vertexFormat) override;
  void SetStreamSource(int stream, VertexBuffer* buffer, int offset, int stride) override;
  void SetIndices(IndexBuffer* buffer) override;
  Result DrawIndexedPrimitive(Primitive type, int baseVertex, int minIndex, int vertexCount,
                              int startIndex, int primitiveCount) override;
  Result DrawIndexedPrimitiveUP(Primitive type, int minIndex, int vertexCount, int primitiveCount,
                                const void* indexData, Format indexFormat, const void* vertexData,
                                int vertexStride) override;
  bool ReadBackBuffer(int, int, int, int, uint32_t*) override { return false; }

  // Backend use: default-pool objects register themselves so that a reset can refuse to run
  // while any is alive.
  void Track(const void* object);
  void Untrack(const void* object);

 private:
  Record& Add(RecOp op);
  void ReleaseBindings();
  RecordingGpu* gpu_;
  PresentParams params_;
  Caps caps_;
  DeviceStates states_;
  std::vector<Record> records_;
  Texture* textures_[kMaxStages] = {};
  Surface* backBuffer_ = nullptr;   // the device's own reference
  Surface* target_ = nullptr;       // render target 0 (a reference)
  VertexBuffer* stream_ = nullptr;
  IndexBuffer* indices_ = nullptr;
  int streamStride_ = 0, streamOffset_ = 0;
  enum class Loss { None, Lost, NotReset } loss_ = Loss::None;
  Result forcedResetResult_ = kOk;
  bool inScene_ = false;
  mutable std::mutex trackMutex_;
  std::set<const void*> defaultPool_;
};

RecordingGpu* CreateRecordingGpu(const RecordingGpuConfig& config);

}  // namespace platform
