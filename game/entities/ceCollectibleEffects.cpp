// The look of each collectible class: the trail while it flies, what happens when it arrives,
// and the effect of every update, which drives its sprites and its eight emitters and decides
// when it removes itself. Emitter rates and bursts are halved on small screens by the emitters.
#include <cmath>

#include "game/entities/ceActor.h"
#include "game/entities/ceCollectible.h"
#include "game/entities/ceLight.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "scene/cSprite.h"

namespace {

using Emitter = cpeSimplePointEmitter;

constexpr ARGB kWhite = 0xFFFFFFFFu;
// Debris pieces a flying item bursts into.
constexpr int32_t kDebrisPieces = 6;
// A projectile's damage per point of sub-index; sub-indices from this one make a heavy hit.
constexpr float kDamagePerStrength = 3.0f;
constexpr int32_t kHeavyHitStrength = 4;
// Actor actions of a hit.
constexpr int32_t kActionHit = 5;
constexpr int32_t kActionHeavyHit = 6;

// A missing world or interface counts as not playing, so callers need no null checks of their own.
bool InPlayingLayout() {
  cGameWorld* world = cGame::CurrentWorld();
  cGameInterface* screen = world ? world->GetInterface() : nullptr;
  return screen && screen->GetMode() == cGameInterface::kModePlaying;
}

// The colour's own alpha byte is discarded and replaced. The new alpha is on a 0 to 255 scale,
// truncated and then clamped, so the flicker formulas below may overshoot: 300 becomes 255 and -4
// becomes 0.
ARGB WithAlpha(ARGB c, float alpha) {
  int32_t a = TruncToInt(alpha);
  a = a < 0 ? 0 : (a > 255 ? 255 : a);
  return (c & 0x00FFFFFFu) | (static_cast<uint32_t>(a) << 24);
}
// colour with its alpha scaled by the envelope e; the colour itself at full strength.
ARGB Enveloped(ARGB c, float e) { return e < 1.0f ? ScaleAlpha(c, TruncToInt(255.0f * e)) : c; }

// The sprites rebuild in their next transform, once however many steps a frame takes.
void Paint(cSprite* sprite, ARGB c) {
  if (sprite) sprite->SetColor(c);
}
void Show(cSprite* sprite, bool on) {
  if (sprite) sprite->SetVisible(on);
}
// The size is set only when it differs, so a square that has stopped growing is not resized on
// each update.
void Square(cSprite* sprite, float side) {
  if (sprite && (sprite->GetWidth() != side || sprite->GetHeight() != side)) sprite->SetSize(side, side);
}
// Callers pass a turning speed times dt, so the angle is the step of one update and not an
// absolute heading.
void TurnZ(cSprite* sprite, float angle) {
  if (sprite) cMatrix4::RotateZ(sprite->GetLocalMatrix(), angle);
}

void Velocity(Emitter& e, const cVector3& v, float speed, int32_t mode = Emitter::kInBall) {
  e.SetVelocity(v, speed, mode);
}

}  // namespace

// Strength over the object's life of length param: a linear rise in the first fifth, full until
// half, then a linear fall to 0 at the end. With param 2, clock 0.2 gives 0.5, clock 0.7 gives 1
// and clock 1.5 gives 0.5. A param that is not above 0 gives 0, which also keeps the divisions
// below valid.
float ceCollectible::Envelope() const {
  const float t = clock, p = param;
  if (!(p > 0.0f)) return 0.0f;
  if (t < 0.2f * p) return t / (0.2f * p);
  if (t <= p / 2.0f) return 1.0f;
  const float e = (p - t) / (p / 2.0f);
  return e > 0.0f ? e : 0.0f;
}

void ceCollectible::Aim(Emitter& emitter, float radius, int32_t positionMode) {
  emitter.SetPosition(GetPosition(), radius, positionMode);
}

// Hides both effect sprites along with the removal, so neither is left showing its last colour.
// The timed effects that draw with effectA and effectB end through here.
void ceCollectible::EndWithEffects() {
  Show(effectA, false);
  Show(effectB, false);
  MarkRemoved();
}

