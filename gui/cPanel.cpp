/*
 * Turns a panel's stored settings into the geometry of five models: a shadow rectangle with its
 * soft edge, a fill rectangle, a fill polygon and an outline. The constructor creates them once,
 * and the setters store values and raise dirty without touching a model. UpdateLayout later
 * rebuilds all five from those values and the widget's size, so several setter calls cost one
 * rebuild.
 */
#include "gui/cPanel.h"

#include "scene/cLine.h"
#include "scene/cRectangle.h"
#include "scene/cShape.h"

namespace {

constexpr const char* kMaterial = "SYSTEM/blendedgui";
// The outline's normals lean out of the screen by 45 degrees before they meet the light.
constexpr float kShadeBias = 0.7071f;
// The two lights are opposite in x and y but share z, so raised and sunken outlines are lit from
// opposite sides.
const cVector3 kRaisedLight(1.0f, 2.0f, -2.0f);
const cVector3 kSunkenLight(-1.0f, -2.0f, -2.0f);

template <class T>
T* MakeModel(cBody* owner) {
  T* model = new T();
  if (!model) return nullptr;
  model->SetMaterialName(0, kMaterial);
  owner->AddModel(model);
  return model;
}

}  // namespace

cPanel::cPanel() {
  SetType("PANEL");
  SetName("Panel");
  points.grow = 16;
  // The drawing order: shadow under the fill, the outline on top.
  shadowRect = MakeModel<cRectangle>(this);
  shadowBorder = MakeModel<cLine>(this);
  fillRect = MakeModel<cRectangle>(this);
  fillShape = MakeModel<cShape>(this);
  border = MakeModel<cLine>(this);
  dirty = true;
}

void cPanel::SetStyle(ARGB fill, ARGB fill2, int32_t style, ARGB borderColour, float width) {
  fillColor = fill;
  fillColor2 = fill2;
  borderStyle = style;
  borderColor = borderColour;
  borderWidth = width;
  dirty = true;
}

void cPanel::SetPoint(int32_t index, float x, float y, float z) {
  if (index < 0) return;
  // An index past the end is reached by appending default points: index 3 on an empty list adds
  // four, so the panel already counts as a polygon.
  while (points.GetCount() <= index) {
    if (points.Add(cVector3()) < 0) return;
  }
  points[index] = cVector3(x, y, z);
  dirty = true;
}

void cPanel::ClearPoints() {
  points.count = 0;
  dirty = true;
}

void cPanel::SetShadow(ARGB colour, float edge, float offsetX, float offsetY, float depth) {
  shadowColor = colour;
  shadowEdge = edge;
  shadowOffset[0] = offsetX;
  shadowOffset[1] = offsetY;
  shadowDepth = depth;
  dirty = true;
}

void cPanel::UpdateLayout() {
  // One missing model skips all the drawing work, but the base layout must still run because it
  // clears dirty.
  if (!fillShape || !fillRect || !border || !shadowRect || !shadowBorder) {
    cInterfaceObject::UpdateLayout();
    return;
  }
  const float w = size[0], h = size[1];
  fillShape->ClearPoints();
  border->ClearPoints();
  if (points.GetCount() < 3) {
    fillRect->SetSize(w, h);
    border->SetPoint(0, cVector3(0, 0, 0));
    border->SetPoint(1, cVector3(w, 0, 0));
    border->SetPoint(2, cVector3(w, h, 0));
    border->SetPoint(3, cVector3(0, h, 0));
  } else {
    // The polygon does the filling here, so the rectangle shrinks to nothing instead of showing
    // behind it.
    fillRect->SetSize(0, 0);
    for (int32_t i = 0; i < points.GetCount(); ++i) {
      fillShape->SetPoint(i, points[i]);
      border->SetPoint(i, points[i]);
    }
    // A polygon takes fillColor alone; the gradient to fillColor2 exists only on the rectangle.
    fillShape->SetColor(fillColor);
  }
  // Built in either case, so that a panel that lost its points draws no old polygon.
  fillShape->Build();
  fillRect->SetCornerColors(fillColor, fillColor, fillColor2, fillColor2);
  fillRect->Build();

  // Flat and out-of-range styles skip the shading. Style 3, for example, gives raised and reversed
  // both false, hence the sunken light.
  if (borderStyle >= kBorderRaised && borderStyle <= kBorderSunkenReversed) {
    border->SetFlatShaded();
    const bool raised = borderStyle == kBorderRaised || borderStyle == kBorderRaisedReversed;
    const bool reversed = borderStyle == kBorderRaisedReversed || borderStyle == kBorderSunkenReversed;
    border->ShadePoints(kShadeBias, raised ? kRaisedLight : kSunkenLight, reversed);
  }
  border->SetColor(borderColor);
  border->SetStroke(borderWidth, borderColor);
  border->SetClosed();
  border->Build();

  const float ox = shadowOffset[0], oy = shadowOffset[1];
  shadowRect->SetCornerColors(shadowColor, shadowColor, shadowColor, shadowColor);
  if (shadowColor != 0) shadowRect->SetSize(w, h);
  else shadowRect->SetSize(0, 0);
  shadowRect->SetPosition(ox, oy, shadowDepth);
  shadowRect->Build();
  shadowBorder->ClearPoints();
  if (shadowEdge != 0.0f && shadowColor != 0) {
    // The offset goes into the points themselves, whereas shadowRect is moved by its position: a
    // 300 x 200 panel offset by (8, 8) gets corners (8, 8) to (308, 208).
    shadowBorder->SetPoint(0, cVector3(ox, oy, shadowDepth));
    shadowBorder->SetPoint(1, cVector3(ox + w, oy, shadowDepth));
    shadowBorder->SetPoint(2, cVector3(ox + w, oy + h, shadowDepth));
    shadowBorder->SetPoint(3, cVector3(ox, oy + h, shadowDepth));
    shadowBorder->SetColor(shadowColor);
    // The outer edge of the stroke is transparent: the shadow fades out.
    shadowBorder->SetStroke(shadowEdge, shadowColor & 0x00FFFFFFu);
    shadowBorder->SetClosed();
  }
  shadowBorder->Build();
  cInterfaceObject::UpdateLayout();
}
