/*
 * Turns mouse, keyboard and character input into calls on a tree of widgets, and owns the pointer,
 * faders and fonts. Presses and releases only set pending flags; Update then polls the keys,
 * converts the newest pixel position and hands the flags to the widget that took the press. The
 * object list must stay sorted by key, since hit tests and key delivery walk it from the end and
 * key delivery skips index 0. The hover, pressed, drop and focus pointers are borrowed: a widget's
 * destructor has them cleared through ForgetObject, so DeliverInput tests the pressed one again
 * between handlers.
 */
#include "gui/cInterface.h"

#include <cstring>

#include "base/Maths.h"
#include "core/cCommand.h"
#include "core/cConsole.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "gui/cFader.h"
#include "gui/cInterfaceObject.h"
#include "gui/cMousePointer.h"
#include "platform/keyboard.h"
#include "platform/window.h"
#include "render/cFont.h"
#include "render/cRenderer.h"

namespace {

cInterface* gInterface = nullptr;

constexpr const char* kPointerUp = "gui/gizmos/cursor_v1_a";
constexpr const char* kPointerDown = "gui/gizmos/cursor_v1_b";
constexpr const char* kDisabledSound = "sfx/menu_disabled";
constexpr float kDisabledVolume = 0.75f;

// Without a main window this answers false, which makes HitTest find nothing.
bool MachineInFront() {
  const platform::Window* window = platform::GetMainWindow();
  return window && window->IsInFront();
}

bool MachineKeyboard(uint8_t state[cInterface::kKeyCount]) { return platform::PollKeyboard(state); }

const cInterface::InputSources kMachineSources = {&MachineInFront, &MachineKeyboard};
cInterface::InputSources gSources = kMachineSources;

}  // namespace

void cInterface::SetInputSources(const InputSources* sources) {
  // The struct is copied, so the caller's need not outlive the call; the functions it points to
  // must.
  gSources = sources ? *sources : kMachineSources;
}

cInterface* cInterface::GetInstance() { return gInterface; }

cInterface::cInterface() {
  SetType("INTERFACE");
  SetName("Interface");
  SetKey(kSortKey);
  EnableObjectUpdates(true);
  fonts.grow = 16;
  // The newest interface becomes the instance, and the destructor gives the place up only if it
  // still holds it.
  gInterface = this;
  if (cInterpreter* in = GetInterpreter(); in && !in->IsTypeRegistered("INTERFACE")) {
    in->AddCommand(this, kCmdMouseMove, "mousemove 0 0");
    in->AddCommand(this, kCmdMouseMax, "mousemax 1280 1024");
    in->AddCommand(this, kCmdMouseDown, "mousedown 1");
    in->AddCommand(this, kCmdMouseUp, "mouseup 1");
    in->AddCommand(this, kCmdMouseWheel, "mousewheel 120");
  }
}

cInterface::~cInterface() {
  Release();
  // Release returns early on an interface that was never initialised, yet LoadFont may have filled
  // the list; after a real Release the count is 0 and this loop does nothing.
  for (int32_t i = 0; i < fonts.GetCount(); ++i) delete fonts[i];
  fonts.Free();
  // The renderer draws its layers every frame: a deleted interface must not stay among them.
  if (renderer && renderer == GetRenderer()) renderer->RemoveLayer(this);
  if (gInterface == this) gInterface = nullptr;
}

