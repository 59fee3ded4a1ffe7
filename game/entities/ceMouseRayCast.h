// The picking ray: every update it lays a segment from 10 to 1000 units in front of the eye of a
// layer's view, through the mouse pointer, and reports the entity nearest the segment's start
// among the contacts the physics world found for it in its last step (so one step old). Target
// groups limit what counts: with none every contact does. The ray records its contacts, so they
// push nothing, and nothing else can hit it.
//
//   ray->SetViewLayer(worldLayer);
//   ray->AddTargetGroup("Collectibles");
//   ray->SetPointerPosition(pointer);  // interface units: 1200 high, the virtual width wide
//   cPhysicsEntity* picked = ray->GetHit();
#pragma once
#include "base/Maths.h"
#include "base/cSearchableArray.h"
#include "scene/cpLine.h"

class cBody;
class cLayer;

class ceMouseRayCast : public cpLine {
 public:
  QV_POOLED("ceMouseRayCast")

  // Eye-space depths of the segment's ends, and tan of half the vertical field of view.
  static constexpr float kNear = 10.0f;
  static constexpr float kFar = 1000.0f;

  ceMouseRayCast();
  // Leaves "Helpers" first.
  ~ceMouseRayCast() override;

  // Joins "Helpers", then the physics entity's.
  void OnSpawn() override;
  // The segment through the pointer and the nearest hit, then the physics step. Without a view
  // layer only the physics step; a view that cannot be inverted gives no hit.
  void Update(float stepDt, float frameDt) override;
  cBody* Spawn(const cString& newName) override;

  void SetViewLayer(cLayer* layer) { viewLayer = layer; }
  void SetPointerPosition(const cVector3& p) { pointerPosition = p; }
  cPhysicsEntity* GetHit() const { return hit; }
  // The interpreter's group of that name, unless one of that name is in the list.
  void AddTargetGroup(const cString& groupName);
  int32_t GetTargetGroupCount() const { return targetGroups.GetCount(); }
  // A body about to be deleted is no longer the hit.
  void ForgetBody(const cBody* body);

 private:
  // Places the segment through the pointer under the view; false when the view has no inverse.
  bool PlaceSegment();
  bool CountsAsTarget(const cPhysicsEntity* other) const;
  void FindHit();

  cLayer* viewLayer = nullptr;
  cVector3 pointerPosition;
  cPhysicsEntity* hit = nullptr;
  cSearchableArray targetGroups;  // of cGroup*, owned by the interpreter
};
