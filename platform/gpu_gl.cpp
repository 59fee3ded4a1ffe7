// The OpenGL backend: the legacy fixed-function pipeline of a compatibility context (Mesa).
//
// Rules kept here because the engine's drawing relies on them:
// - Target textures are framebuffer objects holding their image with the first row at the top,
//   as the engine's textures and pixel reads expect. Drawing into them flips y in the projection
//   (which also turns the winding that culling sees).
// - The back buffer is the window itself when their sizes match (the usual windowed case): GL's
//   rows run from the bottom there, so nothing is flipped while drawing, and the copies out of it
//   (into target textures, read-backs) flip instead. When the sizes differ (full screen on a
//   desktop of another size) the back buffer is a framebuffer object of its own size, and Present
//   scales it into the window keeping its shape, with black bars where the shapes differ.
// - Projections map depth to 0..1; GL clips at -1..1, so the projection is corrected on loading.
// - Device objects are CPU objects. GL objects are made and uploaded on the device's thread at the
//   first bind after a change, and deleted through a queue that any thread may fill.
// - Sampler states belong to the GL texture object: they are applied at every bind.
// - Lights are given in world space: their positions are re-issued whenever the view changes.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_states.h"
#include "platform/window.h"

namespace platform {

namespace {

// Carries out the engine's device calls on the GL context of an SDL window. CreateGLGpu gives a
// GLGpu, whose CreateDevice makes the context and a GLDevice that owns it. Setters store values in
// DeviceStates; simple render states go to GL at once, while matrices, lights, material and
// texture stages raise dirty flags that PrepareDraw settles before a draw call. Vertices and
// indices are read from CPU memory at the draw. Changes of target go through BindTarget, which
// keeps the row order and what depends on it in step, and Present shows the frame.
struct GLObjects {
  GLuint texture = 0, framebuffer = 0, depth = 0;
};

// What the objects share with their device: the queue of GL objects to delete. Objects may be
// released on any thread and after their device is gone.
struct GLLink {
  // Guards `alive` and `dead`, which releasing threads and the device's thread both touch.
  std::mutex mutex;
  // Cleared by the device's destructor. From then on Bury drops the names it is given, because the
  // context takes its GL objects with it when it is deleted.
  bool alive = true;
  std::vector<GLObjects> dead;
  // Something waits in `dead`: every draw looks, and nearly always finds nothing to take.
  std::atomic<bool> anyDead{false};

  // Queues GL names for FlushDeleted to delete on the device's thread. An object that was never
  // bound has three zero names and is skipped without taking the lock. The flag is raised inside
  // the lock, so a flush cannot clear it after missing this entry.
  void Bury(const GLObjects& o) {
    if (!o.texture && !o.framebuffer && !o.depth) return;
    std::lock_guard<std::mutex> g(mutex);
    if (!alive) return;
    dead.push_back(o);
    anyDead.store(true, std::memory_order_release);
  }
};

class GLTexture : public Texture {
 public:
  GLTexture(std::shared_ptr<GLLink> link, int w, int h, Format f, uint32_t usage, Pool pool)
      : Texture(w, h, f, usage, pool), link_(std::move(link)) {}

  // Zero until the first bind or the first use as a target; the CPU object exists without them.
  GLObjects gl;
  // Compared with GetVersion() to decide whether the contents must be sent again. The starting
  // value stands for "not uploaded yet".
  uint32_t uploaded = ~0u;  // contents version last uploaded
  // Counts the base level too; above 1 for textures created with kUsageAutoGenMipmap, whose
  // smaller levels GL generates after an upload.
  int levels = 1;

 protected:
  // May run on a thread that has no current context, so no GL call is made here: the names go to
  // the queue and the CPU object is deleted at once.
  void Destroy() override {
    link_->Bury(gl);
    delete this;
  }

