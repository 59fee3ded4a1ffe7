// The widget base. Every two-dimensional widget (texts, panels, buttons, image panels, faders, the
// mouse pointer, the console view and the game's screens) is a scene body in the root interface's
// layer, with a rectangle in interface units relative to its parent widget (the screen is 1200
// units high and the renderer's virtual width wide, y down), timed move and resize tweens, a
// dirty flag that runs the layout in the next Transform, input flags, an id chosen by its owner,
// and fourteen event operations that by default pass the event to the widget's handler.
//
//   cText* t = new cText();  t->SetRect(100, 50, 400, 30);  root->AddObject(t);
//   t->MoveTo(false, 0.5f, 0.0f, 100, 300, cInterfaceObject::kTweenEaseOut);
//   t->SetHandler(menu);  t->SetUserId(7);   // menu->OnEvent(t, 5, 7, 0, 0, nullptr) on a click
//
// Child widgets are child modules; deleting a widget deletes its subtree (a scene body does) and
// clears the root interface's references into it, so no event reaches a deleted widget.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cString.h"
#include "scene/cBody.h"

class cEventHandler;

class cInterfaceObject : public cBody {
 public:
  QV_POOLED("cInterfaceObject")

  static constexpr int32_t kDefaultSortKey = 1000;
  // The widget's properties continue the body's ids, so that "Name" and "Position" keep theirs.
  static constexpr int32_t kPropIPosition = 23;
  static constexpr int32_t kPropSize = 24;

  // Event numbers as handlers receive them.
  enum Event : int32_t {
    kEventMouseMove = 0,
    kEventMouseEnter = 1,
    kEventMouseLeave = 2,
    kEventMouseDown = 3,
    kEventMouseUp = 4,
    kEventClick = 5,
    kEventDoubleClick = 6,
    kEventDrag = 7,
    kEventDropHover = 8,
    kEventDrop = 9,
    kEventMouseWheel = 10,
    kEventKeyDown = 11,
    kEventKeyUp = 12,
    kEventChar = 13,
  };
  enum TweenMode : int32_t { kTweenNone = 0, kTweenEaseOut = 1, kTweenLinear = 2, kTweenArc = 3 };

  cInterfaceObject();
  ~cInterfaceObject() override;

  // Widgets take no body commands; the console view has commands of its own.
  void ExecuteCommand(cCommand* command) override {}
  void UpdateProperty(cProperty* property) override;
  void CommitProperty(cProperty* property) override;
  // The tweens, then the body's update (models and child widgets).
  void Update(float stepDt, float frameDt) override;
  // The layout when dirty, the widget position into the body's translation, then the body's.
  void Transform(const cMatrix4& parentMatrix, bool draw) override;

  virtual void RegisterCommands() {}
  virtual void RegisterProperties();
  // Builds the widget's models once; the base only notes that it ran.
  virtual void CreateModels();
  virtual void ReleaseModels();
  // Gives the models the widget's size when sizeModels is set; clears dirty.
  virtual void UpdateLayout();

  // Pointer positions are relative to the widget; buttons 0 left, 1 middle, 2 right.
  virtual void OnMouseMove(float x, float y);
  virtual void OnMouseEnter();
  virtual void OnMouseLeave();
  virtual void OnMouseDown(int32_t button);
  virtual void OnMouseUp(int32_t button);
  virtual void OnClick(int32_t button);
  virtual void OnDoubleClick();
  // Moves a draggable widget, kept inside its parent; nothing at all when not draggable.
  virtual void OnDrag(float dx, float dy);
  virtual void OnDropHover(cInterfaceObject* dragged);
  virtual void OnDrop(cInterfaceObject* dropped);
  // The delta is the window's 16-bit value (120 per notch), read as signed.
  virtual void OnMouseWheel(int32_t delta);
  virtual void OnKeyDown(int32_t key);
  virtual void OnKeyUp(int32_t key);
  virtual void OnChar(int32_t character);

