// bench-links: qv_scene pkg:ode
// Contact detection of 2,000 moving spheres (radius 0.5 to 2, mass as the cube of the radius, in
// the box -30..30, speeds up to 20 per second, no gravity) over 300 steps of 0.01 s: the physics
// world's re-hash and detection against ODE's hash space with sphere geoms (no ODE bodies), in the
// same run, on the same positions. Timed per step: ours, every world box, the re-hash and
// DetectContacts; the reference, dSpaceCollide with a callback that runs dCollide and keeps the
// pair (ODE's box update and hashing included). Untimed: our contact response and integration,
// reflection at the walls, and copying the positions into the geoms. On the first step both pair
// sets must agree (apart from pairs within 1e-5 of touching). Figures are detection steps per
// second.
#include <ode/ode.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Maths.h"
#include "scene/cBody.h"
#include "scene/cPhysicsWorld.h"
#include "scene/cpSphere.h"

namespace {

constexpr int kSpheres = 2000;
constexpr int kSteps = 300;
constexpr float kStep = 0.01f;
constexpr float kWall = 30.0f;
constexpr float kMaxSpeed = 20.0f;
constexpr uint32_t kSeed = 0x51A7E5u;
constexpr double kTouching = 1e-5;

using Clock = std::chrono::steady_clock;
using Pair = std::pair<int, int>;

struct Start {
  float radius;
  cVector3 position;
  cVector3 velocity;
};

std::vector<Start> MakeStarts() {
  cRandom random(kSeed);
  std::vector<Start> starts(kSpheres);
  for (Start& s : starts) {
    s.radius = random.NextFloatRange(0.5f, 2.0f);
    s.position = cVector3(random.NextFloatRange(-kWall, kWall), random.NextFloatRange(-kWall, kWall),
                          random.NextFloatRange(-kWall, kWall));
    cVector3 d;
    do {
      d = cVector3(random.NextFloatRange(-1, 1), random.NextFloatRange(-1, 1), random.NextFloatRange(-1, 1));
    } while (d.LengthSquared() > 1.0f || d.LengthSquared() < 1e-4f);
    s.velocity = Normalized(d) * random.NextFloatRange(0.0f, kMaxSpeed);
  }
  return starts;
}

// What the reference's callback appends: the pair and its one contact.
struct RefContact {
  int a, b;
  dContactGeom geom;
};
struct RefPairs {
  std::vector<RefContact> items;  // capacity reserved up front
  size_t count = 0;
};

void NearCallback(void* data, dGeomID o1, dGeomID o2) {
  auto* out = static_cast<RefPairs*>(data);
  dContactGeom contact;
  if (dCollide(o1, o2, 1, &contact, sizeof(dContactGeom)) <= 0) return;
  if (out->count >= out->items.size()) return;
  RefContact& c = out->items[out->count++];
  c.a = static_cast<int>(reinterpret_cast<intptr_t>(dGeomGetData(o1)));
  c.b = static_cast<int>(reinterpret_cast<intptr_t>(dGeomGetData(o2)));
  c.geom = contact;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Pairs that differ only because they touch within rounding are not differences.
bool NearlyTouching(const std::vector<cpSphere*>& spheres, const Pair& p) {
  const cVector3 a = spheres[p.first]->GetPhysicsPosition();
  const cVector3 b = spheres[p.second]->GetPhysicsPosition();
  const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y,
               dz = static_cast<double>(a.z) - b.z;
  const double gap = std::sqrt(dx * dx + dy * dy + dz * dz) - (static_cast<double>(spheres[p.first]->GetRadius()) +
                                                               spheres[p.second]->GetRadius());
  return std::fabs(gap) <= kTouching;
}

}  // namespace

int main() {
  const std::vector<Start> starts = MakeStarts();

  // Ours.
  cBody holder;
  holder.name = "Bench";
  cPhysicsWorld world;
  std::vector<cpSphere*> spheres;
  spheres.reserve(kSpheres);
  for (int i = 0; i < kSpheres; ++i) {
    auto* s = new cpSphere();
    char name[16];
    std::snprintf(name, sizeof name, "s%04d", i);
    s->AttachTo(&holder, name);
    s->SetRadius(starts[i].radius);
    s->SetMass(starts[i].radius * starts[i].radius * starts[i].radius);
    s->SetPosition(starts[i].position);
    s->SetVelocity(starts[i].velocity);
    s->Update(0.0f, 0.0f);
    world.AddEntity(s);
    spheres.push_back(s);
  }
  // The contacts name entities; the bench names spheres by their index.
  std::unordered_map<const cPhysicsEntity*, int> indexOf;
  for (int i = 0; i < kSpheres; ++i) indexOf[spheres[i]] = i;

  // Reference.
  dInitODE2(0);
  dSpaceID space = dHashSpaceCreate(nullptr);
  std::vector<dGeomID> geoms(kSpheres);
  for (int i = 0; i < kSpheres; ++i) {
    geoms[i] = dCreateSphere(space, starts[i].radius);
    dGeomSetPosition(geoms[i], starts[i].position.x, starts[i].position.y, starts[i].position.z);
    dGeomSetData(geoms[i], reinterpret_cast<void*>(static_cast<intptr_t>(i)));
  }
  RefPairs ref;
  ref.items.resize(static_cast<size_t>(kSpheres) * 64);

  // The fastest of a few level settings (cells from 2^min to 2^max) on the starting positions.
  const int levelChoices[][2] = {{-1, 3}, {0, 2}, {0, 3}, {-1, 4}, {0, 5}, {-3, 10}};
  int bestMin = 0, bestMax = 0;
  double bestTime = 1e30;
  for (const auto& choice : levelChoices) {
    dHashSpaceSetLevels(space, choice[0], choice[1]);
    double best = 1e30;
    for (int round = 0; round < 20; ++round) {
      ref.count = 0;
      const Clock::time_point t0 = Clock::now();
      dSpaceCollide(space, &ref, &NearCallback);
      best = std::min(best, Seconds(Clock::now() - t0));
    }
    std::printf("reference hash levels %d..%d: %.3f ms per detection\n", choice[0], choice[1], best * 1e3);
    if (best < bestTime) {
      bestTime = best;
      bestMin = choice[0];
      bestMax = choice[1];
    }
  }
  dHashSpaceSetLevels(space, bestMin, bestMax);
  std::printf("reference uses hash levels %d..%d\n", bestMin, bestMax);

  Clock::duration oursTime{}, refTime{};
  for (int step = 1; step <= kSteps; ++step) {
    Clock::time_point t0 = Clock::now();
    for (cpSphere* s : spheres) s->UpdateWorldBox();
    cHashSpace& hash = world.GetHashSpace();
    for (int32_t i = 0; i < world.GetEntityCount(); ++i) hash.UpdateObject(world.GetEntity(i));
    world.DetectContacts();
    Clock::time_point t1 = Clock::now();
    oursTime += t1 - t0;

    ref.count = 0;
    t0 = Clock::now();
    dSpaceCollide(space, &ref, &NearCallback);
    t1 = Clock::now();
    refTime += t1 - t0;

    const int oursCount = world.GetContacts().GetCount();
    if (step == 1) {
      std::set<Pair> oursPairs, refPairs;
      for (const cContact& c : world.GetContacts()) {
        const int a = indexOf[c.a], b = indexOf[c.b];
        oursPairs.insert({std::min(a, b), std::max(a, b)});
      }
      for (size_t i = 0; i < ref.count; ++i) {
        refPairs.insert({std::min(ref.items[i].a, ref.items[i].b), std::max(ref.items[i].a, ref.items[i].b)});
      }
      int differences = 0;
      for (const Pair& p : oursPairs) {
        if (!refPairs.count(p) && !NearlyTouching(spheres, p)) {
          std::printf("only ours: s%04d s%04d\n", p.first, p.second);
          ++differences;
        }
      }
      for (const Pair& p : refPairs) {
        if (!oursPairs.count(p) && !NearlyTouching(spheres, p)) {
          std::printf("only the reference: s%04d s%04d\n", p.first, p.second);
          ++differences;
        }
      }
      if (differences > 0 || ref.count >= ref.items.size()) {
        std::printf("physics: the pair sets differ on the first step (%d pairs)\n", differences);
        dSpaceDestroy(space);
        dCloseODE();
        return 1;
      }
      std::printf("step 1: both find the same %zu pairs\n", oursPairs.size());
    }
    if (step % 100 == 0) {
      std::printf("step %d: ours %d contacts, reference %zu contacts\n", step, oursCount, ref.count);
    }

    world.ResolveContacts();
    for (int i = 0; i < kSpheres; ++i) {
      cpSphere* s = spheres[i];
      s->Update(kStep, 0.0f);
      const cVector3 p = s->GetPhysicsPosition();
      cVector3 v = s->GetVelocity();
      const bool outX = std::fabs(p.x) > kWall && p.x * v.x > 0;
      const bool outY = std::fabs(p.y) > kWall && p.y * v.y > 0;
      const bool outZ = std::fabs(p.z) > kWall && p.z * v.z > 0;
      if (outX || outY || outZ) {
        if (outX) v.x = -v.x;
        if (outY) v.y = -v.y;
        if (outZ) v.z = -v.z;
        s->SetVelocity(v);
      }
      dGeomSetPosition(geoms[i], p.x, p.y, p.z);
    }
  }

  dSpaceDestroy(space);
  dCloseODE();
  const double ours = kSteps / Seconds(oursTime);
  const double reference = kSteps / Seconds(refTime);
  std::printf("%d spheres, %d steps; figures are detection steps per second\n", kSpheres, kSteps);
  std::printf("physics: ours %.1f, reference %.1f, ratio %.2f\n", ours, reference, ours / reference);
  return 0;
}