// A target that is null or is no ceActor fails the cast and is left alone.
void ceCollectible::SetTargetAction(int32_t action) {
  if (auto* actor = dynamic_cast<ceActor*>(target)) actor->SetAction(action);
}

// --- trails ---

void ceCollectible::Trail(float dt) {
  switch (classId) {
    case kProjectile: {
      // The smoke keeps the place and spread it took for this update.
      Velocity(smoke, cVector3(), 2.0f);
      smoke.SetRate(80.0f);
      // Truncation makes this hold for any param from 1 up to, but not including, 2.
      if (TruncToInt(param) == 1) {
        Aim(spark, 2.0f);
        spark.SetRate(200.0f);
        // The draw is made anew on each update, so about a quarter of the updates emit white
        // sparks with a drift along -z and the rest emit sparks in the projectile's own colour
        // without drift.
        if (random.NextFraction() < 0.25f) {
          Velocity(spark, cVector3(0.0f, 0.0f, -12.0f), 4.0f);
          spark.SetStartColour(kWhite);
        } else {
          Velocity(spark, cVector3(), 10.0f);
          spark.SetStartColour(colour);
        }
      }
      // The square makes the flames of the two burning projectiles grow slowly at first and ever
      // faster later in the flight.
      const float c2 = clock * clock;
      // Starts as the same colour with alpha 0 and reaches full strength at clock 1.25, where 0.8
      // * clock passes 1.
      const ARGB flame = LerpColor(colour & 0x00FFFFFFu, colour, std::fmin(0.8f * clock, 1.0f));
      // Gives fire and blursmoke the same place, drift and colour, while scale is set for fire
      // alone. Only blursmoke is applied here; fire just receives its settings and rate.
      auto burn = [&](float radius, float lift, float speed, float scale, float fireRate, float smokeRate) {
        for (Emitter* e : {&fire, &blursmoke}) {
          Aim(*e, radius);
          Velocity(*e, cVector3(0.0f, 0.0f, -lift), speed);
          e->SetStartColour(flame);
        }
        fire.SetScale(scale);
        fire.SetRate(fireRate);
        blursmoke.SetRate(smokeRate);
        blursmoke.Apply(dt);
      };
      // At clock 0 the radius is 1.5 and the scale 1.2; at clock 1 they are 6 and 3, with a lift
      // of 17 and a speed of 21.
      if (subIndex == 11) burn(1.5f + 4.5f * c2, 12.0f * c2 + 5.0f, 12.0f * c2 + 9.0f, 1.2f + 1.8f * c2, 350.0f, 150.0f);
      if (subIndex == 12) burn(2.5f + 7.5f * c2, 37.5f * c2 + 2.0f, 37.5f * c2 + 12.0f, 1.7f + 3.4f * c2, 200.0f, 100.0f);
      // The light is looked up by name and shared, so it follows the projectile only while the
      // game is in its playing mode.
      if (InPlayingLayout()) {
        if (ceLight* light = WorldLight("ProjectileLight")) light->SetPosition(GetPosition());
      }
      break;
    }
    case kPowerUp: {
      // 0 stands for no trail: sub-indices other than the three below leave the switch before the
      // emitter is touched.
      ARGB flame = 0;
      if (subIndex == 10) flame = 0xFFFF6020u;
      if (subIndex == 18) flame = 0x80FF60FFu;
      if (subIndex == 3) flame = 0x80FFFF80u;
      if (flame == 0) break;
      Aim(fire, 3.0f);
      Velocity(fire, cVector3(0.0f, 0.0f, -10.0f), 9.0f);
      fire.SetStartColour(flame);
      fire.SetScale(1.5f);
      fire.SetRate(250.0f);
      break;
    }
    // The sprite fades in with flyTime and stops at half strength: flyTime 0.25 gives alpha 63,
    // and from 0.5 on it stays at 127.
    case kFlyingItem: Paint(mainSprite, WithAlpha(kWhite, std::fmin(flyTime, 0.5f) * 255.0f)); break;
    default: break;
  }
}

// --- arrivals ---

