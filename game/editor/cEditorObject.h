// The editor's handle on one editable entity: a pickable sphere that follows the entity and draws,
// in the world's layer, a flat marker ring whose colour, corners and size tell the entity's kind
// and whose look tells whether it is hovered or selected; an arrow along the entity's direction;
// for physical entities an arrow against the velocity; a red arrow towards every body the entity
// is connected to; and a floating label "name[CLASSID]".
//
//   auto* eo = new cEditorObject(entity);   // display state 1, pick radius 4.0
//   eo->SetDisplayState(3);                 // selected: the kind's colour stays on the arrow only
//   eo->Update(dt, dt);                     // follows the entity, relabels, re-aims the arrows
#pragma once
#include <cstdint>

#include "base/cArray.h"
#include "gui/cText.h"
#include "scene/cpSphere.h"

class cRadialPoly;

class cEditorObject : public cpSphere {
 public:
  QV_POOLED("cEditorObject")

  static constexpr float kPickRadius = 4.0f;
  enum DisplayState : int32_t { kIdle = 1, kHovered = 2, kSelected = 3, kSelectedHovered = 6 };

  explicit cEditorObject(cBody* editedEntity);
  // Leaves "EOs"; the arrows go with the model list.
  ~cEditorObject() override;

  // Joins "EOs" only: an editor object is no physical entity of the world.
  void OnSpawn() override;
  // Follows the entity (nothing at all without one), then the physics entity's update, which
  // recomputes the bounds after a radius change.
  void Update(float stepDt, float frameDt) override;

  // Restyles for 1 idle, 2 hovered, 3 selected, 6 selected and hovered; 4, 5 and others keep
  // the rings and the label's format. The same state again changes nothing.
  void SetDisplayState(int32_t state);
  void SetConnectionArrowCount(int32_t n);

  cBody* GetEntity() const { return entity; }
  int32_t GetDisplayState() const { return displayState; }
  cText& GetLabel() { return label; }
  cRadialPoly* GetMarker() const { return marker; }
  cRadialPoly* GetDirectionArrow() const { return directionArrow; }
  cRadialPoly* GetVelocityArrow() const { return velocityArrow; }
  int32_t GetConnectionArrowCount() const { return connectionArrows.count; }
  cRadialPoly* GetConnectionArrow(int32_t index) const { return connectionArrows[index]; }

 private:
  cString LabelText() const;

  cBody* entity = nullptr;
  cRadialPoly* marker = nullptr;
  cRadialPoly* directionArrow = nullptr;
  cRadialPoly* velocityArrow = nullptr;
  cArray<cRadialPoly*> connectionArrows;
  cText label;
  int32_t displayState = 0;
};
