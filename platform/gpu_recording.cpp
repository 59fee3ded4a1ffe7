// The recording backend: every call is kept as a Record; nothing is drawn.
#include "platform/gpu_recording.h"

#include <cstring>
#include <memory>

#include "platform/window.h"

namespace platform {

namespace {

// Objects may outlive their device; the link tells them whether it is still there.
struct TrackLink {
  // Guards device and is held for the whole Untrack call, so a device being destroyed waits in
  // DropLink until the object is done with it.
  std::mutex mutex;
  RecordingDevice* device = nullptr;
};

// Adds device bookkeeping to a resource class. The object shares ownership of the link, so the
// link stays valid even when the device has gone first.
template <class Base>
class Tracked : public Base {
 public:
  template <class... Args>
  Tracked(std::shared_ptr<TrackLink> link, Args... args) : Base(args...), link_(std::move(link)) {}

 protected:
  // Runs for objects of every pool, since Untrack on one that was never tracked changes nothing.
  // When the device has already been destroyed, link_->device is null and only the delete remains.
  void Destroy() override {
    {
      // The lock ends with this inner block, before the delete. This object may hold the last
      // reference to the link, and deleting it under the lock would destroy a locked mutex.
      std::lock_guard<std::mutex> g(link_->mutex);
      if (link_->device) link_->device->Untrack(this);
    }
    delete this;
  }