 private:
  // Shared ownership keeps the queue and its mutex valid for a texture released after the device.
  std::shared_ptr<GLLink> link_;
};

// Has no GL object. Draws hand GL a pointer into the buffer's own memory, so a write to it needs
// no upload and is seen by the next draw.
class GLVertexBuffer : public VertexBuffer {
 public:
  GLVertexBuffer(int length, uint32_t usage, uint32_t fvf, Pool pool)
      : VertexBuffer(length, usage, fvf, pool) {}
};
// Plain CPU memory like the vertex buffer; glDrawElements gets a pointer into it at the first
// index wanted.
class GLIndexBuffer : public IndexBuffer {
 public:
  GLIndexBuffer(int length, uint32_t usage, Format f, Pool pool) : IndexBuffer(length, usage, f, pool) {}
};

// Splits a packed colour into GL's red, green, blue, alpha order, scaled to 0..1. For example
// 0x80FF0000 gives 1, 0, 0 and 128 / 255, about 0.502.
void ArgbToFloats(uint32_t argb, float out[4]) {
  out[0] = ((argb >> 16) & 0xFF) / 255.0f;
  out[1] = ((argb >> 8) & 0xFF) / 255.0f;
  out[2] = (argb & 0xFF) / 255.0f;
  out[3] = ((argb >> 24) & 0xFF) / 255.0f;
}

// The product is built in a local array and copied at the end, so `out` may be the same matrix as
// `a` or `b`. With row vectors the left matrix acts first: world times view takes a point through
// world, then view.
void Multiply(const float* a, const float* b, float* out) {  // out = a * b, row-major
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
      r[i * 4 + j] = s;
    }
  std::memcpy(out, r, sizeof r);
}

// Values outside the list become GL_ONE, so glBlendFunc is still given a valid factor.
GLenum BlendOf(uint32_t v) {
  switch (v) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcColor: return GL_SRC_COLOR;
    case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case kBlendSrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

// kCmpAlways has no case of its own: whatever is not listed passes the test.
GLenum CompareOf(uint32_t v) {
  switch (v) {
    case kCmpNever: return GL_NEVER;
    case kCmpLess: return GL_LESS;
    case kCmpEqual: return GL_EQUAL;
    case kCmpLessEqual: return GL_LEQUAL;
    case kCmpGreater: return GL_GREATER;
    case kCmpNotEqual: return GL_NOTEQUAL;
    case kCmpGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// Clamping uses the edge texels and leaves the border colour out of the filter. Values not listed
// repeat.
GLenum AddressOf(uint32_t v) {
  switch (v) {
    case kAddressClamp: return GL_CLAMP_TO_EDGE;
    case kAddressMirror: return GL_MIRRORED_REPEAT;
    case kAddressBorder: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

void SetEnabled(GLenum cap, bool on) {
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
}

// The combiner source and operand of a stage argument.
void ArgOf(uint32_t arg, bool alpha, GLenum& source, GLenum& operand) {
  // The low four bits name the source; complement and alpha replicate are flags outside them and
  // are read separately below. The default covers kArgCurrent, the result of the stage before. On
  // the first unit GL takes GL_PREVIOUS as the primary colour.
  switch (arg & 0xF) {
    case kArgDiffuse: source = GL_PRIMARY_COLOR; break;
    case kArgTexture: source = GL_TEXTURE; break;
    case kArgFactor: source = GL_CONSTANT; break;
    case kArgSpecular: source = GL_PRIMARY_COLOR; break;
    default: source = GL_PREVIOUS; break;
  }
  bool complement = (arg & kArgComplement) != 0;
  // The alpha half of a combiner accepts alpha operands only, so it counts as replicating whatever
  // the flag says.
  bool replicate = alpha || (arg & kArgAlphaReplicate) != 0;
  if (replicate)
    operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
  else
    operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// One half (colour or alpha) of a stage's combiner.
void SetCombiner(bool alpha, uint32_t op, uint32_t arg1, uint32_t arg2) {
  const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
  const GLenum src[3] = {alpha ? GLenum(GL_SRC0_ALPHA) : GLenum(GL_SRC0_RGB),
                         alpha ? GLenum(GL_SRC1_ALPHA) : GLenum(GL_SRC1_RGB),
                         alpha ? GLenum(GL_SRC2_ALPHA) : GLenum(GL_SRC2_RGB)};
  const GLenum opnd[3] = {alpha ? GLenum(GL_OPERAND0_ALPHA) : GLenum(GL_OPERAND0_RGB),
                          alpha ? GLenum(GL_OPERAND1_ALPHA) : GLenum(GL_OPERAND1_RGB),
                          alpha ? GLenum(GL_OPERAND2_ALPHA) : GLenum(GL_OPERAND2_RGB)};
  const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
  GLenum s, o;
  // Fills one argument slot of the half being set, on the texture unit that is active now.
  // ApplyStages selects that unit before it calls SetCombiner.
  auto setArg = [&](int slot, uint32_t arg) {
    ArgOf(arg, alpha, s, o);
    glTexEnvi(GL_TEXTURE_ENV, src[slot], static_cast<GLint>(s));
    glTexEnvi(GL_TEXTURE_ENV, opnd[slot], static_cast<GLint>(o));
  };
  float factor = 1.0f;
  GLenum mode = GL_MODULATE;
  switch (op) {
    case kOpSelectArg1: mode = GL_REPLACE; setArg(0, arg1); break;
    case kOpSelectArg2: mode = GL_REPLACE; setArg(0, arg2); break;
    // Falls through two cases. With 4x the factor is already 4 when the 2x case tests it, so it
    // stays 4; entered at 2x it is still 1 and becomes 2; entered at plain modulate it stays 1.
    case kOpModulate4x: factor = 4.0f; [[fallthrough]];
    case kOpModulate2x: if (factor == 1.0f) factor = 2.0f; [[fallthrough]];
    case kOpModulate: mode = GL_MODULATE; setArg(0, arg1); setArg(1, arg2); break;
    case kOpAdd: case kOpAddSmooth: mode = GL_ADD; setArg(0, arg1); setArg(1, arg2); break;
    // Same fall-through: the signed add below is shared, and the factor of 2 is applied to its
    // result by the scale at the end.
    case kOpAddSigned2x: factor = 2.0f; [[fallthrough]];
    case kOpAddSigned: mode = GL_ADD_SIGNED; setArg(0, arg1); setArg(1, arg2); break;
    case kOpSubtract: mode = GL_SUBTRACT; setArg(0, arg1); setArg(1, arg2); break;
    case kOpBlendDiffuseAlpha:
    case kOpBlendTextureAlpha:
    case kOpBlendFactorAlpha: {
      // arg1 x alpha + arg2 x (1 - alpha), with alpha taken from the named source.
      mode = GL_INTERPOLATE;
      setArg(0, arg1);
      setArg(1, arg2);
      // GL_INTERPOLATE weighs slot 0 by slot 2 and slot 1 by the rest, so the third slot carries
      // the alpha. With alpha 0.25 the result is a quarter of arg1 and three quarters of arg2.
      GLenum source = op == kOpBlendDiffuseAlpha   ? GL_PRIMARY_COLOR
                      : op == kOpBlendTextureAlpha ? GL_TEXTURE
                                                   : GL_CONSTANT;
      glTexEnvi(GL_TEXTURE_ENV, src[2], static_cast<GLint>(source));
      glTexEnvi(GL_TEXTURE_ENV, opnd[2], GL_SRC_ALPHA);
      break;
    }
    default:  // disabled half of an enabled stage: pass the previous value on
      mode = GL_REPLACE;
      setArg(0, kArgCurrent);
      break;
  }
  glTexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(mode));
  // Sent even when it is 1, because the scale is kept by the texture unit: a 2x left there by an
  // earlier stage setup would brighten a plain modulate.
  glTexEnvf(GL_TEXTURE_ENV, scale, factor);
}

// ---------------------------------------------------------------------------------------------

class GLDevice : public Device {
 public:
  // Takes over the context, which the destructor deletes. Makes no GL calls itself; Start must
  // succeed before the device is used.
  GLDevice(Window* window, SDL_GLContext context, const PresentParams& params, const Caps& caps);
  ~GLDevice() override;
  // Makes the back buffer and the fixed GL state, with the context already current. On false the
  // device can only be deleted, which also deletes the context.
  bool Start();

  void Release() override { delete this; }
  Caps GetCaps() override { return caps_; }
  PresentParams GetPresentParams() override { return params_; }
  // This device does not report itself as lost, so a caller that polls here gets kOk each time.
  Result TestCooperativeLevel() override { return kOk; }
  Result Reset(const PresentParams& params) override;
  Result CreateTexture(int width, int height, int levels, uint32_t usage, Format format, Pool pool,
                       Texture** out) override;
  Result CreateVertexBuffer(int length, uint32_t usage, uint32_t vertexFormat, Pool pool,
                            VertexBuffer** out) override;
  Result CreateIndexBuffer(int length, uint32_t usage, Format indexFormat, Pool pool,
                           IndexBuffer** out) override;
  void SetRenderState(RenderState state, uint32_t value) override;
  // Answered from the cached states, without asking GL, which could make the driver wait.
  uint32_t GetRenderState(RenderState state) override { return states_.RenderValue(state); }
  void SetTextureStageState(int stage, StageState state, uint32_t value) override;
  uint32_t GetTextureStageState(int stage, StageState state) override { return states_.StageValue(stage, state); }
  void SetSamplerState(int sampler, SamplerState state, uint32_t value) override;
  uint32_t GetSamplerState(int sampler, SamplerState state) override {
    return states_.SamplerValue(sampler, state);
  }
  void SetTexture(int stage, Texture* texture) override;
  Texture* GetTexture(int stage) override {
    return stage >= 0 && stage < kMaxStages ? textures_[stage] : nullptr;
  }
  void SetTransform(TransformKind kind, const float* m16) override;
  void GetTransform(TransformKind kind, float* m16) override {
    // A kind without a matrix slot leaves the caller's array as it was.
    if (float* m = states_.Transform(kind)) std::memcpy(m16, m, 16 * sizeof(float));
  }
  void SetLight(int index, const Light& light) override;
  void LightEnable(int index, bool on) override;
  void SetMaterial(const Material& material) override {
    // Sent to GL at the next draw, because what is sent also depends on whether the vertices carry
    // a colour.
    states_.material = material;
    materialDirty_ = true;
  }
  void SetViewport(const Viewport& viewport) override;
  Viewport GetViewport() override { return states_.viewport; }
  void SetScissorRect(const Rect& rect) override;
  Surface* GetBackBuffer() override {
    // The caller gets a reference of its own and must release it; the same holds for
    // GetRenderTarget.
    backBuffer_->AddRef();
    return backBuffer_;
  }
  Surface* GetRenderTarget(int index) override {
    if (index != 0 || !target_) return nullptr;
    target_->AddRef();
    return target_;
  }
  Result SetRenderTarget(int index, Surface* surface) override;
  Result StretchRect(Surface* source, const Rect* sourceRect, Surface* dest, const Rect* destRect,
                     Filter filter) override;
  Result GetRenderTargetData(Surface* renderTarget, Surface* systemMemory) override;
  Result Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
  Result BeginScene() override;
  Result EndScene() override;
  Result Present() override;
  // Only stored: the format is read when a draw lays out its client arrays.
  void SetVertexFormat(uint32_t vertexFormat) override { states_.vertexFormat = vertexFormat; }
  void SetStreamSource(int stream, VertexBuffer* buffer, int offset, int stride) override;
  void SetIndices(IndexBuffer* buffer) override;
  Result DrawIndexedPrimitive(Primitive type, int baseVertex, int minIndex, int vertexCount,
                              int startIndex, int primitiveCount) override;
  Result DrawIndexedPrimitiveUP(Primitive type, int minIndex, int vertexCount, int primitiveCount,
                                const void* indexData, Format indexFormat, const void* vertexData,
                                int vertexStride) override;
  bool ReadBackBuffer(int x, int y, int width, int height, uint32_t* argbOut) override;

 private:
  // Chooses between the window and a framebuffer object from params_ and the window's present
  // size, and sets direct_. It may leave its own framebuffer bound, so callers bind the target
  // they want afterwards.
  bool MakeBackBuffer();
  void DropBackFramebuffer();
  // After a present: the window's size may have changed, and with it how the back buffer is held.
  void FollowWindowSize();
  // Relies on MakeBackBuffer having run, since it uses direct_ and backFramebuffer_.
  void StartOnBackBuffer();
  void FlushDeleted();
  void ApplyAllRenderStates();
  void ApplyRenderState(RenderState state);
  void ApplyCull();
  void BindTarget(GLuint framebuffer, int height, bool topFirst);
  // The framebuffer holding a surface (0: the window); false when it cannot be a target.
  bool FramebufferOf(Surface* surface, GLuint& framebuffer);
  // The framebuffer to bind again after a copy or a read has used another one.
  GLuint CurrentFramebuffer();
  // The surface's rows are stored from the bottom (the window's own framebuffer).
  bool IsBottomFirst(Surface* surface) const { return surface->IsBackBuffer() && direct_; }
  void ApplyViewport();
  void ApplyScissor();
  // Rows [y, y + height) counted from the top of the read framebuffer, as ARGB rows from the top.
  void ReadRows(int x, int y, int width, int height, bool bottomFirst, int framebufferHeight,
                uint8_t* out);
  GLuint TargetFramebuffer(GLTexture* t);
  bool Upload(GLTexture* t);
  // Brings GL up to date with the cached states and points the client arrays at `vertices`. That
  // memory must stay valid until the draw call that follows has returned.
  void PrepareDraw(uint32_t vertexFormat, const uint8_t* vertices, int stride);
  void ApplyStages(bool hasCoords);
  void ApplySampler(int stage, GLTexture* t);
  void ApplyLights();
  void ApplyMaterial(bool hasDiffuse);
  GLenum ModeOf(Primitive type, int primitiveCount, int& count);

  // Not owned; it must outlive the device, whose destructor still asks it for the native window.
  Window* window_;
  SDL_GLContext context_;
  PresentParams params_;
  Caps caps_;
  std::shared_ptr<GLLink> link_;
  DeviceStates states_;
  // All three are zero while the window itself is the back buffer, and zero is also GL's name for
  // the window's framebuffer. Binding backFramebuffer_ is therefore right in both cases.
  GLuint backFramebuffer_ = 0, backColor_ = 0, backDepth_ = 0;
  bool direct_ = false;   // the back buffer is the window's own framebuffer
  bool topFirst_ = true;  // the bound target keeps its first row at the top
  GLuint whiteTexture_ = 0;
  // The device's own reference, kept from Start to the destructor. Reset keeps the same surface
  // and remakes only what is behind it.
  Surface* backBuffer_ = nullptr;
  // Holds a reference of its own, also when it is the back buffer, so changing targets cannot
  // destroy that surface.
  Surface* target_ = nullptr;
  // Needed for bottom-first targets, where viewport and scissor rectangles are converted from a
  // distance below the top to one above the bottom.
  int targetHeight_ = 0;
  // Each bound texture is held by a reference; Rebind, Reset and the destructor settle them.
  Texture* textures_[kMaxStages] = {};
  VertexBuffer* stream_ = nullptr;
  IndexBuffer* indices_ = nullptr;
  int streamOffset_ = 0, streamStride_ = 0;
  // Raised by the setters and settled in PrepareDraw, so several changes between two draws cost
  // one update. They start raised because GL has received none of these states yet.
  bool transformsDirty_ = true, projectionDirty_ = true, lightsDirty_ = true, materialDirty_ = true,
       stagesDirty_ = true;
  // Client arrays as the last draw left them.
  bool normalArray_ = false, colorArray_ = false;
  // The current normal and colour are known to hold the values drawn without arrays (zero,
  // opaque white). A draw with the array leaves the current value undefined; setting it again
  // at every draw makes the driver revalidate its vertex inputs.
  bool zeroNormalSet_ = false, whiteColorSet_ = false;
  // Units whose coordinate array is enabled in GL. PrepareDraw compares it with what the new draw
  // wants and touches only units in either set.
  uint32_t coordArrays_ = 0;  // bit per unit
  // Colour tracking depends on the vertex format as well as on the material, so a change here
  // makes the material be applied again even when it is not dirty.
  bool lastHadDiffuse_ = false;
  int unitsOn_ = 0;  // texture units enabled by the last draw
};

GLDevice::GLDevice(Window* window, SDL_GLContext context, const PresentParams& params, const Caps& caps)
    : window_(window), context_(context), params_(params), caps_(caps),
      link_(std::make_shared<GLLink>()) {}

// Gives up its references while the link is still alive, then marks it dead before the context
// goes. Textures that others still hold can be released later without queueing names of a deleted
// context.
GLDevice::~GLDevice() {
  // The thread may have another context current; the one about to be deleted is selected first.
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_->GetNative()), context_);
  for (Texture*& t : textures_)
    if (t) t->Release(), t = nullptr;
  if (stream_) stream_->Release();
  if (indices_) indices_->Release();
  if (target_) target_->Release();
  if (backBuffer_) backBuffer_->Release();
  {
    std::lock_guard<std::mutex> g(link_->mutex);
    link_->alive = false;
  }
  // Deleting the context deletes every GL object still in it.
  SDL_GL_DeleteContext(context_);
}

// Safe to call with nothing made: the zero name returns at once. If the deleted framebuffer was
// bound, GL falls back to the window's, so callers bind a target again.
void GLDevice::DropBackFramebuffer() {
  if (!backFramebuffer_) return;
  glDeleteFramebuffers(1, &backFramebuffer_);
  glDeleteRenderbuffers(1, &backColor_);
  glDeleteRenderbuffers(1, &backDepth_);
  backFramebuffer_ = backColor_ = backDepth_ = 0;
}

// Called at start, on reset, and when the window begins or stops matching the back buffer. The
// previous framebuffer object is dropped first, so its contents are lost.
bool GLDevice::MakeBackBuffer() {
  DropBackFramebuffer();
  auto* sdl = static_cast<SDL_Window*>(window_->GetNative());
  int w = 0, h = 0;
  // The drawable size counts real pixels, which can differ from the window's size in screen units.
  // The comparison that decides direct_ needs pixels.
  SDL_GL_GetDrawableSize(sdl, &w, &h);
  window_->SetPictureSize(params_.backBufferWidth, params_.backBufferHeight);
  // The window was made with a depth buffer; a device without one keeps a framebuffer object.
  direct_ = params_.autoDepthStencil && w == params_.backBufferWidth && h == params_.backBufferHeight;
  if (direct_) return true;
  glGenFramebuffers(1, &backFramebuffer_);
  glGenRenderbuffers(1, &backColor_);
  glGenRenderbuffers(1, &backDepth_);
  glBindRenderbuffer(GL_RENDERBUFFER, backColor_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, params_.backBufferWidth, params_.backBufferHeight);
  glBindRenderbuffer(GL_RENDERBUFFER, backDepth_);
  GLenum depth = params_.depthFormat == kFormatDepth16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24;
  glRenderbufferStorage(GL_RENDERBUFFER, depth, params_.backBufferWidth, params_.backBufferHeight);
  glBindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backColor_);
  // Without automatic depth the renderbuffer exists but stays unattached, so depth tests have no
  // buffer to act on.
  if (params_.autoDepthStencil)
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, backDepth_);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool GLDevice::Start() {
  if (!MakeBackBuffer()) return false;
  backBuffer_ = new Surface(nullptr, this);
  target_ = backBuffer_;
  // The second reference belongs to target_; the one from construction belongs to backBuffer_.
  backBuffer_->AddRef();

  const uint8_t white[4] = {255, 255, 255, 255};
  // A single white texel stands in where an enabled stage has no usable texture. Multiplying by it
  // changes nothing, so modulating stages pass the other argument through.
  glGenTextures(1, &whiteTexture_);
  glBindTexture(GL_TEXTURE_2D, whiteTexture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, white);
  glBindTexture(GL_TEXTURE_2D, 0);

  // Rows are packed without padding. With GL's default of 4, an alpha texture 5 texels wide would
  // be read as if its rows were 8 bytes long, and the image would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glHint(GL_FOG_HINT, GL_NICEST);
  // Fog is taken from the fragment's depth, as table fog needs, and not from a coordinate supplied
  // by the vertices.
  glFogi(GL_FOG_COORDINATE_SOURCE, GL_FRAGMENT_DEPTH);
  // Stays enabled for good, since every vertex layout drawn here begins with a position.
  glEnableClientState(GL_VERTEX_ARRAY);
  StartOnBackBuffer();
  SDL_GL_SetSwapInterval(params_.immediate ? 0 : 1);
  return true;
}

// A new or reset device draws into its back buffer with every state at its default, and sends
// every cached state again at the next draw.
void GLDevice::StartOnBackBuffer() {
  // Binding comes before the states: the cull state and the viewport are both worked out from
  // topFirst_ and targetHeight_, which BindTarget sets.
  BindTarget(backFramebuffer_, params_.backBufferHeight, !direct_);
  states_.SetDefaults(params_.backBufferWidth, params_.backBufferHeight, params_.autoDepthStencil);
  ApplyAllRenderStates();
  SetViewport(states_.viewport);
  transformsDirty_ = projectionDirty_ = lightsDirty_ = materialDirty_ = stagesDirty_ = true;
}

// Runs at clears, scene starts, presents and draws, so names do not pile up even when no frame is
// shown. It must be called with the device's context current.
void GLDevice::FlushDeleted() {
  if (!link_->anyDead.load(std::memory_order_acquire)) return;
  std::vector<GLObjects> dead;
  {
    // The queue is swapped out under the lock and emptied after it, so releasing threads do not
    // wait for GL. The flag is cleared under the same lock; a later Bury raises it again.
    std::lock_guard<std::mutex> g(link_->mutex);
    dead.swap(link_->dead);
    link_->anyDead.store(false, std::memory_order_relaxed);
  }
  for (const GLObjects& o : dead) {
    // The framebuffer goes before its attachments, so none of them is still attached when it is
    // deleted.
    if (o.framebuffer) glDeleteFramebuffers(1, &o.framebuffer);
    if (o.depth) glDeleteRenderbuffers(1, &o.depth);
    if (o.texture) glDeleteTextures(1, &o.texture);
  }
}

// Bound textures, buffers and target are let go, and the states return to their defaults. Textures
// that callers still hold keep their GL objects, since the context stays the same.
Result GLDevice::Reset(const PresentParams& params) {
  PresentParams p = params;
  // A windowed size with a zero in it means "as large as the window": both sides are then taken
  // from the client area, even if one was given.
  if (p.windowed && (p.backBufferWidth == 0 || p.backBufferHeight == 0))
    window_->GetClientSize(p.backBufferWidth, p.backBufferHeight);
  if (!p.window) p.window = window_;
  params_ = p;
  for (Texture*& t : textures_)
    if (t) t->Release(), t = nullptr;
  if (stream_) stream_->Release(), stream_ = nullptr;
  if (indices_) indices_->Release(), indices_ = nullptr;
  if (!MakeBackBuffer()) return kErrDriverInternal;
  // Released only after the new back buffer is made, so a failure leaves target_ holding a valid
  // surface.
  if (target_) target_->Release();
  target_ = backBuffer_;
  backBuffer_->AddRef();
  StartOnBackBuffer();
  return kOk;
}

// Checks the request and makes the CPU object; no GL call happens here. Explicit level counts
// above 1 are refused, and a larger chain comes only from the generate-mipmaps usage.
Result GLDevice::CreateTexture(int width, int height, int levels, uint32_t usage, Format format,
                               Pool pool, Texture** out) {
  *out = nullptr;
  if (width <= 0 || height <= 0 || width > caps_.maxTextureWidth || height > caps_.maxTextureHeight ||
      levels > 1 || BytesPerPixel(format) == 0 || format == kFormatRgb565)
    return kErrInvalidCall;
  if ((usage & kUsageRenderTarget) && pool != kPoolDefault) return kErrInvalidCall;
  auto* t = new GLTexture(link_, width, height, format, usage, pool);
  if (usage & kUsageAutoGenMipmap) {
    // Counts the halvings of the longer side down to 1. For 256 x 64 the loop runs eight times,
    // from 256 to 2, and gives 9 levels.
    int l = 1;
    for (int s = std::max(width, height); s > 1; s >>= 1) ++l;
    t->levels = l;
  }
  *out = t;
  return kOk;
}

Result GLDevice::CreateVertexBuffer(int length, uint32_t usage, uint32_t vertexFormat, Pool pool,
                                    VertexBuffer** out) {
  *out = nullptr;
  if (length <= 0) return kErrInvalidCall;
  *out = new GLVertexBuffer(length, usage, vertexFormat, pool);
  return kOk;
}

Result GLDevice::CreateIndexBuffer(int length, uint32_t usage, Format indexFormat, Pool pool,
                                   IndexBuffer** out) {
  *out = nullptr;
  if (length <= 0 || (indexFormat != kFormatIndex16 && indexFormat != kFormatIndex32))
    return kErrInvalidCall;
  *out = new GLIndexBuffer(length, usage, indexFormat, pool);
  return kOk;
}

// ---------------------------------------------------------------------------------------------
// Render states

void GLDevice::SetRenderState(RenderState state, uint32_t value) {
  uint32_t* slot = states_.RenderSlot(state);
  // Unknown states and unchanged values stop here, which spares the driver redundant calls. The
  // cache must therefore match GL: code that changes a state directly has to put it back, as the
  // scissor test is put back after copies.
  if (!slot || *slot == value) return;
  *slot = value;
  ApplyRenderState(state);
}

// Goes through ApplyRenderState for each number, past the check for unchanged values, because
// after a reset GL may hold something other than the cached defaults.
void GLDevice::ApplyAllRenderStates() {
  for (uint32_t s = 0; s < kRenderStateCount; ++s) ApplyRenderState(static_cast<RenderState>(s));
}

void GLDevice::ApplyCull() {
  uint32_t mode = states_.render[kRsCullMode];
  if (mode == kCullNone) {
    glDisable(GL_CULL_FACE);
    return;
  }
  // The culled winding is named as seen on screen. Into a target that holds its first row at the
  // top y is flipped on the way in, and what GL sees as counter-clockwise is clockwise on screen.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // GL_BACK is culled, so the front winding named here is the one that stays. To cull
  // counter-clockwise in the window, front is GL_CW; in a top-first target the flip swaps the two
  // and front is GL_CCW.
  glFrontFace((mode == kCullCounterClockwise) == topFirst_ ? GL_CCW : GL_CW);
}

void GLDevice::ApplyRenderState(RenderState state) {
  const uint32_t* r = states_.render;
  // Read from the cache, so the new value must be stored before this is called.
  const uint32_t v = r[state];
  float c[4];
  switch (state) {
    case kRsZEnable: SetEnabled(GL_DEPTH_TEST, v != 0); break;
    case kRsFillMode:
      glPolygonMode(GL_FRONT_AND_BACK, v == kFillPoint ? GL_POINT : v == kFillWireframe ? GL_LINE : GL_FILL);
      break;
    case kRsZWriteEnable: glDepthMask(v ? GL_TRUE : GL_FALSE); break;
    case kRsAlphaTestEnable: SetEnabled(GL_ALPHA_TEST, v != 0); break;
    case kRsSrcBlend:
    // GL takes both factors in one call, so a change of either sends the pair. The alpha test and
    // the fog states below are paired for the same reason.
    case kRsDestBlend: glBlendFunc(BlendOf(r[kRsSrcBlend]), BlendOf(r[kRsDestBlend])); break;
    case kRsCullMode: ApplyCull(); break;
    case kRsZFunc: glDepthFunc(CompareOf(v)); break;
    case kRsAlphaRef:
    case kRsAlphaFunc:
      // The reference is a byte and GL wants 0..1: 128 becomes about 0.502. Higher bits are masked
      // off.
      glAlphaFunc(CompareOf(r[kRsAlphaFunc]), static_cast<float>(r[kRsAlphaRef] & 0xFF) / 255.0f);
      break;
    case kRsAlphaBlendEnable: SetEnabled(GL_BLEND, v != 0); break;
    case kRsFogEnable:
    case kRsFogTableMode:
      // Fog needs both the switch and a table mode. With the mode at kFogNone it stays off,
      // although the mode sent next is then GL_LINEAR.
      SetEnabled(GL_FOG, r[kRsFogEnable] != 0 && r[kRsFogTableMode] != kFogNone);
      glFogi(GL_FOG_MODE, r[kRsFogTableMode] == kFogExp    ? GL_EXP
                          : r[kRsFogTableMode] == kFogExp2 ? GL_EXP2
                                                           : GL_LINEAR);
      break;
    case kRsFogColor: ArgbToFloats(v, c); glFogfv(GL_FOG_COLOR, c); break;
    // The state holds the bits of a float in an integer slot; a numeric conversion would turn 1.0f
    // into 1065353216.
    case kRsFogStart: glFogf(GL_FOG_START, std::bit_cast<float>(v)); break;
    case kRsFogEnd: glFogf(GL_FOG_END, std::bit_cast<float>(v)); break;
    case kRsFogDensity: glFogf(GL_FOG_DENSITY, std::bit_cast<float>(v)); break;
    // The factor is a constant of each texture unit in GL, so it is sent along with the stages.
    case kRsTextureFactor: stagesDirty_ = true; break;
    case kRsLighting: SetEnabled(GL_LIGHTING, v != 0); break;
    case kRsAmbient: ArgbToFloats(v, c); glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c); break;
    case kRsLocalViewer: glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, v ? 1 : 0); break;
    case kRsSpecularEnable:
    case kRsColorVertex:
    case kRsDiffuseMaterialSource:
    case kRsSpecularMaterialSource:
    case kRsAmbientMaterialSource:
    // These decide which material colours are sent and which one follows the vertices, so they are
    // settled together in ApplyMaterial.
    case kRsEmissiveMaterialSource: materialDirty_ = true; break;
    case kRsScissorTestEnable: SetEnabled(GL_SCISSOR_TEST, v != 0); break;
    case kRsNormalizeNormals: SetEnabled(GL_NORMALIZE, v != 0); break;
    case kRsMultisampleAntialias:
    default: break;
  }
}

void GLDevice::SetTextureStageState(int stage, StageState state, uint32_t value) {
  uint32_t* slot = states_.StageSlot(stage, state);
  if (!slot) return;
  *slot = value;
  // Sent at the next draw: the number of active units depends on the stages together, since the
  // first disabled one ends the chain.
  stagesDirty_ = true;
}

void GLDevice::SetSamplerState(int sampler, SamplerState state, uint32_t value) {
  uint32_t* slot = states_.SamplerSlot(sampler, state);
  if (!slot) return;
  *slot = value;
  // Raised for the stages because sampler values are written to the texture object while
  // ApplyStages has it bound.
  stagesDirty_ = true;
}

void GLDevice::SetTexture(int stage, Texture* texture) {
  if (stage < 0 || stage >= kMaxStages) return;
  Rebind(textures_[stage], texture);
  stagesDirty_ = true;
}

void GLDevice::SetTransform(TransformKind kind, const float* m16) {
  float* m = states_.Transform(kind);
  // Engines often set the same matrix again. Comparing 64 bytes costs less than multiplying and
  // reloading, and the comparison is bitwise, so 0 and -0 count as a change.
  if (!m || std::memcmp(m, m16, 16 * sizeof(float)) == 0) return;
  std::memcpy(m, m16, 16 * sizeof(float));
  if (kind == kTransformProjection)
    projectionDirty_ = true;
  else
    transformsDirty_ = true;
  // Light positions were turned into eye space with the old view, so they are out of date now.
  if (kind == kTransformView) lightsDirty_ = true;
  // Texture matrices are loaded per unit in ApplyStages. This relies on the texture kinds being
  // numbered from kTransformTexture0 upwards.
  if (kind >= kTransformTexture0) stagesDirty_ = true;
}

void GLDevice::SetLight(int index, const Light& light) {
  if (index < 0 || index >= kMaxLights) return;
  states_.lights[index] = light;
  lightsDirty_ = true;
}

void GLDevice::LightEnable(int index, bool on) {
  if (index < 0 || index >= kMaxLights) return;
  states_.lightOn[index] = on;
  // The switch goes to GL now, the parameters at the next draw. ApplyLights skips lights that are
  // off, so a light changed while off gets its values after it is turned on.
  SetEnabled(GL_LIGHT0 + static_cast<GLenum>(index), on);
  lightsDirty_ = true;
}

void GLDevice::SetViewport(const Viewport& viewport) {
  states_.viewport = viewport;
  ApplyViewport();
}

void GLDevice::ApplyViewport() {
  const Viewport& v = states_.viewport;
  // In the window, y is counted from the bottom. In a target 600 high, a viewport at y = 0 with
  // height 100 starts at 600 - 0 - 100 = 500.
  glViewport(v.x, topFirst_ ? v.y : targetHeight_ - v.y - v.height, v.width, v.height);
  glDepthRange(v.minZ, v.maxZ);
}

void GLDevice::SetScissorRect(const Rect& rect) {
  states_.scissor = rect;
  ApplyScissor();
}

void GLDevice::ApplyScissor() {
  const Rect& r = states_.scissor;
  // An inverted rectangle becomes an empty one; GL rejects negative sizes and would keep the old
  // scissor.
  const int w = std::max(r.right - r.left, 0), h = std::max(r.bottom - r.top, 0);
  glScissor(r.left, topFirst_ ? r.top : targetHeight_ - r.top - h, w, h);
}

// ---------------------------------------------------------------------------------------------
// Targets

void GLDevice::BindTarget(GLuint framebuffer, int height, bool topFirst) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  targetHeight_ = height;
  // Between top-first targets the height plays no part in the rectangles, so nothing else has to
  // be sent.
  if (topFirst == topFirst_) return;
  // The other row order turns y in the projection, the culled winding and the rectangles.
  topFirst_ = topFirst;
  projectionDirty_ = true;
  ApplyCull();
  ApplyScissor();
}

