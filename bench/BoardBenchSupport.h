// Board benchmarks' scratch data folder: the demo data's token kinds and field models, copied
// from the built run folder, or stand-ins for them when the data has not been built.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "game/shell/cGame.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "render/cRenderer.h"
#include "tests/render/RecordingRenderer.h"

namespace boardbench {

// The demo data's kinds and field models, or seven plain kinds and a one-triangle model when the
// data has not been built.
inline void PrepareBoardFolder(const std::filesystem::path& scratch) {
  std::error_code ec;
  std::filesystem::create_directories(scratch / "Data" / "Scripts" / "tokens", ec);
  std::filesystem::create_directories(scratch / "Data" / "Models" / "props", ec);
  for (const char* model : {"field", "break_brick_00"}) {
    const std::string file = std::string(model) + ".z3dt";
    const std::filesystem::path from = std::filesystem::path(QV_BINARY_DIR) / "run" / "Data" / "Models" / "props" / file;
    const std::filesystem::path to = scratch / "Data" / "Models" / "props" / file;
    if (std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec)) continue;
    if (FILE* f = std::fopen(to.c_str(), "wb")) {
      std::fputs("*MESH slab\r\n*PARENT Scene_Root\r\n*NEUTRALPOS 0.0000 0.0000 0.0000\r\n"
                 "*NEUTRALROT 0.0000 0.0000 0.0000\r\n*VERTICES 3\r\n0.0000 0.0000 0.0000\r\n"
                 "1.0000 0.0000 0.0000\r\n0.0000 0.0000 1.0000\r\n*NORMALS\r\n0.0000 1.0000 0.0000\r\n"
                 "0.0000 1.0000 0.0000\r\n0.0000 1.0000 0.0000\r\n*UVS\r\n0.0000 0.0000\r\n"
                 "1.0000 0.0000\r\n0.0000 1.0000\r\n*INDICES 1\r\n0 2 1\r\n*CLUSTER stone\r\n"
                 "*TEXTURE Textures/props/field_stone.ztx\r\n0\r\n", f);
      std::fclose(f);
    }
  }
  const std::filesystem::path built = std::filesystem::path(QV_BINARY_DIR) / "run" / "Data" / "Scripts" / "tokens";
  int copied = 0;
  for (const auto& entry : std::filesystem::directory_iterator(built, ec)) {
    if (entry.path().extension() != ".zsc") continue;
    std::filesystem::copy_file(entry.path(), scratch / "Data" / "Scripts" / "tokens" / entry.path().filename(),
                  std::filesystem::copy_options::overwrite_existing, ec);
    ++copied;
  }
  if (copied > 0) return;
  const char* colours[] = {"ff5020", "60b0ff", "60e040", "ffd030", "b090ff", "ff60c0", "8040a0"};
  for (int k = 0; k < 7; ++k) {
    FILE* f = std::fopen((scratch / "Data" / "Scripts" / "tokens" / ("kind" + std::to_string(k) + ".zsc")).c_str(), "wb");
    if (!f) continue;
    std::fprintf(f, "sp \"Image\" \"token_%d\"\r\nsp \"Material\" \"SYSTEM/yblended\"\r\nsp \"Color\" \"%s\"\r\n"
                    "sp \"ShadowSize\" 1.2\r\n", k, colours[k]);
    std::fclose(f);
  }
}

// Takes the duel down in the order the game does: the game lets go of the world, the level and
// the profile before they go, and the game itself goes last.
inline void EndDuel(cGame* game, cGameWorld* world, cLevel* level, cProfile* profile) {
  game->SetWorld(nullptr);
  game->SetLevel(nullptr);
  game->SetProfile(nullptr);
  delete world;
  delete level;
  delete profile;
  delete game;
}

}  // namespace boardbench
