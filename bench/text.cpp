// bench-links: qv_gui
// A text widget filling a 960 x 600 screen: about 50 wrapped lines of "menufont_01" at 16 x 24,
// a colour code before every word and an alpha code at every line, changed every frame so that
// all of it is laid out again, drawn through the root interface's layer on the recording device
// (its records cleared each frame). Prints the frames per second against real time at 60.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/cConsole.h"
#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "gui/cFader.h"
#include "gui/cInterface.h"
#include "gui/cText.h"
#include "platform/gpu_recording.h"
#include "platform/window.h"
#include "render/cFont.h"
#include "render/cRenderer.h"

namespace {

constexpr int kWidth = 960, kHeight = 600;
constexpr double kSeconds = 3.0;
constexpr int kWarmUpFrames = 20;
constexpr double kReferenceFps = 60.0;

// Words of 2 to 9 letters, each behind a colour code, with an alpha code every so many words so
// that every wrapped line holds about one; enough of them for about 50 lines.
std::string MakeText(int lines) {
  static const char kColours[] = "0abcgkmry";
  std::string out;
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 69069u + 1u;
    return seed >> 16;
  };
  const int wordsPerLine = 29;
  for (int line = 0; line < lines; ++line) {
    out += "#O";
    out += static_cast<char>('1' + next() % 4);
    for (int w = 0; w < wordsPerLine; ++w) {
      out += "#C";
      out += kColours[next() % 9];
      const int letters = 2 + static_cast<int>(next() % 8);
      for (int k = 0; k < letters; ++k) out += static_cast<char>('a' + next() % 26);
      out += ' ';
    }
  }
  return out;
}

}  // namespace

int main() {
  const std::filesystem::path run = QV_BINARY_DIR "/run";
  if (!std::filesystem::exists(run / "Data/Textures/Fonts/menufont_01.ztx")) {
    std::printf("text: the demo data is not built (%s)\n", run.c_str());
    std::printf("text: ours 0, reference 60, ratio 0\n");
    return 0;
  }
  std::filesystem::current_path(run);
  platform::SetHeadlessVideo(true);
  cConsole console;
  console.Init();
  cFileSystem fs;
  cInterpreter interpreter;
  cRenderer* renderer = new cRenderer();
  platform::RecordingGpu* gpu = platform::CreateRecordingGpu(platform::RecordingGpuConfig{});
  renderer->InitDirect3D(gpu);
  renderer->Init("Quillaven", kWidth, kHeight, true);
  platform::RecordingDevice* device = gpu->LastDevice();
  cInterface* root = new cInterface();
  root->Init();
  root->GetTopFader()->FadeOut(0.0f);

  cText* text = new cText();
  root->AddObject(text);
  text->SetFont("menufont_01");
  text->SetRect(0, 0, root->GetVirtualWidth(), 1200);
  text->SetFormat(cTextFormat{});
  const std::string base = MakeText(50);
  std::string variant = base;

  int frames = 0;
  bool relaidOut = true;  // every frame laid the text out
  auto frame = [&]() {
    // One letter changes: the whole text is laid out again.
    variant[6] = static_cast<char>('a' + frames % 26);
    text->SetText(variant.c_str());
    renderer->RenderFrame(1.0f / 60.0f);
    device->ClearRecords();
    ++frames;
    if (text->IsDirty()) relaidOut = false;
  };
  for (int i = 0; i < kWarmUpFrames; ++i) frame();
  variant[6] = 'q';
  text->SetText(variant.c_str());
  renderer->RenderFrame(1.0f / 60.0f);
  int drawnVertices = 0;
  for (const platform::Record& r : device->Records())
    if (r.op == platform::RecOp::DrawUP) drawnVertices += r.vertexCount;
  device->ClearRecords();
  const float lines = text->GetTextHeight() / 24.0f;
  const int glyphs = text->GetGlyphCount();
  frames = 0;
  const auto start = std::chrono::steady_clock::now();
  double elapsed = 0.0;
  while (elapsed < kSeconds) {
    frame();
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double fps = frames / elapsed;
  if (!relaidOut) std::printf("text: a frame did not lay the text out\n");
  std::printf("%d glyphs in %.0f lines (%d vertices drawn a frame), %d bytes of text, %d frames in %.2f s\n",
              glyphs, lines, drawnVertices, static_cast<int>(variant.size()), frames, elapsed);
  std::printf("text: ours %.1f, reference %.0f, ratio %.2f\n", fps, kReferenceFps, fps / kReferenceFps);

  delete root;
  delete renderer;
  return 0;
}