 private:
  std::shared_ptr<TrackLink> link_;
};

class RecTexture : public Texture {
 public:
  RecTexture(int w, int h, Format f, uint32_t u, Pool p) : Texture(w, h, f, u, p) {}
};
class RecVertexBuffer : public VertexBuffer {
 public:
  RecVertexBuffer(int length, uint32_t usage, uint32_t fvf, Pool pool)
      : VertexBuffer(length, usage, fvf, pool) {}
};
class RecIndexBuffer : public IndexBuffer {
 public:
  RecIndexBuffer(int length, uint32_t usage, Format format, Pool pool)
      : IndexBuffer(length, usage, format, pool) {}
};

// One link per device, kept beside it (the device's header stays free of it).
std::mutex gLinksMutex;
std::vector<std::pair<RecordingDevice*, std::shared_ptr<TrackLink>>> gLinks;

// Returns the device's link, making it on first request. The RecordingDevice constructor makes
// that first request, so the Create methods find the existing entry and all of a device's objects
// share one link.
std::shared_ptr<TrackLink> LinkOf(RecordingDevice* device) {
  std::lock_guard<std::mutex> g(gLinksMutex);
  for (auto& [d, l] : gLinks)
    if (d == device) return l;
  auto link = std::make_shared<TrackLink>();
  link->device = device;
  gLinks.emplace_back(device, link);
  return link;
}

// Cuts the objects still alive off from the device, then forgets the link. Without the erase, a
// later device allocated at the same address would be handed this dead link. Lock order is
// gLinksMutex, then the link's mutex, then trackMutex_; new code must keep to it to avoid
// deadlock.
void DropLink(RecordingDevice* device) {
  std::lock_guard<std::mutex> g(gLinksMutex);
  for (size_t i = 0; i < gLinks.size(); ++i) {
    if (gLinks[i].first != device) continue;
    {
      // Released before the erase below, which may destroy the link together with its mutex.
      std::lock_guard<std::mutex> lg(gLinks[i].second->mutex);
      gLinks[i].second->device = nullptr;
    }
    gLinks.erase(gLinks.begin() + static_cast<long>(i));
    return;
  }
}

// Keeps a call's result in its record.
Result Note(Record& r, Result result) {
  r.value = result;
  return result;
}

// Tests an attempt against a refusal rule, where a zero or kFormatUnknown field in the rule
// matches anything. A rule with only width set to 1024 refuses each attempt 1024 wide, and a rule
// with every field left open refuses all attempts. The windowed flag plays no part.
bool Matches(const CreateAttempt& rule, const CreateAttempt& a) {
  return (rule.backBufferFormat == kFormatUnknown || rule.backBufferFormat == a.backBufferFormat) &&
         (rule.depthFormat == kFormatUnknown || rule.depthFormat == a.depthFormat) &&
         (rule.vertexProcessing == 0 || rule.vertexProcessing == a.vertexProcessing) &&
         (rule.width == 0 || rule.width == a.width) && (rule.height == 0 || rule.height == a.height);
}

}  // namespace

RecordingGpu* CreateRecordingGpu(const RecordingGpuConfig& config) { return new RecordingGpu(config); }

// Lists the configured modes of one format in their configured order. With no modes configured,
// the desktop mode is offered once for any format of four bytes per pixel, and other formats get
// an empty list.
std::vector<DisplayMode> RecordingGpu::ModesOf(Format format) const {
  std::vector<DisplayMode> out;
  if (config_.modes.empty()) {
    if (BytesPerPixel(format) == 4) {
      DisplayMode m = config_.desktop;
      m.format = format;
      out.push_back(m);
    }
    return out;
  }
  for (const DisplayMode& m : config_.modes)
    if (m.format == format) out.push_back(m);
  return out;
}

int RecordingGpu::GetModeCount(Format format) { return static_cast<int>(ModesOf(format).size()); }

// An index out of range gives a value-initialised mode rather than an error. Indices are positions
// within the given format's list, not within config_.modes.
DisplayMode RecordingGpu::GetMode(Format format, int index) {
  std::vector<DisplayMode> modes = ModesOf(format);
  if (index < 0 || index >= static_cast<int>(modes.size())) return DisplayMode{};
  return modes[static_cast<size_t>(index)];
}

// Fills in the windowed defaults, logs the attempt, then decides. The caller's params change only
// on success; after a failure they are as passed in and *out is null.
Result RecordingGpu::CreateDevice(Window* window, uint32_t vertexProcessing, PresentParams& params,
                                  Device** out) {
  *out = nullptr;
  PresentParams p = params;
  if (p.windowed && (p.backBufferWidth == 0 || p.backBufferHeight == 0) && window)
    window->GetClientSize(p.backBufferWidth, p.backBufferHeight);
  if (p.windowed && p.backBufferFormat == kFormatUnknown) p.backBufferFormat = config_.desktop.format;
  // Built after the defaults are filled in, so refusal rules see the final size and format. The
  // depth format counts as unknown when no automatic depth buffer is asked for, so a rule naming a
  // depth format cannot match such an attempt.
  CreateAttempt a{p.backBufferFormat, p.autoDepthStencil ? p.depthFormat : kFormatUnknown,
                  vertexProcessing, p.backBufferWidth, p.backBufferHeight, p.windowed};
  // Logged before any check, so refused attempts can be inspected too.
  attempts_.push_back(a);
  if (config_.refuseAll) return kErrNotAvailable;
  for (const CreateAttempt& rule : config_.refused)
    if (Matches(rule, a)) return kErrNotAvailable;
  if (vertexProcessing == kVertexProcessingHardware && !config_.caps.hardwareTransformAndLighting)
    return kErrNotAvailable;
  // Tested after the refusal rules, so a refused configuration reports kErrNotAvailable even
  // without a window.
  if (!window) return kErrInvalidCall;
  params = p;
  auto* device = new RecordingDevice(this, p, config_.caps);
  lastDevice_ = device;
  *out = device;
  return kOk;
}

// ---------------------------------------------------------------------------------------------

RecordingDevice::RecordingDevice(RecordingGpu* gpu, const PresentParams& params, const Caps& caps)
    : gpu_(gpu), params_(params), caps_(caps) {
  LinkOf(this);
  states_.SetDefaults(params.backBufferWidth, params.backBufferHeight, params.autoDepthStencil);
  backBuffer_ = new Surface(nullptr, this);
  // The second reference stands for target_, which starts out as the back buffer.
  // BackBufferReferences relies on the two being counted separately.
  backBuffer_->AddRef();
  target_ = backBuffer_;
}

// Gives back the bindings and both of the device's surface references, then drops the link while
// trackMutex_ and defaultPool_ still exist. The gpu_ pointer is followed here, so the gpu must
// outlive its devices.
RecordingDevice::~RecordingDevice() {
  ReleaseBindings();
  if (target_) target_->Release();
  target_ = nullptr;
  backBuffer_->Release();
  DropLink(this);
  // A newer device may have taken this place, so it is cleared only if it still names this one.
  if (gpu_ && gpu_->lastDevice_ == this) gpu_->lastDevice_ = nullptr;
}

// Returns the references held by the bindings. Each pointer is nulled afterwards, so calling it
// again is harmless; the render target is handled separately by the callers.
void RecordingDevice::ReleaseBindings() {
  for (Texture*& t : textures_) {
    if (t) t->Release();
    t = nullptr;
  }
  if (stream_) stream_->Release();
  stream_ = nullptr;
  if (indices_) indices_->Release();
  indices_ = nullptr;
}

// Returns a reference into records_. Callers here finish filling it before the next Add, so growth
// of the container cannot leave them with a stale one.
Record& RecordingDevice::Add(RecOp op) {
  records_.emplace_back();
  records_.back().op = op;
  return records_.back();
}

int RecordingDevice::Count(RecOp op) const {
  int n = 0;
  for (const Record& r : records_) n += r.op == op;
  return n;
}

// Counts accepted SetRenderState calls, including those that set the value already in force,
// because redundant calls are recorded too.
int RecordingDevice::CountRenderState(RenderState state) const {
  int n = 0;
  for (const Record& r : records_) n += r.op == RecOp::RenderState && r.state == state;
  return n;
}

void RecordingDevice::Track(const void* object) {
  std::lock_guard<std::mutex> g(trackMutex_);
  defaultPool_.insert(object);
}

// Reached from Tracked::Destroy with the link's mutex held, so it must not take that mutex itself.
void RecordingDevice::Untrack(const void* object) {
  std::lock_guard<std::mutex> g(trackMutex_);
  defaultPool_.erase(object);
}

int RecordingDevice::LiveDefaultPoolObjects() const {
  std::lock_guard<std::mutex> g(trackMutex_);
  return static_cast<int>(defaultPool_.size());
}

// Counts the references held outside the device. With the back buffer as target and one caller
// holding it, the count is 3 and the device's share 2, giving 1; with a texture as target the
// device's share is 1.
uint32_t RecordingDevice::BackBufferReferences() const {
  // The device holds one reference itself, and one more while the back buffer is the target.
  uint32_t own = 1 + (target_ == backBuffer_ ? 1u : 0u);
  return backBuffer_->RefCount() - own;
}

void RecordingDevice::SimulateLoss() { loss_ = Loss::Lost; }
// Moves on only from Lost, so calling it on a working device does not make that device ask for a
// reset.
void RecordingDevice::AllowReset() {
  if (loss_ == Loss::Lost) loss_ = Loss::NotReset;
}

Result RecordingDevice::TestCooperativeLevel() {
  switch (loss_) {
    case Loss::Lost: return kErrDeviceLost;
    case Loss::NotReset: return kErrDeviceNotReset;
    default: return kOk;
  }
}

// Checks everything before changing anything: a refused reset leaves parameters, bindings and the
// loss state as they were, so it can be tried again. A device that was never lost may also be
// reset.
Result RecordingDevice::Reset(const PresentParams& params) {
  Record& r = Add(RecOp::Reset);
  if (loss_ == Loss::Lost) return Note(r, kErrDeviceLost);
  // Comes before the reference check, so a forced error is reported whatever objects are still
  // alive.
  if (forcedResetResult_ != kOk) return Note(r, forcedResetResult_);
  // A reset needs every default-pool object and every outside reference to the back buffer gone.
  if (LiveDefaultPoolObjects() > 0 || BackBufferReferences() > 0) return Note(r, kErrInvalidCall);
  PresentParams p = params;
  // Missing sizes come from the previous parameters, not from the window's client area as in
  // CreateDevice.
  if (p.windowed && (p.backBufferWidth == 0 || p.backBufferHeight == 0)) {
    p.backBufferWidth = params_.backBufferWidth;
    p.backBufferHeight = params_.backBufferHeight;
  }
  if (p.backBufferFormat == kFormatUnknown) p.backBufferFormat = params_.backBufferFormat;
  if (p.window == nullptr) p.window = params_.window;
  params_ = p;
  // Default-pool objects are already gone by now, so what is released here belongs to other pools.
  // A default-pool object that is still bound stays alive and fails the check above, so callers
  // must unbind it first.
  ReleaseBindings();
  if (target_ != backBuffer_) {
    if (target_) target_->Release();
    target_ = backBuffer_;
    // Restores the reference that goes with being the target, which BackBufferReferences
    // subtracts. The back buffer's Surface object itself is kept across resets.
    backBuffer_->AddRef();
  }
  // Returns the shadowed states to defaults for the new size, so callers must set their own states
  // again after a reset.
  states_.SetDefaults(p.backBufferWidth, p.backBufferHeight, p.autoDepthStencil);
  loss_ = Loss::None;
  inScene_ = false;
  return Note(r, kOk);
}

Result RecordingDevice::CreateTexture(int width, int height, int levels, uint32_t usage,
                                      Format format, Pool pool, Texture** out) {
  *out = nullptr;
  // Mip chains are refused: levels may be 1 or 0 but not more. A format without a known pixel size
  // is refused as well.
  if (width <= 0 || height <= 0 || width > caps_.maxTextureWidth ||
      height > caps_.maxTextureHeight || levels > 1 || BytesPerPixel(format) == 0)
    return kErrInvalidCall;
  if ((usage & kUsageRenderTarget) && pool != kPoolDefault) return kErrInvalidCall;
  if ((usage & kUsageDynamic) && pool == kPoolManaged) return kErrInvalidCall;
  auto* t = new Tracked<RecTexture>(LinkOf(this), width, height, format, usage, pool);
  // Only default-pool objects are tracked, because only they block a reset.
  if (pool == kPoolDefault) Track(t);
  *out = t;
  return kOk;
}

Result RecordingDevice::CreateVertexBuffer(int length, uint32_t usage, uint32_t vertexFormat,
                                           Pool pool, VertexBuffer** out) {
  *out = nullptr;
  if (length <= 0) return kErrInvalidCall;
  // The link is passed for every pool, as Destroy uses it without asking which pool the buffer is
  // in.
  auto* b = new Tracked<RecVertexBuffer>(LinkOf(this), length, usage, vertexFormat, pool);
  if (pool == kPoolDefault) Track(b);
  *out = b;
  return kOk;
}

Result RecordingDevice::CreateIndexBuffer(int length, uint32_t usage, Format indexFormat, Pool pool,
                                          IndexBuffer** out) {
  *out = nullptr;
  if (length <= 0 || (indexFormat != kFormatIndex16 && indexFormat != kFormatIndex32))
    return kErrInvalidCall;
  auto* b = new Tracked<RecIndexBuffer>(LinkOf(this), length, usage, indexFormat, pool);
  if (pool == kPoolDefault) Track(b);
  *out = b;
  return kOk;
}

// A state without a slot is ignored and leaves no record. Otherwise the call is recorded and the
// shadow copy, which GetRenderState reads, is updated.
void RecordingDevice::SetRenderState(RenderState state, uint32_t value) {
  uint32_t* slot = states_.RenderSlot(state);
  if (!slot) return;
  Record& r = Add(RecOp::RenderState);
  r.state = state;
  r.value = value;
  *slot = value;
}

uint32_t RecordingDevice::GetRenderState(RenderState state) { return states_.RenderValue(state); }

void RecordingDevice::SetTextureStageState(int stage, StageState state, uint32_t value) {
  uint32_t* slot = states_.StageSlot(stage, state);
  if (!slot) return;
  Record& r = Add(RecOp::StageState);
  r.index = stage;
  r.state = state;
  r.value = value;
  *slot = value;
}

uint32_t RecordingDevice::GetTextureStageState(int stage, StageState state) {
  return states_.StageValue(stage, state);
}

void RecordingDevice::SetSamplerState(int sampler, SamplerState state, uint32_t value) {
  uint32_t* slot = states_.SamplerSlot(sampler, state);
  if (!slot) return;
  Record& r = Add(RecOp::SamplerState);
  r.index = sampler;
  r.state = state;
  r.value = value;
  *slot = value;
}

uint32_t RecordingDevice::GetSamplerState(int sampler, SamplerState state) {
  return states_.SamplerValue(sampler, state);
}

void RecordingDevice::SetTexture(int stage, Texture* texture) {
  if (stage < 0 || stage >= kMaxStages) return;
  Record& r = Add(RecOp::SetTexture);
  r.index = stage;
  r.object = texture;
  // textures_ holds a counted reference, which ReleaseBindings later gives back.
  Rebind(textures_[stage], texture);
}

Texture* RecordingDevice::GetTexture(int stage) {
  return stage >= 0 && stage < kMaxStages ? textures_[stage] : nullptr;
}

// The matrix is copied twice, into the record as history and into the states as the current value.
// m16 must point at 16 floats; a kind without a slot is ignored.
void RecordingDevice::SetTransform(TransformKind kind, const float* m16) {
  float* m = states_.Transform(kind);
  if (!m) return;
  Record& r = Add(RecOp::Transform);
  r.index = static_cast<int>(kind);
  std::memcpy(r.matrix, m16, sizeof r.matrix);
  std::memcpy(m, m16, 16 * sizeof(float));
}

void RecordingDevice::GetTransform(TransformKind kind, float* m16) {
  if (float* m = states_.Transform(kind)) std::memcpy(m16, m, 16 * sizeof(float));
}

void RecordingDevice::SetLight(int index, const Light& light) {
  if (index < 0 || index >= kMaxLights) return;
  Record& r = Add(RecOp::Light);
  r.index = index;
  r.light = light;
  states_.lights[index] = light;
}

// Kept apart from SetLight: setting a light's values does not switch it on, and switching it off
// keeps its values.
void RecordingDevice::LightEnable(int index, bool on) {
  if (index < 0 || index >= kMaxLights) return;
  Record& r = Add(RecOp::LightEnable);
  r.index = index;
  r.on = on;
  states_.lightOn[index] = on;
}

void RecordingDevice::SetMaterial(const Material& material) {
  Add(RecOp::Material).material = material;
  states_.material = material;
}

void RecordingDevice::SetViewport(const Viewport& viewport) {
  Add(RecOp::Viewport).viewport = viewport;
  states_.viewport = viewport;
}

void RecordingDevice::SetScissorRect(const Rect& rect) {
  Add(RecOp::Scissor).rect = rect;
  states_.scissor = rect;
}

// The caller owns the added reference and must release it, or Reset keeps failing with
// kErrInvalidCall.
Surface* RecordingDevice::GetBackBuffer() {
  backBuffer_->AddRef();
  return backBuffer_;
}

// Only index 0 exists. The added reference is the caller's to release, and while the back buffer
// is the target it blocks Reset just as one from GetBackBuffer does.
Surface* RecordingDevice::GetRenderTarget(int index) {
  if (index != 0 || !target_) return nullptr;
  target_->AddRef();
  return target_;
}

Result RecordingDevice::SetRenderTarget(int index, Surface* surface) {
  Record& r = Add(RecOp::SetRenderTarget);
  r.index = index;
  r.object = surface;
  if (index != 0 || !surface) return Note(r, kErrInvalidCall);
  // The back buffer is built without a texture, so IsBackBuffer has to be tested before GetTexture
  // is followed.
  if (!surface->IsBackBuffer() && !(surface->GetTexture()->GetUsage() & kUsageRenderTarget))
    return Note(r, kErrInvalidCall);
  Rebind(target_, surface);
  // A new target resets the viewport to its full area: a 256 by 128 surface gives {0, 0, 256, 128,
  // 0, 1}. No Viewport record is added, and callers wanting a smaller one must set it after the
  // target.
  states_.viewport = Viewport{0, 0, surface->GetWidth(), surface->GetHeight(), 0.0f, 1.0f};
  return kOk;
}

Result RecordingDevice::StretchRect(Surface* source, const Rect* sourceRect, Surface* dest,
                                    const Rect* destRect, Filter filter) {
  // Recorded before validation, so refused copies show up too. No pixels move; the call only
  // checks that the destination is a render-target texture.
  Record& r = Add(RecOp::StretchRect);
  r.object = source;
  r.object2 = dest;
  r.value = filter;
  if (sourceRect) r.rect = *sourceRect;
  if (!source || !dest || dest->IsBackBuffer() ||
      !(dest->GetTexture()->GetUsage() & kUsageRenderTarget))
    return kErrInvalidCall;
  return kOk;
}

// Accepts only a system-memory texture surface of exactly the render target's size, since this
// call does no scaling.
Result RecordingDevice::GetRenderTargetData(Surface* renderTarget, Surface* systemMemory) {
  Record& r = Add(RecOp::GetRenderTargetData);
  r.object = renderTarget;
  r.object2 = systemMemory;
  if (!renderTarget || !systemMemory || systemMemory->IsBackBuffer() ||
      systemMemory->GetTexture()->GetPool() != kPoolSystemMem ||
      renderTarget->GetWidth() != systemMemory->GetWidth() ||
      renderTarget->GetHeight() != systemMemory->GetHeight())
    return kErrInvalidCall;
  // No pixels are copied; the version bump is what marks the destination as changed.
  systemMemory->GetTexture()->BumpVersion();
  return kOk;
}

Result RecordingDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
  Record& r = Add(RecOp::Clear);
  // The clear flags share the field that holds the state or primitive type in other records, so
  // read it together with op.
  r.state = flags;
  r.value = argb;
  r.z = z;
  return kOk;
}

