// Particle systems: budgets and storage, slots, motion and death, the quads Build writes, the
// flow's colours, sizes and fades, and the grains' birth, wrap and drift.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "scene/cParticleSystem.h"
#include "tests/core/ConsoleCapture.h"
#include "tests/scene/ParticleTestSupport.h"

using particletest::Lcg;

namespace {

// The frame time for tests about motion. Tests about colours, sizes or wrapping pass 0 s instead,
// so that the particles neither move nor age while their values are worked out.
constexpr float kStep = 0.016f;

// Laid over the raw vertex bytes by a cast, so its fields must match the layout of vertex format
// 1, which the Build test asserts before it reads through this type.
struct Vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

// Points into the model's own vertex storage, so its content is what the last Build wrote.
const Vertex* Vertices(cModel& m) { return reinterpret_cast<const Vertex*>(m.GetVertexData()); }
const uint16_t* Indices(cModel& m) { return reinterpret_cast<const uint16_t*>(m.GetIndexData(0)); }

// Starts from zeros, so startColour is 0, which leaves the flow's gradient as it stands. The frame
// defers to the system's own, and with a size and scale of 1 the quad's corners lie half a unit
// out along each axis.
cParticle At(float x, float y, float z) {
  cParticle p{};
  p.alive = 1;
  p.position = cVector3(x, y, z);
  p.colour = 0xFFFFFFFFu;
  p.width = p.height = p.scale = 1.0f;
  p.frame = cParticle::kSystemFrame;
  return p;
}

// Velocity and spin stay 0, and a life of 0 means that the particle does not expire. Tests that
// need a particle to stay put and alive pass Motion(0).
cParticleDynamics Motion(float life, float age = 0.0f) {
  cParticleDynamics d{};
  d.life = life;
  d.age = age;
  return d;
}

class ParticleSystemTest : public particletest::WidthTest {};

// ---------------------------------------------------------------------------------------------
// Budgets, storage and slots

TEST_F(ParticleSystemTest, ResizeHalvesTheBudgetOnSmallWindowsAndStoresWholeBlocksOfSixteen) {
  struct Case {
    int32_t width, count, capacity, storedRecords;
  } cases[] = {{800, 1500, 750, 752}, {960, 1500, 750, 752}, {1024, 1500, 1500, 1504},
               {0, 1500, 1500, 1504}, {0, 5, 5, 16},         {800, 1, 0, 16}};
  for (const Case& c : cases) {
    SetWidth(c.width);
    cpsDynamic system;
    system.Resize(c.count);
    EXPECT_EQ(system.GetCapacity(), c.capacity) << c.width << " " << c.count;
    EXPECT_EQ(system.GetDynamics().GetCount(), c.capacity) << c.width << " " << c.count;
    // The array's capacity is in bytes, so it is divided by the record size to get records.
    EXPECT_EQ(system.GetDynamics().capacity / static_cast<int32_t>(sizeof(cParticleDynamics)),
              c.storedRecords);
  }
}

TEST_F(ParticleSystemTest, ACapacityBeyondSixteenBitIndicesIsCappedWithOneWarning) {
  ConsoleCapture capture;
  cpsDynamic system;
  // A quad needs four vertices and a 16-bit index reaches 65536 of them, which leaves room for
  // 16384 quads at most.
  system.Resize(40000);
  EXPECT_EQ(system.GetCapacity(), cParticleSystem::kMaxCapacity);
  EXPECT_EQ(system.GetDynamics().GetCount(), cParticleSystem::kMaxCapacity);
  int warnings = 0;
  for (const std::string& line : ConsoleCapture::Lines()) {
    warnings += line.find("Warning: Cannot give a particle system 40000 particles.") != std::string::npos;
  }
  EXPECT_EQ(warnings, 1);
  // No other line may have been printed either, not even a differently worded warning.
  EXPECT_EQ(ConsoleCapture::Lines().size(), 1u);

  // Every slot alive: the last quad's indices still address its own vertices.
  for (int i = 0; i < system.GetCapacity(); ++i) system.Spawn(At(0, 0, 0), Motion(0));
  system.Build();
  ASSERT_EQ(system.GetLiveCount(), cParticleSystem::kMaxCapacity);
  const int last = cParticleSystem::kMaxCapacity - 1;
  // The fourth index of a quad names its highest vertex, so this is the largest index in the
  // buffer. One that had passed 65535 would have wrapped to a small number and would not match.
  EXPECT_EQ(Indices(system)[last * 6 + 3], last * 4 + 3);

  // Drops the first system's warning, which Saw would otherwise find in the check below.
  ConsoleCapture::Lines().clear();
  SetWidth(800);
  cpsDynamic halved;
  // 30000 is too many as asked but 15000 after halving is not: the limit applies to the halved
  // count, so no warning is due.
  halved.Resize(30000);
  EXPECT_EQ(halved.GetCapacity(), 15000);
  EXPECT_FALSE(ConsoleCapture::Saw("particle system"));
}

TEST_F(ParticleSystemTest, WithoutSlotsSpawnDoesNothing) {
  SetWidth(800);
  cpsDynamic halvedToNothing;
  halvedToNothing.Resize(1);
  cpsDynamic neverResized;
  // A budget halved to 0 and a system that was never resized must behave alike. FindFreeSlot
  // answers -1 for both, and Spawn has to stop there instead of writing to that slot.
  for (cpsDynamic* system : {&halvedToNothing, &neverResized}) {
    EXPECT_EQ(system->FindFreeSlot(), -1);
    system->Spawn(At(1, 2, 3), Motion(0));
    system->Update(kStep);
    system->Build();
    EXPECT_EQ(system->GetLiveCount(), 0);
    EXPECT_EQ(system->GetVertexCount(), 0);
  }
}

TEST_F(ParticleSystemTest, SpawningTakesFreeSlotsAndAFullSystemOverwritesTheSlotAfterTheCursor) {
  cpsDynamic system;
  system.Resize(4);
  // The x position records which spawn filled a slot, so an overwrite shows up later. The cursor
  // stays on the slot filled last.
  for (int i = 0; i < 4; ++i) system.Spawn(At(float(i), 0, 0), Motion(0));
  EXPECT_EQ(system.GetCursor(), 3);
  // Until a Build has counted them, the system does not know it is full: the search comes
  // round to the cursor's own slot.
  EXPECT_EQ(system.FindFreeSlot(), 3);
  system.Build();
  ASSERT_EQ(system.GetLiveCount(), 4);
  // Now known to be full, the system gives up the slot after the cursor: 3 wraps to 0, and the
  // next spawn takes 1.
  system.Spawn(At(10, 0, 0), Motion(0));
  system.Spawn(At(11, 0, 0), Motion(0));
  EXPECT_EQ(system.GetParticle(0).position.x, 10);
  EXPECT_EQ(system.GetParticle(1).position.x, 11);
  EXPECT_EQ(system.GetParticle(2).position.x, 2);

  // A slot freed by death is found from the cursor on, wrapping at the end.
  system.GetParticle(0).alive = 0;
  // Lowers the live count to 3. Without it the system would still think itself full and overwrite
  // slot 2 instead of looking for the free one.
  system.Build();
  // The cursor stands at 1, so the search passes 2 and 3, which are alive, and wraps to 0.
  system.Spawn(At(20, 0, 0), Motion(0));
  EXPECT_EQ(system.GetParticle(0).position.x, 20);
}

// ---------------------------------------------------------------------------------------------
// Motion and death

TEST_F(ParticleSystemTest, ParticlesMoveSpinAndDieInTheFirstUpdatePastTheirLife) {
  cpsDynamic system;
  system.Resize(2);
  cParticleDynamics moving = Motion(2.0f);
  moving.velocity = cVector3(1, -2, 3);
  moving.spin = 0.5f;
  system.Spawn(At(0, 0, 0), moving);
  system.Spawn(At(5, 5, 5), Motion(0.0f));

  float age = 0.0f, previous = 0.0f;
  int updates = 0;
  // Adds up the age in the same float steps as the system. 125 steps of 0.016 come so close to 2.0
  // that rounding decides which update is the last, so the test follows the sum and fixes no
  // number of updates.
  while (system.GetParticle(0).alive) {
    cVector3 before = system.GetParticle(0).position;
    float angle = system.GetParticle(0).angle;
    system.Update(kStep);
    previous = age;
    age += kStep;
    ++updates;
    ASSERT_LT(updates, 1000);
    // Checked while the particle lives; where the update that kills it leaves it is not part of
    // the test. The comparisons are exact because both sides do the same float operations.
    if (system.GetParticle(0).alive) {
      EXPECT_LE(age, 2.0f);
      EXPECT_EQ(system.GetParticle(0).position.x, before.x + 1.0f * kStep);
      EXPECT_EQ(system.GetParticle(0).position.y, before.y + -2.0f * kStep);
      EXPECT_EQ(system.GetParticle(0).angle, angle + 0.5f * kStep);
    }
  }
  EXPECT_GT(age, 2.0f);
  // Together with the line above this pins the death to one update: the age was still within the
  // life before it and past it afterwards.
  EXPECT_LE(previous, 2.0f);
  EXPECT_EQ(system.GetParticle(1).alive, 1) << "life 0 never expires";
  EXPECT_EQ(system.GetParticle(1).position.x, 5);  // no velocity, no move
  EXPECT_TRUE(system.IsDirty());
}

// ---------------------------------------------------------------------------------------------
// Quads

TEST_F(ParticleSystemTest, BuildWritesEachCornerTurnedByMinus90DegreesIntoItsSlot) {
  // side (0, 1, 0), up (0, 0, 1): corner (a, b) lands at position + (0, a, b).
  struct Case {
    float angle;
    bool yDown;
    float corner[4][2];  // c0..c3 as (along side, along up)
    // The vertex each corner is written to. With y down the two pairs change places, which
    // reverses the winding of both triangles while positions and texture coordinates stay with
    // their corners.
    int slot[4];
  } cases[] = {
      {0.0f, false, {{-1, 0.5f}, {0.5f, 1}, {1, -0.5f}, {-0.5f, -1}}, {0, 1, 3, 2}},
      {0.0f, true, {{-1, 0.5f}, {0.5f, 1}, {1, -0.5f}, {-0.5f, -1}}, {2, 3, 1, 0}},
      {kPi / 2, false, {{-0.5f, -1}, {-1, 0.5f}, {0.5f, 1}, {1, -0.5f}}, {0, 1, 3, 2}},
      {kPi / 2, true, {{-0.5f, -1}, {-1, 0.5f}, {0.5f, 1}, {1, -0.5f}}, {2, 3, 1, 0}},
  };
  // In corner order, not vertex order. Frame -1 spreads the whole texture over the quad.
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const Case& c : cases) {
    cpsDynamic system;
    system.Resize(3);
    system.SetFrame(-1);
    // The side is up x direction, (0, 0, 1) x (1, 0, 0) = (0, 1, 0). The quad lies square to the
    // direction, so x stays 10 at each corner.
    system.SetOrientation(cVector3(1, 0, 0), cVector3(0, 0, 1));
    system.SetYDown(c.yDown);
    cParticle p = At(10, 20, 30);
    p.width = 2.0f;
    p.height = 1.0f;
    p.angle = c.angle;
    p.colour = 0x80123456u;
    system.Spawn(p, Motion(0));
    system.Build();
    ASSERT_EQ(system.GetVertexFormat(), 1);
    ASSERT_EQ(system.GetVertexCount(), 4);
    ASSERT_EQ(system.GetIndexCount(0), 6);
    EXPECT_FALSE(system.IsDirty());
    const Vertex* v = Vertices(system);
    for (int k = 0; k < 4; ++k) {
      const Vertex& out = v[c.slot[k]];
      EXPECT_NEAR(out.x, 10.0f, 1e-6) << c.angle << " corner " << k;
      EXPECT_NEAR(out.y, 20.0f + c.corner[k][0], 1e-6) << c.angle << " corner " << k;
      EXPECT_NEAR(out.z, 30.0f + c.corner[k][1], 1e-6) << c.angle << " corner " << k;
      EXPECT_EQ(out.colour, 0x80123456u);
      EXPECT_EQ(out.u, uv[k][0]);
      EXPECT_EQ(out.v, uv[k][1]);
    }
    // Two triangles that share the edge between vertices 1 and 2. The second starts at the far
    // corner, which keeps its winding equal to the first one's.
    const uint16_t expected[6] = {0, 1, 2, 3, 2, 1};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(Indices(system)[k], expected[k]);
  }
}

