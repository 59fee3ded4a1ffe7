// A push arrow beside the board: a flat arrow sprite at one end of a row or column that the player
// points at and clicks to push the next token into that line. The level places, turns and colours
// the arrows; the arrow only builds its sprite and keeps a clock. It has no properties of its own
// and applies none: a script line that sets one changes the stored text only.
#pragma once
#include "base/Maths.h"
#include "scene/cpSphere.h"

class cSprite;

class ceArrow : public cpSphere {
 public:
  QV_POOLED("ceArrow")

  ceArrow();

  // Passes every command to the body's.
  void ExecuteCommand(cCommand* command) override;
  // Nothing, not even the bases' properties.
  void UpdateProperty(cProperty* property) override {}
  void CommitProperty(cProperty* property) override {}
  // Builds the sprite; the arrow stays out of "PhysicsEntities".
  void OnSpawn() override;
  void Update(float stepDt, float frameDt) override;
  cBody* Spawn(const cString& newName) override;

  // A colour fade of the sprite, when there is one.
  void FadeTo(ARGB colour, float time);

  cSprite* GetSprite() const { return sprite; }
  float GetClock() const { return clock; }

 private:
  cSprite* sprite = nullptr;
  float clock = 0.0f;  // seconds in the world
};
