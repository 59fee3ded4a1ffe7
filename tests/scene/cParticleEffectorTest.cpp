// Particle effectors: the point emitter's draws in their order, its rate, bursts, spreads and
// frame ranges, and the field's acceleration and relaxation.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "scene/cParticleEffector.h"
#include "scene/cParticleSystem.h"
#include "tests/scene/ParticleTestSupport.h"

using particletest::Lcg;

namespace {

// The frame time handed to Apply. At a rate of 10 it is worth 0.16 particles per update, which
// fixes the update numbers the rate test expects.
constexpr float kStep = 0.016f;

class ParticleEffectorTest : public particletest::WidthTest {
 protected:
  // Live particles of a system.
  static int Live(cParticleSystem& system) {
    // Adds up the alive flags slot by slot, so a live particle has to store exactly 1.
    // GetLiveCount would not do here: it is refreshed by Build, which these tests don't call.
    int n = 0;
    for (int i = 0; i < system.GetCapacity(); ++i) n += system.GetParticle(i).alive;
    return n;
  }
};

// (length, 0, 0) turned about z by the azimuth and, in mode 0, about y by the elevation, drawn
// as the emitter draws them.
cVector3 Offset(Lcg& g, float spread, int mode) {
  // Draws in the order length, elevation, azimuth, one statement each, because C++ leaves the
  // order of calls inside one expression open. Mode 2 takes its length as given and makes one
  // draw, mode 1 makes two and mode 0 three.
  const float length = mode == 2 ? spread : spread * g.Fraction();
  const float e = mode == 0 ? g.Fraction() * kPi - kPi / 2 : 0.0f;
  const float z = g.Fraction() * (2 * kPi) - kPi;
  if (mode != 0) return {length * std::cos(z), length * std::sin(z), 0};
  // The azimuth is applied first, giving (L cos z, L sin z, 0), and the turn about y then splits
  // the x part into x and z. With length 10, azimuth 0 and elevation -pi/2 the result is (0, 0,
  // 10). The y part is untouched by the elevation.
  return {length * std::cos(e) * std::cos(z), length * std::sin(z),
          -length * std::sin(e) * std::cos(z)};
}

void ExpectNear(const cVector3& a, const cVector3& b, const char* what, int i) {
  EXPECT_NEAR(a.x, b.x, 1e-4) << what << " " << i;
  EXPECT_NEAR(a.y, b.y, 1e-4) << what << " " << i;
  EXPECT_NEAR(a.z, b.z, 1e-4) << what << " " << i;
}

// Replays the burst with a second generator started from the same seed. A particle takes nine
// draws: three for the position, three for the velocity and one each for life, spin and frame. One
// draw too many, too few or out of place shifts the values that follow it.
TEST_F(ParticleEffectorTest, TheEmitterDrawsPositionVelocityLifeSpinAndFrameInThatOrder) {
  cpsFlow flow;  // template life 2.0
  flow.Resize(8);
  cpeSimplePointEmitter emitter;
  emitter.SetSeed(1);
  emitter.AddSystem(&flow);
  const cVector3 where(1, 2, 3), base(0, 0, -5);
  emitter.SetPosition(where, 10.0f, cpeSimplePointEmitter::kInBall);
  emitter.SetVelocity(base, 3.0f, cpeSimplePointEmitter::kInBall);
  emitter.SetSpin(-1.0f, 1.0f);
  emitter.SetFrameRange(0, 3);
  emitter.SetScale(1.5f);
  emitter.SetStartColour(0xFF112233u);
  emitter.Burst(3);

  Lcg g{1};
  for (int i = 0; i < 3; ++i) {
    // The statements from here to the frame are the order under test, so they must not be swapped
    // or merged.
    const cVector3 position = where + Offset(g, 10.0f, 0);
    const cVector3 velocity = base + Offset(g, 3.0f, 0);
    // A life lies between half the template's and the whole of it: 2.0 gives 1.0 to 2.0, and a
    // draw of 0.5 gives 1.5.
    const float life = 1.0f + 1.0f * g.Fraction();
    const float spin = -1.0f + 2.0f * g.Fraction();
    const uint8_t frame = static_cast<uint8_t>(g.Raw() % 4);
    const cParticle& p = flow.GetParticle(i);
    const cParticleDynamics& d = flow.GetDynamics()[i];
    ASSERT_EQ(p.alive, 1);
    ExpectNear(p.position, position, "position", i);
    ExpectNear(d.velocity, velocity, "velocity", i);
    EXPECT_FLOAT_EQ(d.life, life) << i;
    EXPECT_FLOAT_EQ(d.spin, spin) << i;
    EXPECT_EQ(d.age, 0.0f);
    EXPECT_EQ(p.frame, frame) << i;
    // The start colour goes into its own field. The drawn colour begins as white with alpha 0, so
    // the particle stays invisible until the flow's update works out its real colour.
    EXPECT_EQ(p.colour, 0x00FFFFFFu);
    EXPECT_EQ(p.startColour, 0xFF112233u);
    EXPECT_EQ(p.scale, 1.5f);
  }
  // Equal end states also catch a surplus draw after the last particle's frame, which no compared
  // value would show.
  EXPECT_EQ(emitter.GetSeed(), g.x);
}

TEST_F(ParticleEffectorTest, ANewEmitterEmitsAtItsPositionWithItsVelocityAndOneDrawForTheLife) {
  cpsDynamic system;
  system.Resize(4);
  system.GetDynamicsTemplate().life = 4.0f;
  cpeSimplePointEmitter emitter;
  emitter.SetSeed(7);
  emitter.AddSystem(&system);
  // The segment mode ignores the radius and runs towards the box corner, which this test leaves
  // unset.
  emitter.SetPosition(cVector3(1, 2, 3), 0.0f, cpeSimplePointEmitter::kOnSegment);
  // Along a skin's normal without a skin: no spread and no draw.
  emitter.SetVelocity(cVector3(4, 5, 6), 5.0f, cpeSimplePointEmitter::kAlongNormal);
  emitter.Burst(1);
  Lcg g{7};
  const float segment = g.Fraction();  // the segment's draw, towards a corner still at 0
  const float life = 2.0f + 2.0f * g.Fraction();
  // Two draws in all, segment and life: without a spin or frame range, neither of those takes a
  // draw.
  EXPECT_EQ(emitter.GetSeed(), g.x);
  const cParticle& p = system.GetParticle(0);
  // With the corner at 0 the position is where * (1 - segment). A draw of 0.25 would put x at 0.75
  // and z at 2.25.
  EXPECT_NEAR(p.position.x, 1.0f - 1.0f * segment, 1e-6);
  EXPECT_NEAR(p.position.z, 3.0f - 3.0f * segment, 1e-6);
  EXPECT_EQ(system.GetDynamics()[0].velocity, cVector3(4, 5, 6));
  EXPECT_FLOAT_EQ(system.GetDynamics()[0].life, life);
  EXPECT_EQ(p.frame, cParticle::kSystemFrame);  // no frame range: the template's

  // Untouched, an emitter has no spread at all: the life is its only draw.
  cpeSimplePointEmitter fresh;
  // The same system is used again. Its slot 0 is taken by the first burst, so this particle lands
  // in slot 1.
  fresh.SetSeed(7);
  fresh.AddSystem(&system);
  fresh.Burst(1);
  // One step of the generator, state * 69069 + 1: a seed of 7 becomes 483484.
  EXPECT_EQ(fresh.GetSeed(), 7u * 69069u + 1u);
  EXPECT_EQ(system.GetParticle(1).position, cVector3(0, 0, 0));
  EXPECT_EQ(system.GetDynamics()[1].velocity, cVector3(0, 0, 0));
}

TEST_F(ParticleEffectorTest, PositionModesSpreadOverABallADiscACircleAndASegment) {
  struct Case {
    int mode;
    float radius;
  } cases[] = {{0, 10.0f}, {1, 10.0f}, {2, 10.0f}, {4, 0.0f}};
  const cVector3 where(5, -5, 20), corner(15, 5, 40);
  for (const Case& c : cases) {
    cpsDynamic system;
    // As many slots as particles, so that none overwrites another and all 1000 can be read back.
    system.Resize(1000);
    cpeSimplePointEmitter emitter;
    emitter.SetSeed(99);
    emitter.AddSystem(&system);
    emitter.SetPosition(where, c.radius, c.mode);
    // Set in each mode, though only the segment may react to it: the other modes must still stay
    // within 10 of the position.
    emitter.SetBoxCorner(corner);
    emitter.Burst(1000);
    // The greatest distances seen. The upper bounds in the loop would also hold if the particles
    // all sat at the centre, so these prove that they spread.
    float farthest = 0.0f;
    float highest = 0.0f;
    for (int i = 0; i < 1000; ++i) {
      const cVector3 offset = system.GetParticle(i).position - where;
      const float distance = offset.Length();
      if (distance > farthest) farthest = distance;
      if (std::fabs(offset.z) > highest) highest = std::fabs(offset.z);
      switch (c.mode) {
        case 0: EXPECT_LE(distance, 10.0f + 1e-4f) << i; break;
        case 1:
          EXPECT_LE(distance, 10.0f + 1e-4f) << i;
          EXPECT_EQ(offset.z, 0.0f) << i;
          break;
        case 2:
          EXPECT_NEAR(distance, 10.0f, 1e-4) << i;
          EXPECT_EQ(offset.z, 0.0f) << i;
          break;
        case 4: {
          // On the segment: the offset is a fraction of (corner - where) = (10, 10, 20).
          const float t = offset.z / 20.0f;
          EXPECT_NEAR(offset.x, 10.0f * t, 1e-4) << i;
          EXPECT_NEAR(offset.y, 10.0f * t, 1e-4) << i;
          EXPECT_TRUE(t >= 0.0f && t < 1.0f) << i;
          break;
        }
      }
    }
    // The segment is sqrt(600), about 24.5, long and the other shapes reach 10. The fixed seed
    // makes the outcome repeatable.
    const float reach = c.mode == 4 ? 24.0f : 9.5f;
    EXPECT_GT(farthest, reach) << "mode " << c.mode;
    // Disc and circle have z pinned to 0, so the ball alone is asked for height, which comes from
    // its elevation draw.
    if (c.mode == 0) {
      EXPECT_GT(highest, 9.0f);
    }
  }
}

TEST_F(ParticleEffectorTest, FrameRangesGiveEveryFrameOfTheRangeAndEmptyRangesTheFirst) {
  struct Case {
    int first, last;
    std::set<int> frames;
  } cases[] = {{0, 3, {0, 1, 2, 3}}, {5, 4, {5}}, {5, 2, {5}}, {-1, 3, {255}}, {2, -1, {255}}};
  for (const Case& c : cases) {
    cpsDynamic system;
    system.Resize(200);
    cpeSimplePointEmitter emitter;
    emitter.SetSeed(3);
    emitter.AddSystem(&system);
    emitter.SetFrameRange(c.first, c.last);
    // The frame is the raw state modulo the range, whose low bits repeat every four draws: with
    // the life, the spin and the frame each particle draws three times, so every frame comes up.
    emitter.SetSpin(0.0f, 1.0f);
    emitter.Burst(200);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) seen.insert(system.GetParticle(i).frame);
    // Comparing whole sets fails both on a frame outside the range and on one that never came up.
    EXPECT_EQ(seen, c.frames) << c.first << ".." << c.last;
  }
}