// Scenes do not nest: a second BeginScene fails and leaves the first open. The record is added
// either way, so unbalanced calls can be seen in the history.
Result RecordingDevice::BeginScene() {
  Add(RecOp::BeginScene);
  if (inScene_) return kErrInvalidCall;
  inScene_ = true;
  return kOk;
}

Result RecordingDevice::EndScene() {
  Add(RecOp::EndScene);
  if (!inScene_) return kErrInvalidCall;
  inScene_ = false;
  return kOk;
}

Result RecordingDevice::Present() {
  Add(RecOp::Present);
  // Reports kErrDeviceLost even once a reset is allowed; only TestCooperativeLevel tells the two
  // conditions apart.
  return loss_ == Loss::None ? kOk : kErrDeviceLost;
}

void RecordingDevice::SetVertexFormat(uint32_t vertexFormat) {
  Add(RecOp::VertexFormat).value = vertexFormat;
  states_.vertexFormat = vertexFormat;
}

void RecordingDevice::SetStreamSource(int stream, VertexBuffer* buffer, int offset, int stride) {
  Record& r = Add(RecOp::StreamSource);
  r.index = stream;
  r.object = buffer;
  r.stride = stride;
  // Other streams are recorded but not bound, so draws see stream 0 alone.
  if (stream != 0) return;
  Rebind(stream_, buffer);
  streamOffset_ = offset;
  streamStride_ = stride;
}