TEST_F(ParticleSystemTest, BuildPacksLiveParticlesAndPicksTheirAtlasCells) {
  cpsDynamic system;
  system.Resize(4);
  system.SetFramesPerRow(2);
  // Applies to particles that carry kSystemFrame; a frame of a particle's own, like the 2 below,
  // wins over it.
  system.SetFrame(3);
  cParticle own = At(0, 0, 0);
  own.frame = 2;
  system.Spawn(At(0, 0, 0), Motion(0));  // slot 0: the system's frame
  system.Spawn(At(0, 0, 0), Motion(0));  // slot 1: dies below
  system.Spawn(own, Motion(0));          // slot 2
  // A gap between two live slots. Build closes it, so slot 2 becomes the second quad with vertices
  // 4 to 7 and indices from 6 on.
  system.GetParticle(1).alive = 0;
  system.Build();
  ASSERT_EQ(system.GetLiveCount(), 2);
  ASSERT_EQ(system.GetIndexCount(0), 12);
  const Vertex* v = Vertices(system);
  // Slot 0 of each quad is corner 0, slot 3 corner 2: the cell's two opposite corners.
  EXPECT_EQ(v[0].u, 0.5f);
  EXPECT_EQ(v[0].v, 0.5f);
  EXPECT_EQ(v[3].u, 1.0f);
  EXPECT_EQ(v[3].v, 1.0f);
  EXPECT_EQ(v[4].u, 0.0f);
  EXPECT_EQ(v[4].v, 0.5f);
  EXPECT_EQ(v[7].u, 0.5f);
  EXPECT_EQ(v[7].v, 1.0f);
  EXPECT_EQ(Indices(system)[6], 4);
  EXPECT_EQ(Indices(system)[11], 5);

  // No cells per row reads as one, not as a division by zero.
  system.SetFramesPerRow(0);
  system.Build();
  // With a single column, frame 3 falls into column 0 and its cell spans the full width.
  EXPECT_EQ(Vertices(system)[3].u, 1.0f);

  // Fewer live particles after a death: the counts shrink with them.
  system.GetParticle(2).alive = 0;
  system.Build();
  EXPECT_EQ(system.GetVertexCount(), 4);
  EXPECT_EQ(system.GetIndexCount(0), 6);
}

