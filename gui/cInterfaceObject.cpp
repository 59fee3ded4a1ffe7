/*
 * Gives each widget a place, a size, two tweens, hit testing and event forwarding. Setters and
 * running tweens only change numbers and set dirty; the next Transform runs UpdateLayout and
 * copies the position into the body before the matrices are computed. Positions are relative to
 * the parent widget, and HitTest subtracts them on the way down. Input handlers end in SendEvent,
 * which passes the event to the handler object if there is one. Focus is shared with the root
 * interface, so hasFocus and the root's focusObject must change together.
 */
#include "gui/cInterfaceObject.h"

#include <cstdint>

#include "core/cEventHandler.h"
#include "core/cProperty.h"
#include "gui/cInterface.h"
#include "render/cRenderer.h"
#include "scene/cModel.h"
#include "scene/cRectangle.h"
#include "scene/cSprite.h"

namespace {
// The arc tween's hop above the straight path at mid-time, in interface units.
constexpr float kArcHeight = 600.0f;
}  // namespace

cInterfaceObject::cInterfaceObject() {
  SetType("INTERFACEOBJECT");
  SetName("InterfaceObject0000");
  SetKey(kDefaultSortKey);
  solid = 1;
  // A new widget covers the whole interface until it is given a size; without a root the renderer
  // supplies the width.
  if (cInterface* root = cInterface::GetInstance()) size[0] = root->GetVirtualWidth();
  else if (cRenderer* renderer = GetRenderer()) size[0] = static_cast<float>(renderer->GetVirtualWidth());
  else size[0] = 0.0f;
  size[1] = static_cast<float>(cRenderer::kInterfaceHeight);
  RegisterProperties();
}

cInterfaceObject::~cInterfaceObject() {
  // The subtree goes with this widget (the body deletes it): no reference into it may stay.
  if (cInterface* root = cInterface::GetInstance()) root->ForgetObject(this);
  // Calls made from a destructor do not reach overrides in derived classes, so the models are
  // deleted directly. After a ReleaseModels the flag is false and nothing is left to do.
  if (modelsCreated) DeleteModels();
}

void cInterfaceObject::RegisterProperties() {
  RegisterProperty("IPosition", kPropIPosition, 0.0f, kPropIPosition);
  RegisterProperty("Size", kPropSize, 0.0f, kPropSize);
}

void cInterfaceObject::UpdateProperty(cProperty* property) {
  switch (property->GetId()) {
    case kPropIPosition:
      property->SetValue(position[0], 0);
      property->SetValue(position[1], 1);
      return;
    case kPropSize:
      property->SetValue(size[0], 0);
      property->SetValue(size[1], 1);
      return;
    default: cBody::UpdateProperty(property); return;
  }
}

void cInterfaceObject::CommitProperty(cProperty* property) {
  // Values go through the setters so that a changed property marks the layout dirty.
  switch (property->GetId()) {
    case kPropIPosition: SetIPosition(property->GetValue(0), property->GetValue(1)); return;
    case kPropSize: SetSize(property->GetValue(0), property->GetValue(1)); return;
    default: cBody::CommitProperty(property); return;
  }
}

// ---------------------------------------------------------------------------------------------
// Tweens

bool cInterfaceObject::StepTween(Tween& tween, float dt, float value[2], float arcSign) {
  tween.elapsed += dt;
  // Callers step a tween only while its duration is not 0, and a negative one ends here at once,
  // so the division below has a positive divisor. Copying the target makes the end exact, without
  // rounding left over.
  if (tween.elapsed > tween.duration) {
    value[0] = tween.target[0];
    value[1] = tween.target[1];
    tween.duration = 0.0f;
    tween.elapsed = 0.0f;
    tween.mode = kTweenNone;
    dirty = true;
    return true;
  }
  const float t = tween.elapsed / tween.duration;
  const float u = 1.0f - t;
  switch (tween.mode) {
    case kTweenEaseOut:
      // Starts fast and slows down: halfway through the time u is 0.5, so a move from 0 to 100 is
      // already at 75.
      for (int k = 0; k < 2; ++k) value[k] = tween.start[k] * u * u + tween.target[k] * (1.0f - u * u);
      break;
    case kTweenLinear:
      for (int k = 0; k < 2; ++k) value[k] = tween.start[k] * u + tween.target[k] * t;
      break;
    case kTweenArc: {
      const float s = 2.0f * t - 1.0f;
      value[0] = tween.start[0] * u + tween.target[0] * t;
      // The parabola is 0 at both ends and 1 in the middle. As y points down, sign -1 lifts the
      // path: by 450 units at a quarter of the time and 600 at half.
      value[1] = tween.start[1] * u + tween.target[1] * t + arcSign * kArcHeight * (1.0f - s * s);
      break;
    }
    default: return false;
  }
  dirty = true;
  return false;
}

