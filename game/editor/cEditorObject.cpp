/*
 * Draws an editor handle over one body out of radial polygons and a text label. The constructor
 * creates the parts, and SetDisplayState colours and sizes them by the entity's kind and the
 * current state. Update then takes over the entity's place, re-aims the arrows and matches their
 * number to the entity's connections. The connection arrows sit both in an array here and in the
 * body's model list, so the two have to change together.
 */
#include "game/editor/cEditorObject.h"

#include <cmath>

#include "scene/cRadialPoly.h"

namespace {

constexpr const char* kMaterial = "SYSTEM/blended";
constexpr const char* kLabelMaterial = "SYSTEM/yblended";
constexpr const char* kLabelFont = "menufont_01";
constexpr float kLabelWidth = 16.0f;
constexpr float kLabelHeight = 8.0f;
constexpr ARGB kClear = 0x00000000u;
constexpr ARGB kSelectedColour = 0xFFFFFF80u;
constexpr ARGB kSelectedHoverRing = 0x80FFFF80u;

cTextFormat LabelFormat(float width, float height, ARGB colour) {
  return cTextFormat{width, height, 0.0f, cText::kAlignCentre, colour, colour, 0.0f};
}

// An arrow: point 0 the tip, points 1 and 2 the base corners either side of the centre.
void ShapeArrow(cRadialPoly* arrow, float halfBase) {
  arrow->SetPointCount(3);
  arrow->SetPointDirection(0, cVector3(0.0f, 1.0f, 0.0f));
  arrow->SetPointDirection(1, cVector3(-halfBase, 0.0f, 0.0f));
  arrow->SetPointDirection(2, cVector3(halfBase, 0.0f, 0.0f));
}

void Finish(cRadialPoly* poly) {
  poly->Build();
  poly->SetMaterialNameAll(kMaterial);
}

// The rotation about z that turns the arrows' +y towards the horizontal direction (x, y).
cMatrix4 TurnedTowards(float x, float y) {
  cMatrix4 m;
  // Passing x before y measures the angle from +y instead of +x. For (1, 0) the result is -pi/2,
  // the quarter turn that takes +y to +x.
  cMatrix4::RotateZ(m, -std::atan2(x, y));
  return m;
}

}  // namespace

cEditorObject::cEditorObject(cBody* editedEntity) : entity(editedEntity) {
  connectionArrows.grow = 16;
  // Markers stay solid when the world is drawn in wireframe.
  solid = 1;
  radius = kPickRadius;
  boundingRadius = kPickRadius;
  ComputeBoundingBox();

  marker = new cRadialPoly();
  if (marker) {
    marker->SetCenterColor(kClear);
    marker->SetPointCount(6);
    marker->SetRing(0, 3.0f, 0.0f, kClear);
    marker->SetRing(1, 0.5f, 0.0f, 0x8080FF80u);
    marker->SetRing(2, 0.5f, 0.0f, kClear);
    Finish(marker);
    AddModel(marker);
  }
  directionArrow = new cRadialPoly();
  if (directionArrow) {
    directionArrow->SetCenterColor(0xFF80FF80u);
    ShapeArrow(directionArrow, 0.5f);
    directionArrow->SetRing(0, 2.0f, 0.0f, 0xFF80FF80u);
    directionArrow->SetRing(1, 2.0f, 0.0f, kClear);
    Finish(directionArrow);
    AddModel(directionArrow);
  }
  // Group membership is tested once, here: an entity that joins later gets no velocity arrow.
  // Without an entity this part and the label text are skipped.
  if (entity && entity->IsInGroup("PhysicsEntities")) {
    velocityArrow = new cRadialPoly();
    if (velocityArrow) {
      velocityArrow->SetCenterColor(0xFFFF8000u);
      ShapeArrow(velocityArrow, 0.25f);
      velocityArrow->SetRing(0, 4.0f, 0.0f, 0xFFFF8000u);
      velocityArrow->SetRing(1, 4.0f, 0.0f, kClear);
      Finish(velocityArrow);
      AddModel(velocityArrow);
    }
  }

  label.SetFormat(LabelFormat(2.0f, 3.0f, 0x8080FF80u));
  label.SetFont(kLabelFont);
  if (entity) label.SetText(LabelText());
  label.SetBillboard(true);
  // Drawn where Update puts the body, in world units, not placed from a screen position.
  label.SetPlaceBody(false);
  label.SetYDown(false);
  label.SetSize(kLabelWidth, kLabelHeight);
  if (cModel* glyphs = label.GetGlyphModel()) glyphs->SetMaterialName(0, kLabelMaterial);
  label.UpdateLayout();

  // Has to follow the creation of marker, arrow and label, whose provisional colours and sizes it
  // replaces. displayState starts at 0, so the same-state test does not swallow this call.
  SetDisplayState(kIdle);
  // The picking ray is a member of "RayCasts".
  AddCollisionGroup("RayCasts");
}

