// The tool's commands as lines: property edits of the selection, the screen picture, and the
// values a line may not carry, each refused with one log line and nothing changed or sent.
#include <cstring>
#include <string>
#include <vector>

#include "render/cMaterial.h"
#include "render/cTexture.h"
#include "tests/game/editor/EditorTestSupport.h"

namespace {

using editortest::EditorEnv;

// Drives the editor by text lines and judges each from two sides: the state of world and editor,
// and the messages kept in the outbox. Every test builds its own EditorEnv, whose Run hands a line
// to the interpreter. Last gives the newest payload of a name, so a test must request a new one
// with SendSelectInfo when it needs the state after an edit, and must clear the outbox before it
// expects silence.
TEST(cEditorCommandsTest, NamesRenameTheEntityAndItsObjectAndTheWorldTakesEditsWithoutASelection) {
  EditorEnv env;
  for (const char* n : {"B", "D"}) env.world->SpawnEntity(n, "WAYPOINT");
  env.Run("*/Editor/EditMode 1");
  env.Run("*/Editor/SelectEntity B");
  env.Run("*/Editor/sep Position 1 2 3");
  EXPECT_EQ(env.world->FindBody("B")->GetPosition().z, 3.0f);
  EXPECT_EQ(env.world->FindBody("D")->GetPosition().z, 0.0f);

  // A new name renames the entity and its object; the next tree shows the new path.
  env.Run("*/Editor/SetEntityProperty Name Door");
  cBody* door = env.world->FindBody("Door");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(env.editor->GetPrimary()->GetEntity(), door);
  EXPECT_EQ(env.editor->GetPrimary()->name, cString("EO_Door"));
  env.Run("*/Editor/SendSelectInfo");
  EXPECT_EQ(env.Last("entityproperties").rfind("Door\r\nWAYPOINT\r\n", 0), 0u);
  // Door keeps B's place ahead of D; a list sorted by name would put D first.
  EXPECT_EQ(env.Last("treedata"), "Door\r\nD\r\nMainGrid\r\nSupportGrid\r\n");
  env.Run("*/Editor/SelectEntity Door");
  EXPECT_EQ(env.editor->GetPrimary()->GetEntity(), door);

  // Nothing selected: the world's own property, and no object is renamed.
  env.Run("*/Editor/SelectEntity null");
  env.Run("*/Editor/sep FogType 1");
  EXPECT_EQ(env.world->GetFogType(), cGameWorld::kFogLinear);
  EXPECT_EQ(env.editor->GetPrimary(), nullptr);
}

TEST(cEditorCommandsTest, RenamingAParentRenamesTheObjectsBelowIt) {
  EditorEnv env;
  env.MakeScene();
  env.Run("*/Editor/sp View_SubObjects 1");
  env.Run("*/Editor/EditMode 1");
  env.Run("*/Editor/SelectEntity B");
  env.Run("*/Editor/sep Name Door");
  // An object's name holds its whole path, with '|' between the parts, so renaming B must also
  // rewrite its child's name, from EO_B|A to EO_Door|A, or selecting by the new path would miss
  // it.
  EXPECT_EQ(env.ObjectOf(env.a)->name, cString("EO_Door|A"));
  EXPECT_EQ(env.Last("treedata"), "Door\r\nDoor|A\r\nDoor|A|Unnamed\r\nDoor|Unnamed\r\nMainGrid\r\nSupportGrid\r\n");
  env.Run("*/Editor/SelectEntity Door|A");
  EXPECT_EQ(env.editor->GetPrimary(), env.ObjectOf(env.a));
}

TEST(cEditorCommandsTest, PositionGoesToEverySelectedEntity) {
  EditorEnv env;
  for (const char* n : {"B", "C"}) env.world->SpawnEntity(n, "WAYPOINT");
  env.Run("*/Editor/EditMode 1");
  env.Run("*/Editor/SelectEntity C");
  // B joins the selection by a Shift-click's way: pressed and released over its object.
  env.world->FindBody("B")->SetPositionXYZ(0.0f, 0.0f, 100.0f);
  env.Run("*/Editor/FunctionMode fm_select");
  env.Frames(2);
  // No key-up follows, so the key is still held during the click and B is added to C instead of
  // replacing it.
  env.Event(cInterfaceObject::kEventKeyDown, 42.0f);
  // B lies straight ahead, so PointerFor gives the centre point (960, 600). C stays at the origin,
  // away from the ray's target.
  env.MoveTo(cVector3(0.0f, 0.0f, 100.0f));
  env.Event(cInterfaceObject::kEventMouseDown, 0.0f);
  env.Event(cInterfaceObject::kEventMouseUp, 0.0f);
  ASSERT_EQ(env.editor->GetSelectionCount(), 2);
  env.Run("*/Editor/sep Position 4 5 6");
  for (const char* n : {"B", "C"}) {
    const cVector3 p = env.world->FindBody(n)->GetPosition();
    EXPECT_EQ(p.x, 4.0f) << n;
    EXPECT_EQ(p.y, 5.0f) << n;
    EXPECT_EQ(p.z, 6.0f) << n;
  }
  // The primary's block first, then the other's after "***".
  env.Run("*/Editor/SendSelectInfo");
  // B was picked last and is the primary, so its block leads although C was selected first.
  const std::string text = env.Last("entityproperties");
  EXPECT_EQ(text.rfind("B\r\nWAYPOINT\r\n", 0), 0u);
  EXPECT_NE(text.find("***\r\nC\r\nWAYPOINT\r\n"), std::string::npos);
}

TEST(cEditorCommandsTest, LinesWithValuesTheyCannotUseAreRefusedAndChangeNothing) {
  const struct {
    const char* line;
    const char* log;
  } cases[] = {
      {"EditMode 2", "Cannot set edit mode '2'. The mode is 0 or 1."},
      {"EditMode on", "Cannot set edit mode 'on'. The mode is 0 or 1."},
      {"FunctionMode 7", "Cannot set function mode '7'. The mode is 0 to 6."},
      {"FunctionMode -1", "Cannot set function mode '-1'. The mode is 0 to 6."},
      {"FunctionMode 2.5", "Cannot set function mode '2.5'. The mode is 0 to 6."},
      {"sep Nothing 1", "Cannot set entity property 'Nothing'. 'C' has no such property."},
      {"sep Position 1 nan 3", "Cannot set entity property 'Position'. 'nan' is not a number."},
      {"sep Position 1 2 1e99", "Cannot set entity property 'Position'. '1e99' is not a number."},
      {"sep Position 1 2x 3", "Cannot set entity property 'Position'. '2x' is not a number."},
      {"sep Position 1 2 3 4", "Cannot set entity property 'Position'. It holds 3 values."},
      {"sep Name \"\"", "Cannot set entity property 'Name'. No text was given."},
      {"sep Name a|b", "Cannot set entity property 'Name'. A name is not empty and holds no '|', '/', '\"' or control character."},
      {"sep Name a/b", "Cannot set entity property 'Name'. A name is not empty and holds no '|', '/', '\"' or control character."},
      {"SetCreateParams STATIC x/y",
       "Cannot set the create name 'x/y'. A name is not empty and holds no '|', '/', '\"' or control character."},
  };
  // Each case gets a new environment, so one refusal can't hide another. The body starts at (1, 1,
  // 1) to expose half-done edits: "Position 1 2 1e99" would leave y at 2 if values were written
  // before all were checked. 1e99 is beyond a float's range and counts as no number.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EditorEnv env;
    env.world->SpawnEntity("C", "WAYPOINT")->SetPositionXYZ(1.0f, 1.0f, 1.0f);
    env.Run("*/Editor/EditMode 1");
    // Modes 1 and 3 are set so that a lenient parse shows: "on" read as 0 would leave edit mode,
    // and 2.5 cut to 2 would change the function mode.
    env.Run("*/Editor/FunctionMode 3");
    env.Run("*/Editor/SelectEntity C");
    env.Run("*/Editor/SendSelectInfo");
    const std::string before = env.Last("entityproperties");
    // Cleared only after the baseline is taken, so whatever is counted below comes from the
    // refused line alone.
    env.ClearOutbox();
    env.log.Clear();
    env.Run(std::string("*/Editor/") + c.line);
    EXPECT_EQ(env.log.Count(c.log), 1);
    EXPECT_EQ(env.Names(), std::vector<std::string>{});
    EXPECT_EQ(env.editor->GetEditMode(), 1);
    EXPECT_EQ(env.editor->GetFunctionMode(), 3);
    EXPECT_EQ(env.editor->GetCreateName(), cString("Unnamed"));
    env.Run("*/Editor/SendSelectInfo");
    EXPECT_EQ(env.Last("entityproperties"), before);
  }
}

