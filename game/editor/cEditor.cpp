/*
 * Runs the editing mode inside the game: commands and pointer or key events come in, the world's
 * entities change, and text or pixel messages go back to the tool through one send function. Each
 * editable entity gets a proxy object with a label in the world's layer and physics world, so the
 * mouse ray can hit it. BuildHelpers keeps proxies, grids and ray in step with the world's bodies.
 * Button handlers record what was pressed, and Update turns held buttons into camera flight or
 * dragging. The selection and the separate primary object are shared by commands, input and
 * messages. A proxy does not own its entity: ForgetBody or a rebuild drops it when the entity
 * goes.
 */
#include "game/editor/cEditor.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/app/cZarvo.h"
#include "core/cCommand.h"
#include "core/cConsole.h"
#include "core/cInterpreter.h"
#include "game/editor/cEditorObject.h"
#include "game/entities/ceCamera.h"
#include "game/entities/ceGrid.h"
#include "game/entities/ceMouseRayCast.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/world/cGameWorld.h"
#include "render/cLayer.h"
#include "render/cMaterial.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"
#include "scene/cPhysicsWorld.h"

namespace {

constexpr const char* kMainGrid = "MainGrid";
constexpr const char* kSupportGrid = "SupportGrid";
constexpr const char* kSelectRayCast = "SelectRayCast";
constexpr const char* kObjectPrefix = "EO_";
// Must equal the length of kObjectPrefix: TreeText cuts this many characters off each object name
// to get the path back.
constexpr int32_t kObjectPrefixLength = 3;
constexpr const char* kLineEnd = "\r\n";
constexpr const char* kBlockSeparator = "***\r\n";
constexpr const char* kRenderTarget = "SYSTEM/RenderTarget";

// Classes the tool cannot create: the world makes their bodies itself, or the editor does.
constexpr const char* kNotCreatable[] = {"PARTICLEHOLDER", "MOUSERAYCAST", "GRID", "CAMERA"};

// One row of the table that RegisterProperties walks; firstValue goes into slot 0 of the new
// property.
struct PropertyEntry {
  const char* name;
  int32_t id;
  float firstValue;
};
// Registration order; EnableKeys comes before View_SubObjects.
constexpr PropertyEntry kProperties[] = {
    {"View_Entities", cEditor::kPropViewEntities, 1.0f},
    {"View_EntityNames", cEditor::kPropViewEntityNames, 1.0f},
    {"View_Physics", cEditor::kPropViewPhysics, 0.0f},
    {"View_Models", cEditor::kPropViewModels, 1.0f},
    {"View_Helpers", cEditor::kPropViewHelpers, 1.0f},
    {"View_HelperObjects", cEditor::kPropViewHelperObjects, 0.0f},
    {"View_Wireframe", cEditor::kPropViewWireframe, 0.0f},
    {"View_Textures", cEditor::kPropViewTextures, 1.0f},
    {"View_Materials", cEditor::kPropViewMaterials, 1.0f},
    {"View_Particles", cEditor::kPropViewParticles, 1.0f},
    {"View_Lighting", cEditor::kPropViewLighting, 1.0f},
    {"View_PostProcessing", cEditor::kPropViewPostProcessing, 1.0f},
    {"EnableKeys", cEditor::kPropEnableKeys, 1.0f},
    {"View_SubObjects", cEditor::kPropViewSubObjects, 0.0f},
    {"View_Nulls", cEditor::kPropViewNulls, 1.0f},
    {"View_Connections", cEditor::kPropViewConnections, 1.0f},
};
// Ids from 0 to this one are flags whose value the property store alone holds. UpdateProperty and
// CommitProperty hand ids outside that range to cModule, so the numeric order of the ids matters
// here, not the order of the table above.
constexpr int32_t kLastOwnProperty = cEditor::kPropEnableKeys;

// The default sender. Without a running application the message is dropped silently.
void SendThroughApplication(const cString& name, const char* payload, int32_t length) {
  if (cZarvo* app = cZarvo::GetInstance()) app->SendToEditor(name, payload, length);
}

// Shared by the whole program, not held per editor, and never null: SetSendFunction puts the
// default back when given null.
cEditor::SendFunction gSend = &SendThroughApplication;
cEditor* gEditor = nullptr;

// A decimal number written out whole ("1", "-2.5", "3e2"), finite; a constant of the editor's
// class counts as its value. Anything else (empty, "1x", "nan", "inf", "0x10") is not a number.
bool ReadNumber(const cArgument* argument, float& out) {
  if (!argument) return false;
  const cString& text = argument->Text();
  // Constants are looked up before the text is parsed, so a word such as "fm_move" passes although
  // it has no digits.
  if (cInterpreter* in = GetInterpreter(); in && in->FindConstant("EDITOR", text) >= 0) {
    out = argument->GetFloat();
    return true;
  }
  const char* p = text.CStr();
  const char* s = p;
  if (*s == '+' || *s == '-') ++s;
  // Counts digits on both sides of the point together, so "5." and ".5" pass with one digit each,
  // while "-" and "." end with none and are refused.
  int digits = 0;
  while (*s >= '0' && *s <= '9') ++s, ++digits;
  if (*s == '.') {
    ++s;
    while (*s >= '0' && *s <= '9') ++s, ++digits;
  }
  if (digits == 0) return false;
  // An exponent needs a digit of its own: "3e2" and "3e-2" pass, "3e" and "3e+" do not.
  if (*s == 'e' || *s == 'E') {
    ++s;
    if (*s == '+' || *s == '-') ++s;
    int exponent = 0;
    while (*s >= '0' && *s <= '9') ++s, ++exponent;
    if (exponent == 0) return false;
  }
  if (*s != '\0') return false;
  out = cArgument::ReadFloat(p);
  // Well-formed text can still lie outside the range of a float, such as "1e99"; a result that is
  // not finite is refused here.
  return std::isfinite(out);
}

// A name that paths, the tree text and the world file can carry: not empty, without the path
// separators "|" and "/", a double quote or a control character.
bool IsUsableName(const cString& text) {
  if (text.GetLength() == 0) return false;
  for (const char* p = text.CStr(); *p; ++p) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would fail
    // the test against 0x20, so names with UTF-8 letters would be refused.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F || c == '|' || c == '/' || c == '"') return false;
  }
  return true;
}