TEST_F(ParticleEffectorTest, ARateEmitsWholeParticlesAndCarriesTheFraction) {
  cpsDynamic system;
  system.Resize(16);
  cpeSimplePointEmitter emitter;
  emitter.AddSystem(&system);
  emitter.SetRate(10.0f);
  std::vector<int> emittedOn;
  for (int update = 1; update <= 13; ++update) {
    const int before = Live(system);
    emitter.Apply(kStep);
    if (Live(system) != before) emittedOn.push_back(update);
  }
  // Seven updates add up to 1.12: one particle leaves and 0.12 is carried. Six more bring 1.08 at
  // update 13. Dropping the fraction would delay the second particle to update 14.
  EXPECT_EQ(emittedOn, (std::vector<int>{7, 13}));

  // Stopping drops what was carried: a restart waits the full seven updates again.
  for (int update = 0; update < 3; ++update) emitter.Apply(kStep);
  EXPECT_GT(emitter.GetAccumulator(), 0.0f);
  emitter.SetRate(0.0f);
  EXPECT_EQ(emitter.GetAccumulator(), 0.0f);
  emitter.Apply(kStep);
  emitter.SetRate(10.0f);
  const int before = Live(system);
  // Six updates reach 0.96, just short of a particle. Had the 0.56 from before the stop survived,
  // the third of them would already emit.
  for (int update = 0; update < 6; ++update) emitter.Apply(kStep);
  EXPECT_EQ(Live(system), before);
  emitter.Apply(kStep);
  EXPECT_EQ(Live(system), before + 1);
}