bool GLDevice::FramebufferOf(Surface* surface, GLuint& framebuffer) {
  // Zero is also the valid name of the window, so callers must look at the returned bool and not
  // at the name.
  framebuffer = 0;
  if (!surface) return false;
  if (surface->IsBackBuffer()) {
    framebuffer = backFramebuffer_;
    return true;
  }
  // Makes the GL objects on the first use. Zero here means that the texture was not created as a
  // render target.
  framebuffer = TargetFramebuffer(static_cast<GLTexture*>(surface->GetTexture()));
  return framebuffer != 0;
}

GLuint GLDevice::CurrentFramebuffer() {
  GLuint fb = 0;
  FramebufferOf(target_, fb);
  return fb;
}

// Reads from the framebuffer bound for reading, which the caller has chosen. `out` must hold width
// x height x 4 bytes.
void GLDevice::ReadRows(int x, int y, int width, int height, bool bottomFirst,
                        int framebufferHeight, uint8_t* out) {
  const size_t pitch = static_cast<size_t>(width) * 4;
  if (!bottomFirst) {
    glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, out);
    return;
  }
  // GL hands the rows over from the bottom: read them so, then turn them round.
  glReadPixels(x, framebufferHeight - y - height, width, height, GL_BGRA, GL_UNSIGNED_BYTE, out);
  std::vector<uint8_t> row(pitch);
  // Swaps rows from both ends towards the middle; with an odd height the middle row is already in
  // place.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = out + static_cast<size_t>(top) * pitch;
    uint8_t* b = out + static_cast<size_t>(bottom) * pitch;
    std::memcpy(row.data(), a, pitch);
    std::memcpy(a, b, pitch);
    std::memcpy(b, row.data(), pitch);
  }
}

