// A field of grass blades: square upright quads (towards -z) placed at random in circular or
// rectangular patches, their tops swaying in a wind. One foliage model holds all the blades of a
// world, so the whole field is one draw; it is rebuilt every frame because the wind moves it.
// The wind runs on one clock shared by every foliage model, and each model's Update advances it.
//
//   grass->ClearBlades();
//   grass->AddBladesInCircle(200, 0, 1.0f, 2.0f, 0xFF80C060, 0, x, y, z, 10.0f, direction);
//   grass->SortBlades();
//
// Blade positions come from a generator seeded from the tick count at every addition.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"
#include "scene/cModel.h"

struct cFoliagePatch {
  int32_t firstBlade;
  int32_t bladeCount;
  int32_t function;  // given by the caller and only kept
};

struct cBlade {
  cVector3 base;
  cVector3 direction;  // facing, unit
  cVector3 side;       // (direction.y, -direction.x, 0)
  float width, height;  // equal: a blade is square
  ARGB color;
  cVector3 bottomLeft, bottomRight, topLeft, topRight;
  cVector3 sway;  // moves the two top corners
  int32_t frame;  // -1: the whole texture
};

class cFoliage : public cModel {
 public:
  QV_POOLED("cFoliage")

  // Four vertices a blade and 16-bit indices.
  static constexpr int32_t kMaxBlades = 16384;

  cFoliage();

  void Build() override;
  // Advances the shared wind clock and sways every blade; the model is rebuilt at its next
  // transform.
  void Update(float frameDt) override;

  // Count blades of sizes between minSize and maxSize in a disc of the given radius round
  // (centreX, centreY) at height z, facing about `direction`. A negative count adds none; blades
  // beyond kMaxBlades are dropped (logged once).
  void AddBladesInCircle(int32_t count, int32_t frame, float minSize, float maxSize, ARGB colour,
                         int32_t function, float centreX, float centreY, float z, float radius,
                         const cVector3& direction);
  void AddBladesInRectangle(int32_t count, int32_t frame, float minSize, float maxSize,
                            ARGB colour, int32_t function, float minX, float maxX, float minY,
                            float maxY, float z, const cVector3& direction);
  // Empties the blades and patches; the model's storage stays for the next additions.
  void ClearBlades();
  // Orders the drawing by the blades' y, ascending (an exchange sort: equal ys keep whichever
  // order the exchanges leave).
  void SortBlades();
  // Makes the texture a sheet of 2 x 2 frames.
  void SetTwoFramesPerRow() { framesPerRow = 2; }

  int32_t GetBladeCount() const { return blades.GetCount(); }
  const cBlade& GetBlade(int32_t index) const { return blades[index]; }
  int32_t GetPatchCount() const { return patches.GetCount(); }
  const cFoliagePatch& GetPatch(int32_t index) const { return patches[index]; }
  int32_t GetDrawOrder(int32_t position) const { return drawOrder[position]; }

  // The wind clock, in seconds.
  static float GetWindClock();
  static void SetWindClock(float seconds);

 protected:
  int32_t framesPerRow = 1;
  cRandom random;
  cArray<cFoliagePatch> patches;
  cArray<cBlade> blades;
  cArray<int32_t> drawOrder;

 private:
  // Makes room for up to `count` new blades and answers how many fit.
  int32_t BeginPatch(int32_t count);
  void AddBlade(const cVector3& base, const cVector3& direction, float size, ARGB colour,
                int32_t frame);
  void EndPatch(int32_t first, int32_t function);
  bool capLogged = false;
};
