#include "scene/cBody.h"

#include "scene/cModel.h"

cBody::cBody() {
  SetType("BODY");
  models.grow = 16;
}

cBody::~cBody() {
  DeleteChildren();
  models.Free();
}

void cBody::SetPosition(const cVector3& position) { localMatrix.SetRow(3, position); }

void cBody::SetPositionXYZ(float x, float y, float z) { SetPosition(cVector3(x, y, z)); }

void cBody::SetDirection(const cVector3& direction) {
  cVector3 f = direction;
  if (f.x == 0.0f && f.y == 0.0f && f.z == 0.0f) f = cVector3(0, 1, 0);
  f.Normalize();
  const cVector3 up(0, 0, -1);
  cVector3 side = up.Cross(f);
  side.Normalize();
  const cVector3 third = side.Cross(f);
  localMatrix.SetRow(0, side);
  localMatrix.SetRow(1, f);
  localMatrix.SetRow(2, third);
  localMatrix.m[0][3] = localMatrix.m[1][3] = localMatrix.m[2][3] = 0.0f;
}

void cBody::Update(float stepDt, float frameDt) {
  if (removed && frameDt > 0.0f) removalConfirmed = 1;
  cModule* parent = GetParent();
  if (GetSaved() && parent && !parent->GetSaved()) MarkParentsPersistent();
  if (removed || hidden) return;
  if (active && frameDt != 0.0f) {
    for (int32_t i = 0; i < models.GetCount(); ++i) models[i]->Update(frameDt);
  }
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    if (auto* child = dynamic_cast<cBody*>(GetChildAt(i))) child->Update(stepDt, frameDt);
  }
}

void cBody::Transform(const cMatrix4& parentMatrix, bool draw) {
  if (removed || hidden) return;
  cMatrix4::Multiply(worldMatrix, localMatrix, parentMatrix);
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    if (auto* child = dynamic_cast<cBody*>(GetChildAt(i))) child->Transform(worldMatrix, draw);
  }
  if (active) {
    for (int32_t i = 0; i < models.GetCount(); ++i) models[i]->Transform(worldMatrix, draw);
  }
}

void cBody::MarkRemoved() {
  removed = 1;
  active = 0;
}

cBody* cBody::Spawn(const cString& newName) {
  Log("Cannot spawn Body '" + newName + "'. Spawn function not implemented.", 3);
  return nullptr;
}

void cBody::AddModel(cModel* model) {
  if (!model) return;
  SetSaved(true);
  models.Add(model);
  model->SetOwner(this);
  if (cModule* parent = GetParent()) {
    parent->SetSaved(true);
    if (auto* body = dynamic_cast<cBody*>(parent)) body->MarkParentsPersistent();
  }
}

void cBody::RemoveModel(cModel* model) { models.RemoveValue(model); }

void cBody::DeleteModels() {
  for (int32_t i = 0; i < models.GetCount(); ++i) delete models[i];
  models.Free();
}

void cBody::MarkParentsPersistent() {
  for (cModule* m = GetParent(); m; m = m->GetParent()) m->SetSaved(true);
}

namespace {
void DeleteSubtree(cModule* module) {
  while (module->GetChildCount() > 0) {
    cModule* child = module->GetChildAt(0);
    DeleteSubtree(child);
    // A module's destructor takes it out of its parent's table.
    if (module->GetChildCount() > 0 && module->GetChildAt(0) == child) module->RemoveChild(child);
    delete child;
  }
}
}  // namespace

void cBody::DeleteChildren() {
  DeleteSubtree(this);
  DeleteModels();
}