// Makes the texture and framebuffer of a target when they are missing and returns the name, or 0
// for a texture without the usage. Both a bind for sampling and a bind as a target come here, so
// either may be first.
GLuint GLDevice::TargetFramebuffer(GLTexture* t) {
  if (!(t->GetUsage() & kUsageRenderTarget)) return 0;
  if (!t->gl.texture) {
    glGenTextures(1, &t->gl.texture);
    glBindTexture(GL_TEXTURE_2D, t->gl.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->GetWidth(), t->GetHeight(), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The image lives in GL from now on; the CPU contents count as already sent.
    t->uploaded = t->GetVersion();
    // The unit active now has lost its texture binding, so the stages must bind theirs again
    // before a draw.
    stagesDirty_ = true;
  }
  if (!t->gl.framebuffer) {
    GLint previous = 0;
    // The caller may be in the middle of drawing to another target, so the framebuffer bound
    // before is put back at the end.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &t->gl.framebuffer);
    glGenRenderbuffers(1, &t->gl.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t->gl.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, t->GetWidth(), t->GetHeight());
    glBindFramebuffer(GL_FRAMEBUFFER, t->gl.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->gl.texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->gl.depth);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  }
  return t->gl.framebuffer;
}

Result GLDevice::SetRenderTarget(int index, Surface* surface) {
  if (index != 0 || !surface) return kErrInvalidCall;
  GLuint fb = 0;
  // Resolved before anything changes, so a refused surface leaves the old target bound.
  if (!FramebufferOf(surface, fb)) return kErrInvalidCall;
  Rebind(target_, surface);
  BindTarget(fb, surface->GetHeight(), !IsBottomFirst(surface));
  // A new target starts with a viewport over its whole area. This comes after BindTarget, whose
  // height and row order the conversion uses.
  SetViewport(Viewport{0, 0, surface->GetWidth(), surface->GetHeight(), 0.0f, 1.0f});
  return kOk;
}

Result GLDevice::StretchRect(Surface* source, const Rect* sourceRect, Surface* dest,
                             const Rect* destRect, Filter filter) {
  if (!source || !dest || dest->IsBackBuffer()) return kErrInvalidCall;
  GLuint from = 0, to = 0;
  if (!FramebufferOf(source, from) || !FramebufferOf(dest, to)) return kErrInvalidCall;
  Rect s = sourceRect ? *sourceRect : Rect{0, 0, source->GetWidth(), source->GetHeight()};
  Rect d = destRect ? *destRect : Rect{0, 0, dest->GetWidth(), dest->GetHeight()};
  // The destination holds its top row first; so does the source, unless it is the window, whose
  // rows are read from the top down by naming them the other way round.
  int sy0 = s.top, sy1 = s.bottom;
  if (IsBottomFirst(source)) {
    // In a window 600 high, rows 0 to 100 from the top become 600 down to 500. The reversed order
    // makes the blit turn the image over.
    sy0 = source->GetHeight() - s.top;
    sy1 = source->GetHeight() - s.bottom;
  }
  // GL applies the scissor to blits too, and it would cut the copy. The cached state decides below
  // whether it is turned on again.
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  // At equal size the copy is one to one, and nearest keeps the texels exact.
  bool same = s.right - s.left == d.right - d.left && s.bottom - s.top == d.bottom - d.top;
  glBlitFramebuffer(s.left, sy0, s.right, sy1, d.left, d.top, d.right, d.bottom,
                    GL_COLOR_BUFFER_BIT, filter == kFilterLinear && !same ? GL_LINEAR : GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, CurrentFramebuffer());
  SetEnabled(GL_SCISSOR_TEST, states_.render[kRsScissorTestEnable] != 0);
  dest->GetTexture()->BumpVersion();
  // The copy changed only the GL image. The new version tells others of the change, and recording
  // it as uploaded marks the GL side as current.
  static_cast<GLTexture*>(dest->GetTexture())->uploaded = dest->GetTexture()->GetVersion();
  return kOk;
}

Result GLDevice::GetRenderTargetData(Surface* renderTarget, Surface* systemMemory) {
  if (!renderTarget || !systemMemory || systemMemory->IsBackBuffer()) return kErrInvalidCall;
  Texture* dest = systemMemory->GetTexture();
  // The destination must be system memory of the same size with four bytes per pixel, because
  // ReadRows writes BGRA rows without scaling or converting.
  if (dest->GetPool() != kPoolSystemMem || renderTarget->GetWidth() != dest->GetWidth() ||
      renderTarget->GetHeight() != dest->GetHeight() || BytesPerPixel(dest->GetFormat()) != 4)
    return kErrInvalidCall;
  GLuint fb = 0;
  if (!FramebufferOf(renderTarget, fb)) return kErrInvalidCall;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
  // The read happens while the contents are held. If they cannot be had, nothing is read, but the
  // read framebuffer is still restored before the error is returned.
  bool ok = dest->WithContents([&](uint8_t* bits) {
    ReadRows(0, 0, dest->GetWidth(), dest->GetHeight(), IsBottomFirst(renderTarget),
             renderTarget->GetHeight(), bits);
  });
  glBindFramebuffer(GL_READ_FRAMEBUFFER, CurrentFramebuffer());
  if (!ok) return kErrInvalidCall;
  dest->BumpVersion();
  return kOk;
}

// Reads the back buffer even while a texture is the target. Only the read binding moves, so
// drawing goes on where it was.
bool GLDevice::ReadBackBuffer(int x, int y, int width, int height, uint32_t* argbOut) {
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > params_.backBufferWidth ||
      y + height > params_.backBufferHeight)
    return false;
  glFinish();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer_);
  ReadRows(x, y, width, height, direct_, params_.backBufferHeight,
           reinterpret_cast<uint8_t*>(argbOut));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, CurrentFramebuffer());
  return true;
}