void ceCollectible::Arrive() {
  // Each class gets its parting effect here, and then the object is marked removed whatever its
  // class, so an arrival is final.
  switch (classId) {
    case kProjectile: {
      // The steady trails are stopped first; what follows is a single burst from the exact point
      // of arrival, hence the radius of 0.
      spark.SetRate(0.0f);
      smoke.SetRate(0.0f);
      Aim(smoke, 0.0f);
      Velocity(smoke, cVector3(), 30.0f);
      smoke.Burst(100);
      if (subIndex == 11 || subIndex == 12) {
        Aim(fire, 0.0f);
        if (subIndex == 11) {
          Velocity(fire, cVector3(0.0f, 0.0f, -9.0f), 17.0f);
          fire.Burst(300);
        } else {
          Velocity(fire, cVector3(0.0f, 0.0f, -12.0f), 30.0f);
          fire.Burst(100);
        }
      }
      cGameWorld* world = cGame::CurrentWorld();
      cLevel* level = cGame::CurrentLevel();
      // Damage needs a world, a level and a target. A target that is not the player's actor counts
      // as the enemy, and the level takes the damage: sub-index 4 deals 12.
      if (world && level && target) {
        const float damage = kDamagePerStrength * static_cast<float>(subIndex);
        if (target == world->GetPlayerActor()) {
          level->DamagePlayer(damage);
        } else {
          level->DamageEnemy(damage);
        }
      }
      if (target) {
        // Sub-index 0 leaves the target's action alone, 1 to 3 give the plain hit and 4 or more
        // the heavy one. This needs only a target, so it runs even when there is no level to take
        // damage.
        if (subIndex >= kHeavyHitStrength) {
          SetTargetAction(kActionHeavyHit);
        } else if (subIndex != 0) {
          SetTargetAction(kActionHit);
        }
      }
      break;
    }
    case kPowerUp:
    case kUltraBeam: fire.SetRate(0.0f); break;
    case kFlyingItem: SpawnDebris(); break;
    default: break;
  }
  MarkRemoved();
}

// Replaces the item with debris objects of this same class at its place. They are separate
// entities of the world and live on after the item is removed.
void ceCollectible::SpawnDebris() {
  cGameWorld* world = cGame::CurrentWorld();
  if (!world) return;
  const cVector3 here = GetPosition();
  for (int32_t i = 0; i < kDebrisPieces; ++i) {
    // A piece that could not be spawned, or came back as another type, is skipped and the loop
    // goes on with the next.
    auto* piece = dynamic_cast<ceCollectible*>(world->SpawnEntity("riffle", "COLLECTIBLE"));
    if (!piece) continue;
    // Drops the lowest random bit and keeps the next 14, giving a sub-index from 0 to 16383.
    piece->SetSubIndex(static_cast<int32_t>((random.Step() >> 1) & 16383u));
    piece->SetClassID(kDebris);
    piece->SetTexture("particles/prtcl_riffle");
    piece->SetPosition(here);
  }
}

// --- the effects of every update ---

void ceCollectible::RunEffect(float dt) {
  // Projectiles and flying items have no case here; their looks come from Trail and Arrive.
  // Power-ups and ultra beams are held still while there is no world, so their effects do not
  // advance to an end either.
  switch (classId) {
    case kHiddenItem: RunHiddenItem(dt); break;
    case kExplosion: RunExplosion(); break;
    case kGlow: RunGlow(); break;
    case kBeam: RunBeam(); break;
    case kLightEffect: RunLightEffect(dt); break;
    case kSmoke: RunSmoke(dt); break;
    case kMist: RunMist(dt); break;
    case kPowerUp:
      if (cGame::CurrentWorld()) RunPowerUp(dt);
      break;
    case kDebris: RunDebris(dt); break;
    case kFire: RunFire(dt); break;
    case kUltraBeam:
      if (cGame::CurrentWorld()) RunUltraBeam();
      break;
    default: break;
  }
}