TEST_F(ParticleSystemTest, OrientationIsNormalisedAndTheBasisComesFromTheInverseRotation) {
  cParticleSystem system;
  // Zero vectors have no length to divide by, so the default basis takes their place.
  system.SetOrientation(cVector3(0, 0, 0), cVector3(0, 0, 0));
  EXPECT_EQ(system.GetDirection(), cVector3(0, 0, 1));
  EXPECT_EQ(system.GetUp(), cVector3(0, 1, 0));
  EXPECT_EQ(system.GetSide(), cVector3(1, 0, 0));

  // An up leaning towards the direction is straightened; one leaning away is kept.
  system.SetOrientation(cVector3(0, 0, 2), cVector3(0, 1, 1));
  EXPECT_NEAR(system.GetUp().y, 1.0f, 1e-6);
  EXPECT_NEAR(system.GetUp().z, 0.0f, 1e-6);
  system.SetOrientation(cVector3(0, 0, 2), cVector3(0, 1, -1));
  EXPECT_NEAR(system.GetUp().z, -std::sqrt(0.5f), 1e-6);

  // A quarter turn about z, translated: the basis is the transposed rotation.
  cMatrix4 camera;
  camera.SetRow(0, cVector3(0, 1, 0));
  camera.SetRow(1, cVector3(-1, 0, 0));
  camera.SetTranslation(cVector3(5, 6, 7));
  system.SetBasisFromMatrix(camera);
  // Side, up and direction are the rows of the transposed rotation. The translation (5, 6, 7)
  // leaves no trace in them.
  EXPECT_EQ(system.GetSide(), cVector3(0, -1, 0));
  EXPECT_EQ(system.GetUp(), cVector3(1, 0, 0));
  EXPECT_EQ(system.GetDirection(), cVector3(0, 0, 1));

  cMatrix4 singular;
  singular.SetRow(0, cVector3(0, 0, 0));
  // A matrix with a zero row has no inverse. The side becomes the default (1, 0, 0) and does not
  // keep the (0, -1, 0) of the call before.
  system.SetBasisFromMatrix(singular);
  EXPECT_EQ(system.GetSide(), cVector3(1, 0, 0));
}