// Joins the prefix and the entity's path below the world, as in "EO_room|lamp". SelectEntity
// builds the same form from the tool's path and compares the two for equality, so both must change
// together.
cString ObjectName(const cBody* entity, const cGameWorld* world) {
  return cString(kObjectPrefix) + entity->GetPathName(world, "|");
}

// Puts the module itself and its descendants at every depth into the set. The set holds bare
// pointers for identity tests and owns nothing.
void CollectSubtree(const cModule* module, std::unordered_set<const cModule*>& out) {
  out.insert(module);
  for (int32_t i = 0; i < module->GetChildCount(); ++i) CollectSubtree(module->GetChildAt(i), out);
}

// Turns a step given in the camera's own axes into the axes its position is stored in. The
// translation is cleared before inverting, so that the inverse carries no offset.
cMatrix4 InverseRotation(cBody* body) {
  cMatrix4 rotation = body->GetLocalMatrix();
  rotation.SetTranslation(cVector3());
  cMatrix4 inverse;
  cMatrix4::Invert(rotation, inverse);
  return inverse;
}

}  // namespace

void cEditor::SetSendFunction(SendFunction send) { gSend = send ? send : &SendThroughApplication; }

cEditor* cEditor::GetInstance() { return gEditor; }

// Leaves an editor without a world: no helpers or proxies exist until SetWorld is called. The
// layer starts hidden, and the first Update shows it.
cEditor::cEditor() {
  SetType("EDITOR");
  SetName("Editor");
  editorObjects.grow = 16;
  layer = new cLayer;
  if (layer) {
    layer->SetKey(kLayerSortKey);
    layer->SetVisible(false);
    if (cRenderer* renderer = GetRenderer()) renderer->AddLayer(layer);
  }
  RegisterCommands();
  RegisterProperties();
  // The latest editor constructed becomes the one GetInstance returns.
  gEditor = this;
}

cEditor::~cEditor() {
  // Editor objects point at the world's entities and live in its layer: none may outlive the
  // editor, and neither may the helpers.
  ClearSelection();
  // A later editor may have taken the slot; its pointer must survive the deletion of this one.
  if (gEditor == this) gEditor = nullptr;
  if (layer) {
    // The renderer lets go of the layer before it is deleted, otherwise it would keep a pointer to
    // freed memory.
    if (cRenderer* renderer = GetRenderer()) renderer->RemoveLayer(layer);
    delete layer;
    layer = nullptr;
  }
  editorObjects.Free();
  selection.Clear();
}

void cEditor::RegisterCommands() {
  cInterpreter* in = GetInterpreter();
  // Commands are registered once per type, so constructing a second editor does not add them
  // again.
  if (!in || in->IsTypeRegistered(GetType())) return;
  in->AddCommand(this, kCmdGetScreen, "GetScreen");
  in->AddCommand(this, kCmdEditMode, "EditMode 1");
  in->AddCommand(this, kCmdFunctionMode, "FunctionMode 0");
  in->AddConstant(this, kFmNone, "fm_none");
  in->AddConstant(this, kFmSelect, "fm_select");
  in->AddConstant(this, kFmCamera, "fm_camera");
  in->AddConstant(this, kFmMove, "fm_move");
  in->AddConstant(this, kFmRotate, "fm_rotate");
  in->AddConstant(this, kFmCreate, "fm_create");
  in->AddConstant(this, kFmConnect, "fm_connect");
  in->AddCommand(this, kCmdSetEntityProperty, "SetEntityProperty 0");
  // A short spelling under the same id: both names end in SetEntityProperty.
  in->AddCommand(this, kCmdSetEntityProperty, "sep 0");
  in->AddCommand(this, kCmdSendSelectInfo, "SendSelectInfo");
  in->AddCommand(this, kCmdSelectEntity, "SelectEntity null");
  in->AddCommand(this, kCmdSetCreateParams, "SetCreateParams WAYPOINT Unnamed");
  in->AddCommand(this, kCmdDisconnectSelected, "DisconnectSelected");
  in->AddCommand(this, kCmdRebuildFoliage, "RebuildFoliage");
}

void cEditor::RegisterProperties() {
  for (const PropertyEntry& p : kProperties) RegisterProperty(p.name, p.id, p.firstValue, 0);
}

// The editor's flags have no member behind them: the store holds them.
void cEditor::UpdateProperty(cProperty* property) {
  // Returning here keeps cModule from treating these ids as its own, since the id ranges overlap
  // (id 0 is also the module's name).
  if (property->GetId() >= 0 && property->GetId() <= kLastOwnProperty) return;
  cModule::UpdateProperty(property);
}

// Id 0 is also "Name": the editor keeps its name whatever "sp Name" writes.
void cEditor::CommitProperty(cProperty* property) {
  const int32_t id = property->GetId();
  if (id < 0 || id > kLastOwnProperty) {
    cModule::CommitProperty(property);
    return;
  }
  if (id == kPropViewWireframe) {
    // Wireframe is the one flag passed on at commit, and exactly 1 turns it on; the flags that
    // Update reads count any value other than 0 as on.
    if (cRenderer* renderer = GetRenderer()) renderer->SetWireframe(property->GetValue(0) == 1.0f);
  } else if (id == kPropViewSubObjects) {
    // This flag decides which entities have proxies at all, so the set is rebuilt at once instead
    // of waiting for the world's list to change.
    BuildHelpers();
  }
}

