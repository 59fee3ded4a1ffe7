// The world editor: the module "Editor" (class id "EDITOR") that the external editor tool drives
// over the editor link. It keeps one editor object per editable entity of the game's world (the
// world's children, or all its descendants with View_SubObjects), a selection among them sorted by
// name with a primary object whose entity property edits reach, and three helpers of its own in
// the world: the grids "MainGrid" and "SupportGrid" and the picking ray "SelectRayCast". It
// answers the tool with "treedata", "entitytypelist", "materiallist" + "entityproperties" and
// "image W H". While editing it takes the in-game interface's mouse and key events: clicks
// select, Shift toggles, and the function modes fly the camera, move, turn, create and connect.
//
//   editor->SetWorld(world);               // BuildHelpers: with EditMode 0 an empty "treedata"
//   Execute("*/Editor/EditMode 1");        // helpers spawned, one editor object per entity
//   editor->Update(dt);                    // every frame the world is shown
//
// Lines from the tool are outside input: a value a command cannot use is logged and changes
// nothing.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"
#include "base/cSearchableArray.h"
#include "base/cString.h"
#include "core/cEventHandler.h"
#include "core/cModule.h"

class cBody;
class cEditorObject;
class cGameWorld;
class cLayer;
class ceGrid;
class ceMouseRayCast;

class cEditor : public cModule, public cEventHandler {
 public:
  QV_POOLED("cEditor")

  static constexpr int32_t kLayerSortKey = 192;
  // A pointer that travels further than this from the press drags the pressed object.
  static constexpr float kDragThreshold = 10.0f;

  enum FunctionMode : int32_t {
    kFmNone = 0,
    kFmSelect = 1,
    kFmCamera = 2,
    kFmMove = 3,
    kFmRotate = 4,
    kFmCreate = 5,
    kFmConnect = 6,
  };
  enum CommandId : int32_t {
    kCmdGetScreen = 0,
    kCmdEditMode = 1,
    kCmdFunctionMode = 2,
    kCmdSetEntityProperty = 3,
    kCmdSendSelectInfo = 4,
    kCmdSelectEntity = 5,
    kCmdSetCreateParams = 6,
    kCmdDisconnectSelected = 7,
    kCmdRebuildFoliage = 8,
  };
  enum PropertyId : int32_t {
    kPropViewEntities = 0,
    kPropViewEntityNames = 1,
    kPropViewPhysics = 2,
    kPropViewModels = 3,
    kPropViewHelpers = 4,
    kPropViewHelperObjects = 5,
    kPropViewWireframe = 6,
    kPropViewTextures = 7,
    kPropViewMaterials = 8,
    kPropViewParticles = 9,
    kPropViewLighting = 10,
    kPropViewPostProcessing = 11,
    kPropViewSubObjects = 12,
    kPropViewNulls = 13,
    kPropViewConnections = 14,
    kPropEnableKeys = 15,
  };
  // Scan codes and mouse buttons as the input layer numbers them.
  static constexpr int32_t kKeyLeftShift = 42;
  static constexpr int32_t kKeyRightShift = 54;
  static constexpr int32_t kKeyBackspace = 14;
  static constexpr int32_t kKeyDelete = 211;

  // How messages leave for the tool; the application's link unless a test sets another.
  using SendFunction = void (*)(const cString& name, const char* payload, int32_t length);
  static void SetSendFunction(SendFunction send);

  // The editor there is (one at a time), or null; the world tells it of the bodies it deletes.
  static cEditor* GetInstance();

  cEditor();
  // Clears the selection (objects and helpers go), then the layer.
  ~cEditor() override;

  void ExecuteCommand(cCommand* command) override;
  void UpdateProperty(cProperty* property) override;
  void CommitProperty(cProperty* property) override;
  void OnEvent(cInterfaceObject* sender, int32_t event, int32_t userId, float a, float b, void* c) override;