TEST_F(ParticleSystemTest, WorldSpaceSystemsTakeOnlyTheParentTranslationIntoTheirBox) {
  cMatrix4 parent;
  parent.SetRow(0, cVector3(0, 1, 0));
  parent.SetRow(1, cVector3(-1, 0, 0));
  parent.SetTranslation(cVector3(1, 2, 3));

  cpsFlow world;
  // The parent's translation (1, 2, 3) moves this box to (0, 1, 2) and (2, 3, 4). A quarter turn
  // would leave such a symmetric box unchanged, so the parent's rotation is ruled out by the
  // matrix checks below.
  world.SetBox(cVector3(-1, -1, -1), cVector3(1, 1, 1));
  world.Transform(parent, true);
  EXPECT_EQ(world.GetWorldBox().min, cVector3(0, 1, 2));
  EXPECT_EQ(world.GetWorldBox().max, cVector3(2, 3, 4));
  EXPECT_EQ(world.GetLocalBox().min, cVector3(-1, -1, -1));
  // The matrix stays the identity, because this system's particles already have world positions
  // and the parent's matrix would move them a second time.
  EXPECT_EQ(world.GetWorldMatrix().GetTranslation(), cVector3(0, 0, 0));
  EXPECT_EQ(world.GetWorldMatrix().GetRow(0), cVector3(1, 0, 0));
  EXPECT_EQ(world.GetSubMesh(0)->drawThisFrame, 1);

  cpsDynamic local;
  // A system in local space takes over the parent's matrix, rotation included.
  local.Transform(parent, false);
  EXPECT_EQ(local.GetWorldMatrix().GetTranslation(), cVector3(1, 2, 3));
  EXPECT_EQ(local.GetWorldMatrix().GetRow(0), cVector3(0, 1, 0));
}

// ---------------------------------------------------------------------------------------------
// Flow

class FlowTest : public ParticleSystemTest {
 protected:
  // The base comes first, because Resize reads the window width that its fixture controls.
  void SetUp() override {
    ParticleSystemTest::SetUp();
    flow.Resize(8);
  }
  // One particle at that age and life, after an update of 0 s: its colour and size.
  cParticle& After(float age, float life, cVector3 at = cVector3()) {
    // Takes the next free slot, and the cursor then names it. Eight slots are enough for each
    // test's calls, so no earlier particle is overwritten. Colour and size follow from the age as
    // passed in, since the update works them out before it adds its step.
    flow.Spawn(At(at.x, at.y, at.z), Motion(life, age));
    const int32_t slot = flow.GetCursor();
    flow.Update(0.0f);
    return flow.GetParticle(slot);
  }
  cpsFlow flow;
};