void cInterface::ExecuteCommand(cCommand* command) {
  switch (command->GetId()) {
    case kCmdMouseMove:
      SetMousePixel(TruncToInt(command->GetArgument(0)->GetFloat()),
                    TruncToInt(command->GetArgument(1)->GetFloat()));
      break;
    case kCmdMouseMax:
      SetMouseMax(TruncToInt(command->GetArgument(0)->GetFloat()),
                  TruncToInt(command->GetArgument(1)->GetFloat()));
      break;
    case kCmdMouseDown: OnMouseDown(TruncToInt(command->GetArgument(0)->GetFloat())); break;
    case kCmdMouseUp: OnMouseUp(TruncToInt(command->GetArgument(0)->GetFloat())); break;
    case kCmdMouseWheel:
      if (hoverObject) {
        // Keeps the low 16 bits, the form in which the widget's OnMouseWheel recovers the sign.
        const auto delta = static_cast<uint16_t>(TruncToInt(command->GetArgument(0)->GetFloat()));
        hoverObject->OnMouseWheel(delta);
      }
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Start and end

void cInterface::Init() {
  if (initialised) return;
  renderer = GetRenderer();
  SetOrthographic(GetVirtualWidth());
  SetHierarchyMode(true);
  if (renderer) renderer->AddLayer(this);
  CreateFadersAndPointer();
  // Loaded first, so that it normally sits at index 0, the font GetFont falls back to.
  LoadFont("system");
  LoadFont("menufont_01");
  // The faders were added with keys 6000, 3000 and 0; sorting brings the bottom fader to index 0,
  // which WalkObjectsForKeys relies on.
  SortObjects();
  initialised = true;
}

void cInterface::Release() {
  if (!initialised) return;
  // Each deletion takes the widget out of the list (ForgetObject), so take them from the end.
  while (objects.GetCount() > 0) {
    auto* widget = static_cast<cBody*>(objects[objects.GetCount() - 1]);
    // Taken out before the deletion, so the loop shrinks the list on every pass. The children go
    // while their parent is still whole.
    objects.RemoveAt(objects.GetCount() - 1);
    widget->DeleteChildren();
    delete widget;
  }
  ResetPointerObjects();
  focusObject = nullptr;
  mousePointer = nullptr;
  topFader = middleFader = bottomFader = nullptr;
  for (int32_t i = 0; i < fonts.GetCount(); ++i) delete fonts[i];
  // Prevents a second deletion of the same fonts in the destructor.
  fonts.count = 0;
  initialised = false;
  released = true;
}

// ---------------------------------------------------------------------------------------------
// The frame

void cInterface::Update(float dt) {
  // Keys go out before mouse events, and both before the layer update, so widgets update with this
  // frame's input already applied.
  FollowCustomCursorSetting();
  PollKeys();
  DeliverInput(dt);
  cLayer::Update(dt);
}

void cInterface::PollKeys() {
  uint8_t state[kKeyCount];
  // A failed poll reads as all keys up, so keys held until then get their OnKeyUp instead of
  // staying stuck.
  if (!gSources.pollKeyboard(state)) std::memset(state, 0, sizeof state);
  for (int32_t code = 0; code < kKeyCount; ++code) {
    // Only changes are reported: a key held over many frames gives one OnKeyDown. The stored state
    // changes before the handler runs.
    if (keyState[code] == 1 && state[code] != kKeyDown) {
      keyState[code] = 0;
      OnKeyUp(code);
    } else if (keyState[code] == 0 && state[code] == kKeyDown) {
      keyState[code] = 1;
      OnKeyDown(code);
    }
  }
}

void cInterface::ClearPending() {
  downPending = upPending = clickPending = doubleClickPending = false;
  dragPending = dropHoverPending = dropPending = false;
}

void cInterface::DeliverInput(float dt) {
  // The time since the last press advances here only, so double clicks are measured in the dt
  // passed to Update.
  clickClock += dt;
  if (moved) {
    moved = false;
    // Without a pixel size the pointer cannot be placed: it stays where it was.
    if (mouseMax[0] > 0 && mouseMax[1] > 0) {
      const cVector3 p = GetMousePosition();
      OnMouseMove(p.x, p.y);
    }
  }
  // Every event may delete widgets (a screen replaced on a click), and with them the pressed one.
  if (!pressedObject) return ClearPending();
  if (downPending) {
    // Each flag is cleared before its handler runs, so the event is not delivered again if the
    // handler leads back here.
    downPending = false;
    pressedObject->OnMouseDown(downButton);
    if (!pressedObject) return ClearPending();
  }
  if (upPending) {
    upPending = false;
    pressedObject->OnMouseUp(upButton);
    if (!pressedObject) return ClearPending();
  }
  if (doubleClickPending) {
    // A double click swallows the click, drag and drops gathered in the same frame. A release
    // arriving in a later frame still produces its own click.
    doubleClickPending = clickPending = dragPending = dropHoverPending = dropPending = false;
    pressedObject->OnDoubleClick();
    if (!pressedObject) return ClearPending();
  } else if (clickPending) {
    clickPending = false;
    pressedObject->OnClick(clickButton);
    // A click takes the focus from another widget even when the clicked one is not focusable. A
    // click on empty space never gets here, so it leaves the focus alone.
    if (focusObject && focusObject != pressedObject) focusObject->SetFocus(false);
    if (pressedObject && pressedObject->IsFocusable()) pressedObject->SetFocus(true);
    if (!pressedObject) return ClearPending();
  }
  if (dragPending) {
    dragPending = false;
    // Steps are measured from the last delivered drag, and the first from the press. Pressed at x
    // 100 and moved to 115, the widget gets dx 15; at 118 in the next frame it gets 3.
    const float dx = pointer[0] - lastDragPosition[0], dy = pointer[1] - lastDragPosition[1];
    lastDragPosition[0] = pointer[0];
    lastDragPosition[1] = pointer[1];
    pressedObject->OnDrag(dx, dy);
    if (!pressedObject) return ClearPending();
  }
  if (dropHoverPending && hoverObject) {
    dropHoverPending = false;
    hoverObject->OnDropHover(pressedObject);
    if (!pressedObject) return ClearPending();
  }
  if (dropPending && dropTarget) {
    dropPending = false;
    dropTarget->OnDrop(pressedObject);
  }
}

// ---------------------------------------------------------------------------------------------
// Pointer

float cInterface::GetVirtualWidth() const {
  // Before Init the member is still null, so the global renderer is asked.
  const cRenderer* r = renderer ? renderer : GetRenderer();
  return r ? static_cast<float>(r->GetVirtualWidth()) : 0.0f;
}

cVector3 cInterface::GetMousePosition() const {
  if (mouseMax[0] <= 0 || mouseMax[1] <= 0) return cVector3(pointer[0], pointer[1], 0.0f);
  // Pixels scale to interface units separately on each axis: pixel (512, 384) of 1024 x 768, with
  // a virtual width of 1600, becomes (800, 600).
  return cVector3(static_cast<float>(pointerPixel[0]) * GetVirtualWidth() / static_cast<float>(mouseMax[0]),
                  static_cast<float>(pointerPixel[1]) * static_cast<float>(cRenderer::kInterfaceHeight) /
                      static_cast<float>(mouseMax[1]),
                  0.0f);
}

void cInterface::SetMouseMax(int32_t width, int32_t height) {
  mouseMax[0] = width;
  mouseMax[1] = height;
}

void cInterface::SetMousePixel(int32_t x, int32_t y) {
  // Positions are kept in 16 bits, so values outside -32768 to 32767 do not survive.
  pointerPixel[0] = static_cast<int16_t>(x);
  pointerPixel[1] = static_cast<int16_t>(y);
  // Conversion waits for DeliverInput; several moves within a frame collapse into the last one.
  moved = true;
}

void cInterface::AncestorOffset(const cInterfaceObject* widget, float& x, float& y) const {
  x = y = 0.0f;
  // A widget at (10, 5) inside a top-level panel at (100, 50) gets (100, 50): its own position is
  // left out. Parents that are not widgets add nothing.
  for (cModule* m = widget->GetParent(); m && m != this; m = m->GetParent()) {
    if (auto* w = dynamic_cast<cInterfaceObject*>(m)) {
      x += w->GetX();
      y += w->GetY();
    }
  }
}

void cInterface::OnMouseMove(float x, float y) {
  pointer[0] = x;
  pointer[1] = y;
  PlacePointer(x, y);

  // Disabled widgets count here, so they still receive enter, leave and move events.
  cInterfaceObject* h = HitTest(true);
  if (h != hoverObject) {
    cInterfaceObject* old = hoverObject;
    // Set before the leave handler runs, so that ForgetObject can clear it if that handler deletes
    // the new widget.
    hoverObject = h;
    if (old) old->OnMouseLeave();
    // A leave handler that deleted the new widget has cleared hoverObject.
    if (h && hoverObject == h) h->OnMouseEnter();
  }
  if (hoverObject) {
    float ox, oy;
    AncestorOffset(hoverObject, ox, oy);
    // The widget gets the position relative to its own top left corner.
    hoverObject->OnMouseMove(x - ox - hoverObject->GetX(), y - oy - hoverObject->GetY());
  }
  if (pressedObject && buttonHeld) {
    if (pressedObject != hoverObject) dropHoverPending = true;
    const float dx = pointer[0] - pressPosition[0], dy = pointer[1] - pressPosition[1];
    // Squares are compared to avoid a root. An offset of (8, 6) gives exactly 100 and is no drag
    // yet; (9, 6) gives 117 and is.
    if (dx * dx + dy * dy > kDragDistanceSquared) dragPending = true;
  }
}

void cInterface::OnMouseDown(int32_t button) {
  // A drop still pending from the last release belongs to that press: deliver it (and what else
  // that press left) before this press replaces the pressed widget.
  if (dropPending) DeliverInput(0.0f);
  // Hits use the pointer as the last delivered move left it; a newer pixel position takes effect
  // only in the next DeliverInput.
  cInterfaceObject* h = HitTest(true);
  downPending = true;
  downButton = button;
  pressPosition[0] = lastDragPosition[0] = pointer[0];
  pressPosition[1] = lastDragPosition[1] = pointer[1];
  // The pressed widget is kept after its release, which is what allows this comparison. A second
  // press on it 0.3 seconds after the first is a double click; at 0.5 it starts a new count.
  if (h == pressedObject && clickClock < kDoubleClickTime) {
    doubleClickPending = true;
    // A third press within the time is no second double click.
    clickClock = kDoubleClickTime;
  } else {
    clickClock = 0.0f;
  }
  // A press on empty space also replaces the pressed widget, with null. A disabled widget never
  // becomes the pressed one and only triggers the sound.
  if (!h || h->IsEnabled()) {
    pressedObject = h;
  } else {
    pressedObject = nullptr;
    if (cSoundManager* sound = cSoundManager::GetInstance())
      sound->PlaySound(kDisabledSound, kDisabledVolume, 0.0f, 1.0f, false);
  }
  buttonHeld = true;
  ShowPointerImage(kPointerDown);
}

void cInterface::OnMouseUp(int32_t button) {
  // A release with nothing held (the pointer leaving the window after a finished click) would
  // deliver a second release and click to the widget pressed last.
  if (!buttonHeld) return;
  // A disabled widget counts as none here, so it is never a drop target.
  cInterfaceObject* h = HitTest(false);
  upPending = true;
  upButton = clickButton = button;
  // Press and release must hit the same widget to make a click. Both may be null; DeliverInput
  // then discards the flag.
  if (h == pressedObject) clickPending = true;
  dropTarget = h;
  if (h && pressedObject && h != pressedObject) dropPending = true;
  buttonHeld = false;
  ShowPointerImage(kPointerUp);
}

void cInterface::OnMouseWheel(int32_t delta) {
  if (hoverObject) hoverObject->OnMouseWheel(delta);
}

// ---------------------------------------------------------------------------------------------
// Keys

template <class Fn>
void cInterface::WalkObjectsForKeys(Fn deliver) {
  // The lowest entry (the bottom fader) is left out. A handler may change the list.
  for (int32_t i = objects.GetCount() - 1; i >= 1; --i) {
    // If a handler removed several widgets, the index may lie past the new end; it counts down
    // until it is valid again.
    if (i >= objects.GetCount()) continue;
    if (auto* widget = dynamic_cast<cInterfaceObject*>(objects[i])) deliver(widget);
  }
}

void cInterface::OnKeyDown(int32_t code) {
  // An open console takes the keys from all widgets, including the one with focus; Escape closes
  // it.
  if (cConsole* console = cConsole::GetInstance(); console && console->IsOpen()) {
    if (code == kKeyEscape) console->CloseInput();
    return;
  }
  // A focus widget receives keys alone. Without one, the walk offers the key to the listed
  // widgets, and none of them can stop it.
  if (focusObject) return focusObject->OnKeyDown(code);
  WalkObjectsForKeys([code](cInterfaceObject* w) { w->OnKeyDown(code); });
}

void cInterface::OnKeyUp(int32_t code) {
  if (cConsole* console = cConsole::GetInstance(); console && console->IsOpen()) return;
  if (focusObject) return focusObject->OnKeyUp(code);
  WalkObjectsForKeys([code](cInterfaceObject* w) { w->OnKeyUp(code); });
}

void cInterface::OnChar(int32_t character) {
  if (cConsole* console = cConsole::GetInstance(); console && console->IsOpen()) {
    console->OnChar(character);
    return;
  }
  if (focusObject) return focusObject->OnChar(character);
  WalkObjectsForKeys([character](cInterfaceObject* w) { w->OnChar(character); });
}

// ---------------------------------------------------------------------------------------------
// Hits and the object list

cInterfaceObject* cInterface::HitTest(bool allowDisabled) {
  if (!gSources.inFront()) return nullptr;
  cInterfaceObject* hit = nullptr;
  // The focus widget is tested first and so wins over widgets drawn above it. It may sit deep in
  // the tree, so the pointer is first moved into its parent's coordinates.
  if (focusObject) {
    float ox, oy;
    AncestorOffset(focusObject, ox, oy);
    hit = focusObject->HitTest(pointer[0] - ox, pointer[1] - oy);
  }
  for (int32_t i = objects.GetCount() - 1; i >= 0 && !hit; --i) {
    if (auto* widget = dynamic_cast<cInterfaceObject*>(objects[i]))
      hit = widget->HitTest(pointer[0], pointer[1]);
  }
  // The disabled widget blocks what lies beneath it; the search does not go on to lower widgets.
  if (hit && !allowDisabled && !hit->IsEnabled()) return nullptr;
  return hit;
}

void cInterface::AddObject(cInterfaceObject* widget) {
  if (!widget) return;
  widget->AttachToParent(this);
  // Appended without regard to its key; the caller runs SortObjects once its widgets are added.
  objects.Add(widget);
}

void cInterface::SortObjects() {
  // Insertion sort: ascending keys, equal keys keep their order.
  for (int32_t i = 1; i < objects.GetCount(); ++i) {
    cBody* item = objects[i];
    int32_t j = i - 1;
    // The strict comparison keeps equal keys in the order they were added.
    while (j >= 0 && objects[j]->GetKey() > item->GetKey()) {
      objects[j + 1] = objects[j];
      --j;
    }
    objects[j + 1] = item;
  }
}

void cInterface::RemoveObject(cInterfaceObject* widget) {
  if (!widget) return;
  if (widget->GetParent() == this) {
    RemoveChild(widget);
  }
  objects.RemoveValue(widget);
}

void cInterface::ResetPointerObjects() {
  hoverObject = nullptr;
  pressedObject = nullptr;
  dropTarget = nullptr;
}

void cInterface::SetFocus(cInterfaceObject* widget) {
  if (widget) {
    widget->SetFocus(true);
  } else if (focusObject) {
    focusObject->SetFocus(false);
  }
}

void cInterface::ForgetObject(cInterfaceObject* widget) {
  // References to descendants count too, because the subtree is deleted along with the widget. The
  // parent links must therefore still be intact when this runs.
  auto gone = [widget](const cInterfaceObject* ref) {
    return ref && (ref == widget || widget->IsAncestorOf(ref));
  };
  if (gone(hoverObject)) hoverObject = nullptr;
  if (gone(pressedObject)) pressedObject = nullptr;
  if (gone(dropTarget)) dropTarget = nullptr;
  if (gone(focusObject)) focusObject = nullptr;
  if (gone(mousePointer)) mousePointer = nullptr;
  if (gone(topFader)) topFader = nullptr;
  if (gone(middleFader)) middleFader = nullptr;
  if (gone(bottomFader)) bottomFader = nullptr;
  objects.RemoveValue(widget);
}

// ---------------------------------------------------------------------------------------------
// Fonts

cFont* cInterface::LoadFont(const cString& name) {
  // No check for a font of the same name is made here; GetFont searches the list before it loads.
  cFont* font = new cFont();
  if (!font) return nullptr;
  if (!font->Load(name)) {
    delete font;
    return nullptr;
  }
  fonts.Add(font);
  return font;
}

cFont* cInterface::GetFont(const cString& name, bool loadIfMissing) {
  for (int32_t i = 0; i < fonts.GetCount(); ++i) {
    if (cString::Equals(fonts[i]->name, name)) return fonts[i];
  }
  if (loadIfMissing) {
    LoadFont(name);
    // Passing false ends the recursion after one try: a failed load falls through to the first
    // font.
    return GetFont(name, false);
  }
  return fonts.GetCount() > 0 ? fonts[0] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Faders and pointer

void cInterface::CreateFadersAndPointer() {
  const struct {
    const char* name;
    int32_t key;
    cFader** slot;
  } faders[] = {{"TopFader", kTopFaderKey, &topFader},
                {"MiddleFader", kMiddleFaderKey, &middleFader},
                {"BottomFader", kBottomFaderKey, &bottomFader}};
  for (const auto& f : faders) {
    cFader* fader = new cFader();
    if (!fader) continue;
    // The models come first because CreateModels also makes the fader inactive; activating it
    // earlier would be undone.
    fader->CreateModels();
    fader->SetKey(f.key);
    fader->SetName(f.name);
    AddObject(fader);
    *f.slot = fader;
  }
  // The game opens on black that clears in two seconds.
  if (topFader) {
    // A new fader has level 0, so FadeOut alone would end at its first step. From level 1 it falls
    // by 0.5 per second.
    topFader->SetFull();
    topFader->FadeOut(kStartFadeTime);
  }
  mousePointer = new cMousePointer();
  if (mousePointer) {
    mousePointer->CreateModels();
    AddObject(mousePointer);
    ShowPointerImage(kPointerUp);
  }
}

void cInterface::ShowPointerImage(const char* textureName) {
  if (mousePointer) mousePointer->SetImage(textureName);
}

void cInterface::PlacePointer(float x, float y) {
  if (!mousePointer) return;
  mousePointer->SetRect(x + kPointerOffset, y + kPointerOffset, 0, 0);
  mousePointer->MarkDirty();
}

void cInterface::FollowCustomCursorSetting() {
  // Applied every frame, so a changed setting shows without a restart.
  if (mousePointer) mousePointer->SetActive(GetDisplaySettings().customCursors);
}