// ---------------------------------------------------------------------------------------------
// Frame

Result GLDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
  FlushDeleted();
  GLbitfield mask = 0;
  if (flags & kClearTarget) {
    float c[4];
    ArgbToFloats(argb, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & kClearZBuffer) {
    glClearDepth(z);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & kClearStencil) {
    glClearStencil(static_cast<GLint>(stencil));
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  // A clear ignores the depth-write flag; GL's honours the depth mask.
  glDepthMask(GL_TRUE);
  glClear(mask);
  // Puts the mask back to the cached value; otherwise SetRenderState would see no change and leave
  // depth writes on.
  glDepthMask(states_.render[kRsZWriteEnable] ? GL_TRUE : GL_FALSE);
  return kOk;
}

Result GLDevice::BeginScene() {
  FlushDeleted();
  return kOk;
}

Result GLDevice::EndScene() { return kOk; }

Result GLDevice::Present() {
  FlushDeleted();
  auto* sdl = static_cast<SDL_Window*>(window_->GetNative());
  if (direct_) {
    // Nothing to copy: the frame was drawn into the window's own back buffer.
    SDL_GL_SwapWindow(sdl);
    FollowWindowSize();
    return kOk;
  }
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(sdl, &w, &h);
  const Window::PictureRect r = window_->GetPictureRect();
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Setting the viewport makes the driver take the window's size as it is now (a full-screen
  // window gets its size from the desktop after it was made).
  glViewport(0, 0, w, h);
  // The bars are cleared anew for each frame, since a swapped window buffer may hold older
  // contents.
  if (r.width != w || r.height != h) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer_);
  // The back buffer holds its top row first; the window's first row is its bottom.
  const bool same = r.width == params_.backBufferWidth && r.height == params_.backBufferHeight;
  // The target's y runs downwards, from h - r.y to h - r.y - r.height, which turns the image
  // upright. For a picture 1080 high at y = 0 in a window of 1080, source row 0 lands at 1080 and
  // the last at 0.
  glBlitFramebuffer(0, 0, params_.backBufferWidth, params_.backBufferHeight, r.x, h - r.y,
                    r.x + r.width, h - r.y - r.height, GL_COLOR_BUFFER_BIT,
                    same ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(sdl);
  // The copy changed both bindings, the viewport and the scissor test, so all are put back for the
  // next frame.
  glBindFramebuffer(GL_FRAMEBUFFER, CurrentFramebuffer());
  ApplyViewport();
  SetEnabled(GL_SCISSOR_TEST, states_.render[kRsScissorTestEnable] != 0);
  FollowWindowSize();
  return kOk;
}

void GLDevice::FollowWindowSize() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_->GetNative()), &w, &h);
  const bool fits = w == params_.backBufferWidth && h == params_.backBufferHeight;
  // Nothing to do while the way the buffer is held still fits. With a back buffer of 800 x 600
  // drawn directly, a window grown to 1024 x 768 gives fits = false against direct_ = true, and
  // the buffer is remade. Without automatic depth it is a framebuffer object at any size.
  if (fits == direct_ || !params_.autoDepthStencil) return;
  MakeBackBuffer();
  if (target_ && target_->IsBackBuffer()) {
    // The row order changes along with the buffer, so projection, culling and scissor are redone
    // through BindTarget.
    BindTarget(backFramebuffer_, params_.backBufferHeight, !direct_);
    ApplyViewport();
  } else {
    // MakeBackBuffer may have bound its own framebuffer while a texture is the target.
    glBindFramebuffer(GL_FRAMEBUFFER, CurrentFramebuffer());
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void GLDevice::SetStreamSource(int stream, VertexBuffer* buffer, int offset, int stride) {
  if (stream != 0) return;
  Rebind(stream_, buffer);
  streamOffset_ = offset;
  streamStride_ = stride;
}

void GLDevice::SetIndices(IndexBuffer* buffer) {
  Rebind(indices_, buffer);
}

// Makes the GL texture match the CPU contents and leaves it bound to the active unit if it sent
// anything. False means that the texture cannot be sampled, and ApplyStages then uses the white
// one.
bool GLDevice::Upload(GLTexture* t) {
  if (t->GetPool() == kPoolSystemMem) return false;
  if (t->GetUsage() & kUsageRenderTarget) return TargetFramebuffer(t) != 0;
  bool fresh = false;
  if (!t->gl.texture) {
    glGenTextures(1, &t->gl.texture);
    fresh = true;
  }
  if (fresh || t->uploaded != t->GetVersion()) {
    // Taken before the contents are read. If the version moves on in between, the texture counts
    // as stale and is sent again, where the newer number would hide the change.
    const uint32_t version = t->GetVersion();
    glBindTexture(GL_TEXTURE_2D, t->gl.texture);
    GLenum internal = t->GetFormat() == kFormatAlpha8 ? GL_ALPHA8
                      : t->GetFormat() == kFormatXrgb32 ? GL_RGB8
                                                        : GL_RGBA8;
    GLenum format = t->GetFormat() == kFormatAlpha8 ? GL_ALPHA : GL_BGRA;
    bool done = t->WithContents([&](uint8_t* bits) {
      glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), t->GetWidth(), t->GetHeight(), 0,
                   format, GL_UNSIGNED_BYTE, bits);
    });
    if (done) {
      if (t->levels > 1) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, t->levels - 1);
        glGenerateMipmap(GL_TEXTURE_2D);
      } else {
        // One level only: a mip filter would otherwise make the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      }
      // Only reached after a successful upload. When the contents could not be had, the old image
      // is kept and a later draw tries again.
      t->uploaded = version;
    } else if (fresh) {
      // Locked by its writer at the first bind: draw it empty until it is unlocked.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), t->GetWidth(), t->GetHeight(), 0,
                   format, GL_UNSIGNED_BYTE, nullptr);
    }
  }
  return true;
}

