// Weather, light, the tokens' shine, the task blinking, the popups and the special levels' effects.
#include <cmath>

#include "core/cSoundManager.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceAnimated.h"
#include "game/entities/ceArrow.h"
#include "game/entities/ceField.h"
#include "game/entities/ceLight.h"
#include "game/entities/ceTextHolder.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "render/cRenderer.h"
#include "scene/cAnimatedObject.h"
#include "scene/cParticleSystem.h"
#include "scene/cSkin.h"

namespace {

// These periods are in seconds, and the step methods below add up or count down dt against them
// each frame. A period that runs over is subtracted rather than reset, while in most of the
// countdowns exactly zero means idle or not yet drawn, which is why they are set back to 0 when
// they run out.
constexpr float kShinePeriod = 10.0f;
constexpr float kTaskPeriod = 0.5f;
// rainTimer climbs from just above 0 to this value and then returns to 0, which means no rain.
constexpr float kRainEnd = 15.0f;
constexpr float kRainPerSecond = 192.0f;
// The grains' alpha at full rain.
constexpr float kRainAlpha = 128.0f;

// The two levels where the rain never ends and the thunder comes faster in cut scenes.
bool IsStormLevel(const cString& name) { return name == "level_3_04" || name == "level_4_05"; }

int32_t VirtualWidth() {
  const cRenderer* renderer = GetRenderer();
  return renderer ? renderer->GetVirtualWidth() : 0;
}

}  // namespace

// Null when there is no world or the entity could not be spawned. The drift is set last, on the
// finished text.
ceTextHolder* cLevel::SpawnText(bool inWorld, int32_t effect, float fadeIn, float hold, float fadeOut, const cVector3& at,
                                const cString& text, float size, ARGB colour1, ARGB colour2, const cVector3& drift) {
  cGameWorld* world = cGame::CurrentWorld();
  auto* holder = world ? dynamic_cast<ceTextHolder*>(world->SpawnEntity("Text", "TEXTHOLDER")) : nullptr;
  if (!holder) return nullptr;
  holder->SetText(inWorld, effect, fadeIn, hold, fadeOut, at, text, size, colour1, colour2);
  holder->SetVelocity(drift);
  return holder;
}

// --- the glow wave, the task blinking ---

void cLevel::StepShine(float dt) {
  shineClock += dt;
  if (!(shineClock >= kShinePeriod)) return;
  // Subtracting keeps the overshoot, so the waves hold their rhythm: 10.02 leaves 0.02.
  shineClock -= kShinePeriod;
  // The wave runs from cell (0, 0) across the board.
  for (int32_t r = 0; r < boardTokenCount; ++r) {
    for (int32_t c = 0; c < boardTokenCount; ++c) {
      ceField* cell = GetCell(r, c);
      if (ceToken* token = cell ? cell->GetToken() : nullptr) {
        // The value grows along both axes, twice as fast by row: cell (2, 3) gets 0.45 + 0.6 =
        // 1.05.
        token->StartPulse(0.15f * static_cast<float>(c) + 0.3f * static_cast<float>(r));
      }
    }
  }
}

// Arrows are numbered rows first, then columns: on a board of 8, hovered column 2 is arrow 10. The
// hovered arrow is left out so the blink does not overwrite its colour; -1 matches none.
void cLevel::BlinkArrows(ARGB colour, float time) {
  const int32_t n = boardTokenCount;
  int32_t hovered = -1;
  if (hoverKind == kHoverColumnArrow) hovered = n + hoverIndex;
  if (hoverKind == kHoverRowArrow) hovered = hoverIndex;
  for (int32_t i = 0; i < 2 * n; ++i) {
    ceArrow* arrow = GetArrow(i);
    // A fade already aiming at the colour keeps going, only shortened to the time.
    if (i != hovered && arrow && arrow->GetSprite()) arrow->FadeTo(colour, time);
  }
}

// A minimum of 0 takes in every cell, and 2 just those with two or more layers.
void cLevel::SetCellBlink(bool on, int32_t minLayers) {
  for (int32_t r = 0; r < boardTokenCount; ++r) {
    for (int32_t c = 0; c < boardTokenCount; ++c) {
      ceField* cell = GetCell(r, c);
      if (cell && cell->GetLayerCount() >= minLayers) cell->SetBlink(on);
    }
  }
}

