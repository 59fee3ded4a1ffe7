/*
 * Derives a scene body's world box, which the hash space reads to pick cells, and keeps the
 * two-way links between the body and its sections intact when it is renamed or destroyed.
 */
#include "scene/cBoundedObject.h"

#include <cstring>

#include "core/cConsole.h"
#include "scene/cHashSpace.h"

cBoundedObject::~cBoundedObject() {
  // Must run before the arrays are freed: RemoveObject walks sections to take this object out of
  // each section's list.
  if (hashSpace) hashSpace->RemoveObject(this);
  sections.byName.Free();
  sections.byKey.Free();
}

void cBoundedObject::UpdateWorldBox() {
  const cVector3 p = localMatrix.GetRow(3);
  worldBox.min = localBox.min + p;
  worldBox.max = localBox.max + p;
}

void cBoundedObject::ComputeBoundingSphere() {
  ::Log("ComputeBoundingSphere function is not implemented.", 2, name, "BoundedObject");
  boundingRadius = 0.0f;
}

void cBoundedObject::ComputeBoundingBox() {
  const float r = boundingRadius;
  localBox.min = cVector3(-r, -r, -r);
  localBox.max = cVector3(r, r, r);
  const cVector3 p = localMatrix.GetRow(3);
  worldBox.min = localBox.min + p;
  worldBox.max = localBox.max + p;
}

void cBoundedObject::OnRenamed() {
  cBody::OnRenamed();
  for (int32_t i = 0; i < sections.GetCount(); ++i) {
    cSearchableArray& list = static_cast<cHashSection*>(sections.Get(i))->objects;
    if (list.Remove(this)) list.AddKeepName(this);
  }
}

// RemoveObject leaves the old cell indices in cellRange, so the tests before Related keep out
// objects that are in no section.
bool cBoundedObject::IsNeighbour(const cBoundedObject* other) const {
  return other && other != this && hashSpace && other->hashSpace == hashSpace && sections.GetCount() > 0 &&
         other->sections.GetCount() > 0 && cHashSpace::Related(cellRange, other->cellRange);
}

bool cBoundedObject::NameOrder(const cBoundedObject* a, const cBoundedObject* b) {
  const int byName = std::strcmp(a->name.CStr(), b->name.CStr());
  if (byName != 0) return byName < 0;
  return a->order < b->order;
}