// Writes to the texture bound on the active unit, so it must follow glBindTexture. One texture
// bound to two stages ends up with the later stage's settings.
void GLDevice::ApplySampler(int stage, GLTexture* t) {
  const uint32_t* s = states_.sampler[stage];
  const bool mipmapped = t && t->levels > 1;
  GLenum mag = s[kSampMagFilter] == kFilterPoint || s[kSampMagFilter] == kFilterNone ? GL_NEAREST : GL_LINEAR;
  // Relies on the filter values being ordered, with linear and the better filters from
  // kFilterLinear up.
  bool minLinear = s[kSampMinFilter] >= kFilterLinear;
  GLenum min;
  switch (s[kSampMipFilter]) {
    case kFilterPoint: min = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    case kFilterLinear:
    case kFilterAnisotropic: min = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    default: min = minLinear ? GL_LINEAR : GL_NEAREST; break;
  }
  // With a single level a mip filter changes nothing but costs a level-of-detail computation.
  if (!mipmapped) min = minLinear ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(mag));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressOf(s[kSampAddressU])));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressOf(s[kSampAddressV])));
}

void GLDevice::ApplyStages(bool hasCoords) {
  float factor[4];
  ArgbToFloats(states_.render[kRsTextureFactor], factor);
  int on = 0;
  // A disabled stage ends the cascade: it and every later stage are off.
  while (on < kMaxStages && states_.stage[on][kTssColorOp] != kOpDisable) ++on;
  // Runs on past the active stages to the units the last draw used, to turn those off. With three
  // used before and one now, units 1 and 2 are disabled.
  for (int s = 0; s < std::max(on, unitsOn_); ++s) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(s));
    if (s >= on) {
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
      continue;
    }
    const uint32_t* st = states_.stage[s];
    auto* t = static_cast<GLTexture*>(textures_[s]);
    GLuint name = whiteTexture_;
    // Upload may bind textures on this unit while it works, which is why the bind below comes
    // after it.
    if (t && Upload(t) && t->gl.texture) name = t->gl.texture;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
    // The white texture has one colour in its single texel, so filters and addressing make no
    // difference to it.
    if (name != whiteTexture_) ApplySampler(s, t);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
    SetCombiner(false, st[kTssColorOp], st[kTssColorArg1], st[kTssColorArg2]);
    SetCombiner(true, st[kTssAlphaOp], st[kTssAlphaArg1], st[kTssAlphaArg2]);

    // Coordinates: a set of the vertex, or generated in camera space.
    uint32_t gen = st[kTssTexCoordIndex] & 0xFFFF0000u;
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    if (gen == kTexGenNone) {
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
      if (st[kTssTextureTransformFlags] != kTttDisable) {
        // Two coordinates are extended as (u, v, 1): the third row translates.
        const float* m = states_.texture[s];
        // GL extends the pair as (u, v, 0, 1), so the translation moves from the third row to the
        // fourth. With m[8] = 0.25 and otherwise an identity, u = 0.5 becomes 0.75.
        float t2[16] = {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7],
                        0, 0, 1, 0, m[8], m[9], m[10], m[11]};
        glLoadMatrixf(t2);
      }
    } else {
      // The remaining kind uses GL's initial eye planes, which hand over the camera-space x and y
      // as s and t.
      GLint mode = gen == kTexGenSphereMap        ? GL_SPHERE_MAP
                   : gen == kTexGenCameraNormal   ? GL_NORMAL_MAP
                   : gen == kTexGenCameraReflection ? GL_REFLECTION_MAP
                                                    : GL_EYE_LINEAR;
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
      if (gen == kTexGenSphereMap) {
        // Texture rows run downwards: v = 1 - t.
        glTranslatef(0, 1, 0);
        glScalef(1, -1, 1);
      }
    }
    glMatrixMode(GL_MODELVIEW);
  }
  // Kept for the next call's clean-up, and read by PrepareDraw to choose the coordinate arrays.
  unitsOn_ = on;
  (void)hasCoords;
  glActiveTexture(GL_TEXTURE0);
}

