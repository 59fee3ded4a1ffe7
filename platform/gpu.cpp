// The parts of the graphics device that both backends share: reference counts, the CPU copies of
// textures and buffers, format sizes and the choice of backend.
#include "platform/gpu.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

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

namespace {

// The blocks of released buffers from kStoredBlock bytes up, by capacity. Capacities are rounded
// up to steps of an eighth of their power of two (and whole pages), so that buffers of nearly the
// same size share blocks and none wastes more than an eighth. Up to kStoreBytes stay kept; the
// rest go back to the system. Built for the sanitizers every block goes back, so that they see
// each buffer's memory come and go.
class BlockStore {
 public:
#ifdef QV_SYSTEM_ALLOC
  static constexpr bool kKeeps = false;
#else
  static constexpr bool kKeeps = true;
#endif
  static constexpr size_t kStoredBlock = 64 * 1024;
  static constexpr size_t kStoreBytes = 128u * 1024 * 1024;
  static constexpr size_t kPage = 4096;

  static size_t Capacity(size_t length) {
    if (length < kStoredBlock) return length;
    size_t top = kStoredBlock;  // the largest power of two up to length
    while (top <= length / 2) top *= 2;
    const size_t step = top / 8 > kPage ? top / 8 : kPage;
    return (length + step - 1) / step * step;
  }

  // A block of at least length bytes; null without memory. A kept block (owesZeros) still holds
  // what its last buffer left; a fresh one is zero.
  uint8_t* Take(size_t length, size_t& capacity, bool& owesZeros) {
    owesZeros = false;
    capacity = Capacity(length);
    if (kKeeps && capacity >= kStoredBlock) {
      uint8_t* kept = nullptr;
      {
        std::lock_guard<std::mutex> g(mutex_);
        for (size_t i = 0; i < blocks_.size(); ++i) {
          if (blocks_[i].capacity != capacity) continue;
          kept = blocks_[i].data;
          keptBytes_ -= capacity;
          blocks_[i] = blocks_.back();
          blocks_.pop_back();
          break;
        }
      }
      if (kept) {
        owesZeros = true;
        return kept;
      }
    }
    // Fresh memory from the system comes zeroed without a pass over it.
    return static_cast<uint8_t*>(std::calloc(capacity, 1));
  }

  void Give(uint8_t* data, size_t capacity) {
    if (!data) return;
    if (kKeeps && capacity >= kStoredBlock) {
      std::lock_guard<std::mutex> g(mutex_);
      if (keptBytes_ + capacity <= kStoreBytes) {
        blocks_.push_back(Block{data, capacity});
        keptBytes_ += capacity;
        return;
      }
    }
    std::free(data);
  }

 private:
  struct Block {
    uint8_t* data;
    size_t capacity;
  };
  std::mutex mutex_;
  std::vector<Block> blocks_;
  size_t keptBytes_ = 0;
};

// Never destroyed: buffers may be released during the program's exit.
BlockStore& Store() {
  static BlockStore* store = new BlockStore;
  return *store;
}

}  // namespace

// Out of memory leaves the buffer empty: every lock past offset 0 fails then.
Buffer::Buffer(int length, uint32_t usage, Pool pool) : usage_(usage), pool_(pool) {
  if (length <= 0) return;
  bytes_ = Store().Take(static_cast<size_t>(length), capacity_, owesZeros_);
  if (bytes_) length_ = length;
}

Buffer::~Buffer() { Store().Give(bytes_, capacity_); }

void Buffer::ClearIfOwed() const {
  if (!owesZeros_) return;
  owesZeros_ = false;
  std::memset(bytes_, 0, static_cast<size_t>(length_));
}

void* Buffer::LockToOverwrite() {
  if (length_ == 0) return nullptr;
  owesZeros_ = false;
  locked_ = true;
  return bytes_;
}

void* Buffer::Lock(int offset, int size) {
  int length = GetLength();
  if (offset < 0 || size < 0 || offset > length) return nullptr;
  if (size == 0) size = length - offset;
  if (size > length - offset) return nullptr;
  ClearIfOwed();
  locked_ = true;
  return bytes_ + offset;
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
