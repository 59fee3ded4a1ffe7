/*
 * Places models in a tree of modules and carries matrices, time and removal down that tree. Each
 * frame Update runs the models' clocks and the children, and Transform then hands each world
 * matrix to the level below. Links between bodies are stored at both ends, so Link, Unlink,
 * OnRenamed and the destructor work on the partner's lists as well as their own. Scripts and the
 * editor reach the same state through command and property ids.
 */
#include "scene/cBody.h"

#include <string>

#include "core/cCommand.h"
#include "core/cInterpreter.h"
#include "core/cProperty.h"
#include "render/cMaterial.h"
#include "scene/cModel.h"

cBody::cBody() {
  SetType("BODY");
  models.grow = 16;
  RegisterProperty("Position", kPropPosition, 0.0f, 0);
  RegisterProperty("Direction", kPropDirection, 0.0f, 0);
  RegisterCommandsOnce();
}

// The links go first, so that no partner is left holding a pointer to a deleted body.
cBody::~cBody() {
  DisconnectAllOutgoing();
  DisconnectAllIncoming();
  DeleteChildren();
  connectionsOut.byName.Free();
  connectionsOut.byKey.Free();
  connectionsIn.byName.Free();
  connectionsIn.byKey.Free();
  models.Free();
}

// The check goes by type name, so the commands are added once per type and not per body. SetType
// must come before this call.
void cBody::RegisterCommandsOnce() {
  cInterpreter* interpreter = GetInterpreter();
  if (!interpreter || interpreter->IsTypeRegistered(GetType())) return;
  interpreter->AddCommand(this, kCmdConnectTo, "ConnectTo entity");
  interpreter->AddCommand(this, kCmdDisconnectFrom, "DisconnectFrom entity");
}

void cBody::RegisterMaterialProperties() {
  if (models.GetCount() != 1) return;
  const int32_t count = models[0]->GetSubMeshCount();
  for (int32_t i = 0; i < count && i < kMaterialPropertyCount; ++i) {
    const cString propertyName = cString("Material") + cString::FromInt(i);
    if (HasProperty(propertyName)) continue;
    // The id carries the sub-mesh index: sub-mesh 2 gets id 5, and UpdateProperty and
    // CommitProperty subtract kPropMaterial0 to get 2 back.
    RegisterStringProperty(propertyName, kPropMaterial0 + i, "SYSTEM/lighted", 0);
  }
}

// Only the parent's direct children are searched. A body without a parent, an unknown name and a
// child that is no body all give null, and ExecuteCommand then does nothing.
cBody* cBody::FindSibling(const cCommand* command) const {
  cModule* parent = GetParent();
  if (!parent) return nullptr;
  return dynamic_cast<cBody*>(parent->FindChild(command->GetArgument(0)->Text()));
}

void cBody::ExecuteCommand(cCommand* command) {
  if (!command) return;
  switch (command->GetId()) {
    case kCmdConnectTo:
      if (cBody* other = FindSibling(command)) ConnectTo(other, false);
      break;
    case kCmdDisconnectFrom:
      if (cBody* other = FindSibling(command)) DisconnectFrom(other, false);
      break;
    default:
      break;
  }
}

// Fills the property from the body's present state when it is read; CommitProperty is the way
// back. Ids not known here go on to the module.
void cBody::UpdateProperty(cProperty* property) {
  const int32_t id = property->GetId();
  if (id == kPropPosition) {
    const cVector3 p = GetPosition();
    property->SetVector3(p.x, p.y, p.z);
  } else if (id == kPropDirection) {
    const cVector3 d = GetDirection();
    property->SetVector3(d.x, d.y, d.z);
  } else if (id >= kPropMaterial0 && id < kPropMaterial0 + kMaterialPropertyCount) {
    // A read never adds sub-meshes to a model that has fewer.
    const int32_t subMesh = id - kPropMaterial0;
    cModel* model = models.GetCount() > 0 ? models[0] : nullptr;
    cMaterial* material =
        model && subMesh < model->GetSubMeshCount() ? model->GetMaterial(subMesh) : nullptr;
    property->SetText(material ? material->GetName() : cString());
  } else {
    cModule::UpdateProperty(property);
  }
}

void cBody::CommitProperty(cProperty* property) {
  const int32_t id = property->GetId();
  if (id == kPropPosition) {
    SetPosition(property->GetVector3());
  } else if (id == kPropDirection) {
    SetDirection(property->GetVector3());
  } else if (id >= kPropMaterial0 && id < kPropMaterial0 + kMaterialPropertyCount) {
    if (models.GetCount() > 0) models[0]->SetMaterialName(id - kPropMaterial0, property->GetText());
  } else {
    cModule::CommitProperty(property);
  }
}

cString cBody::SaveScript(const cString& indent, bool recurse) {
  if (!GetSaved()) return cString();
  std::string out;
  // Only outgoing links are written, so each link is saved once, by the body it starts from.
  for (int32_t i = 0; i < connectionsOut.GetCount(); ++i) {
    out += indent.CStr();
    out += "ConnectTo \"";
    out += connectionsOut.Get(i)->name.CStr();
    out += "\"\r\n";
  }
  out += cModule::SaveScript(indent, recurse).CStr();
  return cString(out.c_str());
}

void cBody::SetPosition(const cVector3& position) { localMatrix.SetRow(3, position); }

void cBody::SetPositionXYZ(float x, float y, float z) { SetPosition(cVector3(x, y, z)); }