void cEditor::ExecuteCommand(cCommand* command) {
  const cArgument* first = command->GetArgument(0);
  switch (command->GetId()) {
    case kCmdGetScreen: SendScreen(); break;
    case kCmdEditMode: {
      float mode = 0.0f;
      // The mode is stored after the checks have passed, so a refused command leaves the current
      // mode as it was.
      if (!ReadNumber(first, mode) || (mode != 0.0f && mode != 1.0f)) {
        Log(cString("Cannot set edit mode '") + first->Text() + "'. The mode is 0 or 1.", 2);
        return;
      }
      editMode = static_cast<int32_t>(mode);
      BuildHelpers();
      break;
    }
    case kCmdFunctionMode: {
      float mode = 0.0f;
      // The range test relies on fm_none being the lowest mode and fm_connect the highest. A
      // fraction such as 2.5 is refused, not rounded.
      if (!ReadNumber(first, mode) || mode != std::trunc(mode) || mode < 0.0f || mode > static_cast<float>(kFmConnect)) {
        Log(cString("Cannot set function mode '") + first->Text() + "'. The mode is 0 to 6.", 2);
        return;
      }
      functionMode = static_cast<int32_t>(mode);
      // The tool needs the list of classes when it is about to create, so the list goes out on
      // each switch to that mode.
      if (functionMode == kFmCreate && world) SendEntityTypeList();
      BuildHelpers();
      break;
    }
    case kCmdSetEntityProperty: SetEntityProperty(command); break;
    case kCmdSendSelectInfo: SendEntityProperties(); break;
    case kCmdSelectEntity: SelectEntity(first->Text()); break;
    case kCmdSetCreateParams: SetCreateParams(first->Text(), command->GetArgument(1)->Text()); break;
    case kCmdDisconnectSelected:
      for (int32_t i = 0; i < selection.GetCount(); ++i) {
        // Cuts the connections that start at the selected entities; connections arriving from
        // entities outside the selection are not touched by this call.
        if (cBody* entity = GetSelected(i)->GetEntity()) entity->DisconnectAllOutgoing();
      }
      break;
    case kCmdRebuildFoliage:
      if (world) world->RebuildFoliage();
      break;
    default: cModule::ExecuteCommand(command); break;
  }
}

// --- selection

cEditorObject* cEditor::GetSelected(int32_t index) const {
  // The cast holds because Select and RenameObjectsUnder are the places that fill the selection,
  // and both add editor objects.
  return static_cast<cEditorObject*>(selection.Get(index));
}

bool cEditor::IsSelected(const cEditorObject* object) const {
  if (!object) return false;
  for (int32_t i = 0; i < selection.GetCount(); ++i) {
    if (selection.Get(i) == object) return true;
  }
  return false;
}

void cEditor::Select(cEditorObject* object) {
  // Null and an object already selected are ignored, so callers can pass the result of a failed
  // search, and no object is in the selection twice.
  if (object && !IsSelected(object)) selection.AddKeepName(object);
}

void cEditor::Deselect(cEditorObject* object) {
  if (object) selection.Remove(object);
}

void cEditor::EmptySelection() { selection.Clear(); }

// The objects of the entity's subtree are renamed with it: their paths pass through it.
void cEditor::RenameObjectsUnder(const cBody* entity) {
  // Call this after the entity's name has changed: the new object names are built from the current
  // paths.
  std::unordered_set<const cModule*> subtree;
  CollectSubtree(entity, subtree);
  for (int32_t i = 0; i < editorObjects.count; ++i) {
    cEditorObject* object = editorObjects[i];
    if (!subtree.count(object->GetEntity())) continue;
    // The selection is ordered by name, so a selected object is taken out before its name changes
    // and put back after. Its index may differ afterwards, which is why loops that rename work on
    // a copy.
    const bool selected = IsSelected(object);
    if (selected) selection.Remove(object);
    object->SetName(ObjectName(object->GetEntity(), world));
    if (selected) selection.AddKeepName(object);
  }
}

// Compares pointers without reading the entity, so this also works for one that is being deleted.
// Null means that the entity has no proxy.
cEditorObject* cEditor::FindEditorObject(const cBody* entity) const {
  for (int32_t i = 0; i < editorObjects.count; ++i) {
    if (editorObjects[i]->GetEntity() == entity) return editorObjects[i];
  }
  return nullptr;
}

// The ray's hit compared by identity: only a listed editor object is ever used.
cEditorObject* cEditor::RayHit() const {
  if (!selectRayCast) return nullptr;
  const cPhysicsEntity* hit = selectRayCast->GetHit();
  if (!hit) return nullptr;
  for (int32_t i = 0; i < editorObjects.count; ++i) {
    if (editorObjects[i] == hit) return editorObjects[i];
  }
  return nullptr;
}

// Writes point when the ray has a contact with the support grid; on false the caller's vector
// keeps its old value.
bool cEditor::RayTouchesSupportGrid(cVector3& point) const {
  if (!selectRayCast || !supportGrid) return false;
  const cContact* contact = selectRayCast->FindContact(supportGrid);
  if (!contact) return false;
  point = contact->point;
  return true;
}

void cEditor::MoveSupportGridTo(const cVector3& position) {
  if (supportGrid) supportGrid->SetPosition(position);
}

// Goes further than emptying the selection: it deletes the proxies and the three helpers as well,
// and must run while the old world is still set. EmptySelection is the call that only deselects.
void cEditor::ClearSelection() {
  while (editorObjects.count > 0) RemoveEditorObject(editorObjects[editorObjects.count - 1]);
  // The members are set to null before the bodies are deleted, so that nothing running during the
  // deletion can reach a dying helper through the editor.
  ceGrid* support = supportGrid;
  ceGrid* main = mainGrid;
  ceMouseRayCast* ray = selectRayCast;
  supportGrid = nullptr;
  mainGrid = nullptr;
  selectRayCast = nullptr;
  if (world) {
    if (support) world->DeleteBody(support);
    if (main) world->DeleteBody(main);
    if (ray) world->DeleteBody(ray);
  }
  EmptySelection();
  primary = nullptr;
  pressed = nullptr;
}

// --- editor objects

cEditorObject* cEditor::AddEditorObject(cBody* entity) {
  // Refusing an entity that already has a proxy lets AddObjectsFor run over the whole world again
  // and add just the missing ones. Callers must expect null for the ray, particle holders and
  // cameras too.
  if (!entity || entity == selectRayCast || FindEditorObject(entity)) return nullptr;
  if (entity->GetType() == "PARTICLEHOLDER" || entity->GetType() == "CAMERA") return nullptr;
  auto* object = new cEditorObject(entity);
  if (!object) return nullptr;
  object->SetName(ObjectName(entity, world));
  object->OnSpawn();
  if (world) {
    if (cLayer* worldLayer = world->GetLayer()) {
      // The object and its label are two separate entries in the layer, and RemoveEditorObject has
      // to take out both.
      worldLayer->AddObject(object);
      worldLayer->AddObject(&object->GetLabel());
    }
  }
  editorObjects.Add(object);
  if (world) {
    // Being in the physics world is what lets the mouse ray report this object as its hit.
    if (cPhysicsWorld* physics = world->GetPhysicsWorld()) physics->AddEntity(object);
  }
  treeChanged = true;
  return object;
}