void ceCollectible::RunHiddenItem(float dt) {
  // 0 means no twinkle is scheduled, so a wait of 10 to 40 is drawn. The exact comparison works
  // because the countdown below is clamped to exactly 0, which starts the next wait on the
  // following update.
  if (twinkleTime == 0.0f) {
    twinkleTime = random.NextFloatRange(10.0f, 40.0f);
  } else {
    twinkleTime -= dt;
    if (twinkleTime < 0.0f) twinkleTime = 0.0f;
    float g = 1.0f;
    // The glow shows only in the last 2.5 of the countdown: it rises until 2, holds until 1 and
    // fades to 0. At 2.25 g is 0.5, which gives alpha 80.
    if (twinkleTime < 1.0f) {
      g = twinkleTime;
    } else if (twinkleTime > 2.5f) {
      g = 0.0f;
    } else if (twinkleTime > 2.0f) {
      g = 2.0f * (2.5f - twinkleTime);
    }
    if (glowSprite) glowSprite->SetColor(WithAlpha(kWhite, 160.0f * g));
  }
  // The deeper the item lies, the larger it shows.
  if (targetSize != 0.0f) {
    // The size is chosen from the height y, so y = -60 gives 17. A targetSize of 0 is kept as it
    // is, because it marks an item on its way out.
    const float y = GetPosition().y;
    if (y < -75.0f) {
      targetSize = 30.0f;
    } else if (y < -50.0f) {
      targetSize = 17.0f;
    } else if (y < -25.0f) {
      targetSize = 8.0f;
    } else {
      targetSize = 7.0f;
    }
  }
  // An item told to shrink is removed once its current size has dropped below 0.5.
  if (size < 0.5f && targetSize == 0.0f) MarkRemoved();
}

// Fires once: all bursts are released in a single update and the object is marked removed at its
// end. Without a world it is removed with no effect. Settings stay on an emitter between bursts,
// so each burst depends on the calls before it and they cannot be reordered freely.
void ceCollectible::RunExplosion() {
  if (cGame::CurrentWorld()) {
    if (ceLight* light = WorldLight("ExplosionLight")) {
      light->SetPosition(GetPosition());
      light->Flash(ceLight::kFastRise, 0xFFFF8040u, 3.6f, 20.0f, 60.0f);
    }
    Aim(spark, 5.0f);
    spark.SetScale(2.0f);
    Velocity(spark, cVector3(0.0f, 0.0f, -20.0f), 30.0f);
    spark.SetStartColour(0xFFFF8020u);
    spark.Burst(250);
    // Place and scale carry over from the burst above; only speed and colour change, giving fewer
    // but faster and paler sparks.
    Velocity(spark, cVector3(0.0f, 0.0f, -15.0f), 40.0f);
    spark.SetStartColour(0xFFFFC060u);
    spark.Burst(100);

    Aim(blursmoke, 6.0f);
    blursmoke.SetScale(1.0f);
    Velocity(blursmoke, cVector3(), 6.0f);
    blursmoke.Burst(100);
    Velocity(blursmoke, cVector3(), 8.0f, Emitter::kOnCircle);
    blursmoke.Burst(75);

    Aim(smoke, 5.0f);
    Velocity(smoke, cVector3(0.0f, 0.0f, -5.0f), 15.0f);
    smoke.SetScale(1.2f);
    smoke.SetStartColour(0xFFFF8020u);
    smoke.Burst(100);
    Velocity(smoke, cVector3(0.0f, 0.0f, -10.0f), 25.0f);
    smoke.SetScale(2.0f);
    smoke.SetStartColour(0xFFFF1000u);
    smoke.Burst(50);

    Aim(debris, 5.0f);
    Velocity(debris, cVector3(0.0f, 0.0f, -20.0f), 60.0f);
    debris.SetScale(1.75f);
    debris.Burst(15);
    // The same throw again with fewer and larger pieces; place and velocity are kept from the
    // first burst.
    debris.SetScale(3.0f);
    debris.Burst(7);
  }
  MarkRemoved();
}

void ceCollectible::RunGlow() {
  if (subIndex == 1) targetSize = 4.0f;
  if (clock > param) {
    MarkRemoved();
    return;
  }
  // The envelope scales the alpha only. The glow sprite is derived from the result, so it fades in
  // step with the main sprite, brighter but at about half its alpha.
  const ARGB shown = Enveloped(colour, Envelope());
  Paint(mainSprite, shown);
  if (glowSprite) glowSprite->SetColor(ScaleAlpha(AddBrightness(shown, 128), 128));
}