cEditorObject::~cEditorObject() {
  LeaveGroup("EOs");
  // The arrows are models of the body, which deletes them.
  connectionArrows.Free();
}

void cEditorObject::OnSpawn() { JoinGroup("EOs"); }

// Reads entity without a test, so callers check it first. A BODY named "lamp" gives "lamp[BODY]".
cString cEditorObject::LabelText() const { return entity->name + "[" + entity->GetType() + "]"; }

void cEditorObject::SetDisplayState(int32_t state) {
  if (state == displayState) return;
  float r = kPickRadius;
  displayState = state;

  ARGB colour = 0x80FF80u;
  float s = 1.0f;
  int32_t points = 0;  // 0: as they are
  const cString type = entity ? entity->GetType() : cString();
  // The class is tested before the groups, so a BODY that is also in "Helpers" is styled as a
  // BODY.
  if (type == "ANIMATEDOBJECT") {
    colour = 0xFF40FFu;
    s = 0.5f;
  } else if (type == "BODY" || type == "BONE") {
    colour = 0xC000C0u;
    s = 0.1f;
  } else if (entity && entity->IsInGroup("Helpers")) {
    colour = 0x0000FFu;
    points = 4;
    r = 2.5f;
  } else if (entity && entity->IsInGroup("Nulls")) {
    colour = 0xFF8000u;
    s = 0.5f;
    points = 3;
    r = 3.0f;
  } else {
    points = 6;
  }
  const ARGB c80 = WithAlpha(colour, 0x80);
  const ARGB cFF = WithAlpha(colour, 0xFF);

  if (marker) {
    if (points > 0) marker->SetPointCount(points);
    // The three ring widths add up to r * s, the pick radius set at the end. For "Nulls", r 3 and
    // s 0.5 give 1.0 + 0.25 + 0.25 = 1.5.
    const float inner = (r - 1.0f) * s;
    const float ring = 0.5f * s;
    const float small = 3.0f * s, smallH = 4.5f * s, large = 4.0f * s, largeH = 6.0f * s;
    switch (state) {
      case kIdle:
        marker->SetRing(0, inner, 0.0f, kClear);
        marker->SetRing(1, ring, 0.0f, c80);
        label.SetFormat(LabelFormat(small, smallH, c80));
        break;
      case kHovered:
        marker->SetRing(0, inner, 0.0f, c80);
        marker->SetRing(1, ring, 0.0f, cFF);
        label.SetFormat(LabelFormat(large, largeH, cFF));
        break;
      case kSelected:
        marker->SetRing(0, inner, 0.0f, kClear);
        marker->SetRing(1, ring, 0.0f, kSelectedColour);
        label.SetFormat(LabelFormat(small, smallH, kSelectedColour));
        break;
      case kSelectedHovered:
        marker->SetRing(0, inner, 0.0f, kSelectedHoverRing);
        marker->SetRing(1, ring, 0.0f, kSelectedColour);
        label.SetFormat(LabelFormat(large, largeH, kSelectedColour));
        break;
      // Any other state is still stored, and ring 2, the direction arrow and the radius are still
      // renewed below.
      default: break;
    }
    marker->SetRing(2, ring, 0.0f, kClear);
    marker->Build();
  }
  label.SetSize(kLabelWidth, kLabelHeight * s);
  label.MarkDirty();

  if (directionArrow) {
    directionArrow->SetCenterColor(cFF);
    directionArrow->SetRing(0, 2.0f * s, 0.0f, cFF);
    directionArrow->SetRing(1, 2.0f * s, 0.0f, kClear);
    directionArrow->Build();
  }
  SetRadius(r * s);
}