// taskClock must already include dt when this is called, since last frame's value is found by
// taking dt off again. Blinking starts when the period runs over and ends when the clock passes
// 0.25.
void cLevel::StepTaskBlink(float dt) {
  const float before = taskClock - dt;
  const bool arrows = talkTextId == "TASK_ARROWS";
  if (taskClock >= kTaskPeriod) {
    taskClock -= kTaskPeriod;
    // The scroll hints stop after 30 seconds of level time or as soon as scrollUnder differs from
    // its initial value.
    const bool scrollUntouched = levelClock < 30.0f && scrollUnder == scrollUnderInitial;
    if (arrows) {
      BlinkArrows(0x40808080u, 0.22f);
    } else if (talkTextId == "TASK_SWITCH") {
      if (previews[1]) previews[1]->SetBlink(true);
    } else if (talkTextId == "TASK_SCROLL" && scrollUntouched) {
      SetCellBlink(true, 0);
    } else if (talkTextId == "TASK_SCROLL_C" && scrollUntouched) {
      SetCellBlink(true, 2);
    } else if (scrollUnder <= 3) {
      // Also reached by the scroll tasks once their hint has stopped, so the last few scrolls
      // blink the whole board whatever the talk line.
      SetCellBlink(true, 0);
    }
  }
  // True just in the frame that crosses the mark, such as 0.24 to 0.26. After a wrap from 0.51 to
  // 0.01 with dt 0.02, before is 0.49, so switching on is not undone in the same frame.
  if (taskClock >= 0.25f && before < 0.25f) {
    if (arrows) BlinkArrows(0xFFFFFFFFu, 0.08f);
    if (!menuMode) {
      if (previews[1]) previews[1]->SetBlink(false);
      SetCellBlink(false, 0);
    }
  }
}

// --- the popups ---

void cLevel::StepManaPopup(float dt, float& flash, float& change, ceActor* actor, bool player) {
  // A flash of 0 means nothing is pending. Otherwise it counts down while change gathers the sum,
  // so many small gains come out as one number. Both are references to the caller's pair, the
  // player's or the enemy's.
  if (flash == 0.0f) return;
  flash -= dt;
  if (flash > 0.0f) return;
  flash = 0.0f;
  const int32_t d = TruncToInt(change);
  cVector3 at;
  if (actor) {
    // HitOffsetY goes into the vector's first component and HitOffsetZ into the third.
    const float hitY = actor->GetProperty("HitOffsetY", 0);
    const float hitZ = actor->GetProperty("HitOffsetZ", 0);
    at = actor->GetPosition() + (player ? cVector3(hitY - 3.0f, 0.0f, hitZ - 45.0f)
                                        : cVector3(actor->GetProperty("OffsetY", 0) + 5.0f + hitY, 0.0f, hitZ - 40.0f));
  }
  // The sum is cleared here and not by the caller, so amounts too small to show survive. It is
  // cleared even without an actor, when no text appears. A shown 2.7 reads +2 and the remaining
  // 0.7 is dropped.
  const auto show = [&](int32_t effect, const cString& text, float size, ARGB colour1, ARGB colour2, const cVector3& drift) {
    if (actor) SpawnText(true, effect, 0.3f, 1.0f, 2.0f, at, text, size, colour1, colour2, drift);
    change = 0.0f;
  };
  const float fd = static_cast<float>(d);
  // Tested first, so while the enemy's freeze runs the player sees 0 whatever the sum was.
  if (player && enemyFreezeTimer > 0.0f) {
    show(1, cString("0"), 3.5f, 0xFFC0D0FFu, 0x808080FFu, cVector3(0.0f, 0.0f, -2.0f));
  } else if (d >= 2) {
    show(2, cString("+") + cString::FromInt(d), 2.0f + 0.07f * fd, 0xCF60FF20u, 0x80008000u, cVector3());
  } else if (d <= -2) {
    // The green part darkens as the loss grows.
    const ARGB colour = static_cast<uint32_t>(d) * 512u - 0x3000DFE0u;
    // Subtracting a negative makes bigger losses larger: -10 gives size 2.7. In the colour each
    // point takes 2 off the green part, so -2 gives 0xCFFF1C20 and -16 brings green to 0.
    show(2, cString::FromInt(d), 2.0f - 0.07f * fd, colour, 0x80800000u, cVector3(0.0f, 0.0f, -3.0f));
  } else {
    // Too small to show: it adds up with what comes in the next half second.
    flash = 0.5f;
  }
}

void cLevel::StepScorePopup(float dt) {
  if (scoreFlash == 0.0f) return;
  scoreFlash -= dt;
  if (scoreFlash > 0.0f) return;
  scoreFlash = 0.0f;
  const int32_t w = VirtualWidth();
  // At width 1600 this gives 8 for survival and 634 otherwise.
  const float x = GetStringProperty("Type") == "survival" ? static_cast<float>(w / 2 - 800 + 8)
                                                          : static_cast<float>(w - 150 - 800 - 16);
  SpawnText(false, 6, 0.3f, 1.0f, 1.2f, cVector3(x, 1050.0f, 0.0f),
            cString("+") + cString::FromInt(TruncToInt(scoreChange)), 56.0f, 0xFFFFFFC0u, 0xC0FFC080u,
            cVector3(0.0f, -64.0f, 0.0f));
  scoreChange = 0.0f;
}