// Lives for param like the glow. The colour is refreshed even without a target, but place, drift
// and rate are set only when there is one to reach.
void ceCollectible::RunBeam() {
  if (clock > param) {
    MarkRemoved();
    return;
  }
  beam.SetStartColour(Enveloped(colour, Envelope()));
  if (!target) return;
  const cVector3 to = target->GetPosition();
  // Particles start anywhere on the line from here to the target, whose end is set by
  // SetBoxCorner, and drift towards the target at 1.5. Both ends are read anew on each update, so
  // the beam follows a moving target.
  Aim(beam, 0.5f, Emitter::kOnSegment);
  beam.SetBoxCorner(to);
  Velocity(beam, Normalized(to - GetPosition()) * 1.5f, 1.0f);
  beam.SetScale(0.75f);
  beam.SetRate(600.0f);
}

void ceCollectible::RunLightEffect(float dt) {
  if (cGame::CurrentWorld()) {
    ceLight* light = WorldLight(subIndex == 3 ? "ProjectileLight" : "ExplosionLight");
    if (light) {
      // With a reference the light sits at that object's world position instead of at the
      // collectible's own.
      light->SetPosition(reference ? reference->GetWorldPosition() : GetPosition());
      // The clock equals dt only while a single step has been counted, so the flash is started
      // once; later updates just move the light. Starting it again on each update would keep it at
      // its beginning.
      if (clock == dt) {
        switch (subIndex) {
          case 1: light->Flash(ceLight::kTriangle, colour, param, 5.0f, 50.0f); break;
          case 2: light->Flash(ceLight::kFastRise, colour, param, 7.0f, 50.0f); break;
          case 3: light->Flash(ceLight::kTriangle, colour, param, 10.0f, 500.0f); break;
          default: light->Flash(ceLight::kPlateau, colour, param, 10.0f, 30.0f); break;
        }
      }
    }
  }
  if (clock > param) MarkRemoved();
}

// The rate climbs to 40 in the first fifth of the life, holds until half and then falls, reaching
// 0 at 0.7 of param. With param 10 it is 20 at clock 1, 40 at 4, 20 at 6 and 0 from 7 on; the
// object itself stays until 10.
void ceCollectible::RunSmoke(float dt) {
  if (clock > param) {
    MarkRemoved();
    return;
  }
  const float t = clock, p = param;
  float rate = 40.0f;
  if (t < 0.2f * p) {
    rate = 40.0f * t / (0.2f * p);
  } else if (t > p / 2.0f) {
    rate = 40.0f - 100.0f * (t - p / 2.0f) / (p / 2.0f);
  }
  Aim(blursmoke, 1.0f);
  Velocity(blursmoke, cVector3(0.0f, 0.0f, -5.0f), 3.0f);
  blursmoke.SetScale(1.0f);
  // Past the point where it would fall below 0, no particles.
  blursmoke.SetRate(rate > 0.0f ? rate : 0.0f);
  blursmoke.Apply(dt);
}

// Here param is the radius and also scales the rate, not a lifetime: nothing in this method ends
// the mist. With param 100 sub-index 2 gets a rate of 25, the others 4.
void ceCollectible::RunMist(float dt) {
  const float p = param;
  Aim(mist, p);
  switch (subIndex) {
    case 2:
      Velocity(mist, cVector3(0.0f, 0.0f, -2.0f), 4.0f);
      mist.SetScale(0.5f);
      mist.SetRate(0.25f * p);
      break;
    case 1:
      Velocity(mist, cVector3(0.0f, 0.0f, -2.0f), 4.0f);
      mist.SetScale(1.0f);
      mist.SetRate(0.04f * p);
      break;
    default:
      Velocity(mist, cVector3(), 7.0f);
      mist.SetScale(1.5f);
      mist.SetRate(0.04f * p);
      break;
  }
  mist.SetStartColour(colour);
  mist.Apply(dt);
}

