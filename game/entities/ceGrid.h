// The editor's grid: an infinite plane (so the picking ray finds a point on it anywhere) that
// draws a square grid of lines. "Size" is the number of lines on each side of the centre line,
// "Spacing" their distance, every "HighlightEvery"-th line takes "ColorHighlight", the others
// "Color" (hexadecimal colours, read back in lower case without leading zeros). The plane hits
// only what is in the group "None", so it is found but pushes nothing.
#pragma once
#include <cstdint>

#include "scene/cpPlane.h"

class cGrid;

class ceGrid : public cpPlane {
 public:
  QV_POOLED("ceGrid")

  static constexpr int32_t kPropSize = 26;
  static constexpr int32_t kPropSpacing = 27;
  static constexpr int32_t kPropHighlightEvery = 28;
  static constexpr int32_t kPropColor = 29;
  static constexpr int32_t kPropColorHighlight = 30;
  // Four vertices a line and 16-bit indices: 2 x 8191 + 1 lines each way fit.
  static constexpr int32_t kMaxSize = 8191;

  ceGrid();
  // Leaves "Helpers" first.
  ~ceGrid() override;

  void UpdateProperty(cProperty* property) override;
  // "Size" beyond what the model holds is limited, with one warning per grid.
  void CommitProperty(cProperty* property) override;
  // The grid model; joins "Helpers", then the physics entity's. Until then (the prototype) the
  // properties are only stored.
  void OnSpawn() override;
  cBody* Spawn(const cString& newName) override;

  cGrid* GetGridModel() const { return gridModel; }

 private:
  static bool IsOwn(const cProperty* property);

  cGrid* gridModel = nullptr;
  bool sizeLimitLogged = false;
};
