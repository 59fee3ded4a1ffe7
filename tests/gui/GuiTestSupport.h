// Helpers of the toolkit tests: a working folder with Data/, a log console, the file system and
// the interpreter, a renderer on the recording device at 960 x 600 (1920 x 1200 interface units),
// an effects mixer with no output, a root interface whose window state and keyboard the test sets,
// widgets that take hits, a handler that writes the events it gets as text, fixture fonts and
// the menu sounds.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/cConsole.h"
#include "core/cEventHandler.h"
#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "gui/cInterface.h"
#include "gui/cInterfaceObject.h"
#include "platform/audio.h"
#include "platform/gpu_recording.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"
#include "scene/cModel.h"
#include "tests/core/ScriptTestSupport.h"
#include "tests/core/cSoundManagerTestOgg.h"
#include "tests/render/RecordingRenderer.h"
#include "tools/common/ZtxHeader.h"

namespace guitest {

// The window state and keyboard the root interface reads.
struct FakeInput {
  static inline bool inFront = true;
  static inline uint8_t keys[cInterface::kKeyCount] = {};
  static void Install() {
    inFront = true;
    for (uint8_t& k : keys) k = 0;
    static const cInterface::InputSources sources = {
        [] { return inFront; },
        [](uint8_t state[cInterface::kKeyCount]) {
          if (!inFront) return false;
          for (int i = 0; i < cInterface::kKeyCount; ++i) state[i] = keys[i];
          return true;
        }};
    cInterface::SetInputSources(&sources);
  }
};

// The window in front and no key down while it lives; then the machine's window and keyboard.
struct ScopedFakeInput {
  ScopedFakeInput() { FakeInput::Install(); }
  ~ScopedFakeInput() { cInterface::SetInputSources(nullptr); }
  ScopedFakeInput(const ScopedFakeInput&) = delete;
  ScopedFakeInput& operator=(const ScopedFakeInput&) = delete;
};

inline std::string Num(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::round(v * 100.0f) / 100.0f);
  return text;
}

// Every event as "<widget> <event> [a b | other widget]"; moves only when asked for.
class EventLog : public cEventHandler {
 public:
  void OnEvent(cInterfaceObject* sender, int32_t event, int32_t userId, float a, float b,
               void* c) override {
    static const char* const kNames[] = {"move", "enter",  "leave",     "down", "up",
                                         "click", "dblclick", "drag",   "drophover", "drop",
                                         "wheel", "keydown", "keyup",   "char"};
    if (event == cInterfaceObject::kEventMouseMove && !recordMoves) return;
    std::string line = std::string(sender->GetName().CStr()) + " " + kNames[event];
    switch (event) {
      case cInterfaceObject::kEventMouseMove:
      case cInterfaceObject::kEventDrag: line += " " + Num(a) + " " + Num(b); break;
      case cInterfaceObject::kEventMouseDown:
      case cInterfaceObject::kEventMouseUp:
      case cInterfaceObject::kEventClick:
      case cInterfaceObject::kEventMouseWheel:
      case cInterfaceObject::kEventKeyDown:
      case cInterfaceObject::kEventKeyUp:
      case cInterfaceObject::kEventChar: line += " " + Num(a); break;
      case cInterfaceObject::kEventDropHover:
      case cInterfaceObject::kEventDrop:
        line += std::string(" ") + (c ? static_cast<cInterfaceObject*>(c)->GetName().CStr() : "null");
        break;
      default: break;
    }
    if (userId != -1) line += " #" + std::to_string(userId);
    lines.push_back(line);
  }
  std::vector<std::string> lines;
  bool recordMoves = false;
};

// A widget that takes hits.
class Box : public cInterfaceObject {
 public:
  Box(const char* boxName, float x, float y, float w, float h, cEventHandler* log) {
    SetName(boxName);
    SetRect(x, y, w, h);
    SetIgnoreHits(false);
    SetHandler(log);
  }
};

// Little-endian 16-bit widths in 1/64 of a cell: the metrics file of a font.
inline std::string Metrics(int count, uint16_t width) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out.push_back(static_cast<char>(width & 0xFF));
    out.push_back(static_cast<char>(width >> 8));
  }
  return out;
}

// A texture of one colour whose picture is w x h texels.
inline std::string FlatZtx(int w, int h, uint32_t argb) {
  std::string out;
  imageencode::AppendZtxHeader(out, uint32_t(w), uint32_t(h), uint32_t(w), uint32_t(h));
  for (int i = 0; i < w * h; ++i) {
    out.push_back(static_cast<char>(argb & 0xFF));
    out.push_back(static_cast<char>((argb >> 8) & 0xFF));
    out.push_back(static_cast<char>((argb >> 16) & 0xFF));
    out.push_back(static_cast<char>(argb >> 24));
  }
  return out;
}