void cEditorObject::SetConnectionArrowCount(int32_t n) {
  if (n < 0) n = 0;
  while (connectionArrows.count > n) {
    cRadialPoly* arrow = connectionArrows[connectionArrows.count - 1];
    // Leaves the array and the model list before it is deleted, so neither keeps a dangling
    // pointer. Taking from the end keeps arrow i paired with connection i.
    connectionArrows.RemoveAt(connectionArrows.count - 1);
    RemoveModel(arrow);
    delete arrow;
  }
  while (connectionArrows.count < n) {
    auto* arrow = new cRadialPoly();
    if (!arrow) return;
    arrow->SetCenterColor(kClear);
    ShapeArrow(arrow, 0.25f);
    arrow->SetRing(0, 0.9f, 0.0f, 0xFFFF0000u);
    arrow->SetRing(1, 0.1f, 0.0f, kClear);
    Finish(arrow);
    AddModel(arrow);
    connectionArrows.Add(arrow);
  }
}

void cEditorObject::Update(float stepDt, float frameDt) {
  if (!entity) return;
  const cVector3 p = entity->GetWorldPosition();
  // The rotation is reset and just the world position is taken over, so the ring does not turn
  // with the entity; the direction arrow gets the rotation separately.
  localMatrix.SetIdentity();
  SetPosition(p);
  label.SetLocalMatrix(cMatrix4());
  label.SetPosition(p);
  // -8 is half of kLabelWidth, which centres the label on the entity; -radius moves it to the edge
  // of the sphere.
  label.SetOffset(cVector3(-8.0f, -radius, 0.0f));
  const cString text = LabelText();
  if (!(label.GetText() == text)) label.SetText(text);

  if (directionArrow) {
    cMatrix4 turn = entity->GetWorldMatrix();
    // The arrow is a model of this object, which already stands at p; keeping the translation
    // would add the position twice.
    turn.SetTranslation(cVector3());
    directionArrow->GetLocalMatrix() = turn;
  }
  if (velocityArrow) {
    if (auto* physical = dynamic_cast<cPhysicsEntity*>(entity)) {
      const cVector3& v = physical->GetVelocity();
      // The negative y makes the arrow point against the motion, at a tenth of the speed: speed 50
      // puts the tip at -5.
      velocityArrow->SetPointDirection(0, cVector3(0.0f, -0.1f * v.Length(), 0.0f));
      velocityArrow->Build();
      velocityArrow->GetLocalMatrix() = TurnedTowards(v.x, v.y);
    }
  }

  SetConnectionArrowCount(entity->GetConnectionCount());
  for (int32_t i = 0; i < connectionArrows.count; ++i) {
    cBody* target = entity->GetConnection(i);
    if (!target) continue;
    // The target's world position: a connected child of another body is drawn where it is seen.
    const cVector3 d = target->GetWorldPosition() - p;
    cRadialPoly* arrow = connectionArrows[i];
    // The tip is laid out along +y and then turned. For d = (3, 4, 2) it is (0, 5, 2), and the
    // turn carries it to (3, 4, 2).
    arrow->SetPointDirection(0, cVector3(0.0f, std::sqrt(d.x * d.x + d.y * d.y), d.z));
    arrow->Build();
    arrow->GetLocalMatrix() = TurnedTowards(d.x, d.y);
  }
  cpSphere::Update(stepDt, frameDt);
}
