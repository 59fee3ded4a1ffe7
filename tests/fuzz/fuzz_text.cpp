// fuzz-links: qv_gui
// Arbitrary bytes as a text widget's text and as the console's input line: the first four bytes
// pick the widget width, the alignment, the fitting width and the direction of the lines; the rest
// is laid out by the text widget, drawn to the recording device, and shown in the open console
// view's prompt row. Every layout ends with finite coordinates and at most four vertices a byte.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/cConsole.h"
#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "gui/cConsoleView.h"
#include "gui/cInterface.h"
#include "gui/cText.h"
#include "platform/gpu_recording.h"
#include "platform/window.h"
#include "render/cRenderer.h"
#include "scene/ModelVertices.h"
#include "scene/cModel.h"
#include "tools/common/ZtxHeader.h"

namespace {

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The font's files: a small glyph texture and widths from 0 to two cells.
void WriteFont(const std::filesystem::path& data) {
  std::string ztx;
  imageencode::AppendZtxHeader(ztx, 16, 16, 16, 16);
  ztx.append(16 * 16 * 4, static_cast<char>(0xFF));
  Write(data / "Textures/Fonts/fuzz.ztx", ztx);
  Write(data / "Textures/Fonts/system.ztx", ztx);
  std::string metrics;
  for (int i = 0; i < 256; ++i) {
    const int width64 = (i * 37) % 129;
    metrics.push_back(static_cast<char>(width64));
    metrics.push_back(0);
  }
  Write(data / "FontMetrics/fuzz.zfm", metrics);
}

bool Finite(const cModel* model) {
  const auto* v = reinterpret_cast<const cTexturedVertex*>(model->GetVertexData());
  for (int32_t i = 0; i < model->GetVertexCount(); ++i) {
    if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y) || !std::isfinite(v[i].z) ||
        !std::isfinite(v[i].u) || !std::isfinite(v[i].v))
      return false;
  }
  return true;
}

struct World {
  World() {
    platform::SetHeadlessVideo(true);
    console = new cConsole();
    console->Init();
    fs = new cFileSystem();
    interpreter = new cInterpreter();
    renderer = new cRenderer();
    gpu = platform::CreateRecordingGpu(platform::RecordingGpuConfig{});
    renderer->InitDirect3D(gpu);
    renderer->Init("Quillaven", 640, 400, true);
    device = gpu->LastDevice();
    root = new cInterface();
    root->Init();
    // The font files are read while they load; the fuzzer's own paths are relative to where it
    // started, so the working folder changes only meanwhile.
    const std::filesystem::path start = std::filesystem::current_path();
    char pattern[] = "/tmp/qv-fuzz-text-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    WriteFont(folder / "Data");
    std::filesystem::current_path(folder);
    text = new cText();
    root->AddObject(text);
    text->SetFont("fuzz");
    view = new cConsoleView();
    view->CreateModels();
    view->SetConsole(console);
    root->AddObject(view);
    std::filesystem::current_path(start);
    std::filesystem::remove_all(folder);
    if (!text->GetFont()) std::abort();
  }
  cConsole* console = nullptr;
  cFileSystem* fs = nullptr;
  cInterpreter* interpreter = nullptr;
  cRenderer* renderer = nullptr;
  platform::RecordingGpu* gpu = nullptr;
  platform::RecordingDevice* device = nullptr;
  cInterface* root = nullptr;
  cText* text = nullptr;
  cConsoleView* view = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (size < 4) return 0;
  // Engine texts end at their first NUL.
  std::string bytes(reinterpret_cast<const char*>(data + 4), size - 4);
  bytes = bytes.substr(0, bytes.find('\0'));

  cText* text = world.text;
  text->SetSize(data[0] * 8.0f, 200);
  cTextFormat format;
  format.alignment = data[1] % 3;
  format.glyphWidth = static_cast<float>(1 + (data[1] >> 2));
  format.glyphHeight = static_cast<float>(1 + (data[3] >> 1));
  format.lineSpacing = (data[1] & 2) ? 0.5f : 0.0f;
  text->SetFormat(format);
  text->SetFitWidth((data[2] & 1) ? data[2] * 4.0f : 0.0f);
  text->SetYDown(data[3] & 1);
  text->SetText(bytes.c_str());
  text->UpdateLayout();
  cModel* glyphs = text->GetGlyphModel();
  const int32_t count = glyphs->GetVertexCount();
  if (count > 4 * static_cast<int32_t>(bytes.size()) || count % 4 != 0) std::abort();
  if (glyphs->GetIndexCount(0) != count / 4 * 6) std::abort();
  if (!Finite(glyphs) || !std::isfinite(text->GetTextWidth()) || !std::isfinite(text->GetTextHeight()))
    std::abort();
  world.renderer->RenderFrame(0.01f);
  world.device->ClearRecords();

  // The same bytes typed into the open console, less the keys that edit or run the line.
  cConsole* console = world.console;
  console->SetOpen(true);
  for (unsigned char c : bytes) {
    if (c != 8 && c != 13 && c != 27) console->OnChar(c);
  }
  world.view->Update(0.01f, 0.01f);
  cModel* rows = world.view->GetGlyphModel();
  if (rows->GetVertexCount() > 4 * cConsoleView::kMaxCharacters || !Finite(rows)) std::abort();
  console->CloseInput();
  return 0;
}