TEST_F(ParticleEffectorTest, SmallWindowsHalveRatesAndBursts) {
  struct Case {
    int32_t width;
    float rate;
    int perSystem;
  } cases[] = {{800, 5.0f, 2}, {960, 5.0f, 2}, {1024, 10.0f, 5}, {0, 10.0f, 5}};
  for (const Case& c : cases) {
    // Comes before the systems and the emitter are set up, since Resize depends on the width as
    // well. Even a halved 64 leaves room for the ten particles b can receive.
    SetWidth(c.width);
    cpsDynamic a, b;
    a.Resize(64);
    b.Resize(64);
    cpeSimplePointEmitter emitter;
    emitter.AddSystem(&a);
    emitter.AddSystem(nullptr);  // ignored
    emitter.AddSystem(&b);
    emitter.AddSystem(&b);  // served twice
    emitter.SetRate(10.0f);
    EXPECT_EQ(emitter.GetRate(), c.rate) << c.width;
    emitter.Burst(5);
    EXPECT_EQ(emitter.GetSystemCount(), 3);
    EXPECT_EQ(Live(a), c.perSystem) << c.width;
    // Each entry in the emitter's list receives the whole burst, not a share of it, so b gets 4 or
    // 10.
    EXPECT_EQ(Live(b), 2 * c.perSystem) << c.width;
  }
}