TEST_F(FlowTest, AlphaFadesInAfterBirthAndOutBeforeDeathAndSizeFollowsTheCurve) {
  // Default gradient 0x7FFFFFFF, fade in 0.5 s, fade out 1 s, size curve 1 / 2 / 4.
  struct Case {
    float age, life;
    uint32_t alpha;
    float size;
  } cases[] = {
      {0.0f, 2.0f, 0x00, 1.0f},   // just born: invisible
      {0.25f, 2.0f, 0x3F, 1.25f},  // half faded in
      {1.0f, 2.0f, 0x7F, 2.0f},   // half way through its life
      {1.5f, 2.0f, 0x3F, 3.0f},   // half faded out
      {5.0f, 0.0f, 0x7F, 1.0f},   // never expires: start of the curves, no fade-out
      {5.0f, -1.0f, 0x7F, 1.0f},
  };
  for (const Case& c : cases) {
    cParticle& p = After(c.age, c.life);
    EXPECT_EQ(p.colour >> 24, c.alpha) << c.age << " of " << c.life;
    EXPECT_EQ(p.colour & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_FLOAT_EQ(p.width, c.size) << c.age << " of " << c.life;
    EXPECT_FLOAT_EQ(p.height, c.size);
  }
}

TEST_F(FlowTest, TheDistanceFadeStartsHalfWayToTheRadius) {
  // Full up to half the radius, then falling in a straight line to 0 at the radius. At 0.75 the
  // factor is 1 - 0.25 / 0.5 = 0.5. Age 1 of 2 lies between the other two fades, so distance alone
  // sets the alpha.
  flow.SetDistanceFade(cVector3(10, 0, 0), 8.0f);
  struct Case {
    float fraction;
    uint32_t alpha;
  } cases[] = {{0.25f, 0x7F}, {0.75f, 0x3F}, {1.0f, 0x00}, {2.0f, 0x00}};
  for (const Case& c : cases) {
    EXPECT_EQ(After(1.0f, 2.0f, cVector3(10, 8.0f * c.fraction, 0)).colour >> 24, c.alpha)
        << c.fraction;
  }
  // Mode 0 turns the distance fade off: two radii away, the particle keeps its full alpha.
  flow.SetFadeMode(0);
  EXPECT_EQ(After(1.0f, 2.0f, cVector3(10, 16, 0)).colour >> 24, 0x7Fu);
}

TEST_F(FlowTest, EachParticleTakesItsOwnStartColour) {
  // Removes the default keys. The black key at 0 must not show in the result, because each
  // particle's start colour replaces it.
  flow.GetGradient().Clear();
  flow.GetGradient().AddColor(0.0f, 0xFF000000u);
  flow.GetGradient().AddColor(1.0f, 0xFF0000FFu);
  cParticle red = At(0, 0, 0);
  red.startColour = 0xFFFF0000u;
  cParticle green = At(0, 0, 0);
  green.startColour = 0xFF00FF00u;
  flow.Spawn(red, Motion(2.0f, 1.0f));
  flow.Spawn(green, Motion(2.0f, 1.0f));
  flow.Update(0.0f);
  // Half way between the start colour and the blue key at 1.0.
  EXPECT_EQ(flow.GetParticle(0).colour, 0xFF7F007Fu);
  // Catches a gradient that still holds the red of the particle before.
  EXPECT_EQ(flow.GetParticle(1).colour, 0xFF007F7Fu);
}

// Random particles (dead ones among them, lives of 0 and below, ages on either side of both fade
// times, positions inside and beyond the fade radius, start colours that change the shared
// gradient's first key from particle to particle) over more slots than one run of the update
// takes at a time. Every update gives each particle what a plain loop over the particles in slot
// order gives, bit for bit.
TEST_F(FlowTest, UpdatesEqualAPlainLoopOverTheParticles) {
  Lcg random{77u};
  // A start colour of 0 leaves the first key as it is, so such a particle shows the colour of the
  // last one before it that set a key. This makes the result depend on slot order.
  const ARGB starts[] = {0u, 0xFFFF0000u, 0xFF00FF00u, 0x800000FFu};
  for (int32_t setup = 0; setup < 4; ++setup) {
    cpsFlow system;
    system.Resize(600);
    system.SetDistanceFade(cVector3(1, 2, 3), 10.0f);
    system.SetFadeMode(setup == 3 ? 0 : 1 + setup % 2);
    // Setup 2 moves the inner edge to the radius itself, which leaves no width to fade over. Setup
    // 0 starts the fade at the centre.
    system.SetFadeInner(setup == 2 ? 1.0f : 0.25f * static_cast<float>(setup));
    system.SetFadeTimes(setup == 1 ? 0.0f : 0.3f, 0.6f);
    system.GetGradient().AddColor(0.5f, 0xC0804020u);
    system.GetGradient().AddColor(1.0f, 0x00FFFFFFu);
    // Declared outside the rounds, because the system's gradient also carries its last start
    // colour from one update to the next.
    cColorGradient gradient;  // the plain loop's copy
    gradient.AddColor(0.0f, 0x7FFFFFFFu);
    gradient.AddColor(0.5f, 0xC0804020u);
    gradient.AddColor(1.0f, 0x00FFFFFFu);
    cArray<cParticleDynamics>& dynamics = system.GetDynamics();
    for (int32_t i = 0; i < system.GetCapacity(); ++i) {
      // Written straight into the slot, not through Spawn, so that dead particles can lie between
      // live ones.
      cParticle& p = system.GetParticle(i);
      p = At(random.Fraction() * 30.0f - 14.0f, random.Fraction() * 24.0f - 10.0f, 3.0f);
      p.alive = random.Raw() % 7u != 0u;
      p.startColour = starts[random.Raw() % 4u];
      p.angle = random.Fraction();
      cParticleDynamics& d = dynamics[i];
      // About one life in nine is 0 or negative, which means that the particle does not expire.
      d.life = random.Raw() % 9u == 0u ? -random.Fraction() * static_cast<float>(random.Raw() % 2u) : random.Fraction() * 2.0f;
      // From -0.1 to 2.1, so some ages are negative and some are past the life at once. Both give
      // fades below 0, which the clamp has to catch.
      d.age = random.Fraction() * 2.2f - 0.1f;
      d.spin = random.Raw() % 3u == 0u ? 0.0f : random.Fraction() - 0.5f;
      d.velocity = random.Raw() % 4u == 0u ? cVector3() : cVector3(random.Fraction(), -1.0f, random.Fraction());
    }
    for (int round = 0; round < 3; ++round) {
      // Each round starts from a copy of the system's own state, so the random input need not be
      // drawn twice and a difference is reported in the round where it arises.
      std::vector<cParticle> before(static_cast<size_t>(system.GetCapacity()));
      std::vector<cParticleDynamics> motion(before.size());
      for (int32_t i = 0; i < system.GetCapacity(); ++i) {
        before[static_cast<size_t>(i)] = system.GetParticle(i);
        motion[static_cast<size_t>(i)] = dynamics[i];
      }
      system.Update(kStep);
      const float inTime = setup == 1 ? 0.0f : 0.3f, outTime = 0.6f;
      const float inner = setup == 2 ? 1.0f : 0.25f * static_cast<float>(setup);
      for (size_t i = 0; i < before.size(); ++i) {
        cParticle p = before[i];
        cParticleDynamics d = motion[i];
        if (p.alive) {
          const bool expires = d.life > 0.0f;
          const float t = expires ? d.age / d.life : 0.0f;
          const cArray<cGradientPoint>& first = gradient.GetPoints();
          // Sets the key at 0 only if it changes, and before the colour is read. The condition
          // decides what later particles with a start colour of 0 inherit.
          if (p.startColour != 0 && !(first[0].key == 0.0f && first[0].color == p.startColour)) {
            gradient.AddColor(0.0f, p.startColour);
          }
          const ARGB colour = gradient.GetColor(t);
          p.width = p.height = system.GetSizeCurve().GetValue(t);
          const float fadeIn = d.age < inTime ? d.age / inTime : 1.0f;
          const float fadeOut = expires && d.age > d.life - outTime ? (d.life - d.age) / outTime : 1.0f;
          float distance = 1.0f;
          if (setup != 3) {
            const float r = (p.position - cVector3(1, 2, 3)).Length() / 10.0f;
            // With an inner edge of 0.25 and r = 0.625 this is 1 - 0.375 / 0.75 = 0.5. With an
            // inner edge of 1 a particle inside the radius divides 0 by 0 and gets a NaN.
            distance = r >= 1.0f ? 0.0f : 1.0f - (r - inner > 0.0f ? r - inner : 0.0f) / (1.0f - inner);
          }
          float factor = fadeIn;
          // The smallest fade wins; they are not multiplied. A NaN distance fails this comparison
          // and so leaves the factor alone, which keeps setup 2 fully visible inside the radius.
          if (distance < factor) factor = distance;
          if (fadeOut < factor) factor = fadeOut;
          if (!(factor >= 0.0f)) factor = 0.0f;
          if (factor > 1.0f) factor = 1.0f;
          const int32_t alpha = std::min(255, std::max(0, TruncToInt(static_cast<float>(colour >> 24) * factor)));
          p.colour = static_cast<ARGB>(alpha) << 24 | (colour & 0xFFFFFFu);
          // Ageing follows the colour and size, so those belong to the age at the start of the
          // step.
          d.age += kStep;
          // Dying takes an age strictly past the life, and a particle that dies here is neither
          // turned nor moved.
          if (d.life > 0.0f && d.life < d.age) {
            p.alive = 0;
          } else {
            if (d.spin != 0.0f) p.angle += d.spin * kStep;
            if (!(d.velocity == cVector3())) p.position = p.position + d.velocity * kStep;
          }
        }
        const cParticle& got = system.GetParticle(static_cast<int32_t>(i));
        ASSERT_EQ(got.alive, p.alive) << "setup " << setup << " round " << round << " slot " << i;
        // What a dead slot still holds is not compared.
        if (!p.alive) continue;
        ASSERT_EQ(got.colour, p.colour) << "setup " << setup << " round " << round << " slot " << i;
        // Compares bits, which also tells 0 from -0, where == would not.
        ASSERT_EQ(0, std::memcmp(&got.position, &p.position, sizeof(cVector3))) << i;
        // Reads four floats from width on, so it depends on width, height, scale and angle lying
        // next to each other in cParticle.
        ASSERT_EQ(0, std::memcmp(&got.width, &p.width, sizeof(float) * 4)) << "width, height, scale, angle; slot " << i;
        ASSERT_EQ(0, std::memcmp(&dynamics[static_cast<int32_t>(i)].age, &d.age, sizeof(float))) << i;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Grains

// The first grains of a fresh system, drawn in the order z, y, x, size, colour, frame, rA, rB.
struct ExpectedGrain {
  cVector3 position, velocity;
  float size;
  uint32_t colour;
  uint8_t frame;
};
// Takes eight draws per grain, one statement each, so that their order is fixed. Merging two of
// them into one expression would leave it open.
ExpectedGrain DrawGrain(Lcg& g, const cBox& box) {
  ExpectedGrain e;
  e.position.z = box.min.z + (box.max.z - box.min.z) * g.Fraction();
  e.position.y = box.min.y + (box.max.y - box.min.y) * g.Fraction();
  e.position.x = box.min.x + (box.max.x - box.min.x) * g.Fraction();
  e.size = 6.0f + 9.0f * g.Fraction();
  // The shift drops the generator's lowest bit, which flips with each draw. The 0 to 63 that
  // remain go into the blue byte, 0x70 to 0xAF, without a carry into green.
  e.colour = 0xCF788070u + ((g.Raw() >> 1) & 63u);
  e.frame = (g.Raw() >> 1) % 100u >= 50u ? 3 : 2;
  const float a = g.Fraction();
  const float b = g.Fraction();
  // The second of the two draws goes to x and the first to y, each from -4 to 4. The rise along z
  // is always 4.
  e.velocity = cVector3(b * 8 - 4, a * 8 - 4, 4);
  return e;
}

TEST_F(ParticleSystemTest, GrainsAreBornAndJitteredInTheGeneratorsOrder) {
  cpsGrains grains;
  EXPECT_EQ(grains.GetSeed(), 0xEA38A250u);
  // Resize itself gives birth to the grains; no Spawn is needed.
  grains.Resize(3);
  Lcg g{0xEA38A250u};
  const cBox box = grains.GetWorldBox();
  ExpectedGrain expected[3];
  // All grains are drawn before the first update, grain by grain, so the births take 24 draws and
  // the jitter starts with the 25th.
  for (ExpectedGrain& e : expected) e = DrawGrain(g, box);
  for (int i = 0; i < 3; ++i) {
    const cParticle& p = grains.GetParticle(i);
    const ExpectedGrain& e = expected[i];
    EXPECT_EQ(p.alive, 1);
    EXPECT_EQ(p.position, e.position) << i;
    EXPECT_EQ(p.width, e.size) << i;
    EXPECT_EQ(p.height, e.size) << i;
    EXPECT_EQ(p.colour, e.colour) << i;
    EXPECT_EQ(p.frame, e.frame) << i;
    EXPECT_EQ(grains.GetDynamics()[i].velocity, e.velocity) << i;
  }
  EXPECT_EQ(grains.GetAlphaScale(), 128.0f);

  // An update of 0 s still jitters: per grain three draws for z, y, x in that order.
  grains.Update(0.0f);
  for (int i = 0; i < 3; ++i) {
    const float d = g.Fraction(), e = g.Fraction(), f = g.Fraction();
    const cVector3& v = grains.GetDynamics()[i].velocity;
    // The jitter of up to 0.4 either way is added per update and not scaled by its time, so it
    // acts at 0 s too, while the positions stay put.
    EXPECT_EQ(v.x, expected[i].velocity.x + (f * 0.8f - 0.4f)) << i;
    EXPECT_EQ(v.y, expected[i].velocity.y + (e * 0.8f - 0.4f)) << i;
    EXPECT_EQ(v.z, expected[i].velocity.z + (d * 0.8f - 0.4f)) << i;
    EXPECT_EQ(grains.GetParticle(i).position, expected[i].position) << i;
  }
  EXPECT_EQ(grains.GetSeed(), g.x);
}

TEST_F(ParticleSystemTest, GrainsWrapInsideTheBoxFadeTowardsTheTopAndNeverExpire) {
  cpsGrains grains;
  grains.SetBox(cVector3(0, 0, 0), cVector3(10, 10, 10));
  grains.Resize(4);
  // Clears the birth velocities. With an update of 0 s, a change of position can then come from
  // wrapping alone.
  for (int i = 0; i < 4; ++i) grains.GetDynamics()[i].velocity = cVector3();
  grains.GetParticle(0).position = cVector3(11, 5, 0);     // out at max.x + 1; bottom
  grains.GetParticle(1).position = cVector3(-3, 5, 10);    // out below min.x; top
  // At 1e9 neighbouring floats lie 64 apart, so subtracting 10 again and again would change
  // nothing and not come to an end. The remainder is coarse at this size, hence the test for a
  // range.
  grains.GetParticle(2).position = cVector3(1e9f, 5, 5);   // far out: back in by remainder
  grains.GetParticle(3).position = cVector3(5, 5, 2.5f);
  grains.Update(0.0f);
  EXPECT_EQ(grains.GetParticle(0).position.x, 1.0f);
  EXPECT_EQ(grains.GetParticle(1).position.x, 7.0f);
  const float far = grains.GetParticle(2).position.x;
  EXPECT_GE(far, 0.0f);
  EXPECT_LE(far, 10.0f);
  // Alpha is 128 * (1 - z / 10): 128 at the bottom, 0 at the top and 96 at 2.5. A z of exactly 10
  // counts as inside and is not wrapped down to 0.
  EXPECT_EQ(grains.GetParticle(0).colour >> 24, 128u);
  EXPECT_EQ(grains.GetParticle(1).colour >> 24, 0u);
  EXPECT_EQ(grains.GetParticle(3).colour >> 24, 96u);

  // Long enough for the jitter to add up and for the grains to cross the box many times over.
  for (int i = 0; i < 200; ++i) grains.Update(1.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(grains.GetParticle(i).alive, 1) << i;
    const cVector3& p = grains.GetParticle(i).position;
    EXPECT_TRUE(p.x >= 0 && p.x <= 10 && p.y >= 0 && p.y <= 10 && p.z >= 0 && p.z <= 10) << i;
  }
}

TEST_F(ParticleSystemTest, AZeroExtentBoxAndANonFiniteGrainStillEndTheirUpdate) {
  cpsGrains flat;
  // The box has a height of 0 in z, so both the wrap and the alpha's height fraction would have to
  // divide by it.
  flat.SetBox(cVector3(0, 0, 0), cVector3(10, 10, 0));
  flat.Resize(2);
  flat.GetParticle(0).position = cVector3(5, 5, 7);
  flat.GetDynamics()[0].velocity = cVector3();
  flat.Update(0.0f);  // z has no extent: not wrapped, and the alpha stays in range
  EXPECT_EQ(flat.GetParticle(0).position.z, 7.0f);
  EXPECT_LE(flat.GetParticle(0).colour >> 24, 128u);

  cpsGrains lost;
  lost.SetBox(cVector3(0, 0, 0), cVector3(10, 10, 10));
  lost.Resize(2);
  // A NaN fails each comparison with the bounds and an infinity stays infinite however often the
  // extent is taken off, so neither comes back by plain wrapping. Both must still end up inside
  // the box.
  lost.GetParticle(0).position.x = std::numeric_limits<float>::quiet_NaN();
  lost.GetParticle(1).position.y = std::numeric_limits<float>::infinity();
  lost.Update(kStep);
  for (int i = 0; i < 2; ++i) {
    const cVector3& p = lost.GetParticle(i).position;
    EXPECT_TRUE(p.x >= 0 && p.x <= 10 && p.y >= 0 && p.y <= 10 && p.z >= 0 && p.z <= 10) << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Gizmos

TEST_F(ParticleSystemTest, GizmosKeepStillOrTurnOnceASecond) {
  cGizmos gizmos;
  gizmos.Resize(2);
  for (int i = 0; i < 2; ++i) {
    // Overwrites the whole slot, so both gizmos are alive and start from the same angle of 1.
    gizmos.GetParticle(i) = At(0, 0, 0);
    gizmos.GetParticle(i).angle = 1.0f;
  }
  EXPECT_EQ(gizmos.GetRecord(1).spinMode, cGizmos::kSpinNone);
  gizmos.GetRecord(1).spinMode = cGizmos::kSpinTurning;
  gizmos.Update(0.25f);
  // Without spin the angle is set to 0, not left at 1. The turning gizmo adds 2 pi per second to
  // its angle, so 0.25 s adds pi / 2.
  EXPECT_EQ(gizmos.GetParticle(0).angle, 0.0f);
  EXPECT_FLOAT_EQ(gizmos.GetParticle(1).angle, 1.0f + kPi / 2);
  // The records grow along with the slots, and those added start without spin.
  gizmos.Resize(40);
  EXPECT_EQ(gizmos.GetRecord(39).spinMode, cGizmos::kSpinNone);
}

}  // namespace