// A glyph texture of size x size texels, all one colour.
inline std::string SolidZtx(int size, uint32_t argb) { return FlatZtx(size, size, argb); }

// A 256 x 256 glyph texture whose every cell is opaque white in its middle half (columns 4 to 11
// of 16) and clear elsewhere: with glyphs half a cell wide, each glyph draws a block exactly as
// wide as its advance.
inline std::string BlockFontZtx() {
  std::string out;
  imageencode::AppendZtxHeader(out, 256, 256, 256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const bool solid = x % 16 >= 4 && x % 16 < 12;
      out.append(3, static_cast<char>(0xFF));
      out.push_back(static_cast<char>(solid ? 0xFF : 0x00));
    }
  }
  return out;
}

// Everything a toolkit test needs, built in order and torn down in reverse.
class GuiEnv {
 public:
  explicit GuiEnv(bool initInterface = false) {
    FakeInput::Install();
    recordingtest::UseHeadlessDesktop();
    SetDisplaySettings(cDisplaySettings{});
    fs = new cFileSystem();
    interpreter = new cInterpreter();
    renderer = new cRenderer();
    platform::RecordingGpuConfig config;
    config.desktop = {1920, 1080, 60, platform::kFormatXrgb32};
    gpu = platform::CreateRecordingGpu(config);
    renderer->InitDirect3D(gpu);
    renderer->Init("Quillaven", 960, 600, true);
    device = gpu->LastDevice();
    audio = platform::OpenSilentAudioDevice();
    sound = new cSoundManager(audio);
    sound->SetSFXVolume(1.0f);
    root = new cInterface();
    if (initInterface) root->Init();
    // One interface unit per pixel makes pointer positions easy to read.
    root->SetMouseMax(1920, 1200);
    log.Clear();
  }
  ~GuiEnv() {
    delete root;
    delete sound;
    delete renderer;
    delete interpreter;
    delete fs;
    cInterface::SetInputSources(nullptr);
  }
  GuiEnv(const GuiEnv&) = delete;
  GuiEnv& operator=(const GuiEnv&) = delete;

  // Below Data/.
  void WriteData(const std::string& relative, const std::string& bytes) { folder.Write(relative, bytes); }
  // A font whose every glyph is `width64` / 64 of a cell wide.
  void WriteFont(const std::string& name, uint16_t width64, uint32_t texel = 0xFFFFFFFF) {
    WriteData("Textures/Fonts/" + name + ".ztx", SolidZtx(16, texel));
    WriteData("FontMetrics/" + name + ".zfm", Metrics(256, width64));
  }
  void WriteSound(const std::string& name) {
    ASSERT_TRUE(soundtest::WriteOgg("Data/Audio/" + name + ".ogg", 1, 44100, 4410, soundtest::Tone(440, 0.3)));
  }
  // "name volume" of every effect channel that plays.
  std::vector<std::string> PlayingSounds() const {
    std::vector<std::string> out;
    for (int i = 1; i < cSoundManager::kChannelCount; ++i) {
      cSoundChannel* c = sound->GetChannel(i);
      if (c && c->IsPlaying() && c->GetSound())
        out.push_back(std::string(c->GetSound()->GetName().CStr()) + " " + Num(c->GetVolume()));
    }
    return out;
  }
  bool Logged(const std::string& part) const {
    for (const std::string& m : log.Messages())
      if (m.find(part) != std::string::npos) return true;
    return false;
  }

  scripttest::TempWorkFolder folder;
  scripttest::LogCapture log;
  cFileSystem* fs = nullptr;
  cInterpreter* interpreter = nullptr;
  platform::RecordingGpu* gpu = nullptr;  // owned by the renderer
  platform::RecordingDevice* device = nullptr;
  cRenderer* renderer = nullptr;
  platform::AudioDevice* audio = nullptr;  // owned by the sound manager
  cSoundManager* sound = nullptr;
  cInterface* root = nullptr;
};

// The quads of a glyph model (vertex format 1), one record per glyph.
struct Glyph {
  float left, top, right, bottom;
  uint32_t topColor, bottomColor;
  float u, v;
};
inline std::vector<Glyph> GlyphsOf(cModel* model) {
  struct V {
    float x, y, z;
    uint32_t c;
    float u, v;
  };
  std::vector<Glyph> out;
  const auto* v = reinterpret_cast<const V*>(model->GetVertexData());
  for (int32_t i = 0; i + 3 < model->GetVertexCount(); i += 4)
    out.push_back({v[i].x, v[i].y, v[i + 1].x, v[i + 2].y, v[i].c, v[i + 2].c, v[i].u, v[i].v});
  return out;
}

}  // namespace guitest