void cInterfaceObject::Update(float stepDt, float frameDt) {
  float dt = stepDt;
  if (move.delay > 0.0f) {
    // The move waits out its delay; in the call where the delay runs out the rest of the update
    // runs with the part of the step the delay still had.
    const float remaining = move.delay;
    move.delay -= dt;
    if (move.delay <= 0.0f) {
      move.delay = 0.0f;
      dt = remaining;
      frameDt = remaining;
    }
  } else if (move.duration != 0.0f) {
    if (StepTween(move, dt, position, -1.0f)) {
      // Arrival writes the flag either way, so a move that does not hide also shows a widget
      // hidden meanwhile.
      hidden = hideAtEnd ? 1 : 0;
      hideAtEnd = false;
    }
  }
  // The resize has no delay of its own and runs while a move is still waiting.
  if (resize.duration != 0.0f) StepTween(resize, dt, size, -1.0f);
  cBody::Update(dt, frameDt);
}

void cInterfaceObject::MoveTo(bool hideWhenDone, float time, float delay, float x, float y,
                              int32_t mode) {
  // Starting from the current position lets a new move replace a running one without a jump.
  move.start[0] = position[0];
  move.start[1] = position[1];
  move.target[0] = x;
  move.target[1] = y;
  move.mode = mode;
  move.duration = time;
  move.delay = delay;
  move.elapsed = 0.0f;
  hideAtEnd = hideWhenDone;
  // A move that hides at its end leaves the flag alone until then; any other shows the widget at
  // once.
  if (!hideWhenDone) hidden = 0;
  if (time == 0.0f && delay == 0.0f) SetIPosition(x, y);
}

void cInterfaceObject::SizeTo(int32_t mode, float width, float height, float time) {
  resize.start[0] = size[0];
  resize.start[1] = size[1];
  resize.target[0] = width;
  resize.target[1] = height;
  resize.mode = mode;
  resize.duration = time;
  resize.elapsed = 0.0f;
  // Resizing always shows the widget, even one that an earlier move has hidden.
  hidden = 0;
  if (time == 0.0f) SetSize(width, height);
}

// ---------------------------------------------------------------------------------------------
// Layout

void cInterfaceObject::Transform(const cMatrix4& parentMatrix, bool draw) {
  // Layout work waits until here, so many changes in one frame cost a single rebuild.
  if (dirty) UpdateLayout();
  if (placeBody) SetPositionXYZ(position[0], position[1], 0.0f);
  cBody::Transform(parentMatrix, draw);
}

void cInterfaceObject::CreateModels() { modelsCreated = true; }

void cInterfaceObject::ReleaseModels() {
  if (!modelsCreated) return;
  DeleteModels();
  modelsCreated = false;
}

void cInterfaceObject::UpdateLayout() {
  if (sizeModels) {
    // Only the flat shapes have a size of their own.
    for (int32_t i = 0; i < GetModelCount(); ++i) {
      cModel* model = GetModel(i);
      if (auto* r = dynamic_cast<cRectangle*>(model)) {
        r->SetSize(size[0], size[1]);
        r->MarkDirty();
      } else if (auto* s = dynamic_cast<cSprite*>(model)) {
        s->SetSize(size[0], size[1]);
      }
    }
  }
  // Overrides must reach this line, as cFader does by calling this method last; otherwise the
  // layout is rebuilt on every Transform.
  dirty = false;
}

// ---------------------------------------------------------------------------------------------
// Focus and hits

void cInterfaceObject::SetFocus(bool focus) {
  cInterface* root = cInterface::GetInstance();
  if (focus) {
    hasFocus = true;
    if (root) {
      cInterfaceObject* previous = root->focusObject;
      // The old widget clears the root's pointer itself, so the new one must be stored after this
      // call.
      if (previous && previous != this) previous->SetFocus(false);
      root->focusObject = this;
    }
  } else {
    hasFocus = false;
    if (root && root->focusObject == this) root->focusObject = nullptr;
  }
}

cInterfaceObject* cInterfaceObject::HitTest(float x, float y) {
  if (!IsActive()) return nullptr;
  // The test comes before the children, so a child's part outside its parent cannot be hit. The
  // edges themselves count as inside.
  if (x < position[0] || x > position[0] + size[0] || y < position[1] || y > position[1] + size[1])
    return nullptr;
  const float lx = x - position[0], ly = y - position[1];
  // Later children are drawn over earlier ones, so the search runs from the last.
  for (int32_t i = GetChildCount() - 1; i >= 0; --i) {
    auto* child = dynamic_cast<cInterfaceObject*>(GetChildAt(i));
    if (!child) continue;
    if (cInterfaceObject* hit = child->HitTest(lx, ly)) return hit;
  }
  // With ignoreHits the widget lets the pointer through, while its children, tested above, can
  // still be hit.
  return ignoreHits ? nullptr : this;
}