void GLDevice::ApplyLights() {
  // GL keeps light positions in eye space as of the call: issue them under the view alone.
  glMatrixMode(GL_MODELVIEW);
  // Matrices are stored by rows for row vectors, which is the same memory order as GL's columns
  // for column vectors, so they load without transposing.
  glLoadMatrixf(states_.view);
  for (int i = 0; i < kMaxLights; ++i) {
    if (!states_.lightOn[i]) continue;
    const Light& l = states_.lights[i];
    const GLenum id = GL_LIGHT0 + static_cast<GLenum>(i);
    float c[4] = {l.diffuse.r, l.diffuse.g, l.diffuse.b, l.diffuse.a};
    glLightfv(id, GL_DIFFUSE, c);
    float sp[4] = {l.specular.r, l.specular.g, l.specular.b, l.specular.a};
    glLightfv(id, GL_SPECULAR, sp);
    float am[4] = {l.ambient.r, l.ambient.g, l.ambient.b, l.ambient.a};
    glLightfv(id, GL_AMBIENT, am);
    if (l.type == kLightDirectional) {
      // GL's directional position points towards the light.
      float p[4] = {-l.direction[0], -l.direction[1], -l.direction[2], 0};
      glLightfv(id, GL_POSITION, p);
      // A light slot may have been a spot or a point before, so the cone and the attenuation are
      // reset: 180 means no cone, and factors 1, 0, 0 mean no fading.
      glLightf(id, GL_SPOT_CUTOFF, 180.0f);
      glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
      glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
      glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
    } else {
      float p[4] = {l.position[0], l.position[1], l.position[2], 1};
      glLightfv(id, GL_POSITION, p);
      glLightf(id, GL_CONSTANT_ATTENUATION, l.attenuation0);
      glLightf(id, GL_LINEAR_ATTENUATION, l.attenuation1);
      glLightf(id, GL_QUADRATIC_ATTENUATION, l.attenuation2);
      if (l.type == kLightSpot) {
        glLightfv(id, GL_SPOT_DIRECTION, l.direction);
        // phi is the whole cone in radians, GL wants the half angle in degrees: phi = 1 gives 0.5
        // x 57.29578, about 28.6. GL takes at most 90 for a cone.
        glLightf(id, GL_SPOT_CUTOFF, std::min(90.0f, l.phi * 0.5f * 57.29578f));
        glLightf(id, GL_SPOT_EXPONENT, std::min(128.0f, l.falloff));
      } else {
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
      }
    }
  }
  transformsDirty_ = true;  // the model-view must be reloaded
}

void GLDevice::ApplyMaterial(bool hasDiffuse) {
  const Material& m = states_.material;
  const uint32_t* r = states_.render;
  const bool specularOn = r[kRsSpecularEnable] != 0;
  // While tracking is on, GL overwrites the tracked colour with the current vertex colour, so it
  // is turned off before the material's own colours are set.
  glDisable(GL_COLOR_MATERIAL);
  // Specular is added after texturing, and only costs where it is on.
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, specularOn ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
  float d[4] = {m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a};
  float a[4] = {m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a};
  float s[4] = {0, 0, 0, 0};
  if (specularOn) s[0] = m.specular.r, s[1] = m.specular.g, s[2] = m.specular.b, s[3] = m.specular.a;
  float e[4] = {m.emissive.r, m.emissive.g, m.emissive.b, m.emissive.a};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, d);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, a);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, s);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, e);
  // GL accepts a shininess of 0 to 128 and refuses other values, which would leave the old one in
  // place.
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.power, 0.0f, 128.0f));
  // Vertex colours feed the material where the sources say so (GL tracks one choice).
  if (hasDiffuse && r[kRsColorVertex]) {
    bool diffuse = r[kRsDiffuseMaterialSource] == kSourceColor1;
    bool ambient = r[kRsAmbientMaterialSource] == kSourceColor1;
    bool emissive = r[kRsEmissiveMaterialSource] == kSourceColor1;
    GLenum track = 0;
    // Diffuse together with ambient comes first, as GL has a joint mode for it. After that the
    // first matching source wins; the others keep the material's constant colour.
    if (diffuse && ambient) track = GL_AMBIENT_AND_DIFFUSE;
    else if (diffuse) track = GL_DIFFUSE;
    else if (ambient) track = GL_AMBIENT;
    else if (emissive) track = GL_EMISSION;
    else if (specularOn && r[kRsSpecularMaterialSource] == kSourceColor1) track = GL_SPECULAR;
    if (track) {
      // The property is chosen before tracking is enabled, since enabling copies the current
      // colour into whatever is selected at that moment.
      glColorMaterial(GL_FRONT_AND_BACK, track);
      glEnable(GL_COLOR_MATERIAL);
    }
  }
  lastHadDiffuse_ = hasDiffuse;
  materialDirty_ = false;
}

void GLDevice::PrepareDraw(uint32_t vf, const uint8_t* vertices, int stride) {
  const bool hasNormal = (vf & kVertexNormal) != 0;
  const bool hasDiffuse = (vf & kVertexDiffuse) != 0;
  const int coordSets = static_cast<int>((vf >> kVertexTexCountShift) & 0xF);
  // Lights go first: ApplyLights loads the view alone into the model-view matrix and raises
  // transformsDirty_, so the next step loads the full one.
  if (lightsDirty_) {
    ApplyLights();
    lightsDirty_ = false;
  }
  if (transformsDirty_) {
    float mv[16];
    Multiply(states_.world, states_.view, mv);
    // Goes to the model-view matrix because code that selects another matrix mode here switches
    // back to GL_MODELVIEW.
    glLoadMatrixf(mv);
    transformsDirty_ = false;
  }
  if (projectionDirty_) {
    // Depth from 0..1 to GL's -1..1 (z' = 2z - w), and y flipped into targets that keep their
    // top row first.
    const float kCorrect[16] = {1, 0, 0, 0, 0, topFirst_ ? -1.0f : 1.0f, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
    float p[16];
    // The correction is on the right, so it acts after the projection. A depth of 0 becomes -1,
    // 0.5 becomes 0 and 1 stays 1.
    Multiply(states_.projection, kCorrect, p);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(p);
    glMatrixMode(GL_MODELVIEW);
    projectionDirty_ = false;
  }
  if (materialDirty_ || hasDiffuse != lastHadDiffuse_) ApplyMaterial(hasDiffuse);
  if (!stagesDirty_) {
    // A bound texture written since its upload is sent again at this draw.
    for (int s = 0; s < unitsOn_ && !stagesDirty_; ++s) {
      auto* t = static_cast<GLTexture*>(textures_[s]);
      // Render targets are left out, because their current image is the one in GL.
      stagesDirty_ = t && !(t->GetUsage() & kUsageRenderTarget) && t->uploaded != t->GetVersion();
    }
  }
  if (stagesDirty_) {
    ApplyStages(coordSets > 0);
    stagesDirty_ = false;
  }

  // The fields follow one another: position 12 bytes, then normal 12, colour 4 and 8 for each
  // coordinate set. With a normal and a colour the first set starts at byte 28 and the second at
  // 36.
  int offset = 12;
  glVertexPointer(3, GL_FLOAT, stride, vertices);
  if (hasNormal) {
    if (!normalArray_) glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, vertices + offset);
    offset += 12;
  } else {
    // Drawn lit without normals: no light reaches it, as with a zero normal.
    if (normalArray_) glDisableClientState(GL_NORMAL_ARRAY);
    if (!zeroNormalSet_) glNormal3f(0, 0, 0);
  }
  normalArray_ = hasNormal;
  zeroNormalSet_ = !hasNormal;
  if (hasDiffuse) {
    if (!colorArray_) glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, vertices + offset);
    offset += 4;
  } else {
    if (colorArray_) glDisableClientState(GL_COLOR_ARRAY);
    if (!whiteColorSet_) glColor4f(1, 1, 1, 1);
  }
  colorArray_ = hasDiffuse;
  whiteColorSet_ = !hasDiffuse;
  uint32_t wanted = 0;
  // A stage that names a set the vertices do not have gets no array; reading one would run past
  // the vertex.
  for (int s = 0; s < unitsOn_; ++s)
    if (static_cast<int>(states_.stage[s][kTssTexCoordIndex] & 0xFFFF) < coordSets) wanted |= 1u << s;
  // Outside this loop the client unit is always the first one.
  int clientUnit = 0;
  for (int s = 0; s < kMaxStages; ++s) {
    const uint32_t bit = 1u << s;
    // Visits units that need an array now or still have one from the last draw, and passes over
    // the others without a GL call.
    if (!((wanted | coordArrays_) & bit)) continue;
    if (s != clientUnit) {
      glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(s));
      clientUnit = s;
    }
    if (wanted & bit) {
      if (!(coordArrays_ & bit)) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      int set = static_cast<int>(states_.stage[s][kTssTexCoordIndex] & 0xFFFF);
      // Several stages may name the same set, and then their arrays point at the same bytes.
      glTexCoordPointer(2, GL_FLOAT, stride, vertices + offset + 8 * set);
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  coordArrays_ = wanted;
  if (clientUnit != 0) glClientActiveTexture(GL_TEXTURE0);
}

