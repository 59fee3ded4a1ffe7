// The in-game interface's task gauges: on a potion level the two vials with their fill,
// percentage, steam, bubbles and the texts and sparkles at 50 %, 75 % and full; on a scroll level
// the scroll gauge, its counter and its glowing stream.
#include <algorithm>
#include <cmath>

#include "base/Maths.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/entities/ceTextHolder.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"
#include "scene/cParticleSystem.h"
#include "scene/cSprite.h"

namespace {

// Tested in this order: only the first one a fill reaches in a frame counts.
struct Milestone {
  float threshold;
  const char* textId;
  int32_t sparkles;
};
constexpr Milestone kMilestones[] = {
    {0.99f, "GUI_POTIONFULL", 100},
    {0.74f, "GUI_POTION75", 50},
    {0.49f, "GUI_POTION50", 25},
};

// The gauges' pictures fill from the bottom, in a 384-unit-high frame.
constexpr float kGaugeSize = 384.0f;

void FillFromBottom(ciImagePanel* panel, float x, float h) {
  if (!panel) return;
  panel->SetIPosition(x, (1.0f - h) * kGaugeSize - 256.0f);
  panel->SetSize(kGaugeSize, h * kGaugeSize);
  if (cSprite* sprite = panel->GetSprite()) sprite->SetTextureRect(0.0f, 1.0f - h, 1.0f, 1.0f);
}

}  // namespace

void cGameInterface::ShowPotionOrScroll(float dt) {
  if (mode != kModePlaying && mode != kModeLevelEnd) return;
  cLevel* level = cGame::CurrentLevel();
  if (!level) return;
  const cString type = level->GetStringProperty("Type");
  const float W = static_cast<float>(InterfaceWidth());

  if (type == "potion") {
    for (int32_t k = 0; k < kVialCount; ++k) {
      const float target = level->GetPotionLevel(k);
      vialFill[k] += (target - vialFill[k]) * dt;
      const float F = vialFill[k];
      const float shift = static_cast<float>(256 * k);
      cSprite* barSprite = vialBars[k] ? vialBars[k]->GetSprite() : nullptr;
      const ARGB potionColour = barSprite ? barSprite->GetColor() : 0xFFFFFFFFu;

      const float before = F - (target - F) * dt;
      for (const Milestone& m : kMilestones) {
        if (!(F >= m.threshold && before < m.threshold)) continue;
        // Without a text holder the sparkles and the sound still come.
        cGameWorld* world = cGame::CurrentWorld();
        if (auto* holder = world ? dynamic_cast<ceTextHolder*>(world->SpawnEntity("Text", "TEXTHOLDER")) : nullptr) {
          holder->SetText(false, 6, 2.0f, 0.5f, 2.0f, cVector3(W - 944.0f - shift, 816.0f, 0.0f),
                          cInterpreter::GetText(m.textId), 64.0f, potionColour, 0xFFFFFF80u);
          holder->SetVelocity(cVector3(4.0f, -24.0f, 0.0f));
        }
        starsEmitters[k].Burst(m.sparkles);
        if (m.threshold == 0.99f) {
          cSoundManager::PlayEffect("sfx/potion_full", 0.7f, 0.5f, 1.0f);
        }
        break;
      }

      if (vialTexts[k]) vialTexts[k]->SetText(cString::FromInt(TruncToInt((F + 0.008f) * 100.0f), 1) + "%");
      const float h = F * 0.62f + 0.089f;
      FillFromBottom(vialBars[k], W - 352.0f - shift, h);

      // The steam flickers in brightness and transparency around the potion's colour.
      steamEmitters[k].SetRate(F * 80.0f);
      const float r1 = random.NextFraction();
      const float r2 = random.NextFraction();
      const ARGB c = AddBrightness(potionColour, TruncToInt(r2 * 256.0f - 32.0f));
      const int32_t alpha = std::clamp(static_cast<int32_t>(c >> 24) * TruncToInt(F * 128.0f * r1) / 256, 0, 255);
      steamEmitters[k].SetStartColour((static_cast<ARGB>(alpha) << 24) | (c & 0x00FFFFFFu));

      // The bubbles rise with the potion's surface and stay inside it.
      const cVector3 centre(W - 352.0f + 192.0f - shift, 1184.0f - F * 112.0f, 0.0f);
      bubbleEmitters[k].SetPosition(centre, F * 128.0f, cpeSimplePointEmitter::kInBall);
      bubbleEmitters[k].SetRate(F * 20.0f);
      if (bubbleFlows[k]) {
        bubbleFlows[k]->SetFadeMode(1);
        bubbleFlows[k]->SetDistanceFade(centre, F * 112.0f);
        bubbleFlows[k]->SetFadeInner(0.5f);
      }
    }
    return;
  }
  if (type != "scroll") return;

  const int32_t initial = level->GetScrollUnderInitial();
  const int32_t under = level->GetScrollUnder();
  if (initial == 0) {
    if (scrollText) scrollText->SetText("0");
    if (scrollBar) {
      scrollBar->SetIPosition(W - 352.0f, 128.0f);
      scrollBar->SetSize(kGaugeSize, 0.0f);
      if (cSprite* sprite = scrollBar->GetSprite()) sprite->SetTextureRect(0.0f, 1.0f, 1.0f, 1.0f);
    }
    scrollGlowEmitter.SetRate(0.0f);
    return;
  }
  const float uncovered = static_cast<float>(initial - under);
  displayedScroll += (uncovered - displayedScroll) * dt;
  if (scrollText) {
    scrollText->SetText(cString::FromInt(TruncToInt(displayedScroll + 0.8f), 1) + "/" + cString::FromInt(initial, 1));
  }
  const float h = displayedScroll / static_cast<float>(initial) * 0.7f + 0.06f;
  FillFromBottom(scrollBar, W - 352.0f, h);

  // The scroll level's completion check comes here, between the gauge and its glow.

  // A point that wobbles along the gauge's top; the stream rises faster while the counter still
  // has to catch up, and stops as soon as no field is covered.
  scrollGlowEmitter.SetPosition(
      cVector3(W - 352.0f + 96.0f + 32.0f - 8.0f + 50.0f + h * 110.0f - 64.0f * std::sin(6.0f * kPi * clock), 1196.0f - h * 376.0f, 0.0f),
      2.0f, cpeSimplePointEmitter::kInBall);
  scrollGlowEmitter.SetVelocity(cVector3(150.0f * std::sin(4.0f * kPi * clock), -10.0f * (uncovered - displayedScroll), 0.0f), 25.0f,
                                cpeSimplePointEmitter::kInBall);
  scrollGlowEmitter.SetRate(under != 0 ? h * 100.0f : 0.0f);
}
