// The in-game interface's statistics text: the frame rate, what the renderer drew in the frame so
// far, its free counters (the first carries the world's object count) and the memory manager's
// blocks and bytes. Nothing in the game shows the text; while it is shown it is rebuilt every frame.
#include "base/MemoryManager.h"
#include "base/cString.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "gui/cText.h"
#include "render/cRenderer.h"

namespace {

void AppendNumber(cString& text, const char* label, int32_t value) {
  text.AppendText(label);
  text.Append(cString::FromInt(value, 1));
}

// "<label><a> (<b>)": a count of all draws and of the draws from device buffers.
void AppendPair(cString& text, const char* label, int32_t all, int32_t buffered) {
  AppendNumber(text, label, all);
  AppendNumber(text, " (", buffered);
  text.AppendChar(')');
}

// "<label><a>/<b>"
void AppendRatio(cString& text, const char* label, int32_t a, int32_t b) {
  AppendNumber(text, label, a);
  AppendNumber(text, "/", b);
}

}  // namespace

void cGameInterface::ShowStatisticsText(float) {
  // Read before the text's own strings take blocks: the figures are the frame's, not the text's.
  const int32_t blocksUsed = MemoryBlocksUsed();
  const int32_t blocksTotal = MemoryBlocksTotal();
  const int32_t bytesUsed = MemoryBytesUsed();
  const int32_t bytesReserved = MemoryBytesReserved();

  int32_t stat[cRenderer::kStatisticCount] = {};
  if (const cRenderer* renderer = GetRenderer()) {
    for (int32_t i = 0; i < cRenderer::kStatisticCount; ++i) stat[i] = renderer->GetStatistic(i);
  }
  const cGame* game = cGame::GetGame();

  cString text("FPS: ");
  text.Append(cString::FromFloat(game ? game->GetFPS() : 0.0f, 1, 0));
  AppendNumber(text, "\nGUI Entities: ", stat[cRenderer::kStatBodies]);
  AppendNumber(text, "\nGUI Models: ", stat[cRenderer::kStatModels]);
  AppendNumber(text, "\nModels: ", stat[cRenderer::kStatDrawCalls]);
  AppendNumber(text, "\nMaterials: ", stat[cRenderer::kStatMaterialBindings]);
  AppendNumber(text, "\nSkin Updates: ", stat[cRenderer::kStatSkinA]);
  AppendNumber(text, "\nSkin Computes: ", stat[cRenderer::kStatSkinB]);
  AppendPair(text, "\nModels: ", stat[cRenderer::kStatDrawCalls], stat[cRenderer::kStatBufferDrawCalls]);
  AppendPair(text, "\nPolygons: ", stat[cRenderer::kStatTriangles], stat[cRenderer::kStatBufferTriangles]);
  AppendPair(text, "\nVertices: ", stat[cRenderer::kStatVertices], stat[cRenderer::kStatBufferVertices]);
  AppendPair(text, "\nIndices: ", stat[cRenderer::kStatIndices], stat[cRenderer::kStatBufferIndices]);
  AppendNumber(text, "\n\nUser0 (Entities): ", stat[cRenderer::kStatWorldObjects]);
  AppendNumber(text, "\nUser1 (?): ", stat[cRenderer::kStatUser1]);
  AppendNumber(text, "\nUser2 (?): ", stat[cRenderer::kStatUser2]);
  AppendRatio(text, "\n\nMemory Blocks: ", blocksUsed, blocksTotal);
  AppendRatio(text, "\nMemory Bytes: ", bytesUsed, bytesReserved);
  statsText->SetText(text);
}