void RecordingDevice::SetIndices(IndexBuffer* buffer) {
  Add(RecOp::Indices).object = buffer;
  Rebind(indices_, buffer);
}

// Copies the current bindings, stride and vertex format into the record, so a draw can be examined
// without replaying the calls before it. The record stays even when a missing buffer or an empty
// draw makes the call fail.
Result RecordingDevice::DrawIndexedPrimitive(Primitive type, int baseVertex, int minIndex,
                                             int vertexCount, int startIndex, int primitiveCount) {
  Record& r = Add(RecOp::Draw);
  r.state = type;
  r.baseVertex = baseVertex;
  r.minIndex = minIndex;
  r.vertexCount = vertexCount;
  r.startIndex = startIndex;
  r.primitiveCount = primitiveCount;
  r.object = stream_;
  r.object2 = indices_;
  r.stride = streamStride_;
  r.value = states_.vertexFormat;
  if (!stream_ || !indices_ || primitiveCount <= 0) return kErrInvalidCall;
  return kOk;
}

// Takes its geometry from the caller's memory and copies it, since that memory may be reused once
// the call returns. A refused call keeps its numbers but no index or vertex bytes.
Result RecordingDevice::DrawIndexedPrimitiveUP(Primitive type, int minIndex, int vertexCount,
                                               int primitiveCount, const void* indexData,
                                               Format indexFormat, const void* vertexData,
                                               int vertexStride) {
  Record& r = Add(RecOp::DrawUP);
  r.state = type;
  r.minIndex = minIndex;
  r.vertexCount = vertexCount;
  r.primitiveCount = primitiveCount;
  r.indexFormat = indexFormat;
  r.stride = vertexStride;
  r.value = states_.vertexFormat;
  if (!indexData || !vertexData || primitiveCount <= 0 || vertexCount <= 0) return kErrInvalidCall;
  int perPrim = type == kPrimLineList ? 2 : type == kPrimTriangleList ? 3 : 1;
  int indexSize = indexFormat == kFormatIndex32 ? 4 : 2;
  const auto* ib = static_cast<const uint8_t*>(indexData);
  const auto* vb = static_cast<const uint8_t*>(vertexData);
  // For a triangle list of 2 primitives with 16-bit indices this copies 2 * 3 * 2 = 12 bytes.
  // Widening to size_t first keeps the product out of int range limits.
  r.indices.assign(ib, ib + static_cast<size_t>(primitiveCount) * perPrim * indexSize);
  // Copies only the vertices in use. With minIndex 4, vertexCount 4 and stride 20 that is bytes 80
  // up to 160. The indices are not rebased, so index i is found at (i - minIndex) * stride in the
  // record's vertices.
  r.vertices.assign(vb + static_cast<size_t>(minIndex) * vertexStride,
                    vb + static_cast<size_t>(minIndex + vertexCount) * vertexStride);
  return kOk;
}

}  // namespace platform
