/*
 * Scatters square blades in patches and turns them into one indexed mesh. An addition runs
 * BeginPatch, which caps the count and reserves room, then AddBlade for each blade, then EndPatch,
 * which records the patch and extends drawOrder. Update recomputes the sway and marks the model
 * dirty; Build reads the blades through drawOrder and writes the vertices. New blades go to the
 * end of the drawing order, so SortBlades has to follow the additions.
 */
#include "scene/cFoliage.h"

#include <cmath>

#include "core/cConsole.h"
#include "platform/clock.h"
#include "scene/ModelVertices.h"

namespace {

float gWindClock = 0.0f;  // shared by every foliage model

// The facing direction with its x jittered by up to 1 either way.
cVector3 Jitter(const cVector3& direction, cRandom& random) {
  // The jitter is 2r - 1, so r = 0.75 turns (0, 1, 0) into (0.5, 1, 0), normalized to about (0.45,
  // 0.89, 0).
  const float r = random.NextFraction();
  return Normalized(cVector3(direction.x + (2.0f * r - 1.0f), direction.y, direction.z));
}

float Size(float minSize, float maxSize, cRandom& random) {
  return minSize + (maxSize - minSize) * random.NextFraction();
}

}  // namespace

float cFoliage::GetWindClock() { return gWindClock; }
void cFoliage::SetWindClock(float seconds) { gWindClock = seconds; }

cFoliage::cFoliage() {
  vertexFormat = 4;
  patches.grow = 16;
  blades.grow = 16;
  drawOrder.grow = 16;
  random.Seed(platform::TickCount());
}

int32_t cFoliage::BeginPatch(int32_t count) {
  random.Seed(platform::TickCount());
  if (count < 0) count = 0;
  // At the cap there are 4 x 16384 = 65536 vertices, so the highest index is 65535, the last that
  // 16 bits hold.
  const int32_t room = kMaxBlades - blades.GetCount();
  if (count > room) {
    count = room;
    if (!capLogged) {
      Log("Foliage holds at most " + cString::FromInt(kMaxBlades) + " blades. The rest are dropped.",
          2);
      capLogged = true;
    }
  }
  if (!blades.Reserve(blades.GetCount() + count)) return 0;
  return count;
}

void cFoliage::AddBlade(const cVector3& base, const cVector3& direction, float size, ARGB colour,
                        int32_t frame) {
  cBlade blade;
  blade.base = base;
  blade.direction = direction;
  // The side is at right angles to the facing in the x-y plane. With direction (0, 1, 0), size 2
  // and the base at the origin it is (1, 0, 0), so the bottom corners are at x = -1 and 1 and the
  // top ones sit at z = -2.
  blade.side = cVector3(direction.y, -direction.x, 0.0f);
  blade.width = size;
  blade.height = size;
  blade.color = colour;
  blade.bottomLeft = base - blade.side * (size / 2.0f);
  blade.bottomRight = base + blade.side * (size / 2.0f);
  blade.topLeft = blade.bottomLeft - cVector3(0.0f, 0.0f, size);
  blade.topRight = blade.bottomRight - cVector3(0.0f, 0.0f, size);
  blade.sway = cVector3();
  blade.frame = frame;
  blades.Add(blade);
}

void cFoliage::EndPatch(int32_t first, int32_t function) {
  const int32_t total = blades.GetCount();
  patches.Add(cFoliagePatch{first, total - first, function});
  if (drawOrder.GetCount() < total && !drawOrder.SetSize(total)) {
    // Without a drawing order the new blades cannot be drawn: take them back.
    blades.count = first;
    patches[patches.GetCount() - 1].bladeCount = 0;
  }
  // Entries below first are still a permutation of the older blades, sorted or not, so appending i
  // at position i keeps the whole a permutation.
  for (int32_t i = first; i < blades.GetCount(); ++i) drawOrder[i] = i;
  dirty = 1;
}

void cFoliage::AddBladesInCircle(int32_t count, int32_t frame, float minSize, float maxSize,
                                 ARGB colour, int32_t function, float centreX, float centreY,
                                 float z, float radius, const cVector3& direction) {
  const int32_t first = blades.GetCount();
  count = BeginPatch(count);
  for (int32_t k = 0; k < count; ++k) {
    // The draws come in this order: distance, angle, direction, size.
    const float distance = radius * random.NextFraction();
    const float angle = random.NextFraction() * 2.0f * kPi - kPi;
    const cVector3 facing = Jitter(direction, random);
    const float size = Size(minSize, maxSize, random);
    AddBlade(cVector3(centreX + distance * std::cos(angle), centreY + distance * std::sin(angle), z),
             facing, size, colour, frame);
  }
  EndPatch(first, function);
}

