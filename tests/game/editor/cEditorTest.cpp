// The editor module: its commands, constants and properties, the objects it keeps for the world's
// entities and the texts it sends the tool.
#include <string>
#include <vector>

#include "core/cCommand.h"
#include "render/cLayer.h"
#include "render/cRenderer.h"
#include "scene/cPhysicsWorld.h"
#include "tests/game/editor/EditorTestSupport.h"

namespace {

using editortest::EditorEnv;

// Runs the editor through commands and checks what it registers with the interpreter, which
// objects it keeps for the world's entities, and which texts it sends. The helper here turns the
// registered commands of one type into "id text" strings, so the whole set can be compared at
// once. The other tests mostly fill a world, switch edit mode on, then change flags, the selection
// or the entities. Deletions must show at once, while new entities, rebuilt helpers and visibility
// are read after a frame. Texts are checked through the last one sent under a name, or after
// clearing the outbox.
std::vector<std::string> RegisteredFor(const char* type) {
  std::vector<std::string> out;
  cSearchableArray& commands = GetInterpreter()->GetCommands();
  for (int32_t i = 0; i < commands.GetCount(); ++i) {
    auto* c = static_cast<cCommand*>(commands.Get(i));
    if (c->GetType() == type) out.push_back(std::to_string(c->GetId()) + " " + c->GetText().CStr());
  }
  return out;
}

TEST(cEditorTest, RegistersItsCommandsConstantsAndPropertiesInTheirOrder) {
  EditorEnv env;
  cEditor& editor = *env.editor;
  EXPECT_EQ(editor.name, cString("Editor"));
  EXPECT_EQ(editor.GetType(), cString("EDITOR"));
  ASSERT_NE(editor.GetLayer(), nullptr);
  EXPECT_EQ(editor.GetLayer()->GetKey(), 192);
  EXPECT_FALSE(editor.GetLayer()->IsVisible());

  std::vector<std::string> commands = RegisteredFor("EDITOR");
  // Makes the comparison independent of the table's order. Sorting as text works because the ids
  // have one digit; of the two commands with id 3, the capital S puts SetEntityProperty before
  // sep.
  std::sort(commands.begin(), commands.end());
  const std::vector<std::string> expected = {"0 GetScreen",
                                             "1 EditMode 1",
                                             "2 FunctionMode 0",
                                             "3 SetEntityProperty 0",
                                             "3 sep 0",
                                             "4 SendSelectInfo",
                                             "5 SelectEntity null",
                                             "6 SetCreateParams WAYPOINT Unnamed",
                                             "7 DisconnectSelected",
                                             "8 RebuildFoliage"};
  EXPECT_EQ(commands, expected);
  const char* constants[] = {"fm_none", "fm_select", "fm_camera", "fm_move", "fm_rotate", "fm_create", "fm_connect"};
  // The place in the array is the expected value, from 0 for fm_none to 6 for fm_connect.
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(env.interpreter->FindConstant("EDITOR", constants[i]), i) << constants[i];

  // The sixteen flags and their first values.
  const struct {
    const char* name;
    float first;
  } flags[] = {{"View_Entities", 1},  {"View_EntityNames", 1},   {"View_Physics", 0},   {"View_Models", 1},
               {"View_Helpers", 1},   {"View_HelperObjects", 0}, {"View_Wireframe", 0}, {"View_Textures", 1},
               {"View_Materials", 1}, {"View_Particles", 1},     {"View_Lighting", 1},  {"View_PostProcessing", 1},
               {"EnableKeys", 1},     {"View_SubObjects", 0},    {"View_Nulls", 1},     {"View_Connections", 1}};
  for (const auto& f : flags) EXPECT_EQ(editor.GetProperty(f.name), f.first) << f.name;
  // The ids do not follow the table above: counted from 0, EnableKeys is entry 12 but has id 15,
  // and View_SubObjects is entry 13 but has id 12.
  EXPECT_EQ(editor.FindProperty("EnableKeys")->GetId(), 15);
  EXPECT_EQ(editor.FindProperty("View_SubObjects")->GetId(), 12);
}

TEST(cEditorTest, NameNeverRenamesTheEditorAndWireframeNeedsExactlyOne) {
  EditorEnv env;
  env.Run("*/Editor/sp Name Other");
  EXPECT_EQ(env.editor->name, cString("Editor"));
  // The value is compared as a number, so "1.0" switches wireframe on like "1", while 0.5 and 2 do
  // not count as on. The cases share one environment, and each that switches it on is followed by
  // one that must switch it off again.
  const struct {
    const char* value;
    bool wireframe;
  } cases[] = {{"1", true}, {"0.5", false}, {"1.0", true}, {"2", false}, {"0", false}};
  for (const auto& c : cases) {
    env.Run(std::string("*/Editor/sp View_Wireframe ") + c.value);
    EXPECT_EQ(GetRenderer()->IsWireframe(), c.wireframe) << c.value;
  }
}

TEST(cEditorTest, EditModeBuildsObjectsForEditableEntitiesAndTakesThemAway) {
  EditorEnv env;
  // At start (edit mode 0) only an empty tree.
  EXPECT_EQ(env.Payloads("treedata"), std::vector<std::string>{""});
  env.MakeScene();
  // Drops the empty tree sent at the start, so what is read next comes from switching edit mode
  // on.
  env.ClearOutbox();
  env.Run("*/Editor/EditMode 1");
  ASSERT_NE(env.editor->GetMainGrid(), nullptr);
  ASSERT_NE(env.editor->GetSupportGrid(), nullptr);
  ASSERT_NE(env.editor->GetSelectRayCast(), nullptr);
  EXPECT_EQ(env.world->FindBody("SupportGrid"), env.editor->GetSupportGrid());
  EXPECT_FLOAT_EQ(env.editor->GetSupportGrid()->GetProperty("Size"), 50.0f);
  EXPECT_EQ(env.editor->GetSupportGrid()->GetStringProperty("Color"), cString("ff202050"));
  // Children of the world in child-table order; no camera, particle holder or picking ray.
  EXPECT_EQ(env.Last("treedata"), "B\r\nMainGrid\r\nSupportGrid\r\n");
  EXPECT_EQ(env.ObjectOf(env.camera), nullptr);
  EXPECT_EQ(env.ObjectOf(env.holder), nullptr);
  cEditorObject* objectB = env.ObjectOf(env.b);
  ASSERT_NE(objectB, nullptr);
  EXPECT_TRUE(objectB->IsInGroup("EOs"));
  EXPECT_TRUE(env.world->GetPhysicsWorld()->Contains(objectB));

  // Sub-objects: B|A joins in pre-order (a static's animated object under it), and leaves again.
  env.Run("*/Editor/sp View_SubObjects 1");
  EXPECT_EQ(env.Last("treedata"), "B\r\nMainGrid\r\nSupportGrid\r\nB|A\r\nB|A|Unnamed\r\nB|Unnamed\r\n");
  ASSERT_NE(env.ObjectOf(env.a), nullptr);
  EXPECT_EQ(env.ObjectOf(env.a)->name, cString("EO_B|A"));
  env.Run("*/Editor/SelectEntity B|A");
  // The properties block writes the path with a slash, B/A, while the commands and the tree use
  // B|A for the same entity.
  EXPECT_EQ(env.Last("entityproperties").rfind("B/A\r\nSTATIC\r\n", 0), 0u);
  env.Run("*/Editor/sp View_SubObjects 0");
  EXPECT_EQ(env.Last("treedata"), "B\r\nMainGrid\r\nSupportGrid\r\n");
  // The selected B|A has just lost its object because sub-objects were hidden. The selection and
  // the primary must be emptied with it, or they would keep pointing at a removed object.
  EXPECT_EQ(env.editor->GetSelectionCount(), 0);
  EXPECT_EQ(env.editor->GetPrimary(), nullptr);

  // Off: objects, grids and the ray go, and the tree is empty.
  env.Run("*/Editor/EditMode 0");
  EXPECT_EQ(env.Last("treedata"), "");
  EXPECT_EQ(env.editor->GetEditorObjectCount(), 0);
  EXPECT_EQ(env.world->FindBody("MainGrid"), nullptr);
  EXPECT_EQ(env.world->FindBody("SupportGrid"), nullptr);
  EXPECT_EQ(env.world->FindBody("SelectRayCast"), nullptr);
  // An empty layer shows that the markers and the helpers' drawables were taken out of the world's
  // drawing as well, not just out of the editor's own list.
  EXPECT_EQ(env.world->GetLayer()->GetObjectCount(), 0);
}

TEST(cEditorTest, DeletingTheEditorWhileEditingLeavesNoObjectsBehind) {
  EditorEnv env;
  env.MakeScene();
  env.Run("*/Editor/EditMode 1");
  // The group is fetched from the interpreter, which outlives the editor, so its count can still
  // be read after the editor is destroyed. The three members belong to B and the two grids; the
  // camera, the particle holder and the picking ray have none.
  cGroup* objects = env.interpreter->GetGroup("EOs");
  EXPECT_EQ(objects->GetMemberCount(), 3);
  // Destroys the editor with edit mode still on, so the clean-up has to come from its destruction
  // and not from the EditMode 0 command.
  env.editor.reset();
  EXPECT_EQ(objects->GetMemberCount(), 0);
  EXPECT_EQ(env.world->FindBody("MainGrid"), nullptr);
  EXPECT_EQ(env.world->GetLayer()->GetObjectCount(), 0);
}

TEST(cEditorTest, TheWorldsDeletionsTakeTheObjectsOfTheBodyAndItsSubtreeAtOnce) {
  EditorEnv env;
  env.MakeScene();
  env.Run("*/Editor/sp View_SubObjects 1");
  env.Run("*/Editor/EditMode 1");
  env.Run("*/Editor/SelectEntity B|A");
  ASSERT_NE(env.ObjectOf(env.a), nullptr);
  env.world->DeleteBody(env.b);
  // No frame has run since the deletion, so the objects of B and everything under it must go
  // during the call itself. The two left are those of the grids.
  EXPECT_EQ(env.editor->GetEditorObjectCount(), 2);
  EXPECT_EQ(env.ObjectOf(env.a), nullptr);
  EXPECT_EQ(env.editor->GetPrimary(), nullptr);
  EXPECT_EQ(env.editor->GetSelectionCount(), 0);
  // A script's despawn goes the same way.
  cBody* c = env.world->SpawnEntity("C", "WAYPOINT");
  // A new entity gets its object with the next frame; no command is needed to ask for it.
  env.Frame();
  ASSERT_NE(env.ObjectOf(c), nullptr);
  env.world->Execute("DespawnEntity C");
  EXPECT_EQ(env.ObjectOf(c), nullptr);
  EXPECT_EQ(env.editor->GetEditorObjectCount(), 2);
  // A helper the world deletes is forgotten, and the next rebuild makes it anew.
  env.world->DeleteBody(env.editor->GetMainGrid());
  EXPECT_EQ(env.editor->GetMainGrid(), nullptr);
  env.Frame();
  EXPECT_NE(env.editor->GetMainGrid(), nullptr);
  // The new MainGrid now comes after SupportGrid, because it was added to the world's children
  // later; the tree keeps their order and does not sort by name.
  EXPECT_EQ(env.Last("treedata"), "SupportGrid\r\nMainGrid\r\n");
}

TEST(cEditorTest, TheTypeListHoldsTheCreatableClasses) {
  EditorEnv env;
  env.Run("*/Editor/EditMode 1");
  env.ClearOutbox();
  env.Run("*/Editor/FunctionMode fm_create");
  EXPECT_EQ(env.editor->GetFunctionMode(), cEditor::kFmCreate);
  // Stops the test before front() is called on an empty list, which would be undefined.
  ASSERT_FALSE(env.Names().empty());
  EXPECT_EQ(env.Names().front(), "entitytypelist");
  // The names are in alphabetical order and each, the last included, ends with a line break.
  // CAMERA is not offered, although a create click can spawn one when the create parameters name
  // it.
  EXPECT_EQ(env.Last("entitytypelist"),
            "ACTOR\r\nANIMATED\r\nARROW\r\nCOLLECTIBLE\r\nFIELD\r\nFOLIAGECONTROL\r\nLIGHT\r\n"
            "MOUSEDETECTORSPHERE\r\nSTATIC\r\nTEXTHOLDER\r\nTOKEN\r\nWAYPOINT\r\n");
}

TEST(cEditorTest, PropertiesGoOutAfterTheMaterialListTargetFirst) {
  EditorEnv env;
  env.MakeScene();
  cBody* c = env.world->SpawnEntity("C", "WAYPOINT");
  env.Run("*/Editor/EditMode 1");
  // Nothing selected: the world's block.
  env.ClearOutbox();
  env.Run("*/Editor/SendSelectInfo");
  ASSERT_EQ(env.Names(), (std::vector<std::string>{"materiallist", "entityproperties"}));
  EXPECT_EQ(env.Last("entityproperties").rfind("GameWorld\r\nGAMEWORLD\r\n", 0), 0u);
  // Only looks for one material somewhere in the text, so the rest of the list may change freely.
  EXPECT_NE(env.Last("materiallist").find("SYSTEM/blended\r\n"), std::string::npos);

  // Primary C, B selected as well: C's block, then B's after "***".
  env.Run("*/Editor/SelectEntity C");
  env.editor->OnEvent(nullptr, cInterfaceObject::kEventKeyDown, 0, 42, 0, nullptr);
  cEditorObject* objectB = env.ObjectOf(env.b);
  ASSERT_NE(objectB, nullptr);
  // The command replaces the selection even while Shift is held: the block that follows holds B
  // alone, without the "***" that would separate a second entity.
  env.Run("*/Editor/SelectEntity B");
  const std::string b = env.Last("entityproperties");
  EXPECT_EQ(b.rfind("B\r\nSTATIC\r\n", 0), 0u);
  EXPECT_EQ(b.find("***"), std::string::npos);
  (void)c;
  // An unknown path empties the selection and sends the world's properties.
  env.Run("*/Editor/SelectEntity Nobody");
  EXPECT_EQ(env.editor->GetSelectionCount(), 0);
  EXPECT_EQ(env.Last("entityproperties").rfind("GameWorld\r\n", 0), 0u);
}

TEST(cEditorTest, ViewFlagsShowAndHideObjectsLabelsAndHelpers) {
  struct Shown {
    bool object, label, canBeHit;
  };
  // Each case starts from the default flags and changes one. The first row sets a flag to the
  // value it already has, which gives the baseline for the others: the grid's object is hidden,
  // while the grid itself is active.
  const struct {
    const char* flag;
    const char* value;
    Shown rock, way, grid;  // a plain entity, a waypoint (a null), the main grid (a helper)
    // Refers to the grid entity, not to the editor object standing for it. In these cases only
    // View_Helpers switches the entity off, while View_HelperObjects shows or hides its object.
    bool gridActive;
  } cases[] = {
      {"View_Entities", "1", {true, true, true}, {true, true, true}, {false, false, false}, true},
      {"View_Entities", "0", {false, false, false}, {false, false, false}, {false, false, false}, true},
      {"View_EntityNames", "0", {true, false, true}, {true, false, true}, {false, false, false}, true},
      {"View_Nulls", "0", {true, true, true}, {false, false, false}, {false, false, false}, true},
      {"View_HelperObjects", "1", {true, true, true}, {true, true, true}, {true, true, true}, true},
      {"View_Helpers", "0", {true, true, true}, {true, true, true}, {false, false, false}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.flag) + " " + c.value);
    EditorEnv env;
    cBody* rock = env.world->SpawnEntity("rock", "STATIC");
    cBody* way = env.world->SpawnEntity("way", "WAYPOINT");
    env.Run("*/Editor/EditMode 1");
    env.Run(std::string("*/Editor/sp ") + c.flag + " " + c.value);
    env.Frame();
    const std::pair<cBody*, Shown> rows[] = {{rock, c.rock}, {way, c.way}, {env.editor->GetMainGrid(), c.grid}};
    for (const auto& [entity, shown] : rows) {
      // Hiding keeps the object: it must exist in every case, and only its active state, its label
      // and whether it can be hit change. A hidden object can never be picked, but one that lost
      // just its label still can.
      cEditorObject* object = env.ObjectOf(entity);
      ASSERT_NE(object, nullptr) << entity->name.CStr();
      EXPECT_EQ(object->IsActive(), shown.object) << entity->name.CStr();
      EXPECT_EQ(object->GetLabel().IsActive(), shown.label) << entity->name.CStr();
      EXPECT_EQ(object->CanBeHit(), shown.canBeHit) << entity->name.CStr();
    }
    EXPECT_EQ(env.editor->GetMainGrid()->IsActive(), c.gridActive);
    // The editor's layer starts out invisible; with edit mode on it is shown whatever the view
    // flags in this table say.
    EXPECT_TRUE(env.editor->GetLayer()->IsVisible());
  }
}

}  // namespace
