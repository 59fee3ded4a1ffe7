// Scene bodies: modules that place models in a scene. A body has a local matrix (row 1 the
// direction, row 3 the position), a world matrix computed from its parent's every frame, a list
// of models it owns and draws with that matrix, and child bodies that follow it. Layers hold
// bodies and update and transform them every frame.
//
// This is the part of the body that drawing needs: placement, models, the update and transform
// walks, visibility and removal flags. Connections, properties, commands and the save form come
// with the scene's own work.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"
#include "core/cModule.h"

class cModel;

class cBody : public cModule {
 public:
  QV_POOLED("cBody")

  cBody();
  // Deletes every descendant module, depth first, then the models.
  ~cBody() override;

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
  virtual void SetDirection(const cVector3& direction);

  // Models: the body owns them.
  void AddModel(cModel* model);
  void RemoveModel(cModel* model);
  void DeleteModels();
  int32_t GetModelCount() const { return models.GetCount(); }
  cModel* GetModel(int32_t index) const { return models[index]; }

  void MarkParentsPersistent();
  void DeleteChildren();

  cVector3 GetPosition() const { return localMatrix.GetRow(3); }
  cVector3 GetDirection() const { return localMatrix.GetRow(1); }
  cVector3 GetWorldPosition() const { return worldMatrix.GetRow(3); }
  cVector3 GetWorldDirection() const { return worldMatrix.GetRow(1); }
  cMatrix4& GetLocalMatrix() { return localMatrix; }
  void SetLocalMatrix(const cMatrix4& m) { localMatrix = m; }
  cMatrix4& GetWorldMatrix() { return worldMatrix; }

  void SetActive(bool on) { active = on ? 1 : 0; }
  bool IsActive() const { return active != 0; }
  void SetHidden(bool on) { hidden = on ? 1 : 0; }
  bool IsHidden() const { return hidden != 0; }
  bool IsRemoved() const { return removed != 0; }
  bool IsRemovalConfirmed() const { return removalConfirmed != 0; }
  bool IsSolid() const { return solid != 0; }
  bool IsVisible() const { return active && !hidden; }

 protected:
  cArray<cModel*> models;
  cMatrix4 localMatrix;
  cMatrix4 worldMatrix;
  uint8_t active = 1;
  uint8_t removed = 0;
  uint8_t removalConfirmed = 0;
  uint8_t hidden = 0;
  uint8_t solid = 0;  // widgets: exempt from wireframe drawing
};