void ceCollectible::RunPowerUp(float dt) {
  // The first argument of RunFlash is the clock scaled, and a flash ends when it passes 0.5.
  // Sub-indices 2 and 19 therefore last 0.5, while 3 and 18 last 1 in the straight state and 2.5
  // in any other. The alpha bytes of the colours passed have no effect, since RunFlash puts in its
  // own.
  switch (subIndex) {
    case 0:
    case 11:
    case 17: RunFireball(dt); break;
    case 1: RunBlizzard(dt); break;
    case 2: RunFlash(clock, kWhite, 0x008080FFu); break;
    case 3: RunFlash(state == kStraight ? 0.5f * clock : 0.2f * clock, kWhite, 0x00FFE040u); break;
    case 5: RunSparks(); break;
    case 6: RunVortex(dt); break;
    case 16: RunDarkness(dt); break;
    case 18: RunFlash(state == kStraight ? 0.5f * clock : 0.2f * clock, 0x00FFC0FFu, 0x00FF40FFu); break;
    case 19: RunFlash(clock, 0x00FFA0FFu, 0x00FF20FFu); break;
    default: break;
  }
}

// Burns on each update until detonate is set, then adds the explosion and removes itself in that
// same update. Rates, burst counts and speeds scale with param; the sub-index picks only the
// colours.
void ceCollectible::RunFireball(float dt) {
  const float p = param;
  const bool violet = subIndex == 17, golden = subIndex == 11;
  Aim(fire, 3.0f);
  Velocity(fire, cVector3(0.0f, 0.0f, -0.6f), 1.0f);
  fire.SetScale(1.0f);
  fire.SetStartColour(violet ? 0xFFFF40FFu : (golden ? 0xFFFFFF40u : 0xFFFF6020u));
  fire.SetRate(25.0f * p);
  fire.Apply(dt);
  // The second look is set after Apply, so the first has already been emitted for this step; the
  // new settings stay on the emitter.
  Velocity(fire, cVector3(), 0.0f, Emitter::kOnCircle);
  fire.SetScale(0.8f);
  fire.SetStartColour(violet ? 0xFFC000C0u : (golden ? 0xFFC0C000u : 0xFFC00000u));
  fire.SetRate(15.0f * p);
  Aim(smoke, 3.0f);
  Velocity(smoke, cVector3(0.0f, 0.0f, -12.0f), 4.0f);
  smoke.SetScale(0.8f);
  smoke.SetStartColour(0xFFFF2000u);
  smoke.SetRate(35.0f * p);
  smoke.Apply(dt);
  if (!detonate) return;
  if (ceLight* light = WorldLight("ExplosionLight")) {
    light->SetPosition(GetPosition());
    light->Flash(ceLight::kFastRise, violet ? 0xFFFF40FFu : (golden ? 0xFFFFC040u : 0xFFFF4000u), 2.0f, 8.0f * p,
                 20.0f * p);
  }
  Aim(blursmoke, 6.0f);
  Velocity(blursmoke, cVector3(), 5.0f * p);
  blursmoke.SetScale(0.6f);
  // With param 2 the four bursts below release 60, 40, 60 and 40 particles.
  blursmoke.Burst(TruncToInt(30.0f * p));
  Velocity(blursmoke, cVector3(), 6.5f * p, Emitter::kOnCircle);
  blursmoke.SetStartColour(0xFFFF8000u);
  blursmoke.Burst(TruncToInt(20.0f * p));
  Aim(smoke, 5.0f);
  Velocity(smoke, cVector3(), 10.0f * p, Emitter::kOnCircle);
  smoke.SetScale(1.2f);
  smoke.SetStartColour(0xFFFF8020u);
  smoke.Burst(TruncToInt(30.0f * p));
  Velocity(smoke, cVector3(0.0f, 0.0f, -2.0f * p), 10.0f * p);
  smoke.SetScale(2.0f);
  smoke.SetStartColour(0xFFFF1000u);
  smoke.Burst(TruncToInt(20.0f * p));
  MarkRemoved();
}