  // A move from the current position; time and delay in seconds. With hideAtEnd the widget keeps
  // its hidden flag until the move ends and is hidden then; otherwise it is shown at once.
  void MoveTo(bool hideAtEnd, float time, float delay, float x, float y, int32_t mode);
  // A resize from the current size; shows the widget.
  void SizeTo(int32_t mode, float width, float height, float time);
  // Takes or gives up the root interface's keyboard focus.
  void SetFocus(bool focus);
  // (x, y) relative to the parent's origin: the deepest hit among the children (last child-table
  // entry first), else this widget, or null when it ignores hits, is inactive or the point lies
  // outside its rectangle (edges count).
  cInterfaceObject* HitTest(float x, float y);

  void SetIPosition(float x, float y);
  void SetSize(float width, float height);
  void SetRect(float x, float y, float width, float height);
  float GetX() const { return position[0]; }
  float GetY() const { return position[1]; }
  float GetWidth() const { return size[0]; }
  float GetHeight() const { return size[1]; }
  void SetEnabled(bool on);
  bool IsEnabled() const { return enabled; }
  void SetIgnoreHits(bool on) { ignoreHits = on; }
  bool IsIgnoringHits() const { return ignoreHits; }
  void SetFocusable(bool on) { focusable = on; }
  bool IsFocusable() const { return focusable; }
  bool HasFocus() const { return hasFocus; }
  void SetDraggable(bool on) { draggable = on; }
  void SetSizeModels(bool on) { sizeModels = on; }
  void SetImageMargin(float x, float y) {
    imageMargin[0] = x;
    imageMargin[1] = y;
  }
  void SetYDown(bool on) { yDown = on; }
  bool IsYDown() const { return yDown; }
  void SetPlaceBody(bool on) { placeBody = on; }
  void SetHandler(cEventHandler* h) { handler = h; }
  cEventHandler* GetHandler() const { return handler; }
  void SetUserId(int32_t id) { userId = id; }
  int32_t GetUserId() const { return userId; }
  const cString& GetKind() const { return kind; }
  void SetToolTip(const cString& line1, ARGB color1, ARGB color1b, const cString& line2,
                  ARGB color2, ARGB color2b);
  const cString& GetToolTipLine1() const { return tipLine1; }
  const cString& GetToolTipLine2() const { return tipLine2; }
  ARGB GetToolTipLine1Color() const { return tipLine1Color; }
  ARGB GetToolTipLine1Color2() const { return tipLine1Color2; }
  ARGB GetToolTipLine2Color() const { return tipLine2Color; }
  ARGB GetToolTipLine2Color2() const { return tipLine2Color2; }
  void MarkDirty() { dirty = true; }
  bool IsDirty() const { return dirty; }
  bool AreModelsCreated() const { return modelsCreated; }
  bool IsMoving() const { return move.duration != 0.0f || move.delay > 0.0f; }
  // Seconds the running move has still to go (its delay not counted); 0 without one.
  float GetMoveTimeLeft() const { return move.duration - move.elapsed; }

 protected:
  // Sends the event to the handler, when there is one.
  void SendEvent(int32_t event, float a, float b, void* c);

  struct Tween {
    float start[2] = {0, 0};
    float target[2] = {0, 0};
    int32_t mode = kTweenNone;
    float elapsed = 0.0f;
    float duration = 0.0f;
    float delay = 0.0f;  // moves only
  };
  // One step of a running tween; true when it has ended (value = target). arcSign is the
  // direction in which the arc's 600-unit hop moves the second component.
  bool StepTween(Tween& tween, float dt, float value[2], float arcSign);

  bool enabled = true;
  float position[2] = {0, 0};
  float size[2] = {0, 1200};
  float imageMargin[2] = {0, 0};
  Tween move;
  Tween resize;
  bool sizeModels = false;
  bool focusable = false;
  bool hasFocus = false;
  bool ignoreHits = true;
  bool draggable = false;
  bool modelsCreated = false;
  int32_t userId = -1;
  bool dirty = false;
  cEventHandler* handler = nullptr;
  bool yDown = true;
  bool placeBody = true;
  cString kind = "None";
  cString tipLine1;
  ARGB tipLine1Color = 0xFFFFFFFFu, tipLine1Color2 = 0xFFFFFFFFu;
  cString tipLine2;
  ARGB tipLine2Color = 0xFFFFFFFFu, tipLine2Color2 = 0xFFFFFFFFu;
  bool hideAtEnd = false;
};