// Undoes AddEditorObject and deletes the object. Each list and pointer that may name it is cleared
// first; a member added later that points at editor objects needs a line here too.
void cEditor::RemoveEditorObject(cEditorObject* object) {
  if (!object) return;
  if (world && world->ArePrototypesCreated()) {
    if (cLayer* worldLayer = world->GetLayer()) {
      worldLayer->RemoveObject(object);
      worldLayer->RemoveObject(&object->GetLabel());
    }
    if (cPhysicsWorld* physics = world->GetPhysicsWorld()) physics->RemoveEntity(object);
  }
  // The ray's last hit must not name a freed object (nor one made later at its address).
  if (selectRayCast) selectRayCast->ForgetBody(object);
  editorObjects.RemoveValue(object);
  Deselect(object);
  if (primary == object) primary = nullptr;
  if (pressed == object) pressed = nullptr;
  treeChanged = true;
  delete object;
}

// Meant for a body that is about to go. Helpers in its subtree are merely forgotten, because
// whoever deletes the body deletes them with it, while the proxies belong to the editor and are
// deleted here.
void cEditor::ForgetBody(const cBody* body) {
  if (!body) return;
  std::unordered_set<const cModule*> going;
  CollectSubtree(body, going);
  if (going.count(mainGrid)) mainGrid = nullptr;
  if (going.count(supportGrid)) supportGrid = nullptr;
  if (going.count(selectRayCast)) selectRayCast = nullptr;
  // Runs backwards because removal shortens the array, and tests the index again in case a removal
  // took out more than one entry.
  for (int32_t i = editorObjects.count - 1; i >= 0; --i) {
    if (i < editorObjects.count && going.count(editorObjects[i]->GetEntity())) RemoveEditorObject(editorObjects[i]);
  }
}

void cEditor::SetWorld(cGameWorld* gameWorld) {
  // The objects and helpers live in the former world's layer and physics world.
  if (world && world != gameWorld) ClearSelection();
  // Setting the same world again keeps the proxies and just brings them up to date; null leaves
  // the editor with none.
  world = gameWorld;
  BuildHelpers();
}

// Creates whichever helpers are missing, so it can run on each rebuild. It needs a world whose
// prototypes exist. A spawn that fails or gives another type leaves the pointer null, and the next
// rebuild tries again.
void cEditor::SpawnHelpers() {
  if (!mainGrid) {
    mainGrid = dynamic_cast<ceGrid*>(world->SpawnEntity(kMainGrid, "GRID"));
    treeChanged = true;
  }
  if (!supportGrid) {
    supportGrid = dynamic_cast<ceGrid*>(world->SpawnEntity(kSupportGrid, "GRID"));
    treeChanged = true;
    if (supportGrid) {
      supportGrid->SetProperty("Spacing", 1.0f, 0);
      supportGrid->SetProperty("Size", 50.0f, 0);
      supportGrid->SetStringProperty("Color", "FF202050");
      supportGrid->SetStringProperty("ColorHighlight", "FF404060");
    }
  }
  if (!selectRayCast) {
    selectRayCast = dynamic_cast<ceMouseRayCast*>(world->SpawnEntity(kSelectRayCast, "MOUSERAYCAST"));
    treeChanged = true;
    if (selectRayCast) {
      // The ray and the two grids are bodies of the world itself, so DeleteBody frees them, not
      // the editor's destructor directly.
      selectRayCast->SetViewLayer(world->GetLayer());
      selectRayCast->AddCollisionGroup("EOs");
      selectRayCast->AddCollisionGroup("Helpers");
      selectRayCast->AddTargetGroup("EOs");
    }
  }
}

// Membership is decided by identity among the world's bodies as they are now: an object's entity
// may be gone already and is never looked at.
void cEditor::RemoveStaleObjects(bool subObjects) {
  std::unordered_set<const cModule*> members;
  if (subObjects) {
    // CollectSubtree also inserts its starting point, and the world is not one of its own
    // entities, so it is taken out again.
    CollectSubtree(world, members);
    members.erase(world);
  } else {
    // With sub-objects off only direct children count, so turning the flag off makes the proxies
    // of nested entities stale.
    for (int32_t i = 0; i < world->GetChildCount(); ++i) members.insert(world->GetChildAt(i));
  }
  for (int32_t i = editorObjects.count - 1; i >= 0; --i) {
    if (i >= editorObjects.count) continue;
    if (!members.count(editorObjects[i]->GetEntity())) {
      RemoveEditorObject(editorObjects[i]);
      treeChanged = true;
    }
  }
}

// Children that are not bodies get no proxy but are still descended into when subObjects is set,
// so bodies below them are found.
void cEditor::AddObjectsFor(cModule* parent, bool subObjects) {
  for (int32_t i = 0; i < parent->GetChildCount(); ++i) {
    cModule* child = parent->GetChildAt(i);
    if (auto* body = dynamic_cast<cBody*>(child)) AddEditorObject(body);
    if (subObjects) AddObjectsFor(child, true);
  }
}

// Brings proxies and helpers in line with the world and the edit mode, and can be called again at
// any time. Leaving edit mode removes them; entering it creates them once the world's prototypes
// exist.
void cEditor::BuildHelpers() {
  if (world) world->ClearEntityListChanged();
  // The calls below set this flag when they add or remove something, so the tree goes to the tool
  // once at the end, and not at all when nothing changed.
  treeChanged = false;
  if (!world || editMode == 0) {
    if (mainGrid) mainGrid->SetActive(false);
    if (supportGrid) supportGrid->SetActive(false);
    ClearSelection();
    // Set even if there was nothing to remove, so the tool receives an empty tree when editing
    // ends.
    treeChanged = true;
  } else if (world->ArePrototypesCreated()) {
    SpawnHelpers();
    if (mainGrid) mainGrid->SetActive(true);
    if (supportGrid) supportGrid->SetActive(true);
    const bool subObjects = GetProperty("View_SubObjects", 0) != 0.0f;
    // Proxies of departed entities go first, then missing ones are added. Proxies that stay are
    // not recreated, so they keep their place in the selection.
    RemoveStaleObjects(subObjects);
    AddObjectsFor(world, subObjects);
    // Spawning the helpers marked the list changed; they are in it now.
    world->ClearEntityListChanged();
  }
  if (treeChanged) SendTreeData();
}