TEST_F(ParticleEffectorTest, AFieldAcceleratesThenRelaxesEachAxisFromItsNewValue) {
  cpsDynamic system;
  system.Resize(2);
  cParticle p{};
  p.alive = 1;
  cParticleDynamics moving{};
  moving.velocity = cVector3(2, 0, 0);
  system.Spawn(p, moving);
  system.Spawn(p, moving);
  // Killed by hand while its velocity stays (2, 0, 0), which lets the test see whether the field
  // skips dead slots.
  system.GetParticle(1).alive = 0;

  cpeField field;  // acceleration (0, 0, 15), target 0, relaxation 0.5
  field.AddSystem(&system);
  field.Apply(kStep);
  const cVector3& v = system.GetDynamics()[0].velocity;
  EXPECT_FLOAT_EQ(v.x, 2.0f - 2.0f * 0.5f * kStep);
  // Acceleration first lifts z to 0.24, then relaxation takes 0.8 percent of that new value,
  // leaving 0.23808. In the opposite order z would end at 0.24.
  EXPECT_FLOAT_EQ(v.z, 15.0f * kStep - 15.0f * kStep * 0.5f * kStep);
  EXPECT_EQ(system.GetDynamics()[1].velocity, cVector3(2, 0, 0)) << "dead particles stay";

  // Pure relaxation halves the speed in ln 2 / 0.5 seconds.
  field.SetAcceleration(cVector3());
  system.GetDynamics()[0].velocity = cVector3(8, 0, 0);
  int steps = 0;
  // Each step multiplies the speed by 0.992, so it takes 87 steps, or 1.392 s, against the exact
  // 1.386 s. The cap of 1000 ends the loop should the speed fail to drop.
  while (system.GetDynamics()[0].velocity.x > 4.0f && steps < 1000) {
    field.Apply(kStep);
    ++steps;
  }
  EXPECT_NEAR(steps * kStep, std::log(2.0f) / 0.5f, kStep);

  // Relaxation 0 switches steering off: only the acceleration acts.
  field.SetTarget(cVector3(100, 0, 0), 0.0f);
  field.SetAcceleration(cVector3(0, 1, 0));
  const float x = system.GetDynamics()[0].velocity.x;
  field.Apply(kStep);
  // Exact equality: with relaxation 0, even a target of 100 must not change x in its last bit.
  EXPECT_EQ(system.GetDynamics()[0].velocity.x, x);
  EXPECT_FLOAT_EQ(system.GetDynamics()[0].velocity.y, kStep);
}

}  // namespace