void cLevel::StepPopups(float dt) {
  cGameWorld* world = cGame::CurrentWorld();
  // The player's popup is stepped even without an actor and then just clears its sum. The enemy's
  // waits, with its countdown held, until there is a ready enemy.
  StepManaPopup(dt, playerManaFlash, playerManaChange, world ? world->GetPlayerActor() : nullptr, true);
  if (ceActor* enemy = world ? world->GetReadyEnemy(false) : nullptr) {
    StepManaPopup(dt, enemyManaFlash, enemyManaChange, enemy, false);
  }
  StepScorePopup(dt);
}

// --- light, rain and thunder ---

void cLevel::StopRain(cGameWorld* world) {
  // Works without a world too: the rate and the sound channel are still stopped.
  cParticleSystem* rain = world ? world->FindParticleSystem("ps_rainobject0") : nullptr;
  if (rain) rain->SetVisible(false);
  rainRate = 0.0f;
  StopWeatherChannel();
}

void cLevel::StrikeThunder(cGameWorld* world) {
  // The strike falls anywhere in a square of 1000 by 1000 around the origin, so its distance
  // reaches about 707.
  const float y = random.NextFraction() * 1000.0f - 500.0f;
  const float x = random.NextFraction() * 1000.0f - 500.0f;
  const float d = std::sqrt(x * x + y * y);
  if (auto* light = dynamic_cast<ceLight*>(world->FindBody("ExplosionLight"))) {
    light->SetPosition(cVector3(x, y, -200.0f));
    light->Flash(0, 0xFFFFFFFFu, 0.2f, 20.0f + random.NextFraction() * 40.0f, 1500.0f);
  }
  // Both factors fall with distance and stay above zero: just under 400 the close sound has about
  // 0.33 and 0.37, and at 707 the far one about 0.29 and 0.69.
  if (d < 400.0f) {
    cSoundManager::PlayEffect("sfx/ambient_thunder_close", 1.0f - d / 600.0f, 0.0f, 1.7f - d / 300.0f);
  } else {
    cSoundManager::PlayEffect("sfx/ambient_thunder_far", 1.0f - d / 1000.0f, 0.0f, 1.7f - d / 700.0f);
  }
  // Often a second flash follows at once.
  if (random.NextFraction() * 100.0f < 40.0f) thunderTimer = 0.1f;
}

void cLevel::StepRain(float dt, cGameWorld* world) {
  if (!(rainTimer > 0.0f)) {
    StopRain(world);
    return;
  }
  auto* rain = world->FindParticleSystem("ps_rainobject0");
  if (rain) rain->SetVisible(true);
  cSoundManager* sound = cSoundManager::GetInstance();
  // Begins silent and gets its volume further down in the same frame. While no channel was
  // obtained, each frame tries again.
  if (!weatherChannel && sound) weatherChannel = sound->PlaySound("sfx/ambient_rain_short", 0.0f, 0.0f, 1.0f, true);
  float volume = 1.0f;
  // The first second fades in and the last three fade out: 0.5 gives half volume, and so does
  // 13.5.
  if (rainTimer < 1.0f) {
    volume = rainTimer;
  } else if (rainTimer > 12.0f) {
    volume = (kRainEnd - rainTimer) / 3.0f;
  }
  rainRate = volume * kRainPerSecond;
  // The grains are all there from the start: the rain's strength shows as their alpha.
  if (auto* grains = dynamic_cast<cpsGrains*>(rain)) grains->SetAlphaScale(kRainAlpha * volume);
  if (weatherChannel) weatherChannel->SetVolume(volume);

  // No strikes are counted down in the last second, as the rain dies away.
  if (rainTimer < 14.0f) {
    // Zero means the next delay has yet to be drawn: 0.2 to 2 seconds as a rule, on the storm
    // levels up to 1 in cut scenes and up to 10 in play.
    if (thunderTimer == 0.0f) {
      float spread = 1.8f;
      if (IsStormLevel(levelName)) {
        const cGameInterface* gui = world->GetInterface();
        spread = gui && gui->IsCinematic() ? 0.8f : 9.8f;
      }
      thunderTimer = 0.2f + random.NextFraction() * spread;
    } else {
      thunderTimer -= dt;
      if (thunderTimer <= 0.0f) {
        // Must be reset before the strike, because StrikeThunder may set it to 0.1 for a second
        // flash.
        thunderTimer = 0.0f;
        StrikeThunder(world);
      }
    }
  }

  rainTimer += dt;
  // Holding the timer at 10 keeps it below the fade at 12 and the end at 15, so the rain goes on
  // at full strength.
  if (IsStormLevel(levelName) && rainTimer > 10.0f) rainTimer = 10.0f;
  if (rainTimer >= kRainEnd) {
    rainTimer = 0.0f;
    // No later frame would look at the rain again: it ends here.
    StopRain(world);
  }
}

