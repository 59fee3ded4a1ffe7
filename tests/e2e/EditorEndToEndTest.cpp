// The editor as the tool drives it through the link: each line and its answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/EditorSession.h"

namespace {

// Drives the editor by sending lines through the test peer and judging what comes back. `Answer`
// hands over the lines a command produced, `Line` and `Holds` pick one by its start, and what the
// tool is not told is looked up in the game's log or in the saved world file. State such as the
// edit mode, the selection and the render target carries over from one line to the next within a
// test, so the order of the calls matters. The first tests need no entities; the
// `EditorWorldEndToEnd` ones work on a loaded world holding `gate` and `post`.
TEST_F(EditorEndToEnd, GetScreenSendsTheTargetsPixelsAndALargerTargetIsRefused) {
  const std::string manager = "*/Renderer/ResourceManager/";
  // Nothing has made the target yet, so the image checked further down can only come from the
  // texture created here.
  EXPECT_FALSE(Holds(Answer("*/Editor/GetScreen"), "image"));
  Answer(manager + "CreateMaterial SYSTEM/RenderTarget");
  Answer(manager + "CreateTexture SYSTEM/RenderTarget/input 64 argb32 normal 1");
  Answer(manager + "ClearTexture SYSTEM/RenderTarget/input FF336699");
  const std::vector<std::string> image = Answer("*/Editor/GetScreen");
  // Kept whole by --dump: 64 x 64 pixels of the cleared colour (blue, green, red, alpha in
  // memory), as the peer's hash says.
  std::FILE* dumped = std::fopen((root_ + "/0001-image_64_64.bin").c_str(), "rb");
  ASSERT_NE(dumped, nullptr) << peer.Text();
  // Larger than the 16384 bytes expected (64 x 64 x 4), so a dump that is too long fails the size
  // check instead of being cut to fit.
  std::string kept(20000, '\0');
  kept.resize(std::fread(kept.data(), 1, kept.size(), dumped));
  std::fclose(dumped);
  ASSERT_EQ(kept.size(), 16384u);
  bool cleared = true;
  for (size_t i = 0; i < kept.size(); i += 4) cleared = cleared && kept.compare(i, 4, "\x99\x66\x33\xFF") == 0;
  EXPECT_TRUE(cleared) << std::hex << +static_cast<unsigned char>(kept[0]) << " " << +static_cast<unsigned char>(kept[3]);
  char expected[96];
  // The peer prints a payload as its size and hash. Hashing the dumped bytes again ties the answer
  // the tool got to the file just checked.
  std::snprintf(expected, sizeof expected, "image 64 64: <16384 bytes, fnv1a64 %016llx>",
                static_cast<unsigned long long>(Fnv1a64(kept)));
  EXPECT_TRUE(Holds(image, expected)) << peer.Text();

  // The name has to be free before the larger texture can take it. 256 x 256 x 4 is 262144 bytes,
  // twice what one message may carry, so the log gets a line in place of the image.
  Answer(manager + "DestroyTexture SYSTEM/RenderTarget/input");
  Answer(manager + "CreateTexture SYSTEM/RenderTarget/input 256 argb32 normal 0");
  EXPECT_FALSE(Holds(Answer("*/Editor/GetScreen"), "image 256 256:"));
  EXPECT_TRUE(game.WaitForLine("Editor message 'image 256 256' not sent: 262144 bytes exceed the link's 131008."))
      << game.Text();
}

TEST_F(EditorEndToEnd, MalformedLinesAndFramesAreLoggedAndChangeNothing) {
  // Taken before the bad lines and compared after them: the selection's properties must come out
  // the same.
  const std::vector<std::string> before = Answer("*/Editor/SendSelectInfo");
  // The limits are hit just past their edge: 131073 is one byte over the longest line. In the hex
  // case 08000000 is the length 8, low byte first, and eight bytes follow it.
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
    // Steps over the leading control byte so that the trace stays readable.
    SCOPED_TRACE(c.line + (c.line[0] == '\x01' ? 1 : 0));
    const std::vector<std::string> answer = Answer(c.line);
    EXPECT_TRUE(game.WaitForLine(c.log, 5000)) << game.Text();
    // Only echoes of the log may come back; a tree or property line would mean that the refused
    // line had an effect.
    for (const std::string& l : answer) EXPECT_EQ(l.rfind("consoleoutput: ", 0), 0u) << l;
  }
  EXPECT_EQ(Answer("*/Editor/SendSelectInfo").back(), before.back());
  // A frame cut by the tool's closing runs nothing; the link comes back.
  peer.WriteLine("\x01" "cut echo never-run");
  // The link has to answer again before the log is searched, or the absence of the text would
  // prove little.
  Ready();
  EXPECT_FALSE(game.HasLine("never-run")) << game.Text();
}

TEST_F(EditorEndToEnd, EditModeZeroAnswersWithAnEmptyTree) {
  const std::vector<std::string> off = Answer("*/Editor/EditMode 0");
  EXPECT_TRUE(Holds(off, "treedata: ")) << peer.Text();
}