// --- commands

void cEditor::SetEntityProperty(const cCommand* command) {
  // Sets one property on the primary entity, or on the world when there is none, then on the other
  // selected entities that can take it. Problems with the first are logged and stop the command;
  // the others are skipped silently.
  if (!world) return;
  cBody* target = primary && primary->GetEntity() ? primary->GetEntity() : nullptr;
  cModule* module = target ? static_cast<cModule*>(target) : static_cast<cModule*>(world);
  const cString propertyName = command->GetArgument(0)->Text();
  const cString refused = cString("Cannot set entity property '") + propertyName + "'. ";
  cProperty* property = module->FindProperty(propertyName);
  if (!property) {
    Log(refused + "'" + module->name + "' has no such property.", 2);
    return;
  }
  // Refreshed first: a position holds its three values only once it has been read.
  if (property->GetId() >= 0) module->UpdateProperty(property);
  const bool text = property->IsString();
  // The first argument is the property's name, so what remains is the number of values.
  const int32_t valueCount = command->GetGivenArgumentCount() - 1;
  std::vector<float> values;
  if (text) {
    if (valueCount < 1) {
      Log(refused + "No text was given.", 2);
      return;
    }
    if (propertyName == "Name" && !IsUsableName(command->GetArgument(1)->Text())) {
      Log(refused + "A name is not empty and holds no '|', '/', '\"' or control character.", 2);
      return;
    }
  } else {
    // Fewer values than the property holds are accepted: two values for a property of three write
    // slots 0 and 1 and leave slot 2 alone.
    if (valueCount > property->GetCount()) {
      Log(refused + "It holds " + cString::FromInt(property->GetCount()) + " values.", 2);
      return;
    }
    // Every value is parsed before one is written, so "1 2 x" changes nothing instead of setting
    // the first two slots.
    for (int32_t i = 0; i < valueCount; ++i) {
      float v = 0.0f;
      if (!ReadNumber(command->GetArgument(i + 1), v)) {
        Log(refused + "'" + command->GetArgument(i + 1)->Text() + "' is not a number.", 2);
        return;
      }
      values.push_back(v);
    }
  }
  auto apply = [&](cModule* m) {
    if (text) {
      m->SetStringProperty(propertyName, command->GetArgument(1)->Text());
    } else {
      for (int32_t i = 0; i < static_cast<int32_t>(values.size()); ++i) m->SetProperty(propertyName, values[i], i);
    }
  };
  apply(module);
  // With the world as the target nothing further is changed, even if objects are selected.
  if (!target) return;
  const bool rename = propertyName == "Name";
  if (rename) RenameObjectsUnder(target);
  // A copy: renames re-sort the selection.
  std::vector<cEditorObject*> others;
  for (int32_t i = 0; i < selection.GetCount(); ++i) others.push_back(GetSelected(i));
  for (cEditorObject* other : others) {
    cBody* entity = other->GetEntity();
    if (!entity || entity == target) continue;
    cProperty* own = entity->FindProperty(propertyName);
    // The other entities may be of different classes. A property of the same name must also be of
    // the same kind, and below it must have room for the values given.
    if (!own || own->IsString() != text) continue;
    if (own->GetId() >= 0) entity->UpdateProperty(own);
    if (!text && static_cast<int32_t>(values.size()) > own->GetCount()) continue;
    apply(entity);
    if (text && rename) RenameObjectsUnder(entity);
  }
  // The tool names entities by their paths: it learns the new ones at once.
  if (rename) SendTreeData();
}

// Replaces the selection by the object at this path, written with "|" between levels. An unknown
// path, such as the default "null" when no object has it, clears the selection, and the tool is
// sent the world's properties.
void cEditor::SelectEntity(const cString& path) {
  const cString wanted = cString(kObjectPrefix) + path;
  cEditorObject* found = nullptr;
  for (int32_t i = 0; i < editorObjects.count && !found; ++i) {
    if (editorObjects[i]->name == wanted) found = editorObjects[i];
  }
  EmptySelection();
  primary = found;
  Select(found);
  SendEntityProperties();
}

// Stores what the next click in create mode will spawn. The class is not checked here;
// OnButtonDown gives up when the spawn returns null.
void cEditor::SetCreateParams(const cString& className, const cString& entityName) {
  if (!IsUsableName(entityName)) {
    Log(cString("Cannot set the create name '") + entityName +
            "'. A name is not empty and holds no '|', '/', '\"' or control character.",
        2);
    return;
  }
  createClass = className;
  createName = entityName;
}

// --- messages

void cEditor::Send(const cString& name, const cString& text) { gSend(name, text.CStr(), text.GetLength()); }

cString cEditor::TreeText() const {
  std::string text;
  for (int32_t i = 0; i < editorObjects.count; ++i) {
    const std::string name = editorObjects[i]->name.CStr();
    // Drops the prefix, so "EO_room|lamp" becomes the line "room|lamp". A name no longer than the
    // prefix gives an empty line, which keeps one line per object.
    if (name.size() > static_cast<size_t>(kObjectPrefixLength)) text += name.substr(kObjectPrefixLength);
    text += kLineEnd;
  }
  return cString(text.c_str());
}

void cEditor::SendTreeData() { Send("treedata", TreeText()); }

void cEditor::SendEntityTypeList() {
  if (!world) return;
  std::string text;
  for (int32_t i = 0; i < world->GetPrototypeCount(); ++i) {
    const cBody* prototype = world->GetPrototypeAt(i);
    if (!prototype) continue;
    bool listed = true;
    // Compares whole names with the excluded classes; one match is enough to leave the prototype
    // out of the list.
    for (const char* excluded : kNotCreatable) listed = listed && !(prototype->name == excluded);
    if (!listed) continue;
    text += prototype->name.CStr();
    text += kLineEnd;
  }
  Send("entitytypelist", cString(text.c_str()));
}

