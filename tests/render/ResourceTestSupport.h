// Test helpers for textures, fonts, materials and the resource manager: a temporary working folder
// with "Data/", a log capture, the file system, the interpreter, a recording device that textures
// are created on, and a resource manager; plus writers for texture files and JPEG images.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "platform/dialog.h"
#include "platform/gpu_recording.h"
#include "render/cMaterial.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"
#include "tests/core/ScriptTestSupport.h"
#include "tools/common/JpegEncode.h"
#include "tools/common/ZtxHeader.h"

namespace restest {

inline std::vector<std::string>& FatalMessages() {
  static std::vector<std::string> messages;
  return messages;
}
// Captions, in the order of the messages.
inline std::vector<std::string>& FatalCaptions() {
  static std::vector<std::string> captions;
  return captions;
}
inline void KeepFatal(const char* caption, const char* text) {
  FatalMessages().emplace_back(text);
  FatalCaptions().emplace_back(caption);
}

// Little-endian int32 fields followed by raw bytes: the layout of a texture file.
inline std::string ZtxBytes(int32_t w, int32_t h, int32_t iw, int32_t ih, const std::string& texels) {
  std::string out;
  imageencode::AppendZtxHeader(out, static_cast<uint32_t>(w), static_cast<uint32_t>(h), static_cast<uint32_t>(iw),
                               static_cast<uint32_t>(ih));
  return out + texels;
}

// Texel bytes B, G, R, A for each of n texels, from a function of the texel index.
template <class Fn>
std::string Texels(int n, Fn texel) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    uint32_t argb = texel(i);
    out.push_back(static_cast<char>(argb & 0xFF));
    out.push_back(static_cast<char>((argb >> 8) & 0xFF));
    out.push_back(static_cast<char>((argb >> 16) & 0xFF));
    out.push_back(static_cast<char>((argb >> 24) & 0xFF));
  }
  return out;
}

// A JPEG made with the library's compressor: components 1 (grey), 3 (RGB) or 4 (CMYK), every
// pixel from pixel(x, y, component).
template <class Fn>
std::string EncodeJpeg(int width, int height, int components, Fn pixel, int quality = 95) {
  const std::vector<uint8_t> bytes = imageencode::EncodeJpeg(width, height, components, quality, pixel);
  return std::string(bytes.begin(), bytes.end());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string ReadFixture(const std::string& relative) {
  std::ifstream in(std::string(QV_FIXTURES) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stands in for a model: the manager records owners but never touches them.
inline cModel* FakeModel(int n) { return reinterpret_cast<cModel*>(static_cast<uintptr_t>(0x1000 + 16 * n)); }

// Everything a resource test needs, torn down in reverse order.
class ResourceEnv {
 public:
  explicit ResourceEnv(int maxTextureSize = 4096) {
    platform::RecordingGpuConfig config;
    config.caps.maxTextureWidth = maxTextureSize;
    config.caps.maxTextureHeight = maxTextureSize;
    gpu = platform::CreateRecordingGpu(config);
    platform::PresentParams params;
    params.backBufferWidth = 64;
    params.backBufferHeight = 64;
    device = new platform::RecordingDevice(gpu, params, config.caps);
    cTexture::SetDevice(device, maxTextureSize);
    fs = new cFileSystem;
    interpreter = new cInterpreter;
    manager = new cResourceManager;
    FatalMessages().clear();
    FatalCaptions().clear();
    platform::SetFatalMessageHook(&KeepFatal);
    log.Clear();
  }
  ~ResourceEnv() {
    platform::SetFatalMessageHook(nullptr);
    delete manager;
    delete interpreter;
    delete fs;
    cTexture::SetDevice(nullptr, 0);
    device->Release();
    gpu->Release();
  }
  ResourceEnv(const ResourceEnv&) = delete;
  ResourceEnv& operator=(const ResourceEnv&) = delete;

  // Below Data/ (what the file system reads).
  void WriteData(const std::string& relative, const std::string& bytes) { folder.Write(relative, bytes); }
  // Below the working folder (JPEG images).
  void WriteWork(const std::string& relative, const std::string& bytes) {
    WriteFile(std::filesystem::current_path() / relative, bytes);
  }
  bool Logged(const std::string& message) const {
    for (const std::string& m : log.Messages())
      if (m == message) return true;
    return false;
  }
  int CountLogged(const std::string& message) const { return log.Count(message); }
  bool LoggedContaining(const std::string& part) const {
    for (const std::string& m : log.Messages())
      if (m.find(part) != std::string::npos) return true;
    return false;
  }

  scripttest::TempWorkFolder folder;
  scripttest::LogCapture log;
  platform::RecordingGpu* gpu = nullptr;
  platform::RecordingDevice* device = nullptr;
  cFileSystem* fs = nullptr;
  cInterpreter* interpreter = nullptr;
  cResourceManager* manager = nullptr;
};

// Log lines are dropped while one lives, so that memory-block counts see only the code under test.
class NoLog {
 public:
  NoLog() : console_(GetLogConsole()) { SetLogConsole(nullptr); }
  ~NoLog() { SetLogConsole(console_); }
  NoLog(const NoLog&) = delete;
  NoLog& operator=(const NoLog&) = delete;

 private:
  cConsole* console_;
};

// The texel (x, y) of a texture's device copy as ARGB; 0 when it cannot be locked.
inline uint32_t TexelAt(cTexture* t, int x, int y) {
  cTextureSurface* s = t->Lock(true);
  if (!s) return 0;
  const uint8_t* p = s->bits + y * s->pitch + x * 4;
  uint32_t argb = (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
  t->Unlock();
  return argb;
}

}  // namespace restest
