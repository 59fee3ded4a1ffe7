// The build's programs the end-to-end tests run, and what a test needs before it runs the game.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

inline const char* const kProgram = QV_BINARY_DIR "/quillaven";
inline const char* const kPeer = QV_BINARY_DIR "/tools/bin/editor-peer";
// The game's last line of its start-up.
inline constexpr const char* kInitialised = "Zarvo: Application initialized.";

// A display (unless the test gives the game an X server of its own) and the game built.
inline void AssertCanRunTheGame(bool hasOwnScreen = false) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_TRUE(hasOwnScreen || (display && *display)) << "these tests need a display (DISPLAY is not set)";
  ASSERT_TRUE(std::filesystem::exists(kProgram)) << kProgram << " is not built";
}