// Gives the path, the type and the saved properties, in that order. The path uses "/" here, unlike
// the "|" of the tree text, and the world stands under its plain name.
cString cEditor::PropertiesBlock(cModule* target) const {
  const cString path = target == world ? target->name : target->GetPathName(world, "/");
  return path + kLineEnd + target->GetType() + kLineEnd + target->SaveProperties();
}

// The primary comes first and each further selected entity follows after a separator line, so the
// tool can take the first block as the leading one. Without a primary the world's block is sent
// alone. The material list is requested before this message is sent.
void cEditor::SendEntityProperties() {
  if (cResourceManager* resources = cResourceManager::Instance()) resources->SendMaterialList();
  cModule* target = primary && primary->GetEntity() ? static_cast<cModule*>(primary->GetEntity()) : world;
  if (!target) return;
  std::string text = PropertiesBlock(target).CStr();
  if (target != world) {
    for (int32_t i = 0; i < selection.GetCount(); ++i) {
      cBody* entity = GetSelected(i)->GetEntity();
      if (!entity || entity == target) continue;
      text += kBlockSeparator;
      text += PropertiesBlock(entity).CStr();
    }
  }
  Send("entityproperties", cString(text.c_str()));
}

// Sends the render target's pixels as raw bytes, with the size in the message name. While the load
// screen is up, or when the texture cannot be had, nothing is sent and no error is logged.
void cEditor::SendScreen() {
  if (cGame* game = cGame::GetGame(); game && game->GetState() == cGame::kStateLoadScreen) return;
  cResourceManager* resources = cResourceManager::Instance();
  if (!resources) return;
  cResourceGuard guard;
  cMaterial* material = resources->GetMaterial(kRenderTarget, false);
  cTexture* texture = material ? material->FindLocalTexture("input") : nullptr;
  if (!texture) return;
  // Pixels drawn into the texture's channel data (ClearTexture, ClearChannel) reach its device
  // copy only with a material's update; the tool is sent what the texture holds now.
  texture->UpdateFromChannels();
  cTextureSurface* surface = texture->Lock(true);
  if (!surface || !surface->bits) {
    // A lock that returns a surface without pixels still has to be released.
    if (surface) texture->Unlock();
    return;
  }
  const int32_t width = surface->width, height = surface->height, bpp = surface->bytesPerPixel;
  // Worked out in 64 bits so that large sizes do not wrap; the total must then fit the 32-bit
  // length that the send function takes.
  const int64_t row = static_cast<int64_t>(width) * bpp;
  const int64_t size = row * height;
  // The picture as rows of width x bpp bytes, whatever padding the surface has after each row.
  if (width > 0 && height > 0 && bpp > 0 && row <= surface->pitch && size <= INT32_MAX) {
    std::string pixels(static_cast<size_t>(size), '\0');
    for (int32_t y = 0; y < height; ++y) {
      // Source rows are pitch bytes apart and target rows lie end to end. At width 3, 4 bytes per
      // pixel and pitch 16, row 1 is read at offset 16 and written at 12.
      std::memcpy(pixels.data() + y * row, surface->bits + static_cast<int64_t>(y) * surface->pitch, static_cast<size_t>(row));
    }
    // Released before sending, so the texture is not held locked while the message goes out.
    texture->Unlock();
    const cString name = cString("image ") + cString::FromInt(width) + " " + cString::FromInt(height);
    gSend(name, pixels.data(), static_cast<int32_t>(size));
    return;
  }
  texture->Unlock();
}

// --- input

void cEditor::OnEvent(cInterfaceObject* sender, int32_t event, int32_t userId, float a, float b, void* c) {
  // The button and wheel handlers below use the world without testing it, so this check has to
  // come first.
  if (!world || userId != 0) return;
  switch (event) {
    case cInterfaceObject::kEventMouseMove: world->SetPointerPosition(cVector3(a, b, 0.0f)); break;
    case cInterfaceObject::kEventMouseDown: OnButtonDown(static_cast<int32_t>(a)); break;
    case cInterfaceObject::kEventMouseUp: OnButtonUp(static_cast<int32_t>(a)); break;
    case cInterfaceObject::kEventMouseWheel: OnWheel(a); break;
    case cInterfaceObject::kEventKeyDown:
      // The flag blocks key presses but not releases, so shift cannot stay set when keys are
      // switched off while it is held.
      if (GetProperty("EnableKeys", 0) != 0.0f) OnKeyDown(static_cast<int32_t>(a));
      break;
    case cInterfaceObject::kEventKeyUp: {
      const int32_t key = static_cast<int32_t>(a);
      if (key == kKeyLeftShift || key == kKeyRightShift) shiftDown = false;
      break;
    }
    default: break;
  }
}

void cEditor::OnButtonDown(int32_t button) {
  // The button number indexes buttonHeld, so values outside 0 to 2 must stop here.
  if (button < 0 || button > 2) return;
  buttonHeld[button] = 1;
  // Both the drag threshold and the speed of camera flight are measured from this point.
  pressPosition = world->GetPointerPosition();
  pressed = nullptr;
  dragging = false;
  if (selectRayCast) {
    pressed = RayHit();
    if (pressed) {
      // In connect mode, pressing button 2 on another object links the primary to it, in that
      // direction.
      if (functionMode == kFmConnect && button == 2 && primary && primary != pressed) {
        primary->GetEntity()->ConnectTo(pressed->GetEntity(), false);
      }
      // Pressing an unselected object without shift drops the old selection. Pressing one that is
      // already selected keeps it, so a whole group can be dragged by any of its members.
      if (!IsSelected(pressed) && !shiftDown) {
        EmptySelection();
        primary = nullptr;
      }
      // Vertical dragging and turning start from these values, not from the last frame's.
      dragStartPosition = pressed->GetPosition();
      dragStartDirection = pressed->GetEntity()->GetDirection();
    }
  }
  cVector3 point;
  if (functionMode == kFmCreate && button == 0 && !pressed && RayTouchesSupportGrid(point)) {
    cBody* body = world->SpawnEntity(createName, createClass);
    if (!body) return;
    body->SetPosition(point);
    // Null when the class gets no proxy, such as PARTICLEHOLDER. The entity exists all the same,
    // and the lines below accept a null object.
    pressed = AddEditorObject(body);
    if (shiftDown) {
      Select(pressed);
    } else {
      // The new object becomes primary without being in the selection; releasing the button over
      // it or starting a drag can then select it.
      EmptySelection();
    }
    primary = pressed;
    body->Transform(cMatrix4(), true);
    SendTreeData();
    SendEntityProperties();
    if (supportGrid && primary) MoveSupportGridTo(primary->GetEntity()->GetPosition());
  }
}