// ---------------------------------------------------------------------------------------------
// Setters

void cInterfaceObject::SetIPosition(float x, float y) {
  position[0] = x;
  position[1] = y;
  dirty = true;
}

void cInterfaceObject::SetSize(float width, float height) {
  size[0] = width;
  size[1] = height;
  dirty = true;
}

void cInterfaceObject::SetRect(float x, float y, float width, float height) {
  SetIPosition(x, y);
  SetSize(width, height);
}

void cInterfaceObject::SetEnabled(bool on) {
  if (enabled == on) return;
  enabled = on;
  dirty = true;
}

void cInterfaceObject::SetToolTip(const cString& line1, ARGB color1, ARGB color1b,
                                  const cString& line2, ARGB color2, ARGB color2b) {
  tipLine1 = line1;
  tipLine1Color = color1;
  tipLine1Color2 = color1b;
  tipLine2 = line2;
  tipLine2Color = color2;
  tipLine2Color2 = color2b;
}

// ---------------------------------------------------------------------------------------------
// Events

void cInterfaceObject::SendEvent(int32_t event, float a, float b, void* c) {
  if (handler) handler->OnEvent(this, event, userId, a, b, c);
}

void cInterfaceObject::OnMouseMove(float x, float y) { SendEvent(kEventMouseMove, x, y, nullptr); }
void cInterfaceObject::OnMouseEnter() { SendEvent(kEventMouseEnter, 0, 0, nullptr); }
void cInterfaceObject::OnMouseLeave() { SendEvent(kEventMouseLeave, 0, 0, nullptr); }
void cInterfaceObject::OnMouseDown(int32_t button) {
  SendEvent(kEventMouseDown, static_cast<float>(button), 0, nullptr);
}
void cInterfaceObject::OnMouseUp(int32_t button) {
  SendEvent(kEventMouseUp, static_cast<float>(button), 0, nullptr);
}
void cInterfaceObject::OnClick(int32_t button) {
  SendEvent(kEventClick, static_cast<float>(button), 0, nullptr);
}
void cInterfaceObject::OnDoubleClick() { SendEvent(kEventDoubleClick, 0, 0, nullptr); }

void cInterfaceObject::OnDrag(float dx, float dy) {
  if (!draggable) return;
  float boundW, boundH;
  // The root interface is not a cInterfaceObject, so the cast fails for top-level widgets and they
  // are held within the whole interface.
  if (auto* parent = dynamic_cast<cInterfaceObject*>(GetParent())) {
    boundW = parent->size[0];
    boundH = parent->size[1];
  } else {
    cInterface* root = cInterface::GetInstance();
    boundW = root ? root->GetVirtualWidth() : 0.0f;
    boundH = static_cast<float>(cRenderer::kInterfaceHeight);
  }
  // In a width of 1600, a widget 300 wide at x 1250 dragged by 100 would reach 1350 and is held at
  // 1300.
  float x = position[0] + dx, y = position[1] + dy;
  // A widget larger than its bounds ends up at a negative place: right and bottom edges win.
  if (x < 0.0f) x = 0.0f;
  else if (x + size[0] > boundW) x = boundW - size[0];
  if (y < 0.0f) y = 0.0f;
  else if (y + size[1] > boundH) y = boundH - size[1];
  SetIPosition(x, y);
  // The handler gets the pointer's step, not the distance moved after clamping.
  SendEvent(kEventDrag, dx, dy, nullptr);
}

void cInterfaceObject::OnDropHover(cInterfaceObject* dragged) {
  SendEvent(kEventDropHover, 0, 0, dragged);
}
void cInterfaceObject::OnDrop(cInterfaceObject* dropped) { SendEvent(kEventDrop, 0, 0, dropped); }
void cInterfaceObject::OnMouseWheel(int32_t delta) {
  // The low 16 bits are read as signed: -120 arrives as 65416 and becomes -120 again.
  SendEvent(kEventMouseWheel, static_cast<float>(static_cast<int16_t>(delta & 0xFFFF)), 0, nullptr);
}
void cInterfaceObject::OnKeyDown(int32_t key) {
  SendEvent(kEventKeyDown, static_cast<float>(key), 0, nullptr);
}
void cInterfaceObject::OnKeyUp(int32_t key) {
  SendEvent(kEventKeyUp, static_cast<float>(key), 0, nullptr);
}
void cInterfaceObject::OnChar(int32_t character) {
  SendEvent(kEventChar, static_cast<float>(character), 0, nullptr);
}
