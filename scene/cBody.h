// Scene bodies: modules that place models in a scene. A body has a local matrix (row 1 the
// direction, row 3 the position), a world matrix computed from its parent's every frame, a list
// of models it owns and draws with that matrix, child bodies that follow it, and one-way
// connections to other bodies that scripts and the editor make and that saves keep. Layers hold
// bodies and update and transform them every frame. Every entity, widget and bone is a body.
//
//   a->ConnectTo(b, false);          // a's outgoing list holds b, b's incoming list holds a
//   a->Execute("ConnectTo \"b\"");   // the same by script: b is a's sibling
//
// The connection lists hold bodies by name but never rename them: equal names stand side by side,
// and a renamed body re-sorts itself in every list that holds it. Deleting a body takes it out of
// every connection both ways, then deletes its whole subtree and its models.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"
#include "base/cSearchableArray.h"
#include "core/cModule.h"

class cModel;

class cBody : public cModule {
 public:
  QV_POOLED("cBody")

  // Property ids; the material properties follow as kPropMaterial0 + sub-mesh index.
  static constexpr int32_t kPropPosition = 1;
  static constexpr int32_t kPropDirection = 2;
  static constexpr int32_t kPropMaterial0 = 3;
  static constexpr int32_t kMaterialPropertyCount = 20;
  // Command ids.
  static constexpr int32_t kCmdConnectTo = 0;
  static constexpr int32_t kCmdDisconnectFrom = 1;

  cBody();
  // Connections out, then in, then the subtree and the models.
  ~cBody() override;

  void ExecuteCommand(cCommand* command) override;
  void UpdateProperty(cProperty* property) override;
  void CommitProperty(cProperty* property) override;
  // The connection lines, then the module's text. Empty when the body is not saved.
  cString SaveScript(const cString& indent, bool recurse) override;

  // Called when the body enters the world.
  virtual void OnSpawn() {}
  virtual void SetPosition(const cVector3& position);
  virtual void SetPositionXYZ(float x, float y, float z);
  // stepDt is the physics step, frameDt the frame time.
  virtual void Update(float stepDt, float frameDt);
  // World matrix = local x parent; then the children, then (when active) the models.
  virtual void Transform(const cMatrix4& parentMatrix, bool draw);
  virtual void MarkRemoved();
  // The body itself cannot clone: logs and answers null.
  virtual cBody* Spawn(const cString& newName);
  // Looks along d (the default (0, 1, 0) gives the identity rotation); keeps the position.
  virtual void SetDirection(const cVector3& direction);

  // "ConnectTo" and "DisconnectFrom" for this body's class id, unless the class id has commands
  // already. The constructor does it for "BODY"; a class with an id of its own calls it.
  void RegisterCommandsOnce();
  // "Material0" ... for the first twenty sub-meshes of the only model; nothing unless the body
  // has exactly one model. Names already registered are skipped.
  void RegisterMaterialProperties();

  // Models: the body owns them.
  void AddModel(cModel* model);
  void RemoveModel(cModel* model);
  void DeleteModels();
  int32_t GetModelCount() const { return models.GetCount(); }
  cModel* GetModel(int32_t index) const { return models[index]; }

  // Connections. bothWays repeats the operation with the roles exchanged.
  void ConnectTo(cBody* other, bool bothWays);
  void DisconnectFrom(cBody* other, bool bothWays);
  void DisconnectAllOutgoing();
  void DisconnectAllIncoming();
  bool IsConnectedTo(const cBody* other) const { return connectionsOut.FindObject(other) >= 0; }
  int32_t GetConnectionCount() const { return connectionsOut.GetCount(); }
  cBody* GetConnection(int32_t index) const { return static_cast<cBody*>(connectionsOut.Get(index)); }
  int32_t GetIncomingCount() const { return connectionsIn.GetCount(); }
  cBody* GetIncoming(int32_t index) const { return static_cast<cBody*>(connectionsIn.Get(index)); }

  void MarkParentsPersistent();
  void DeleteChildren();
  // Child iteration with the module's cursor: restart goes to the first child, otherwise one on;
  // answers the first visible body from there. Null when this body is not visible or at the end.
  cBody* NextVisibleChild(bool restart);

  cVector3 GetPosition() const { return localMatrix.GetRow(3); }
  cVector3 GetDirection() const { return localMatrix.GetRow(1); }
  cVector3 GetWorldPosition() const { return worldMatrix.GetRow(3); }
  cVector3 GetWorldDirection() const { return worldMatrix.GetRow(1); }
  cMatrix4& GetLocalMatrix() { return localMatrix; }
  void SetLocalMatrix(const cMatrix4& m) { localMatrix = m; }
  cMatrix4& GetWorldMatrix() { return worldMatrix; }
  cBody* GetFirstChild() const { return dynamic_cast<cBody*>(GetChildAt(0)); }

  void SetActive(bool on) { active = on ? 1 : 0; }
  bool IsActive() const { return active != 0; }
  void SetHidden(bool on) { hidden = on ? 1 : 0; }
  bool IsHidden() const { return hidden != 0; }
  bool IsRemoved() const { return removed != 0; }
  bool IsRemovalConfirmed() const { return removalConfirmed != 0; }
  bool IsSolid() const { return solid != 0; }
  bool IsVisible() const { return active && !hidden; }

 protected:
  // Re-sorts this body in the partners' lists.
  void OnRenamed() override;

  cArray<cModel*> models;
  cMatrix4 localMatrix;
  cMatrix4 worldMatrix;
  uint8_t active = 1;
  uint8_t removed = 0;
  uint8_t removalConfirmed = 0;
  uint8_t hidden = 0;
  cSearchableArray connectionsOut;  // of cBody*, sorted by name
  cSearchableArray connectionsIn;   // of cBody*, sorted by name
  uint8_t solid = 0;  // widgets: exempt from wireframe drawing

 private:
  // The sibling named by the command's first argument, or null.
  cBody* FindSibling(const cCommand* command) const;
  // One direction of ConnectTo and DisconnectFrom.
  void Link(cBody* other);
  void Unlink(cBody* other);
};