GLenum GLDevice::ModeOf(Primitive type, int primitiveCount, int& count) {
  switch (type) {
    case kPrimPointList: count = primitiveCount; return GL_POINTS;
    case kPrimLineList: count = primitiveCount * 2; return GL_LINES;
    case kPrimLineStrip: count = primitiveCount + 1; return GL_LINE_STRIP;
    default: count = primitiveCount * 3; return GL_TRIANGLES;
  }
}

Result GLDevice::DrawIndexedPrimitive(Primitive type, int baseVertex, int minIndex, int vertexCount,
                                      int startIndex, int primitiveCount) {
  if (!stream_ || !indices_ || primitiveCount <= 0) return kErrInvalidCall;
  int count = 0;
  GLenum mode = ModeOf(type, primitiveCount, count);
  const int indexSize = indices_->GetIndexFormat() == kFormatIndex32 ? 4 : 2;
  // A stride of zero or less means tightly packed vertices of the current format.
  const int stride = streamStride_ > 0 ? streamStride_ : VertexSize(states_.vertexFormat);
  // GetLength counts bytes. Two triangles from index 6 with 16-bit indices need (6 + 6) x 2 = 24
  // of them, and a shorter buffer is refused.
  if ((startIndex + count) * indexSize > indices_->GetLength()) return kErrInvalidCall;
  FlushDeleted();
  // The base vertex is added to the pointer, so index 0 means vertex baseVertex. With a stride of
  // 32, base vertex 4 moves the start by 128 bytes.
  PrepareDraw(states_.vertexFormat, stream_->Data() + streamOffset_ + baseVertex * stride, stride);
  glDrawElements(mode, count, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                 indices_->Data() + startIndex * indexSize);
  (void)minIndex;
  (void)vertexCount;
  return kOk;
}

// Draws straight from the caller's memory, which need only last for the call. The bound stream and
// indices stay as they were for later draws.
Result GLDevice::DrawIndexedPrimitiveUP(Primitive type, int minIndex, int vertexCount,
                                        int primitiveCount, const void* indexData,
                                        Format indexFormat, const void* vertexData, int vertexStride) {
  if (!indexData || !vertexData || primitiveCount <= 0 || vertexCount <= 0) return kErrInvalidCall;
  int count = 0;
  GLenum mode = ModeOf(type, primitiveCount, count);
  FlushDeleted();
  PrepareDraw(states_.vertexFormat, static_cast<const uint8_t*>(vertexData), vertexStride);
  glDrawElements(mode, count, indexFormat == kFormatIndex32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                 indexData);
  (void)minIndex;
  return kOk;
}

// ---------------------------------------------------------------------------------------------

class GLGpu : public Gpu {
 public:
  void Release() override { delete this; }
  DisplayMode GetDesktopMode() override {
    DesktopMode d = platform::GetDesktopMode();
    return DisplayMode{d.width, d.height, d.refreshRate, kFormatXrgb32};
  }
  // Full screen is a desktop-sized window that shows the back buffer scaled (no mode switch), so
  // every size that fits the desktop is a mode: widths from the desktop's down, each with every
  // height from the desktop's down.
  int GetModeCount(Format format) override {
    if (format != kFormatArgb32 && format != kFormatXrgb32) return 0;
    const DesktopMode d = platform::GetDesktopMode();
    if (d.width <= 0 || d.height <= 0) return 0;
    // Multiplied in 64 bits and capped, so the count always fits an int.
    return static_cast<int>(std::min<int64_t>(int64_t(d.width) * d.height, INT32_MAX));
  }
  DisplayMode GetMode(Format format, int index) override {
    const DesktopMode d = platform::GetDesktopMode();
    // Also protects the division below: with a desktop height of zero the count is 0 and no index
    // passes.
    if (index < 0 || index >= GetModeCount(format)) return DisplayMode{};
    // On a desktop of 1920 x 1080, index 0 is 1920 x 1080, index 1079 is 1920 x 1, and index 1080
    // starts the next width with 1919 x 1080.
    return DisplayMode{d.width - index / d.height, d.height - index % d.height, d.refreshRate, format};
  }
  bool HasMode(Format format, int width, int height) override {
    const DesktopMode d = platform::GetDesktopMode();
    return GetModeCount(format) > 0 && width >= 1 && width <= d.width && height >= 1 &&
           height <= d.height;
  }
  // Upper limits given before a context exists; CreateDevice lowers the texture size and stage
  // counts to what the driver reports.
  Caps GetCaps() override { return Caps{true, true, 4096, 4096, 8, 8}; }
  Result CreateDevice(Window* window, uint32_t vertexProcessing, PresentParams& params,
                      Device** out) override;
};

// Hands the caller a device that owns its context. `params` and `out` are filled in only on
// success; on failure `out` is null and `params` stays as given.
Result GLGpu::CreateDevice(Window* window, uint32_t vertexProcessing, PresentParams& params,
                           Device** out) {
  *out = nullptr;
  if (!window || !window->GetNative()) return kErrInvalidCall;
  if (params.backBufferFormat != kFormatArgb32 && params.backBufferFormat != kFormatXrgb32)
    return kErrNotAvailable;
  if (params.depthFormat != kFormatDepth24X8 && params.depthFormat != kFormatDepth16)
    return kErrNotAvailable;
  auto* sdl = static_cast<SDL_Window*>(window->GetNative());
  // Must be set before the context is made: the fixed-function calls used here do not exist in a
  // core profile.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GLContext context = SDL_GL_CreateContext(sdl);
  if (!context) {
    std::fprintf(stderr, "Cannot create a GL context: %s\n", SDL_GetError());
    return kErrNotAvailable;
  }
  SDL_GL_MakeCurrent(sdl, context);
  GLint units = 0, maxSize = 0;
  // Limits can be asked for only once the context is current.
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  PresentParams p = params;
  if (p.windowed && (p.backBufferWidth == 0 || p.backBufferHeight == 0))
    window->GetClientSize(p.backBufferWidth, p.backBufferHeight);
  p.window = window;
  Caps caps = GetCaps();
  caps.maxTextureWidth = caps.maxTextureHeight = std::min(4096, static_cast<int>(maxSize));
  caps.maxSimultaneousTextures = caps.maxTextureBlendStages = std::min(8, static_cast<int>(units));
  (void)vertexProcessing;
  auto* device = new GLDevice(window, context, p, caps);
  if (!device->Start()) {
    // The device already owns the context, and its destructor deletes it too.
    delete device;
    return kErrNotAvailable;
  }
  // Tells the caller the size actually used when zeros were passed for a windowed device.
  params = p;
  *out = device;
  return kOk;
}

}  // namespace

// Null means that this backend cannot be used, because video is headless or could not be started.
// Otherwise the caller owns the object and ends it with Release.
Gpu* CreateGLGpu() {
  if (IsHeadlessVideo() || !InitVideo()) return nullptr;
  return new GLGpu();
}

}  // namespace platform
