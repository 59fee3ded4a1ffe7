/*
 * Keeps particles in a capped array of reusable slots and turns the live ones into textured quads
 * spanned by the side and up vectors. Resize creates the slots, InitParticles resets them or fills
 * them with grains, and Spawn claims one for a new particle. Update then ages, moves and colours
 * the particles, and Build packs the survivors into vertices and indices. Subclasses hold a second
 * array with one record per slot, which they resize before the particles. Build also counts the
 * live particles, and FindFreeSlot uses that count to choose between searching and recycling.
 */
#include "scene/cParticleSystem.h"

#include <cmath>
#include <cstring>

#include "core/cConsole.h"
#include "render/cRenderer.h"

namespace {

// Format 1: position, colour, one texture coordinate.
struct cParticleVertex {
  // Build writes these records straight into the vertex storage, so the order of the fields and
  // their size have to match the format.
  float x, y, z;
  ARGB colour;
  float u, v;
};
static_assert(sizeof(cParticleVertex) == 24, "vertex format 1 is 24 bytes");

constexpr int32_t kParticleVertexFormat = 1;
constexpr int32_t kVerticesPerQuad = 4;
constexpr int32_t kIndicesPerQuad = 6;

// Grains.
constexpr float kGrainMinSize = 6.0f;
constexpr float kGrainSizeRange = 9.0f;
constexpr ARGB kGrainColour = 0xCF788070u;  // plus 0 to 63 of blue
constexpr float kGrainDrift = 8.0f;         // initial x and y speeds in [-4, 4)
constexpr float kGrainFall = 4.0f;
constexpr float kGrainJitter = 0.8f;        // per update, in [-0.4, 0.4)
constexpr float kGrainAlphaScale = 128.0f;
// A grain further out than this many box extents is put back by remainder instead of stepping.
constexpr int32_t kMaxWrapSteps = 8;

constexpr float kTurn = 2.0f * kPi;  // gizmos turn once a second

bool IsZero(const cVector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

bool IsFinite(const cVector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Moves a grain's coordinate back into [min, max] by whole extents. An axis without extent is
// left alone.
void Wrap(float& x, float min, float max) {
  const float extent = max - min;
  // The negated test also catches a NaN extent.
  if (!(extent > 0.0f) || !std::isfinite(extent)) return;
  // In [-70, 100] the extent is 170, so 110 becomes -60. Eight steps cover the usual small
  // overshoot without a division.
  for (int32_t i = 0; i < kMaxWrapSteps && x > max; ++i) x -= extent;
  for (int32_t i = 0; i < kMaxWrapSteps && x < min; ++i) x += extent;
  if (x > max || x < min) {
    // A start at 2000 is still at 640 after eight steps; the remainder of 710 by 170 is 30, which
    // gives -40. Below the range fmod returns a negative remainder, hence the extra extent, and
    // min catches what rounding leaves outside.
    x = min + std::fmod(x - min, extent);
    if (x < min) x += extent;
    if (x > max || x < min) x = min;
  }
}

// condition ? a : b through the bits, so that no branch depends on the condition.
float Choose(bool condition, float a, float b) {
  uint32_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  // True gives a mask of all ones, which keeps a; false gives zero, which keeps b.
  const uint32_t mask = 0u - static_cast<uint32_t>(condition);
  const uint32_t bits = (x & mask) | (y & ~mask);
  float out;
  std::memcpy(&out, &bits, sizeof out);
  return out;
}

ARGB WithAlpha(ARGB colour, float alpha) {
  // The fraction is cut off and the old alpha of the colour is discarded, so callers work it into
  // the argument if it matters.
  int32_t a = TruncToInt(alpha);
  if (a < 0) a = 0;
  if (a > 255) a = 255;
  return (static_cast<ARGB>(a) << 24) | (colour & 0x00FFFFFFu);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// cParticleSystem

cParticleSystem::cParticleSystem() {
  particles.grow = kSlotStep;
  templateParticle = cParticle{};
  templateParticle.alive = 1;
  templateParticle.colour = 0xFFFFFFFFu;
  templateParticle.width = 1.0f;
  templateParticle.height = 1.0f;
  templateParticle.scale = 1.0f;
  templateParticle.frame = cParticle::kSystemFrame;
  // The defaults give a side of (0, 1, 0) x (0, 0, 1) = (1, 0, 0), so quads lie in the xy plane.
  SetOrientation(cVector3(0, 0, 1), cVector3(0, 1, 0));
}

cParticleSystem::~cParticleSystem() { particles.Free(); }

// A configured width of 0 counts as full quality.
bool cParticleSystem::IsReducedQuality() {
  const int32_t width = GetDisplaySettings().configuredWidth;
  return width != 0 && width <= kReducedQualityWidth;
}

int32_t cParticleSystem::HalvedCount(int32_t count) {
  if (count < 0) return 0;
  return IsReducedQuality() ? count / 2 : count;
}

// The cap applies after the halving, so at reduced quality a request of up to twice kMaxCapacity
// still fits.
int32_t cParticleSystem::BudgetFor(int32_t count) {
  const int32_t halved = HalvedCount(count);
  return halved > kMaxCapacity ? kMaxCapacity : halved;
}

void cParticleSystem::Resize(int32_t count) {
  const int32_t capacity = BudgetFor(count);
  if (HalvedCount(count) > kMaxCapacity) {
    Log("Cannot give a particle system " + cString::FromInt(count) + " particles. At most " +
            cString::FromInt(kMaxCapacity) + " can be drawn.",
        2);
  }
  const int32_t old = particles.GetCount();
  // On a refusal the old count and slots stay in use. A capacity of 0 still reserves one record.
  if (!particles.Reserve(capacity > 0 ? capacity : 1)) return;
  particles.count = capacity;
  mayHaveFreeSlot = true;
  // Only slots from old onwards are reset, so growing does not kill the particles already there.
  // Shrinking merely lowers the count, and slots regained later are cleared again here.
  if (capacity > old) {
    // Slots new to the array start zeroed: InitParticles keeps their start colour and scale.
    std::memset(static_cast<void*>(&particles[old]), 0,
                static_cast<size_t>(capacity - old) * sizeof(cParticle));
    InitParticles(old, capacity);
  }
}

void cParticleSystem::InitParticles(int32_t first, int32_t end) {
  const int32_t capacity = GetCapacity();
  if (first < 0) first = 0;
  for (int32_t i = first; i < end && i < capacity; ++i) {
    cParticle& p = particles[i];
    p.alive = 0;
    p.position = cVector3();
    p.colour = 0;
    p.width = 0.0f;
    p.height = 0.0f;
    p.angle = 0.0f;
    p.frame = cParticle::kSystemFrame;
  }
  mayHaveFreeSlot = true;
  MarkDirty();
}

// Returns a slot to overwrite, or -1 only when there is no capacity. With no free slot it gives
// one in use, so a full system replaces old particles instead of refusing new ones. The caller has
// to mark the slot alive.
int32_t cParticleSystem::FindFreeSlot() {
  const int32_t capacity = GetCapacity();
  if (capacity <= 0) return -1;
  // The last Build found every slot in use: step round the ring so that successive spawns replace
  // different particles.
  if (liveCount >= capacity) {
    cursor = cursor + 1 < capacity && cursor >= 0 ? cursor + 1 : 0;
    return cursor;
  }
  if (cursor >= capacity || cursor < 0) cursor = 0;
  // An earlier search found nothing, so the scan is skipped until a death, a resize, a reset or a
  // Build sets the flag again.
  if (!mayHaveFreeSlot) return cursor;
  const cParticle* const all = particles.items;
  int32_t at = cursor;
  // With a capacity of 4, the cursor at 2 and slot 0 the only free one, this tries 2, 3 and 0.
  // Starting at the cursor avoids passing over the recently filled slots from the front each time.
  for (int32_t tried = 0; tried < capacity; ++tried) {
    if (!all[at].alive) {
      cursor = at;
      return at;
    }
    if (++at >= capacity) at = 0;
  }
  cursor = at;
  mayHaveFreeSlot = false;
  return cursor;
}

void cParticleSystem::SetOrientation(const cVector3& newDirection, const cVector3& newUp) {
  // A zero vector has no direction to normalise, so each axis falls back to its default.
  direction = IsZero(newDirection) ? cVector3(0, 0, 1) : Normalized(newDirection);
  up = IsZero(newUp) ? cVector3(0, 1, 0) : Normalized(newUp);
  const float dot = direction.Dot(up);
  if (dot > 0.0001f) up = Normalized(up - direction * dot);
  side = up.Cross(direction);
}

// Without its translation a pure rotation has its transpose as inverse, so the rows read here are
// the columns of the given matrix. The axes are not normalised here: any scale in the matrix goes
// inversely into them and so into the size of the quads.
void cParticleSystem::SetBasisFromMatrix(const cMatrix4& matrix) {
  cMatrix4 rotation = matrix;
  rotation.SetTranslation(cVector3());
  cMatrix4 inverse;
  cMatrix4::Invert(rotation, inverse);  // a singular matrix gives the identity
  side = inverse.GetRow(0);
  up = inverse.GetRow(1);
  direction = inverse.GetRow(2);
}

void cParticleSystem::SetBox(const cVector3& min, const cVector3& max) {
  localBox.min = min;
  localBox.max = max;
  // Grains are placed in worldBox, so it needs a usable value before the first Transform shifts
  // it.
  worldBox = localBox;
}

void cParticleSystem::Build() {
  vertexFormat = kParticleVertexFormat;
  const int32_t capacity = GetCapacity();
  ReserveVertices(capacity * kVerticesPerQuad);
  ReserveIndices(0, capacity * kIndicesPerQuad);
  cSubMesh* mesh = GetSubMesh(0);
  if (!mesh) return;
  // New index storage does not hold the quads written earlier, so all of them have to be written
  // again.
  if (mesh->indexData != indexedData) {
    indexedData = mesh->indexData;
    indexedQuads = 0;
  }
  // What the storage holds, should a reservation have been refused.
  int32_t room = vertexCapacity / (kVerticesPerQuad * static_cast<int32_t>(sizeof(cParticleVertex)));
  // Both capacities are in bytes, and a quad takes 4 x 24 = 96 of vertices and 6 x 2 = 12 of
  // indices. With 9600 and 960 bytes there is room for 100 and 80 quads, and the smaller number
  // counts.
  const int32_t indexRoom = mesh->indexCapacity / (kIndicesPerQuad * static_cast<int32_t>(sizeof(uint16_t)));
  if (indexRoom < room) room = indexRoom;
  if (capacity < room) room = capacity;
  if (indexedQuads > room) indexedQuads = room;

  const int32_t perRow = framesPerRow > 0 ? framesPerRow : 1;
  float cell = 1.0f;
  float defaultLeft = 0.0f, defaultTop = 0.0f;
  // A frame of -1 shows the whole texture. With 4 frames per row, frame 6 is in column 2 of row 1:
  // the cell is 0.25, left is 0.5 and top is 0.25.
  if (frame != -1) {
    cell = 1.0f / static_cast<float>(perRow);
    defaultLeft = static_cast<float>(frame % perRow) * cell;
    defaultTop = static_cast<float>(frame / perRow) * cell;
  }
  // Corner k of a quad goes to this vertex slot of it.
  static constexpr int32_t kSlotsUp[4] = {0, 1, 3, 2};
  static constexpr int32_t kSlotsDown[4] = {2, 3, 1, 0};
  // The indices are the same for both tables, so the table decides the winding: the first triangle
  // joins corners 0, 1, 3 with kSlotsUp and 3, 2, 0 with kSlotsDown, which runs the other way
  // round.
  const int32_t* slots = yDown ? kSlotsDown : kSlotsUp;

  auto* vertices = reinterpret_cast<cParticleVertex*>(vertexData);
  auto* indices = reinterpret_cast<uint16_t*>(mesh->indexData);
  // In locals: the vertex stores could otherwise alias the basis and the particle records, which
  // would then be read again after every store.
  const cVector3 across = side, upward = up;
  const int32_t at0 = slots[0], at1 = slots[1], at2 = slots[2], at3 = slots[3];
  const cParticle* const all = particles.items;
  int32_t live = 0;
  // Live particles are packed without gaps, so the quad number is live and not the slot i.
  // Particles beyond the room are not drawn.
  for (int32_t i = 0; i < capacity && live < room; ++i) {
    const cParticle& p = all[i];
    if (!p.alive) continue;
    float left = defaultLeft, top = defaultTop;
    if (p.frame != cParticle::kSystemFrame) {
      const int32_t f = static_cast<int8_t>(p.frame);
      left = static_cast<float>(f % perRow) * cell;
      top = static_cast<float>(f / perRow) * cell;
    }
    // Only the first corner is computed and turned by the angle. For a 2 x 2 particle at scale 1
    // it is (-1, 1), and the corners after it come out as (1, 1), (1, -1) and (-1, -1).
    const float hx = -0.5f * p.width * p.scale;
    const float hy = 0.5f * p.height * p.scale;
    float cx = hx, cy = hy;
    if (p.angle != 0.0f) {
      const float c = std::cos(p.angle), s = std::sin(p.angle);
      cx = hx * c - hy * s;
      cy = hx * s + hy * c;
    }
    const cVector3 at = p.position;
    const ARGB colour = p.colour;
    // Each corner is the previous one turned by -90 degrees, (x, y) -> (y, -x), so the four
    // corners share four products and differ in their signs.
    const cVector3 sx = across * cx, sy = across * cy, ux = upward * cx, uy = upward * cy;
    cParticleVertex* quad = vertices + live * kVerticesPerQuad;
    auto corner = [&](cParticleVertex& out, const cVector3& a, const cVector3& b, float u, float v) {
      out.x = at.x + a.x + b.x;
      out.y = at.y + a.y + b.y;
      out.z = at.z + a.z + b.z;
      out.colour = colour;
      out.u = u;
      out.v = v;
    };
    corner(quad[at0], sx, uy, left, top);
    corner(quad[at1], sy, -ux, left + cell, top);
    corner(quad[at2], -sx, -uy, left + cell, top + cell);
    corner(quad[at3], -sy, ux, left, top + cell);
    ++live;
  }
  // Quad n always takes the indices 4n + 0, 1, 2, 3, 2, 1: write only those not yet in place.
  for (int32_t n = indexedQuads; n < live; ++n) {
    // Indices have 16 bits, so the last quad that fits is number 16383, whose vertices end at
    // 65535. Quad 2 takes 8, 9, 10, 11, 10, 9.
    const auto base = static_cast<uint16_t>(n * kVerticesPerQuad);
    uint16_t* q = indices + n * kIndicesPerQuad;
    q[0] = base;
    q[1] = static_cast<uint16_t>(base + 1);
    q[2] = static_cast<uint16_t>(base + 2);
    q[3] = static_cast<uint16_t>(base + 3);
    q[4] = static_cast<uint16_t>(base + 2);
    q[5] = static_cast<uint16_t>(base + 1);
  }
  // This never drops when fewer particles live: the indices of the higher quads stay valid and are
  // ready when the number rises again.
  if (live > indexedQuads) indexedQuads = live;
  if (live < capacity) mayHaveFreeSlot = true;
  // FindFreeSlot compares this with the capacity; particles spawned after this point are not in it
  // until the next Build.
  liveCount = live;
  SetVertexCount(live * kVerticesPerQuad, false);
  SetIndexCount(0, live * kIndicesPerQuad, false);
  dirty = 0;
}

void cParticleSystem::Transform(const cMatrix4& parentMatrix, bool draw) {
  if (!worldSpace) {
    cModel::Transform(parentMatrix, draw);
    return;
  }
  // Particle positions are already in world space, so the parent must not move them: the model is
  // drawn with the identity. Only the box follows, by the parent's translation without its
  // rotation; a minimum x of -70 under a parent at x = 100 becomes 30.
  const cVector3 offset = parentMatrix.GetTranslation();
  worldBox.min = localBox.min + offset;
  worldBox.max = localBox.max + offset;
  cModel::Transform(cMatrix4::Identity(), draw);
}

// ---------------------------------------------------------------------------------------------
// cpsDynamic

cpsDynamic::cpsDynamic() {
  dynamics.grow = kSlotStep;
  dynamicsTemplate = cParticleDynamics{};
}

cpsDynamic::~cpsDynamic() { dynamics.Free(); }

inline void cpsDynamic::Advance(int32_t index, float frameDt) {
  cParticle& p = particles[index];
  cParticleDynamics& d = dynamics[index];
  d.age += frameDt;
  // A life of 0 or less never expires, and an age equal to the life still lives: with a life of 2
  // and steps of 0.5 from age 0, the particle dies on the fifth call. It returns before moving.
  if (d.life > 0.0f && d.life < d.age) {
    p.alive = 0;
    mayHaveFreeSlot = true;
    return;
  }
  if (d.spin != 0.0f) p.angle += d.spin * frameDt;
  if (!IsZero(d.velocity)) {
    p.position.x += d.velocity.x * frameDt;
    p.position.y += d.velocity.y * frameDt;
    p.position.z += d.velocity.z * frameDt;
  }
}

void cpsDynamic::Update(float frameDt) {
  const int32_t count = MovingCount();
  for (int32_t i = 0; i < count; ++i) {
    if (particles[i].alive) Advance(i, frameDt);
  }
  MarkDirty();
  cModel::Update(frameDt);
}

void cpsDynamic::Resize(int32_t count) {
  const int32_t capacity = BudgetFor(count);
  const int32_t old = dynamics.GetCount();
  // The motion records go first: a refusal here leaves both arrays at their old size, and new
  // particle slots find their records already in place.
  if (!dynamics.Reserve(capacity > 0 ? capacity : 1)) return;
  dynamics.count = capacity;
  if (capacity > old) {
    std::memset(static_cast<void*>(&dynamics[old]), 0,
                static_cast<size_t>(capacity - old) * sizeof(cParticleDynamics));
  }
  cParticleSystem::Resize(count);
}

void cpsDynamic::InitParticles(int32_t first, int32_t end) {
  // Age and life too: a record left with garbage could expire a grain, which must live for ever.
  for (int32_t i = first < 0 ? 0 : first; i < end && i < dynamics.GetCount(); ++i) {
    std::memset(static_cast<void*>(&dynamics[i]), 0, sizeof(cParticleDynamics));
  }
  cParticleSystem::InitParticles(first, end);
}

// Replaces both records of the slot completely, so nothing of a recycled particle carries over.
void cpsDynamic::Spawn(const cParticle& particle, const cParticleDynamics& motion) {
  const int32_t slot = FindFreeSlot();
  // The motion array can be shorter than the particle array, so the slot is checked against it as
  // well.
  if (slot < 0 || slot >= dynamics.GetCount()) return;
  particles[slot] = particle;
  particles[slot].alive = 1;
  dynamics[slot] = motion;
}

// ---------------------------------------------------------------------------------------------
// cpsFlow

cpsFlow::cpsFlow() {
  gradient.AddColor(0.0f, 0x7FFFFFFFu);
  sizeCurve.AddValue(0.0f, 1.0f);
  sizeCurve.AddValue(0.5f, 2.0f);
  sizeCurve.AddValue(1.0f, 4.0f);
  // cpeSimplePointEmitter draws each life from this, between 1 and 2 seconds.
  dynamicsTemplate.life = 2.0f;
  // Emitted particles stay where they are when the parent moves on.
  worldSpace = true;
}

cpsFlow::~cpsFlow() = default;

// Particles show in full up to half the radius and fade to nothing at the radius itself.
void cpsFlow::SetDistanceFade(const cVector3& centre, float radius) {
  fadeMode = 1;
  fadeCentre = centre;
  fadeRadius = radius;
  fadeInner = 0.5f;
}

void cpsFlow::SetFadeTimes(float fadeIn, float fadeOut) {
  fadeInTime = fadeIn;
  fadeOutTime = fadeOut;
}

// Lets Update skip the gradient change when neighbouring particles share a start colour.
bool cpsFlow::StartsWith(ARGB colour) const {
  const cArray<cGradientPoint>& points = gradient.GetPoints();
  return points.count > 0 && points.items[0].key == 0.0f && points.items[0].color == colour;
}

void cpsFlow::Update(float frameDt) {
  const bool distanceFade = fadeMode == 1 || fadeMode == 2;
  // Held in locals: the stores into the particles could otherwise alias them.
  const float inTime = fadeInTime, outTime = fadeOutTime;
  const cVector3 centre = fadeCentre;
  const float radius = fadeRadius, inner = fadeInner, band = 1.0f - fadeInner;
  const int32_t count = MovingCount();
  cParticle* const all = particles.items;
  cParticleDynamics* const motion = dynamics.items;
  // In two passes over each run of particles. First what needs no gradient: each particle's key
  // on the curves and its fade factor, divisions and a root that one particle at a time would
  // wait on. Then the colours and sizes, each particle seeing the shared gradient as the
  // particles before it left it; each particle's colour is taken before it moves.
  constexpr int32_t kRun = 256;
  float keys[kRun], factors[kRun];
  for (int32_t first = 0; first < count; first += kRun) {
    // 600 particles give runs of 256, 256 and 88.
    const int32_t end = count - first < kRun ? count : first + kRun;
    // Dead slots are computed too, which saves a branch; the second pass ignores their results.
    for (int32_t i = first; i < end; ++i) {
      const cParticle& p = all[i];
      const cParticleDynamics& d = motion[i];
      // A particle that never expires stays at the start of the curves and never fades out.
      const bool expires = d.life > 0.0f;
      // Advance kills a particle once its age passes its life, so the key of a live one does not
      // go beyond 1.
      keys[i - first] = expires ? d.age / d.life : 0.0f;
      // Each quotient is taken whether or not it is chosen: ages fall on either side of the fade
      // times at random, and the choice then needs no branch.
      const float fadeIn = Choose(d.age < inTime, d.age / inTime, 1.0f);
      // With a life of 2 and a fade-out of 0.5, an age of 1.75 gives 0.25 / 0.5 = 0.5. The single
      // & evaluates both tests without a branch. A fade time of 0 leaves its quotient unchosen for
      // a live particle of non-negative age.
      const float fadeOut = Choose(expires & (d.age > d.life - outTime), (d.life - d.age) / outTime, 1.0f);
      float distance = 1.0f;
      if (distanceFade) {
        const float r = (p.position - centre).Length() / radius;
        const float beyond = r - inner > 0.0f ? r - inner : 0.0f;
        // With an inner share of 0.5, a particle at 0.75 of the radius gets 1 - 0.25 / 0.5 = 0.5.
        distance = Choose(r >= 1.0f, 0.0f, 1.0f - beyond / band);
      }
      // The smallest factor wins; the fades are not multiplied together.
      float factor = fadeIn;
      if (distance < factor) factor = distance;
      if (fadeOut < factor) factor = fadeOut;
      // Written as a negation so that NaN becomes 0 as well.
      if (!(factor >= 0.0f)) factor = 0.0f;
      if (factor > 1.0f) factor = 1.0f;
      factors[i - first] = factor;
    }
    for (int32_t i = first; i < end; ++i) {
      cParticle& p = all[i];
      if (!p.alive) continue;
      const float t = keys[i - first];
      // The gradient is shared: each particle puts its own start colour in place before reading.
      if (p.startColour != 0 && !StartsWith(p.startColour)) gradient.AddColor(0.0f, p.startColour);
      const ARGB colour = gradient.GetColor(t);
      const float size = sizeCurve.GetValue(t);
      p.width = size;
      p.height = size;
      // The gradient's own alpha is scaled: 127 at a factor of 0.5 gives 63.
      p.colour = WithAlpha(colour, static_cast<float>(ColorA(colour)) * factors[i - first]);
      Advance(i, frameDt);
    }
  }
  MarkDirty();
  cModel::Update(frameDt);
}

// ---------------------------------------------------------------------------------------------
// cpsGrains

cpsGrains::cpsGrains() {
  SetBox(cVector3(-70, -180, -60), cVector3(100, 100, 10));
  worldSpace = true;
}

cpsGrains::~cpsGrains() = default;

void cpsGrains::DrawPosition(cVector3& position) {
  const cBox& box = worldBox;
  position.z = box.min.z + (box.max.z - box.min.z) * random.NextFraction();
  position.y = box.min.y + (box.max.y - box.min.y) * random.NextFraction();
  position.x = box.min.x + (box.max.x - box.min.x) * random.NextFraction();
}

// Unlike the base class, this fills each slot with a live grain. Grains have no life limit, so the
// system stays full without an emitter.
void cpsGrains::InitParticles(int32_t first, int32_t end) {
  const int32_t count = MovingCount();
  for (int32_t i = first < 0 ? 0 : first; i < end && i < count; ++i) {
    cParticle& p = particles[i];
    p = templateParticle;
    DrawPosition(p.position);
    // Sizes run from 6 up to 15, and the quads are square.
    const float size = kGrainMinSize + kGrainSizeRange * random.NextFraction();
    p.width = size;
    p.height = size;
    p.alive = 1;
    // The blue byte goes from 0x70 to at most 0xAF, so the addition cannot carry into green.
    p.colour = kGrainColour + ((random.Step() >> 1) & 63u);
    p.angle = 0.0f;
    // The lowest bit is dropped, and frames 2 and 3 are each picked about half the time.
    p.frame = (random.Step() >> 1) % 100u >= 50u ? 3 : 2;
    cParticleDynamics& d = dynamics[i];
    const float a = random.NextFraction();
    const float b = random.NextFraction();
    d.velocity = cVector3(b * kGrainDrift - kGrainDrift / 2, a * kGrainDrift - kGrainDrift / 2,
                          kGrainFall);
    d.spin = 0.0f;
    d.age = 0.0f;
    d.life = 0.0f;  // grains never expire
  }
  MarkDirty();
  alphaScale = kGrainAlphaScale;
}

void cpsGrains::Update(float frameDt) {
  MarkDirty();
  // Grains move first and are wrapped afterwards, so none is left outside a valid box when its
  // alpha is computed.
  cpsDynamic::Update(frameDt);
  const cBox& box = worldBox;
  const float height = box.max.z - box.min.z;
  const int32_t count = MovingCount();
  for (int32_t i = 0; i < count; ++i) {
    cParticle& p = particles[i];
    if (!p.alive) continue;
    // Wrapping cannot bring back a NaN or infinite coordinate, so such a grain gets a new random
    // position first.
    if (!IsFinite(p.position)) DrawPosition(p.position);
    // Transform shifts the box with the parent, so grains that fall behind come in again on the
    // opposite side and the cloud keeps surrounding the parent.
    Wrap(p.position.x, box.min.x, box.max.x);
    Wrap(p.position.y, box.min.y, box.max.y);
    Wrap(p.position.z, box.min.z, box.max.z);
    // Grains fade as they drift towards max z. In a box from -60 to 10, a grain at -25 is halfway
    // and gets 128 x 0.5 = 64.
    p.colour = WithAlpha(p.colour, alphaScale * (1.0f - (p.position.z - box.min.z) / height));
    cVector3& v = dynamics[i].velocity;
    const float d = random.NextFraction();
    const float e = random.NextFraction();
    const float f = random.NextFraction();
    // The jitter adds up from update to update, so the velocity wanders; it takes effect with the
    // next move.
    v.x += f * kGrainJitter - kGrainJitter / 2;
    v.y += e * kGrainJitter - kGrainJitter / 2;
    v.z += d * kGrainJitter - kGrainJitter / 2;
  }
}

// ---------------------------------------------------------------------------------------------
// cGizmos

cGizmos::cGizmos() { records.grow = kSlotStep; }

cGizmos::~cGizmos() { records.Free(); }

void cGizmos::Update(float frameDt) {
  int32_t count = GetCapacity();
  if (count > records.GetCount()) count = records.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    cParticle& p = particles[i];
    if (!p.alive) continue;
    // The angle is forced back to 0 on each update in this mode. Modes other than these two keep
    // the angle they have.
    if (records[i].spinMode == kSpinNone) {
      p.angle = 0.0f;
    } else if (records[i].spinMode == kSpinTurning) {
      // A frame of 0.25 seconds adds a quarter turn, pi/2.
      p.angle += frameDt * kTurn;
    }
  }
  MarkDirty();
  cModel::Update(frameDt);
}

void cGizmos::Resize(int32_t count) {
  const int32_t capacity = BudgetFor(count);
  // As in cpsDynamic, the records are resized before the particles, and a refusal changes neither
  // array.
  if (!records.Reserve(capacity > 0 ? capacity : 1)) return;
  records.count = capacity;
  cParticleSystem::Resize(count);
}

void cGizmos::InitParticles(int32_t first, int32_t end) {
  // Bounded by the records alone; the base class checks the range again for the particles.
  for (int32_t i = first < 0 ? 0 : first; i < end && i < records.GetCount(); ++i) {
    records[i].spinMode = kSpinNone;
  }
  cParticleSystem::InitParticles(first, end);
}