// Mist and flakes come from a ball that widens with param: with param 3 the spread is 30 and the
// flake rate 360. The mist is applied twice per update with different drifts, so one emitter gives
// two layers of it.
void ceCollectible::RunBlizzard(float dt) {
  const float p = param;
  const cVector3 at = GetPosition();
  const float spread = 5.0f * p + 15.0f;
  mist.SetScale(0.4f);
  mist.SetRate(10.0f * p);
  mist.SetStartColour(0x20FFFFFFu);
  // The ball is shifted to lower z by 5 * param, against the drift towards higher z of the second
  // mist pass and of the flakes.
  mist.SetPosition(cVector3(at.x + 10.0f - 2.0f * p, at.y, at.z - 5.0f * p), spread, Emitter::kInBall);
  Velocity(mist, cVector3(-6.0f, 0.0f, 0.0f), 2.0f);
  mist.Apply(dt);
  Velocity(mist, cVector3(-12.0f, 0.0f, 5.0f), 2.0f);
  mist.Apply(dt);
  Velocity(blizzard, cVector3(-20.0f, 0.0f, 10.0f), 5.0f);
  blizzard.SetScale(1.0f);
  blizzard.SetRate(80.0f * p + 120.0f);
  blizzard.SetStartColour(random.NextFraction() < 0.75f ? 0x80FFFFFFu : 0xC0B0C0FFu);
  blizzard.SetPosition(cVector3(at.x + 7.5f - 2.0f * p, at.y, at.z - 5.0f * p), spread, Emitter::kInBall);
  blizzard.Apply(dt);
  if (detonate) MarkRemoved();
}

// Both sprites fade linearly as s goes from 0 to 0.5; the product of two sines of different speed
// makes effectA flicker on top of that, between 0 and twice its middle value. At s = 0 the alphas
// are 96 and 192, at s = 0.25 about 14 and 96. Past 0.5 the object is removed.
void ceCollectible::RunFlash(float s, ARGB colourA, ARGB colourB) {
  const float h = std::fmax(0.5f - s, 0.0f);
  const float flicker = std::sin(10.0f * kPi * s) * 192.0f * std::sin(7.0f * kPi * s) + 192.0f;
  Paint(effectA, WithAlpha(colourA, flicker * h));
  Paint(effectB, WithAlpha(colourB, 384.0f * h));
  if (s <= 0.5f) {
    Show(effectA, true);
    Show(effectB, true);
  } else {
    EndWithEffects();
  }
}

void ceCollectible::RunSparks() {
  Aim(spark, 2.0f);
  spark.SetRate(200.0f);
  if (random.NextFraction() < 0.25f) {
    Velocity(spark, cVector3(0.0f, 0.0f, -12.0f), 10.0f);
    spark.SetStartColour(kWhite);
  } else {
    Velocity(spark, cVector3(0.0f, 0.0f, -24.0f), 20.0f);
    spark.SetStartColour(colour);
  }
  if (!detonate) return;
  spark.SetRate(0.0f);
  if (ceLight* light = WorldLight("ExplosionLight")) {
    light->SetPosition(GetPosition());
    // The subtraction takes one step off the alpha byte and leaves the rest of the colour: 255
    // becomes 254. An alpha of 0 would wrap round to 255.
    light->Flash(ceLight::kFastRise, colour - 0x01000000u, 2.0f, 8.0f * param, 20.0f * param);
  }
  MarkRemoved();
}

void ceCollectible::RunVortex(float dt) {
  const float c = clock, p = param;
  // A parabola that is 0 at clock 0, 1 at 1.5 and 0 again at 3. The vortex therefore opens and
  // closes smoothly and has no size left when it is removed at 3.
  const float u = 1.0f - (4.0f / 9.0f) * (1.5f - c) * (1.5f - c);
  const ARGB dark = WithAlpha(0, u * 64.0f + 128.0f);
  if (effectA) effectA->SetColor(dark);
  // dark is black with an alpha, so the addition turns it grey without a carry into the alpha
  // byte.
  if (effectB) effectB->SetColor(dark + 0x404040u);
  Square(effectA, u * p);
  Square(effectB, 0.8f * u * p);
  TurnZ(effectA, -kPi * dt);
  TurnZ(effectB, -3.0f * kPi * dt);
  if (c < 3.0f) {
    Show(effectA, true);
    Show(effectB, true);
  } else {
    EndWithEffects();
  }
}

