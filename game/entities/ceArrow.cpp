/*
 * Gives an arrow body its look: OnSpawn builds one half-transparent sprite, which FadeTo later
 * recolours, while Update advances a clock.
 */
#include "game/entities/ceArrow.h"

#include "scene/cSprite.h"

ceArrow::ceArrow() {
  SetType("ARROW");
  collides = 0;
}

void ceArrow::ExecuteCommand(cCommand* command) { cBody::ExecuteCommand(command); }

void ceArrow::OnSpawn() {
  sprite = new cSprite;
  if (!sprite) return;
  sprite->SetTextureName("tokens/token_fixarrow", 0, 0);
  sprite->SetMaterialName(0, "SYSTEM/y_token_creature");
  sprite->SetSize(4.1f, 4.1f);
  sprite->SetColor(0x80C0C0C0u);
  // Behind the board's surface as the viewer sees it.
  sprite->SetPosition(0.0f, 0.0f, 3.8f);
  // Flat: it turns with the arrow.
  sprite->SetBillboard(false);
  AddModel(sprite);
}

void ceArrow::Update(float stepDt, float frameDt) {
  // A removed arrow's clock stands still; only the body's own update runs for it.
  if (removed) {
    cBody::Update(stepDt, frameDt);
    return;
  }
  clock += stepDt;
  cPhysicsEntity::Update(stepDt, frameDt);
}

cBody* ceArrow::Spawn(const cString& newName) {
  auto* arrow = new ceArrow;
  if (arrow) arrow->SetName(newName);
  return arrow;
}

void ceArrow::FadeTo(ARGB colour, float time) {
  // Before OnSpawn there is no sprite, and the fade is dropped rather than kept for later.
  if (sprite) sprite->FadeToColor(colour, time);
}
