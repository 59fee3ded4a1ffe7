// The in-game interface's statistics text on a world's HUD (recording device, the built data):
// the lines for the renderer's counters and the frame rate, the memory figures of the frame, the
// counters' reset with the text hidden, and frames that keep no blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/MemoryManager.h"
#include "tests/game/shell/HudEnv.h"

namespace {

using hudtest::HudEnv;

struct GameFps : cGame {
  static void Set(cGame* game, float value) { game->*(&GameFps::fps) = value; }
};

struct MemoryFigures {
  int32_t blocksUsed, blocksTotal, bytesUsed, bytesReserved;
  static MemoryFigures Now() { return {MemoryBlocksUsed(), MemoryBlocksTotal(), MemoryBytesUsed(), MemoryBytesReserved()}; }
  // The last two lines of a statistics text.
  static MemoryFigures Shown(const std::string& text) {
    MemoryFigures m{-1, -1, -1, -1};
    const size_t at = text.find("\n\nMemory Blocks: ");
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at, "\n\nMemory Blocks: %d/%d\nMemory Bytes: %d/%d", &m.blocksUsed, &m.blocksTotal,
                    &m.bytesUsed, &m.bytesReserved) != 4) {
      ADD_FAILURE() << "no memory lines in " << text;
    }
    return m;
  }
  std::string Lines() const {
    return "\n\nMemory Blocks: " + std::to_string(blocksUsed) + "/" + std::to_string(blocksTotal) +
           "\nMemory Bytes: " + std::to_string(bytesUsed) + "/" + std::to_string(bytesReserved);
  }
};

class Statistics : public HudEnv {
 public:
  Statistics() { text = probe().Text("statsText"); }
  std::string Shown() const { return text->GetText().CStr(); }
  // Every counter of the renderer at a value of its own (100, 101, ...).
  void SetCounters() {
    for (int32_t i = 0; i < cRenderer::kStatisticCount; ++i) renderer->SetStatistic(i, 100 + i);
  }
  void ExpectCountersReset() {
    for (int32_t i = 0; i < cRenderer::kStatisticCount; ++i) EXPECT_EQ(renderer->GetStatistic(i), 0) << i;
  }
  cText* text = nullptr;
};

TEST(cGameInterfaceStatisticsTest, TheShownTextListsTheFrameRateAndTheRenderersCountersThenResetsThem) {
  Statistics env;
  env.text->SetHidden(false);
  GameFps::Set(env.game.get(), 59.6f);
  env.SetCounters();
  env.renderer->SetStatistic(cRenderer::kStatTriangles, 123456);
  env.renderer->SetStatistic(cRenderer::kStatBufferTriangles, -7);
  const MemoryFigures before = MemoryFigures::Now();
  env.Frames(1);
  // 100 draw calls, 101 indices, 102 triangles (here 123456 and -7), 103 vertices and the same from
  // buffers (104-107); bodies 108, models 109, skins 110 and 111, materials 112, world objects 113,
  // the free counters 114-116 (the first of them is not shown).
  const std::string expected =
      "FPS: 60\nGUI Entities: 108\nGUI Models: 109\nModels: 100\nMaterials: 112\nSkin Updates: 110"
      "\nSkin Computes: 111\nModels: 100 (104)\nPolygons: 123456 (-7)\nVertices: 103 (107)\nIndices: 101 (105)"
      "\n\nUser0 (Entities): 113\nUser1 (?): 115\nUser2 (?): 116" +
      before.Lines();
  EXPECT_EQ(env.Shown(), expected);
  env.ExpectCountersReset();

  // The next frame shows the reset counters and no rate until the game has measured one.
  GameFps::Set(env.game.get(), 0.0f);
  env.Frames(1);
  EXPECT_EQ(env.Shown().substr(0, env.Shown().find("\n\nMemory")),
            "FPS: 0\nGUI Entities: 0\nGUI Models: 0\nModels: 0\nMaterials: 0\nSkin Updates: 0\nSkin Computes: 0"
            "\nModels: 0 (0)\nPolygons: 0 (0)\nVertices: 0 (0)\nIndices: 0 (0)"
            "\n\nUser0 (Entities): 0\nUser1 (?): 0\nUser2 (?): 0");
}

TEST(cGameInterfaceStatisticsTest, TheMemoryLinesShowTheFramesFiguresAndMoveByABlockAllocatedBetweenFrames) {
  Statistics env;
  env.text->SetHidden(false);
  // Whatever the first frames make for good (the texts' glyphs, the sounds' channels) is made.
  env.Frames(3);
  const MemoryFigures first = MemoryFigures::Now();
  env.Frames(1);
  EXPECT_EQ(MemoryFigures::Shown(env.Shown()).Lines(), first.Lines());

  constexpr int32_t kBlockBytes = 3000;
  void* block = MemoryAlloc(kBlockBytes, "test", __LINE__);
  ASSERT_NE(block, nullptr);
  const MemoryFigures second = MemoryFigures::Now();
  env.Frames(1);
  const MemoryFigures shown = MemoryFigures::Shown(env.Shown());
  EXPECT_EQ(shown.Lines(), second.Lines());
  MemoryFree(block);

  // The sanitizers' builds pass every allocation to the system: every figure is 0 there.
  const bool pooled = !MemoryUsesSystemAllocator();
  EXPECT_EQ(shown.blocksUsed - first.blocksUsed, pooled ? 1 : 0);
  EXPECT_EQ(shown.bytesUsed - first.bytesUsed, pooled ? kBlockBytes : 0);
  EXPECT_GE(shown.blocksTotal, shown.blocksUsed);
  EXPECT_GE(shown.bytesReserved - first.bytesReserved, 0);
  if (pooled) {
    EXPECT_GT(shown.bytesReserved, shown.bytesUsed);
  }
}

TEST(cGameInterfaceStatisticsTest, HiddenTheTextIsNotBuiltButTheCountersStillReset) {
  Statistics env;
  ASSERT_TRUE(env.text->IsHidden());  // as the interface makes it
  for (int frame = 0; frame < 3; ++frame) {
    env.SetCounters();
    env.Frames(1);
    env.ExpectCountersReset();
  }
  EXPECT_EQ(env.Shown(), "");
}

TEST(cGameInterfaceStatisticsTest, SteadyFramesWithTheTextShownKeepNoBlocks) {
  Statistics env;
  env.text->SetHidden(false);
  env.Frames(3);
  const int32_t blocks = MemoryBlocksUsed();
  for (int frame = 0; frame < 50; ++frame) {
    // The text grows as the counts do: its string and glyphs are replaced, not added to.
    env.SetCounters();
    env.renderer->SetStatistic(cRenderer::kStatVertices, frame * frame * frame * 100);
    env.Frames(1);
    ASSERT_EQ(MemoryBlocksUsed(), blocks) << frame;
  }
}

}  // namespace