void cLevel::StepLightAndWeather(float dt) {
  // Nothing to do when neither a blend nor rain is running. Rain therefore begins when something
  // else sets rainTimer above 0.
  if (lightBlendTime == 0.0f && rainTimer == 0.0f) return;
  if (lightBlendTime != 0.0f) {
    lightBlendElapsed += dt;
    if (lightBlendElapsed > lightBlendTime) {
      // The finished blend becomes the new starting point. BlendLight still runs below in this
      // frame, with from and to equal, so the final light is applied before the early return takes
      // over.
      lightFrom = lightTo;
      lightBlendElapsed = lightBlendTime = 0.0f;
    }
  }
  if (cGameWorld* world = cGame::CurrentWorld()) StepRain(dt, world);
  BlendLight();
}

// --- flags, lava, fire bursts ---

void cLevel::StepFireBursts(float dt) {
  // Compares names as text, which works because the numbers are padded to two digits. It covers
  // level_3_20 up to, but not including, level_4_09.
  const bool lateLevel = levelName >= "level_3_20" && !(levelName >= "level_4_09");
  bool finalFire = false;
  if (levelName == "level_4_09") {
    cGameWorld* world = cGame::CurrentWorld();
    const cGameInterface* gui = world ? world->GetInterface() : nullptr;
    // The last level burns until it is won; without an interface it counts as not won.
    finalFire = !(gui && gui->IsLevelWon());
  }
  if (!lateLevel && !finalFire) return;
  // Zero draws the next delay, 0.05 to 0.35 seconds, and the countdown starts on the next frame.
  if (fireBurstTimer == 0.0f) {
    fireBurstTimer = 0.05f + random.NextFraction() * 0.3f;
    return;
  }
  fireBurstTimer -= dt;
  if (fireBurstTimer > 0.0f) return;
  fireBurstTimer = 0.0f;
  // Four bursts at once, each with its own place, speed, colour and 20 or more sparks. The emitter
  // is shared, so it is set up anew before each Burst.
  for (int32_t i = 0; i < 4; ++i) {
    sparkEmitter.SetScale(3.0f);
    const float x = random.NextFraction() * 200.0f - 100.0f;
    const float y = random.NextFraction() * 200.0f - 100.0f;
    sparkEmitter.SetPosition(cVector3(x, y, 54.0f), 4.0f, cpeSimplePointEmitter::kInBall);
    const float rise = random.NextFraction() * 15.0f - 25.0f;
    const float spread = random.NextFraction() * 12.0f + 4.0f;
    sparkEmitter.SetVelocity(cVector3(0.0f, 0.0f, rise), spread, cpeSimplePointEmitter::kInBall);
    sparkEmitter.SetStartColour(LerpColor(0xFFFF8020u, 0x40FF4000u, random.NextFraction()));
    sparkEmitter.Burst(TruncToInt(random.NextFraction() * 40.0f + 20.0f));
  }
}

void cLevel::StepLevelEffects(float dt) {
  cGameWorld* world = cGame::CurrentWorld();
  if (!world) return;
  for (int32_t i = 1; i <= 3; ++i) {
    cBody* flag = world->FindBody(cString("flag") + cString::FromInt(i));
    cBody* model = world->FindBody(cString("flagmodel") + cString::FromInt(i));
    if (!flag || !model) continue;
    // The pole's animated object, then its first node: a flag without them has nothing to follow.
    cBody* object = flag->GetFirstChild();
    cBody* node = object ? object->GetFirstChild() : nullptr;
    // Copied each frame, so the model follows the node as the pole's animation moves it.
    if (node) model->SetPosition(node->GetWorldPosition());
  }
  auto* lava = dynamic_cast<ceStatic*>(world->FindBody("lavaeff"));
  cAnimatedObject* surface = lava ? lava->GetAnimatedObject() : nullptr;
  if (cSkin* model = surface ? surface->GetFirstSkin() : nullptr) {
    const float t = levelClock;
    // The product of the sines lies between -1 and 1, so alpha stays within 1 to 255 and fits the
    // top byte. At time 0 it is 128, at 1.5 seconds it is 1.
    const int32_t alpha = TruncToInt(127.0f * std::sin(kPi * t) * std::sin(kPi * t / 3.0f) + 128.0f);
    // SetColor ends the fade and rebuilds the model only when the colour changes.
    model->SetColor(static_cast<uint32_t>(alpha) * 0x01000000u + 0xFFFFFFu);
  }
  StepFireBursts(dt);
}
