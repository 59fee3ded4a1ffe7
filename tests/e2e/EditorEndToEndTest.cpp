// The editor as the tool drives it: the real program under the test display with the test peer
// listening first; lines go once an "echo" token comes back (sent again on a timeout), so that a
// line never races the program's start.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/ProgramRunner.h"
#include "tests/e2e/RunFolder.h"

namespace {

namespace fs = std::filesystem;

const char* const kProgram = QV_BINARY_DIR "/quillaven";
const char* const kPeer = QV_BINARY_DIR "/tools/bin/editor-peer";

uint64_t Fnv1a64(const std::string& bytes) {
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
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "these tests need a display (DISPLAY is not set)";
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram << " is not built";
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
    const std::vector<std::pair<std::string, std::string>> env = folder.Environment();
    ASSERT_TRUE(peer.Start(kPeer, {"--socket", Socket(), "--dump", root_}, work_, env));
    ASSERT_TRUE(peer.WaitForLine("editor-peer: listening")) << peer.Text();
    ASSERT_TRUE(game.Start(kProgram, {}, work_, env));
    ASSERT_TRUE(game.WaitForLine("Zarvo: Application initialized.")) << game.Text();
    Ready();
  }
  void TearDown() override {
    if (game.Running()) {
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

  // Until an echo token comes back through the link.
  void Ready() {
    const std::string token = "ready-" + std::to_string(++tokens_);
    bool back = false;
    for (int i = 0; i < 100 && !back; ++i) {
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

TEST_F(EditorEndToEnd, GetScreenSendsTheTargetsPixelsAndALargerTargetIsRefused) {
  const std::string manager = "*/Renderer/ResourceManager/";
  EXPECT_FALSE(Holds(Answer("*/Editor/GetScreen"), "image"));
  Answer(manager + "CreateMaterial SYSTEM/RenderTarget");
  Answer(manager + "CreateTexture SYSTEM/RenderTarget/input 64 argb32 normal 1");
  Answer(manager + "ClearTexture SYSTEM/RenderTarget/input FF336699");
  const std::vector<std::string> image = Answer("*/Editor/GetScreen");
  // Kept whole by --dump: 64 x 64 pixels of four bytes, all alike, as the peer's hash says.
  std::FILE* dumped = std::fopen((root_ + "/0001-image_64_64.bin").c_str(), "rb");
  ASSERT_NE(dumped, nullptr) << peer.Text();
  std::string kept(20000, '\0');
  kept.resize(std::fread(kept.data(), 1, kept.size(), dumped));
  std::fclose(dumped);
  ASSERT_EQ(kept.size(), 16384u);
  bool uniform = true;
  for (size_t i = 4; i < kept.size(); ++i) uniform = uniform && kept[i] == kept[i % 4];
  EXPECT_TRUE(uniform);
  char expected[96];
  std::snprintf(expected, sizeof expected, "image 64 64: <16384 bytes, fnv1a64 %016llx>",
                static_cast<unsigned long long>(Fnv1a64(kept)));
  EXPECT_TRUE(Holds(image, expected)) << peer.Text();

  Answer(manager + "DestroyTexture SYSTEM/RenderTarget/input");
  Answer(manager + "CreateTexture SYSTEM/RenderTarget/input 256 argb32 normal 0");
  EXPECT_FALSE(Holds(Answer("*/Editor/GetScreen"), "image 256 256:"));
  EXPECT_TRUE(game.WaitForLine("Editor message 'image 256 256' not sent: 262144 bytes exceed the link's 131008."))
      << game.Text();
}

TEST_F(EditorEndToEnd, MalformedLinesAndFramesAreLoggedAndChangeNothing) {
  const std::vector<std::string> before = Answer("*/Editor/SendSelectInfo");
  const struct {
    const char* line;
    const char* log;
  } cases[] = {
      {"*/Editor/EditMode 7", "Editor[EDITOR]: Warning: Cannot set edit mode '7'. The mode is 0 or 1."},
      {"*/Editor/FunctionMode 9", "Cannot set function mode '9'. The mode is 0 to 6."},
      {"*/Editor/sep Nothing 1", "Cannot set entity property 'Nothing'. 'GameWorld' has no such property."},
      {"*/Editor/SetCreateParams STATIC a|b", "Cannot set the create name 'a|b'."},
      {"\x01oversize 131073", "Editor line of 131073 bytes skipped: a line holds at most 131072 bytes."},
      // "echo x", a BEL, then "y": a control character.
      {"\x01hex 08000000" "6563686f2078" "0779", "Editor line of 8 bytes refused: it holds a control character."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line + (c.line[0] == '\x01' ? 1 : 0));
    const std::vector<std::string> answer = Answer(c.line);
    EXPECT_TRUE(game.WaitForLine(c.log, 5000)) << game.Text();
    for (const std::string& l : answer) EXPECT_EQ(l.rfind("consoleoutput: ", 0), 0u) << l;
  }
  EXPECT_EQ(Answer("*/Editor/SendSelectInfo").back(), before.back());
  // A frame cut by the tool's closing runs nothing; the link comes back.
  peer.WriteLine("\x01" "cut echo never-run");
  Ready();
  EXPECT_FALSE(game.HasLine("never-run")) << game.Text();
}

TEST_F(EditorEndToEnd, EditModeZeroAnswersWithAnEmptyTree) {
  const std::vector<std::string> off = Answer("*/Editor/EditMode 0");
  EXPECT_TRUE(Holds(off, "treedata: ")) << peer.Text();
}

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

TEST_F(EditorWorldEndToEnd, TheToolEditsTheLoadedWorldLineByLine) {
  const std::vector<std::string> on = Answer("*/Editor/EditMode 1");
  const std::string tree = Line(on, "treedata: ");
  for (const char* entry : {"\\ngate\\r", "\\npost\\r", "MainGrid\\r\\n", "SupportGrid\\r\\n"}) {
    EXPECT_NE(tree.find(entry), std::string::npos) << entry << "\n" << peer.Text();
  }
  EXPECT_EQ(tree.find("SelectRayCast"), std::string::npos);
  EXPECT_EQ(tree.find("Camera"), std::string::npos);

  // The selection's properties follow the material list.
  std::vector<std::string> select = Answer("*/Editor/SelectEntity gate");
  ASSERT_GE(select.size(), 2u) << peer.Text();
  EXPECT_EQ(select[select.size() - 2].rfind("materiallist: ", 0), 0u);
  EXPECT_EQ(Line(select, "entityproperties: ").rfind("entityproperties: gate\\r\\nWAYPOINT\\r\\n", 0), 0u);
  EXPECT_TRUE(Answer("*/Editor/sep Position 1 2 3").empty());
  EXPECT_NE(Line(Answer("*/Editor/SendSelectInfo"), "entityproperties: ")
                .find("sp \"Position\" 1.0000000000 2.0000000000 3.0000000000"),
            std::string::npos)
      << peer.Text();
  EXPECT_NE(Line(Answer("*/Editor/SetEntityProperty Name door"), "treedata: ").find("\\ndoor\\r"), std::string::npos)
      << peer.Text();
  EXPECT_EQ(Line(Answer("*/Editor/SelectEntity nobody"), "entityproperties: ")
                .rfind("entityproperties: GameWorld\\r\\nGAMEWORLD\\r\\n", 0),
            0u);
  EXPECT_EQ(Line(Answer("*/Editor/FunctionMode 5"), "entitytypelist: "),
            "entitytypelist: ACTOR\\r\\nANIMATED\\r\\nARROW\\r\\nCOLLECTIBLE\\r\\nFIELD\\r\\nFOLIAGECONTROL\\r\\n"
            "LIGHT\\r\\nMOUSEDETECTORSPHERE\\r\\nSTATIC\\r\\nTEXTHOLDER\\r\\nTOKEN\\r\\nWAYPOINT\\r\\n");
  EXPECT_EQ(Line(Answer("*/Editor/EditMode 0"), "treedata: "), "treedata: ");
}

}  // namespace