void cEditor::OnButtonUp(int32_t button) {
  if (button < 0 || button > 2) return;
  buttonHeld[button] = 0;
  if (functionMode == kFmNone) return;
  // Counts as a click when no drag took place and the pointer is still over the object that was
  // pressed. With shift held, button 2 does not select.
  if (selectRayCast && !dragging && (button == 0 || button == 1 || !shiftDown) && pressed && pressed == RayHit()) {
    if (!shiftDown) {
      EmptySelection();
      primary = nullptr;
    }
    // This branch needs shift, since without it the selection was just emptied. Shift-clicking B
    // while A and B are selected removes B and makes A, the last one left, the primary.
    if (IsSelected(pressed)) {
      primary = nullptr;
      Deselect(pressed);
      if (selection.GetCount() > 0) primary = GetSelected(selection.GetCount() - 1);
    } else {
      Select(pressed);
      primary = pressed;
    }
    if (supportGrid && primary) MoveSupportGridTo(primary->GetPosition());
  }
  // Sent after every release, not just after clicks, so the tool also learns the positions and
  // directions that a drag has changed.
  SendEntityProperties();
  dragging = false;
}

void cEditor::OnWheel(float delta) {
  auto* camera = dynamic_cast<ceCamera*>(world->GetCamera());
  if (!camera || functionMode == kFmNone || functionMode == kFmSelect) return;
  // Ten units along the camera's own z axis. Only the sign of delta counts, so a faster turn of
  // the wheel does not give a longer step.
  const cVector3 step = InverseRotation(camera).TransformDirection(cVector3(0.0f, 0.0f, 10.0f));
  camera->SetPosition(delta > 0.0f ? camera->GetPosition() + step : camera->GetPosition() - step);
}

void cEditor::OnKeyDown(int32_t key) {
  ::Log(cString::FromFloat(static_cast<float>(key), 1, 2), 0, cString(), cString());
  if (key == kKeyLeftShift || key == kKeyRightShift) shiftDown = true;
  if (key == kKeyBackspace) {
    // Backspace drops the selection but keeps the entities; Delete removes the entities
    // themselves.
    EmptySelection();
    primary = nullptr;
    SendEntityProperties();
  }
  if (key == kKeyDelete) DeleteSelected();
}

// Entities inside another selected one go with it: deleting them first would leave the outer
// one's subtree holding freed bodies, deleting them after would read freed ones.
void cEditor::DeleteSelected() {
  std::vector<cBody*> doomed;
  for (int32_t i = 0; i < selection.GetCount(); ++i) {
    cBody* entity = GetSelected(i)->GetEntity();
    // Helpers and the camera can be selected, but Delete leaves them in the world.
    if (!entity || entity->IsInGroup("Helpers") || entity->GetType() == "CAMERA") continue;
    doomed.push_back(entity);
  }
  std::vector<cBody*> roots;
  for (cBody* entity : doomed) {
    bool inside = false;
    // With a room and the lamp inside it both selected, the lamp has an ancestor in the list, so
    // the room alone becomes a root and takes the lamp with it.
    for (cBody* other : doomed) inside = inside || (other != entity && other->IsAncestorOf(entity));
    if (!inside) roots.push_back(entity);
  }
  // Proxies go while their entities still exist. This also changes the selection, which is why the
  // entities were copied out of it beforehand.
  for (cBody* entity : doomed) RemoveEditorObject(FindEditorObject(entity));
  for (cBody* root : roots) world->DeleteBody(root);
  EmptySelection();
  primary = nullptr;
  SendTreeData();
}

// --- frame update

void cEditor::Update(float dt) {
  if (world) {
    cGameInterface* screen = world->GetInterface();
    if (editMode == 1) {
      world->SetEditing(true);
      // While editing, the interface sends its events to the editor. Otherwise they go to the
      // world, or to no handler if the world is not an event handler.
      if (screen) screen->SetHandler(this);
    } else {
      world->SetEditing(false);
      if (screen) screen->SetHandler(dynamic_cast<cEventHandler*>(world));
    }
    // Must come before the loop below, which reads each proxy's entity: the rebuild removes
    // proxies whose entities have left the world.
    if (world->IsEntityListChanged()) BuildHelpers();
  }
  if (layer) layer->SetVisible(true);
  if (selectRayCast && world) selectRayCast->SetPointerPosition(world->GetPointerPosition());

  const bool showEntities = GetProperty("View_Entities", 0) != 0.0f;
  const bool showNames = GetProperty("View_EntityNames", 0) != 0.0f;
  const bool showHelpers = GetProperty("View_Helpers", 0) != 0.0f;
  const bool showHelperObjects = GetProperty("View_HelperObjects", 0) != 0.0f;
  const bool showNulls = GetProperty("View_Nulls", 0) != 0.0f;
  cEditorObject* hit = RayHit();
  const cMatrix4 identity;
  for (int32_t i = 0; i < editorObjects.count; ++i) {
    cEditorObject* object = editorObjects[i];
    cBody* entity = object->GetEntity();
    cText& label = object->GetLabel();
    const bool helper = entity && entity->IsInGroup("Helpers");
    const bool null = entity && entity->IsInGroup("Nulls");
    // View_Helpers shows or hides the helper entity itself, while its proxy follows
    // View_HelperObjects below.
    if (helper) entity->SetActive(showHelpers);
    bool active = false;
    if (showEntities) {
      // An entity in both groups is treated as a helper. The name label needs its own flag as well
      // as a visible object.
      active = helper ? showHelperObjects : (null ? showNulls : true);
      label.SetActive(active && showNames);
    } else {
      label.SetActive(false);
    }
    object->SetActive(active);
    // Hidden proxies are taken out of hit testing, so a click cannot pick something that is not
    // shown.
    object->SetCanBeHit(active);
    object->SetCollides(active);
    object->Update(dt, dt);
    object->Transform(identity, true);
    if (selectRayCast) {
      // The primary counts as chosen even when it is not in the selection, as after creating an
      // entity without shift.
      const bool chosen = object == primary || IsSelected(object);
      const bool under = object == hit;
      object->SetDisplayState(chosen ? (under ? cEditorObject::kSelectedHovered : cEditorObject::kSelected)
                                     : (under ? cEditorObject::kHovered : cEditorObject::kIdle));
    }
    label.Update(dt, dt);
    label.Transform(identity, true);
  }

  if (world && world->ArePrototypesCreated() && editMode == 1) {
    FlyCamera(dt);
    Drag();
  }
  if (world && world->ArePrototypesCreated() && layer && world->GetLayer()) {
    // Copies the translation alone, so the editor's layer follows the world's view without taking
    // over its rotation.
    layer->GetView().SetTranslation(world->GetLayer()->GetView().GetTranslation());
  }
}

