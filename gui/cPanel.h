// The panel: the toolkit's framed background. A filled rectangle with a vertical gradient (or,
// given three or more points, a filled polygon), a bordered outline that can be shaded as raised
// or sunken, and a soft drop shadow. Buttons and screens build on it.
//
//   panel->SetRect(10, 10, 300, 200);
//   panel->SetStyle(0xFF304060, 0xFF102030, cPanel::kBorderRaised, 0xFF000000, 2.0f);
//   panel->SetShadow(0x80000000, 5.0f, 8, 8, 0);
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"
#include "gui/cInterfaceObject.h"

class cLine;
class cRectangle;
class cShape;

class cPanel : public cInterfaceObject {
 public:
  QV_POOLED("cPanel")

  enum BorderStyle : int32_t {
    kBorderFlat = 0,
    kBorderRaised = 1,
    kBorderRaisedReversed = 2,
    kBorderSunken = 3,
    kBorderSunkenReversed = 4,
  };

  cPanel();

  // Fill, outline and shadow from the panel's settings, then the widget's layout.
  void UpdateLayout() override;

  void SetStyle(ARGB fill, ARGB fill2, int32_t border, ARGB borderColour, float width);
  // A point of the outline; with fewer than three the panel is its widget rectangle.
  void SetPoint(int32_t index, float x, float y, float z);
  void ClearPoints();
  int32_t GetPointCount() const { return points.GetCount(); }
  // A shadow colour of 0 means no shadow.
  void SetShadow(ARGB colour, float edge, float offsetX, float offsetY, float depth);

  ARGB GetFillColor() const { return fillColor; }
  ARGB GetFillColor2() const { return fillColor2; }
  int32_t GetBorderStyle() const { return borderStyle; }
  ARGB GetBorderColor() const { return borderColor; }
  float GetBorderWidth() const { return borderWidth; }
  cRectangle* GetFillRect() const { return fillRect; }
  cShape* GetFillShape() const { return fillShape; }
  cLine* GetBorder() const { return border; }
  cRectangle* GetShadowRect() const { return shadowRect; }
  cLine* GetShadowBorder() const { return shadowBorder; }

 private:
  ARGB fillColor = 0xFFFFFFFFu;
  ARGB fillColor2 = 0xFFFFFFFFu;
  int32_t borderStyle = kBorderFlat;
  ARGB borderColor = 0xFF000000u;
  float borderWidth = 2.0f;
  ARGB shadowColor = 0;
  float shadowEdge = 5.0f;
  float shadowOffset[2] = {0, 0};
  float shadowDepth = 0.0f;
  cShape* fillShape = nullptr;
  cRectangle* fillRect = nullptr;
  cLine* border = nullptr;
  cRectangle* shadowRect = nullptr;
  cLine* shadowBorder = nullptr;
  cArray<cVector3> points;
};
