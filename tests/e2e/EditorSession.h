// The editor as the tool drives it: the real program under the test display with the test peer
// listening first; lines go once an "echo" token comes back (sent again on a timeout), so that a
// line never races the program's start.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/BuiltPrograms.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/e2e/RunFolder.h"

namespace fs = std::filesystem;

inline uint64_t Fnv1a64(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

class EditorEndToEnd : public ::testing::Test {
 protected:
  // The tool's start-up script; lines that arrive during a world load are dropped, and the
  // screen is not sent while the load screen shows.
  virtual const char* InitScript() const { return "echo editor-start\r\n"; }
  virtual void PutWorlds() const {}
  // A test with an X server of its own points the game there.
  virtual bool HasOwnScreen() const { return false; }
  virtual void AddEnvironment(std::vector<std::pair<std::string, std::string>>&) {}
  // The peer keeps every large payload (a screen, say) whole in the scratch folder.
  virtual std::vector<std::string> PeerArguments() const { return {"--socket", Socket(), "--dump", root_}; }
  // How many echo tokens Ready sends, 300 ms apart, before it gives up.
  virtual int ReadyTries() const { return 100; }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AssertCanRunTheGame(HasOwnScreen()));
    RunFolder folder;
    ASSERT_TRUE(folder.Make("/tmp/qv-e2e-editor-XXXXXX", true));
    root_ = folder.root;
    work_ = folder.work;
    fs::create_directories(root_ + "/data/Corvane/Brindlewick");
    std::FILE* config = std::fopen((root_ + "/data/Corvane/Brindlewick/config.zsc").c_str(), "wb");
    ASSERT_NE(config, nullptr);
    std::fputs("screensize 960 600\r\nfullscreen 0\r\n", config);
    std::fclose(config);
    Put("Scripts/initeditor.zsc", InitScript());
    PutWorlds();
    std::vector<std::pair<std::string, std::string>> env = folder.Environment();
    AddEnvironment(env);
    ASSERT_TRUE(peer.Start(kPeer, PeerArguments(), work_, env));
    ASSERT_TRUE(peer.WaitForLine("editor-peer: listening")) << peer.Text();
    ASSERT_TRUE(game.Start(kProgram, {}, work_, env));
    ASSERT_TRUE(game.WaitForLine(kInitialised)) << game.Text();
    Ready();
  }
  void TearDown() override {
    // A set-up that failed early started no game.
    if (game.Pid() > 0 && game.Running()) {
      game.Signal(SIGTERM);
      EXPECT_EQ(game.WaitExit(), 0) << game.Text();
    }
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  std::string Socket() const { return root_ + "/runtime/editor.sock"; }
  void Put(const std::string& relative, const std::string& text) const {
    const fs::path path = work_ + "/Data/" + relative;
    fs::create_directories(path.parent_path());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    std::fputs(text.c_str(), out);
    std::fclose(out);
  }

  // A file of the run folder's data, whole (empty when it cannot be read).
  std::string Read(const std::string& relative) const {
    std::string text;
    if (std::FILE* in = std::fopen((work_ + "/Data/" + relative).c_str(), "rb")) {
      char chunk[4096];
      size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, n);
      std::fclose(in);
    }
    return text;
  }

  // Until an echo token comes back through the link.
  void Ready() {
    const std::string token = "ready-" + std::to_string(++tokens_);
    bool back = false;
    for (int i = 0; i < ReadyTries() && !back; ++i) {
      peer.WriteLine("echo " + token);
      back = peer.WaitForLine("consoleoutput: " + token, 300);
    }
    ASSERT_TRUE(back) << game.Text();
  }
  // The line, then a token; the peer's lines between the two are the line's answer.
  std::vector<std::string> Answer(const std::string& line) {
    const size_t from = peer.Lines().size();
    peer.WriteLine(line);
    Ready();
    std::vector<std::string> out;
    for (size_t i = from; i < peer.Lines().size(); ++i) {
      const std::string& l = peer.Lines()[i];
      if (l.find("ready-") == std::string::npos) out.push_back(l);
    }
    return out;
  }
  static bool Holds(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::string root_, work_;
  ProgramRunner peer;
  ProgramRunner game;
  int tokens_ = 0;
};

// A small world of two way points, loaded by the tool's start-up script.
class EditorWorldEndToEnd : public EditorEndToEnd {
 protected:
  const char* InitScript() const override { return "LoadWorld editfix\r\n"; }
  void PutWorlds() const override {
    Put("Worlds/editfix.zsc",
        "SpawnEntity \"gate\" \"WAYPOINT\"\r\nSpawnEntity \"post\" \"WAYPOINT\"\r\n\r\n"
        "> \"gate\"\r\n\tsp \"Position\" 10 0 0\r\n\t<\r\n");
  }
  // The last line of the answer that starts with the text.
  static std::string Line(const std::vector<std::string>& lines, const std::string& head) {
    std::string found;
    for (const std::string& l : lines) {
      if (l.rfind(head, 0) == 0) found = l;
    }
    return found;
  }
};