TEST(cEditorCommandsTest, GetScreenSendsTheTargetsPixelsRowByRow) {
  EditorEnv env;
  cResourceManager* manager = cResourceManager::Instance();
  env.ClearOutbox();
  // Without the material nothing goes out.
  env.Run("*/Editor/GetScreen");
  EXPECT_EQ(env.Names(), std::vector<std::string>{});
  // The material alone is not enough either: it has no input texture yet.
  ASSERT_NE(manager->CreateMaterial("SYSTEM/RenderTarget"), nullptr);
  env.Run("*/Editor/GetScreen");
  EXPECT_EQ(env.Names(), std::vector<std::string>{});

  // No call ties this texture to the material; creating it under the material's name plus "/input"
  // is enough for GetScreen to find it.
  cTexture* input = manager->CreateTexture("SYSTEM/RenderTarget/input", 64, 32, cTexture::kFormatArgb32,
                                           cTexture::kKindDynamic, false);
  ASSERT_NE(input, nullptr);
  cTextureSurface* surface = input->Lock(false);
  ASSERT_NE(surface, nullptr);
  ASSERT_GE(surface->pitch, 64 * 4);
  // Every row gets its own value, 0x40 for the first to 0x5F for the last, over the full pitch,
  // which may be wider than the 256 bytes of pixels.
  for (int32_t y = 0; y < 32; ++y) {
    std::memset(surface->bits + y * surface->pitch, 0x40 + y, static_cast<size_t>(surface->pitch));
  }
  input->Unlock();
  env.Run("*/Editor/GetScreen");
  ASSERT_EQ(env.Names(), std::vector<std::string>{"image 64 32"});
  const std::string pixels = env.Last("image 64 32");
  ASSERT_EQ(pixels.size(), 64u * 32u * 4u);
  // Sent rows are packed without padding, so row y starts at y * 256 whatever the pitch: row 5 is
  // at 1280 and holds 0x45. A copy that ignored a wider pitch would drift.
  for (int32_t y = 0; y < 32; ++y) EXPECT_EQ(pixels[static_cast<size_t>(y) * 256], static_cast<char>(0x40 + y)) << y;
  EXPECT_FALSE(surface->locked);

  // A colour cleared into the channel data is sent before any material's update wrote it down.
  input->ClearColor(0xFF336699u);
  env.ClearOutbox();
  env.Run("*/Editor/GetScreen");
  const std::string cleared = env.Last("image 64 32");
  ASSERT_EQ(cleared.size(), 64u * 32u * 4u);
  for (size_t i = 0; i < cleared.size(); i += 4) {
    // The colour 0xFF336699 lies in memory lowest byte first, as blue 99, green 66, red 33, alpha
    // FF.
    ASSERT_EQ(cleared.substr(i, 4), std::string("\x99\x66\x33\xFF", 4)) << i;
  }
}

}  // namespace