TEST_F(EditorWorldEndToEnd, TheToolEditsTheLoadedWorldLineByLine) {
  const std::vector<std::string> on = Answer("*/Editor/EditMode 1");
  const std::string tree = Line(on, "treedata: ");
  // The peer prints line breaks as the visible characters \r and \n, so matching them around a
  // name finds a whole entry and not part of a longer name.
  for (const char* entry : {"\\ngate\\r", "\\npost\\r", "MainGrid\\r\\n", "SupportGrid\\r\\n"}) {
    EXPECT_NE(tree.find(entry), std::string::npos) << entry << "\n" << peer.Text();
  }
  EXPECT_EQ(tree.find("SelectRayCast"), std::string::npos);
  EXPECT_EQ(tree.find("Camera"), std::string::npos);

  // The selection's properties follow the material list.
  std::vector<std::string> select = Answer("*/Editor/SelectEntity gate");
  // Keeps `size() - 2` below from wrapping round when fewer than two lines came.
  ASSERT_GE(select.size(), 2u) << peer.Text();
  EXPECT_EQ(select[select.size() - 2].rfind("materiallist: ", 0), 0u);
  EXPECT_EQ(Line(select, "entityproperties: ").rfind("entityproperties: gate\\r\\nWAYPOINT\\r\\n", 0), 0u);
  // Setting a property sends nothing back, so the new value has to be asked for.
  EXPECT_TRUE(Answer("*/Editor/sep Position 1 2 3").empty());
  EXPECT_NE(Line(Answer("*/Editor/SendSelectInfo"), "entityproperties: ")
                .find("sp \"Position\" 1.0000000000 2.0000000000 3.0000000000"),
            std::string::npos)
      << peer.Text();
  EXPECT_NE(Line(Answer("*/Editor/SetEntityProperty Name door"), "treedata: ").find("\\ndoor\\r"), std::string::npos)
      << peer.Text();
  // An unknown name is no error: the selection falls back to the world itself.
  EXPECT_EQ(Line(Answer("*/Editor/SelectEntity nobody"), "entityproperties: ")
                .rfind("entityproperties: GameWorld\\r\\nGAMEWORLD\\r\\n", 0),
            0u);
  // Compared as a whole, so a type added to or removed from the editor's list has to be changed
  // here too.
  EXPECT_EQ(Line(Answer("*/Editor/FunctionMode 5"), "entitytypelist: "),
            "entitytypelist: ACTOR\\r\\nANIMATED\\r\\nARROW\\r\\nCOLLECTIBLE\\r\\nFIELD\\r\\nFOLIAGECONTROL\\r\\n"
            "LIGHT\\r\\nMOUSEDETECTORSPHERE\\r\\nSTATIC\\r\\nTEXTHOLDER\\r\\nTOKEN\\r\\nWAYPOINT\\r\\n");
  EXPECT_EQ(Line(Answer("*/Editor/EditMode 0"), "treedata: "), "treedata: ");
}

// The edits of the running world come back with the world the tool saved.
TEST_F(EditorWorldEndToEnd, TheSavedWorldHoldsTheEditsAndLoadsBackTheSame) {
  Answer("*/Editor/EditMode 1");
  Answer("*/GameWorld/SpawnEntity made WAYPOINT");
  // Spawned only to be despawned before the save, which shows that a removed entity leaves no
  // trace in the file.
  Answer("*/GameWorld/SpawnEntity doomed WAYPOINT");
  Answer("*/Editor/SelectEntity gate");
  Answer("*/Editor/sep Position 4 5 6");
  Answer("*/Editor/sep Direction 1 0 0");
  Answer("*/GameWorld/gate/ConnectTo made");
  Answer("*/GameWorld/DespawnEntity doomed");
  Answer("*/SaveWorld edited");
  const std::string saved = Read("Worlds/edited.zsc");
  for (const char* held : {"SpawnEntity \"made\" \"WAYPOINT\"\r\n", "> \"gate\"\r\n\tConnectTo \"made\"\r\n",
                           "\tsp \"Direction\" 1.0000000000 0.0000000000 0.0000000000\r\n",
                           "\tsp \"Position\" 4.0000000000 5.0000000000 6.0000000000\r\n"}) {
    EXPECT_NE(saved.find(held), std::string::npos) << held << "\n" << saved;
  }
  // The grids are listed in the editor's tree but must stay out of the file.
  for (const char* gone : {"doomed", "MainGrid", "SupportGrid", "SelectRayCast", "EO_", "GRID", "MOUSERAYCAST"}) {
    EXPECT_EQ(saved.find(gone), std::string::npos) << gone << "\n" << saved;
  }

  // The tree as a fresh edit of the world lists it; an entity spawned after the save tells the
  // world before the load from the one loaded.
  Answer("*/Editor/EditMode 0");
  const std::string before = Line(Answer("*/Editor/EditMode 1"), "treedata: ");
  Answer("*/GameWorld/SpawnEntity unsaved WAYPOINT");
  peer.WriteLine("*/LoadWorld edited");
  std::string after;
  // The load is not finished when its line has been sent, so the tree is polled. A missing `gate`
  // means the new world is not there yet, `unsaved` means the old one still is. After 100 tries
  // the comparison below fails with the last tree seen.
  for (int i = 0; i < 100 && (after.find("\\ngate\\r") == std::string::npos || after.find("unsaved") != std::string::npos); ++i) {
    Answer("*/Editor/EditMode 0");
    after = Line(Answer("*/Editor/EditMode 1"), "treedata: ");
  }
  EXPECT_EQ(after, before) << peer.Text();
  EXPECT_NE(Line(Answer("*/Editor/SelectEntity gate"), "entityproperties: ")
                .find("sp \"Position\" 4.0000000000 5.0000000000 6.0000000000"),
            std::string::npos)
      << peer.Text();
  // Overwrites the first file, whose text is still in `saved`: a world loaded and saved again must
  // match it byte for byte.
  Answer("*/SaveWorld edited");
  EXPECT_EQ(Read("Worlds/edited.zsc"), saved);
}

}  // namespace