// Moves the camera while a button is held. Like Drag, it tests a range of modes and so depends on
// the order of the constants from fm_camera to fm_connect.
void cEditor::FlyCamera(float dt) {
  if (functionMode < kFmCamera || functionMode > kFmConnect) return;
  auto* camera = dynamic_cast<ceCamera*>(world->GetCamera());
  if (!camera) return;
  // The offset from the press point acts as a speed, not a distance: the camera keeps moving while
  // the pointer rests. An offset of 50 with dt 2 moves it 50 x 2 x 0.2 = 20 units.
  const cVector3 d = world->GetPointerPosition() - pressPosition;
  if (buttonHeld[0] && !pressed) {
    const cVector3 move = InverseRotation(camera).TransformDirection(cVector3(d.x, -d.y, d.z));
    camera->SetPosition(camera->GetPosition() + move * (dt * 0.2f));
  } else if (buttonHeld[1] && !pressed) {
    const cVector3 move = InverseRotation(camera).TransformDirection(cVector3(d.x, 0.0f, -d.y));
    camera->SetPosition(camera->GetPosition() + move * (dt * 0.2f));
  } else if (buttonHeld[2]) {
    // Button 2 turns the camera even when the press hit an object, because dragging uses buttons 0
    // and 1. The third angle stays as it is.
    const cVector3 angles = camera->GetAngles();
    camera->SetAngles(cVector3(angles.x - d.y * dt * 0.002f, angles.y - d.x * dt * 0.002f, angles.z));
  }
}

void cEditor::Drag() {
  if (functionMode < kFmMove || functionMode > kFmConnect) return;
  const cVector3 pointer = world->GetPointerPosition();
  // Small movements below the threshold remain a click for OnButtonUp. Once a drag has begun, it
  // goes on even if the pointer returns to where it started.
  if (!dragging && (buttonHeld[0] || buttonHeld[1]) && pressed && (pointer - pressPosition).Length() > kDragThreshold) {
    dragging = true;
    Select(pressed);
    primary = pressed;
    // Brings the grid to the object's position, so that the point where the ray meets it can serve
    // as the object's new place.
    if (supportGrid) MoveSupportGridTo(pressed->GetPosition());
  }
  if (!dragging || !pressed) return;
  cBody* moved = pressed->GetEntity();
  if (buttonHeld[0]) {
    cVector3 h;
    // When the ray misses the grid, nothing moves in this frame and the drag stays active.
    if (!RayTouchesSupportGrid(h)) return;
    const cVector3 p = moved->GetPosition();
    if (functionMode == kFmMove) {
      // One offset for the whole selection keeps its members' spacing. With the pressed entity at
      // (2,0,0) and the hit at (5,1,0), an entity at (10,0,0) goes to (13,1,0).
      const cVector3 delta = h - p;
      for (int32_t i = 0; i < selection.GetCount(); ++i) {
        cBody* entity = GetSelected(i)->GetEntity();
        entity->SetPosition(entity->GetPosition() + delta);
      }
      moved->SetPosition(h);
    } else if (functionMode == kFmRotate) {
      const cVector3 d = h - p;
      const float length = d.Length();
      // With the hit exactly on the entity there is no direction to turn to, and the division
      // below would be by zero.
      if (length == 0.0f) return;
      // Scales the new direction to the horizontal length of the old one. From a start of (3,4,1),
      // that length is 5; with d = (0,10,0), s is 0.5 and the result is (0,5,1).
      const float s = std::sqrt(dragStartDirection.x * dragStartDirection.x + dragStartDirection.y * dragStartDirection.y) / length;
      const cVector3 direction(d.x * s, d.y * s, dragStartDirection.z + d.z * s);
      for (int32_t i = 0; i < selection.GetCount(); ++i) GetSelected(i)->GetEntity()->SetDirection(direction);
    }
  } else if (buttonHeld[1]) {
    const float dy = pointer.y - pressPosition.y;
    if (functionMode == kFmMove) {
      // Measured from the start of the press, so repeated frames do not add up: dy = 30 puts the
      // entity 3 units above its starting height however long the button is held.
      const cVector3 target(dragStartPosition.x, dragStartPosition.y, dragStartPosition.z + dy * 0.1f);
      const cVector3 delta = target - moved->GetPosition();
      for (int32_t i = 0; i < selection.GetCount(); ++i) {
        cBody* entity = GetSelected(i)->GetEntity();
        entity->SetPosition(entity->GetPosition() + delta);
      }
      // The loop has already moved this entity by delta; setting the target again removes any
      // rounding error.
      moved->SetPosition(target);
    } else if (functionMode == kFmRotate) {
      // Tilts by changing z alone, so dy = 100 adds 0.5 to the starting value. The whole selection
      // takes on the pressed entity's direction and loses its individual ones.
      const cVector3 direction(dragStartDirection.x, dragStartDirection.y, dragStartDirection.z + dy * 0.005f);
      for (int32_t i = 0; i < selection.GetCount(); ++i) GetSelected(i)->GetEntity()->SetDirection(direction);
    }
  }
}