void cFoliage::AddBladesInRectangle(int32_t count, int32_t frame, float minSize, float maxSize,
                                    ARGB colour, int32_t function, float minX, float maxX,
                                    float minY, float maxY, float z, const cVector3& direction) {
  const int32_t first = blades.GetCount();
  count = BeginPatch(count);
  for (int32_t k = 0; k < count; ++k) {
    // The draws come in this order: direction, size, x, y.
    const cVector3 facing = Jitter(direction, random);
    const float size = Size(minSize, maxSize, random);
    const float x = minX + (maxX - minX) * random.NextFraction();
    const float y = minY + (maxY - minY) * random.NextFraction();
    AddBlade(cVector3(x, y, z), facing, size, colour, frame);
  }
  EndPatch(first, function);
}

void cFoliage::ClearBlades() {
  blades.count = 0;
  patches.count = 0;
}

void cFoliage::SortBlades() {
  const int32_t n = blades.GetCount();
  for (int32_t a = 0; a < n; ++a) {
    for (int32_t j = a + 1; j < n; ++j) {
      // Only indices are exchanged, so the patches' blade ranges stay valid for Update. The work
      // grows with the square of the count: 16384 blades take about 134 million comparisons.
      if (blades[drawOrder[j]].base.y < blades[drawOrder[a]].base.y) {
        const int32_t keep = drawOrder[a];
        drawOrder[a] = drawOrder[j];
        drawOrder[j] = keep;
      }
    }
  }
}

void cFoliage::Update(float frameDt) {
  gWindClock += frameDt;
  const float clock = gWindClock;
  for (const cFoliagePatch& patch : patches) {
    const float b = std::sin(clock * 0.7f);
    for (int32_t i = patch.firstBlade; i < patch.firstBlade + patch.bladeCount; ++i) {
      cBlade& blade = blades[i];
      // The offset is computed afresh, not accumulated, and peaks at a quarter of the height: 0.5
      // for a blade of height 2. The base position shifts the phase, so blades at different places
      // sway out of step.
      const float e =
          std::sin(blade.base.x * 0.01f + clock * 1.1f + blade.base.y * 0.025f) * blade.height * 0.25f;
      blade.sway = cVector3(e, b * e, 0.0f);
    }
  }
  dirty = 1;
}

void cFoliage::Build() {
  vertexFormat = 4;
  indexFormat = 0;
  dirty = 0;
  const int32_t n = blades.GetCount();
  if (!SizeGeometry(*this, 4 * n, 6 * n)) return;
  auto* v = reinterpret_cast<cLitVertex*>(vertexData);
  uint16_t* out = Indices16(*this);
  for (const cFoliagePatch& patch : patches) {
    // Here j is a drawing position, not a blade index as in Update. The patches lie end to end, so
    // their ranges together reach each blade once even after sorting has mixed them.
    for (int32_t j = patch.firstBlade; j < patch.firstBlade + patch.bladeCount; ++j) {
      const cBlade& s = blades[drawOrder[j]];
      float uStart = 0.0f, vStart = 0.0f, l = 1.0f;
      if (s.frame != -1) {
        // With framesPerRow 2, frame 3 gives l = 0.5, uStart = 0.5 and vStart = 0.5, the last
        // quarter of the sheet.
        l = 1.0f / static_cast<float>(framesPerRow);
        uStart = static_cast<float>(s.frame % framesPerRow) * l;
        vStart = static_cast<float>(s.frame / framesPerRow) * l;
      }
      const cVector3 tl = s.topLeft + s.sway, tr = s.topRight + s.sway;
      cLitVertex* q = v + 4 * j;
      q[0] = {s.bottomLeft.x, s.bottomLeft.y, s.bottomLeft.z, 0.0f, 0.0f, -1.0f, s.color, uStart, vStart + l};
      q[1] = {s.bottomRight.x, s.bottomRight.y, s.bottomRight.z, 0.0f, 0.0f, -1.0f, s.color, uStart + l, vStart + l};
      q[2] = {tl.x, tl.y, tl.z, 0.0f, 0.0f, -1.0f, s.color, uStart, vStart};
      q[3] = {tr.x, tr.y, tr.z, 0.0f, 0.0f, -1.0f, s.color, uStart + l, vStart};
      const int32_t k = 4 * j;
      // The triangles 0, 1, 2 and 3, 2, 1 share the diagonal between corners 1 and 2 and have the
      // same winding.
      const int32_t quad[6] = {k, k + 1, k + 2, k + 3, k + 2, k + 1};
      for (int32_t m = 0; m < 6; ++m) out[6 * j + m] = static_cast<uint16_t>(quad[m]);
    }
  }
}