  void SetWorld(cGameWorld* gameWorld);
  cGameWorld* GetWorld() const { return world; }
  // Every editor object goes, the last first; then SupportGrid, MainGrid and SelectRayCast.
  void ClearSelection();
  void BuildHelpers();
  void Update(float dt);

  // Null for the picking ray, PARTICLEHOLDER and CAMERA bodies and entities that have one.
  cEditorObject* AddEditorObject(cBody* entity);
  void RemoveEditorObject(cEditorObject* object);
  // The world deletes a body: the editor objects of it and its descendants go at once.
  void ForgetBody(const cBody* body);

  void SendTreeData();
  void SendEntityTypeList();
  void SendEntityProperties();
  void SendScreen();

  int32_t GetEditMode() const { return editMode; }
  int32_t GetFunctionMode() const { return functionMode; }
  cLayer* GetLayer() const { return layer; }
  int32_t GetEditorObjectCount() const { return editorObjects.count; }
  cEditorObject* GetEditorObject(int32_t index) const { return editorObjects[index]; }
  // The editor object of that entity, or null.
  cEditorObject* FindEditorObject(const cBody* entity) const;
  int32_t GetSelectionCount() const { return selection.GetCount(); }
  cEditorObject* GetSelected(int32_t index) const;
  bool IsSelected(const cEditorObject* object) const;
  cEditorObject* GetPrimary() const { return primary; }
  cEditorObject* GetPressed() const { return pressed; }
  ceGrid* GetMainGrid() const { return mainGrid; }
  ceGrid* GetSupportGrid() const { return supportGrid; }
  ceMouseRayCast* GetSelectRayCast() const { return selectRayCast; }
  bool IsShiftDown() const { return shiftDown; }
  bool IsDragging() const { return dragging; }
  const cString& GetCreateName() const { return createName; }
  const cString& GetCreateClass() const { return createClass; }

 private:
  void RegisterCommands();
  void RegisterProperties();
  // The text of the tree and of one entity's properties block.
  cString TreeText() const;
  cString PropertiesBlock(cModule* target) const;
  void Send(const cString& name, const cString& text);

  void SetEntityProperty(const cCommand* command);
  void SelectEntity(const cString& path);
  void SetCreateParams(const cString& className, const cString& entityName);
  void SpawnHelpers();
  // Objects whose entities left the world, found by identity among its bodies.
  void RemoveStaleObjects(bool subObjects);
  void AddObjectsFor(cModule* parent, bool subObjects);

  void Select(cEditorObject* object);
  void Deselect(cEditorObject* object);
  void EmptySelection();
  // Renames the editor objects of the entity and its descendants after their paths, keeping the
  // selection sorted.
  void RenameObjectsUnder(const cBody* entity);
  // The editor object the picking ray hits now, or null.
  cEditorObject* RayHit() const;
  bool RayTouchesSupportGrid(cVector3& point) const;
  void MoveSupportGridTo(const cVector3& position);

  void OnButtonDown(int32_t button);
  void OnButtonUp(int32_t button);
  void OnWheel(float delta);
  void OnKeyDown(int32_t key);
  void DeleteSelected();
  void FlyCamera(float dt);
  void Drag();

  cLayer* layer = nullptr;
  cGameWorld* world = nullptr;
  cArray<cEditorObject*> editorObjects;
  int32_t editMode = 0;
  int32_t functionMode = kFmNone;
  int32_t buttonHeld[3] = {0, 0, 0};
  cVector3 pressPosition;
  bool shiftDown = false;
  bool dragging = false;
  ceGrid* mainGrid = nullptr;
  ceGrid* supportGrid = nullptr;
  ceMouseRayCast* selectRayCast = nullptr;
  cSearchableArray selection;  // of cEditorObject*, by name, not owned
  cEditorObject* primary = nullptr;
  cEditorObject* pressed = nullptr;
  cVector3 dragStartPosition;
  cVector3 dragStartDirection;
  cString createName = "Unnamed";
  cString createClass = "WAYPOINT";
  bool treeChanged = false;
};