// Builds three unit rows at right angles, so any scale in the old rotation rows is lost. For (0,
// 1, 0), side is (0, 0, -1) x (0, 1, 0) = (1, 0, 0) and third is (1, 0, 0) x (0, 1, 0) = (0, 0,
// 1): the identity.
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
  // A removal is confirmed only by an update with time in it, so a paused frame with frameDt 0
  // leaves it pending.
  if (removed && frameDt > 0.0f) removalConfirmed = 1;
  cModule* parent = GetParent();
  // Comes before the early return, so a hidden body too gets its ancestors saved; SaveScript
  // writes nothing for an unsaved body.
  if (GetSaved() && parent && !parent->GetSaved()) MarkParentsPersistent();
  if (removed || hidden) return;
  // An inactive body stops only its own models; its children go on. Hidden or removed stops the
  // whole subtree.
  if (active && frameDt != 0.0f) {
    for (int32_t i = 0; i < models.GetCount(); ++i) models[i]->Update(frameDt);
  }
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    if (auto* child = dynamic_cast<cBody*>(GetChildAt(i))) child->Update(stepDt, frameDt);
  }
}

void cBody::Transform(const cMatrix4& parentMatrix, bool draw) {
  if (removed || hidden) return;
  // Must be done before the loop below, since the children take this matrix as their parent's. A
  // hidden body keeps the world matrix it last had.
  cMatrix4::Multiply(worldMatrix, localMatrix, parentMatrix);
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    if (auto* child = dynamic_cast<cBody*>(GetChildAt(i))) child->Transform(worldMatrix, draw);
  }
  if (active) {
    for (int32_t i = 0; i < models.GetCount(); ++i) models[i]->Transform(worldMatrix, draw);
  }
}

// Only sets flags: the body stays in the tree with its links and models, and Update confirms the
// removal later.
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
    // The direct parent may be a plain module, so it is marked here; a parent that is a body also
    // marks everything above it.
    parent->SetSaved(true);
    if (auto* body = dynamic_cast<cBody*>(parent)) body->MarkParentsPersistent();
  }
}

// Takes the model off the list without deleting it, so the caller must delete it from then on.
void cBody::RemoveModel(cModel* model) { models.RemoveValue(model); }

void cBody::DeleteModels() {
  for (int32_t i = 0; i < models.GetCount(); ++i) delete models[i];
  models.Free();
}

void cBody::MarkParentsPersistent() {
  for (cModule* m = GetParent(); m; m = m->GetParent()) m->SetSaved(true);
}

// --- connections ---

void cBody::Link(cBody* other) {
  if (connectionsOut.byName.Find(other) >= 0) return;  // by pointer, from the last entry down
  // Both ends are changed together: whatever stands in one body's outgoing list has its
  // counterpart in the other's incoming list.
  connectionsOut.AddKeepName(other);
  other->connectionsIn.AddKeepName(this);
}

void cBody::Unlink(cBody* other) {
  // When this side does not hold the link, the other side is not touched either;
  // DisconnectAllIncoming allows for that.
  if (connectionsOut.byName.Find(other) < 0) return;
  connectionsOut.Remove(other);
  other->connectionsIn.Remove(this);
}

void cBody::ConnectTo(cBody* other, bool bothWays) {
  if (!other) return;
  Link(other);
  if (bothWays) other->Link(this);
}

void cBody::DisconnectFrom(cBody* other, bool bothWays) {
  if (!other) return;
  Unlink(other);
  if (bothWays) other->Unlink(this);
}

void cBody::DisconnectAllOutgoing() {
  // Each round takes the last entry, which Unlink is sure to find, so the list shrinks by one
  // until it is empty.
  while (connectionsOut.GetCount() > 0) {
    Unlink(static_cast<cBody*>(connectionsOut.Get(connectionsOut.GetCount() - 1)));
  }
}

void cBody::DisconnectAllIncoming() {
  while (connectionsIn.GetCount() > 0) {
    cBody* partner = static_cast<cBody*>(connectionsIn.Get(connectionsIn.GetCount() - 1));
    partner->Unlink(this);
    // A partner that lost its side of the link must not keep this loop going.
    connectionsIn.Remove(partner);
  }
}

// The partners' lists are sorted by this body's name, so it is taken out and added again under the
// new one. Its own two lists are sorted by the partners' names and need no change.
void cBody::OnRenamed() {
  for (int32_t i = 0; i < connectionsIn.GetCount(); ++i) {
    cSearchableArray& list = static_cast<cBody*>(connectionsIn.Get(i))->connectionsOut;
    if (list.Remove(this)) list.AddKeepName(this);
  }
  for (int32_t i = 0; i < connectionsOut.GetCount(); ++i) {
    cSearchableArray& list = static_cast<cBody*>(connectionsOut.Get(i))->connectionsIn;
    if (list.Remove(this)) list.AddKeepName(this);
  }
}

// --- tree ---

namespace {
void DeleteSubtree(cModule* module) {
  while (module->GetChildCount() > 0) {
    // Index 0 every time, because taking a child out moves the next one to the front.
    cModule* child = module->GetChildAt(0);
    DeleteSubtree(child);
    // A module's destructor takes it out of its parent's table.
    if (module->GetChildCount() > 0 && module->GetChildAt(0) == child) module->RemoveChild(child);
    delete child;
  }
}
}  // namespace

// Deletes the models too, but leaves the body's connections as they are.
void cBody::DeleteChildren() {
  DeleteSubtree(this);
  DeleteModels();
}

// The cursor belongs to the module, so two walks over the same body's children must not be nested.
// Children that are no bodies are passed over.
cBody* cBody::NextVisibleChild(bool restart) {
  if (!IsVisible()) return nullptr;
  for (cModule* child = GetChild(restart); child; child = GetChild(false)) {
    auto* body = dynamic_cast<cBody*>(child);
    if (body && body->IsVisible()) return body;
  }
  return nullptr;
}
