// The parts of the graphics device that both backends share: reference counts, the CPU copies of
// textures and buffers, format sizes and the choice of backend.
#include "platform/gpu.h"

#include <cstdlib>
#include <cstring>

#include "platform/gpu_recording.h"

namespace platform {

Gpu* CreateGLGpu();  // gpu_gl.cpp

uint32_t Resource::AddRef() { return refs_.fetch_add(1) + 1; }

uint32_t Resource::Release() {
  uint32_t left = refs_.fetch_sub(1) - 1;
  if (left == 0) Destroy();
  return left;
}

void Resource::Destroy() { delete this; }

int BytesPerPixel(Format format) {
  switch (format) {
    case kFormatArgb32:
    case kFormatXrgb32: return 4;
    case kFormatRgb565: return 2;
    case kFormatAlpha8: return 1;
    default: return 0;
  }
}

int VertexSize(uint32_t vertexFormat) {
  if (!(vertexFormat & kVertexPosition)) return 0;
  int size = 12;
  if (vertexFormat & kVertexNormal) size += 12;
  if (vertexFormat & kVertexDiffuse) size += 4;
  size += 8 * static_cast<int>((vertexFormat >> kVertexTexCountShift) & 0xF);
  return size;
}

// ---------------------------------------------------------------------------------------------

Texture::Texture(int width, int height, Format format, uint32_t usage, Pool pool)
    : width_(width), height_(height), format_(format), usage_(usage), pool_(pool) {
  if (!(usage & kUsageRenderTarget))
    bits_.assign(static_cast<size_t>(width) * height * BytesPerPixel(format), 0);
}

Result Texture::Lock(LockedRect& out, bool readOnly) {
  out = LockedRect{};
  std::lock_guard<std::mutex> g(mutex_);
  if (locked_ || (usage_ & kUsageRenderTarget) || bits_.empty()) return kErrInvalidCall;
  locked_ = true;
  lockWrites_ = !readOnly;
  out.bits = bits_.data();
  out.pitch = width_ * BytesPerPixel(format_);
  return kOk;
}

void Texture::Unlock() {
  std::lock_guard<std::mutex> g(mutex_);
  if (!locked_) return;
  locked_ = false;
  if (lockWrites_) version_.fetch_add(1);
}

bool Texture::IsLocked() const {
  std::lock_guard<std::mutex> g(mutex_);
  return locked_;
}

// ---------------------------------------------------------------------------------------------

Surface::Surface(Texture* texture, Device* owner) : texture_(texture), owner_(owner) {
  if (texture_) texture_->AddRef();
}

Surface::~Surface() {
  if (texture_) texture_->Release();
}

int Surface::GetWidth() const {
  if (texture_) return texture_->GetWidth();
  return owner_ ? owner_->GetPresentParams().backBufferWidth : 0;
}

int Surface::GetHeight() const {
  if (texture_) return texture_->GetHeight();
  return owner_ ? owner_->GetPresentParams().backBufferHeight : 0;
}

Surface* Texture::GetSurfaceLevel(int level) {
  if (level != 0) return nullptr;
  return new Surface(this, nullptr);
}

// ---------------------------------------------------------------------------------------------

Buffer::Buffer(int length, uint32_t usage, Pool pool)
    : bytes_(static_cast<size_t>(length > 0 ? length : 0), 0), usage_(usage), pool_(pool) {}

void* Buffer::Lock(int offset, int size) {
  int length = GetLength();
  if (offset < 0 || size < 0 || offset > length) return nullptr;
  if (size == 0) size = length - offset;
  if (size > length - offset) return nullptr;
  locked_ = true;
  return bytes_.data() + offset;
}

void Buffer::Unlock() {
  if (!locked_) return;
  locked_ = false;
  version_.fetch_add(1);
}

// ---------------------------------------------------------------------------------------------

bool Gpu::HasMode(Format format, int width, int height) {
  const int count = GetModeCount(format);
  for (int i = 0; i < count; ++i) {
    const DisplayMode mode = GetMode(format, i);
    if (mode.width == width && mode.height == height) return true;
  }
  return false;
}

GpuBackend ChosenGpuBackend() {
  const char* v = std::getenv("QUILLAVEN_GPU");
  if (v && std::strcmp(v, "recording") == 0) return GpuBackend::Recording;
  return GpuBackend::OpenGL;
}

Gpu* CreateGpu(GpuBackend backend) {
  if (backend == GpuBackend::Recording) return CreateRecordingGpu(RecordingGpuConfig{});
  return CreateGLGpu();
}

}  // namespace platform