void ceCollectible::RunDarkness(float dt) {
  const float c = clock, p = param;
  // Fades in until clock 1, stays full until 8 and fades out by 10: clock 9 gives 0.5. The clamp
  // below catches the update that runs past 10, where the last branch turns negative.
  float g = c < 1.0f ? c : (c <= 8.0f ? 1.0f : (10.0f - c) / 2.0f);
  g = g < 0.0f ? 0.0f : (g > 1.0f ? 1.0f : g);
  // The size grows only during the first unit of the clock and is then held, so the end is a fade
  // and not a shrinking.
  const float grown = std::fmin(c, 1.0f);
  if (effectA) effectA->SetColor(WithAlpha(0, 255.0f * g));
  if (effectB) effectB->SetColor(WithAlpha(0, 255.0f * g));
  Square(effectA, 50.0f * p * grown);
  Square(effectB, 25.0f * p * grown);
  TurnZ(effectA, -kPi / 4.0f * dt);
  TurnZ(effectB, kPi / 4.0f * dt);
  Aim(mist, 16.0f * p, Emitter::kInCircle);
  Velocity(mist, cVector3(0.0f, 0.0f, -0.5f), 2.0f * p, Emitter::kInCircle);
  mist.SetScale(0.24f * p);
  mist.SetStartColour(0x90000000u);
  mist.SetRate(25.0f);
  mist.Apply(dt);
  if (c < 10.0f) {
    Show(effectA, true);
    Show(effectB, true);
  } else {
    EndWithEffects();
  }
}

void ceCollectible::RunDebris(float dt) {
  if (clock > param) {
    MarkRemoved();
    return;
  }
  // Below 1 the size grows by a steady 0.7 per unit of time; above that the growth is proportional
  // to the size. The lower bound lets a piece that starts at 0 grow at all.
  targetSize += dt * std::fmax(targetSize, 1.0f) * 0.7f;
  const float c = clock;
  // Both branches meet at alpha 48 when clock is 0.25; from there it falls in a straight line to 0
  // at param.
  Paint(mainSprite, WithAlpha(kWhite, c < 0.25f ? 192.0f * c : 48.0f * (param - c) / (param - 0.25f)));
}

// Here param is the size of the fire, which scales its radius, particles and rates; the fire has
// no end of its own. Any sub-index but 0 burns smaller: with param 10 the flame rate is 350
// instead of 500 and the mist rate 7 instead of 30.
void ceCollectible::RunFire(float dt) {
  const float p = param;
  Velocity(fire, cVector3(0.0f, 0.0f, -1.5f * p), subIndex != 0 ? 0.8f * p : 1.3f * p);
  if (subIndex != 0) {
    Aim(fire, 0.4f * p);
    fire.SetScale(0.08f * p);
    fire.SetRate(35.0f * p);
    mist.SetRate(0.7f * p);
  } else {
    Aim(fire, 0.6f * p);
    fire.SetScale(0.17f * p);
    fire.SetRate(50.0f * p);
    mist.SetRate(3.0f * p);
  }
  fire.SetStartColour(colour);
  fire.Apply(dt);
  Aim(mist, p);
  Velocity(mist, cVector3(0.0f, 0.0f, -9.0f), 4.0f);
  mist.SetScale(0.07f * p);
  // A new shade between the two is drawn on each update, so the smoke is not uniform.
  mist.SetStartColour(LerpColor(0x14808080u, 0x20000000u, random.NextFraction()));
  mist.Apply(dt);
}

void ceCollectible::RunUltraBeam() {
  const float t = clock / param;
  // With sub-index 1 the beam swells to full strength at half its life and dies away again;
  // otherwise it grows steadily and is cut off at its strongest. At t = 0.25 the strength is 0.75
  // in the first case and 0.25 in the second.
  const float q = subIndex == 1 ? 1.0f - (1.0f - 2.0f * t) * (1.0f - 2.0f * t) : t;
  const float flicker = std::sin(10.0f * kPi * t) * 63.0f * std::sin(7.0f * kPi * t) + 192.0f;
  Paint(effectA, WithAlpha(kWhite, flicker * q));
  Paint(effectB, WithAlpha(colour, 255.0f * q));
  if (t < 1.0f) {
    Show(effectA, true);
    Show(effectB, true);
  } else {
    EndWithEffects();
  }
}
