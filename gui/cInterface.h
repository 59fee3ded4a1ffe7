// The root interface: the one root of the widget tree and the only place where keyboard and mouse
// input enter the toolkit. It is the layer drawn over the scene in interface units (1200 high,
// y down), holds the top-level widgets in its object list in ascending sort-key order (drawn in
// that order, hit-tested and given keys from the top), owns the drawn mouse pointer, three
// full-screen faders and the loaded fonts.
//
// Input arrives in two steps. At message time the window procedure records the pointer, presses,
// releases, wheel turns and characters (the cInputReceiver operations); once a frame, inside the
// renderer's frame, Update polls the keyboard and delivers everything to the widgets in a fixed
// order: keys, the move, then the pressed widget's down, up, double click or click, drag step,
// drop hover and drop. So at most one of each reaches the widgets per frame.
//
//   cInterface* root = new cInterface();  root->Init();   // joins the renderer's layers
//   root->AddObject(widget);  root->SortObjects();
//   cFont* font = root->GetFont("menufont_01", true);
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"
#include "core/cInputReceiver.h"
#include "render/cLayer.h"

class cFader;
class cFont;
class cInterfaceObject;
class cMousePointer;
class cRenderer;

class cInterface : public cLayer, public cInputReceiver {
 public:
  QV_POOLED("cInterface")

  static constexpr int32_t kSortKey = 5000;
  static constexpr int32_t kKeyCount = 256;
  static constexpr uint8_t kKeyDown = 0x80;  // the only state byte that counts as down
  static constexpr int32_t kKeyEscape = 1;
  static constexpr float kDoubleClickTime = 0.5f;
  // A press becomes a drag once the pointer is more than 10 units from where it went down.
  static constexpr float kDragDistanceSquared = 100.0f;
  // The pointer widget sits this far right of and below the pointer.
  static constexpr float kPointerOffset = 10.0f;
  static constexpr int32_t kTopFaderKey = 6000;
  static constexpr int32_t kMiddleFaderKey = 3000;
  static constexpr int32_t kBottomFaderKey = 0;
  // The top fader clears the start-up black at this rate (levels per second).
  static constexpr float kStartFadeTime = 2.0f;

  enum CommandId : int32_t {
    kCmdMouseMove = 0,
    kCmdMouseMax = 1,
    kCmdMouseDown = 2,
    kCmdMouseUp = 3,
    kCmdMouseWheel = 4,
  };

  // Registers the "INTERFACE" commands once; becomes the instance.
  cInterface();
  // Release, then the fonts; the interface leaves the renderer's layer list.
  ~cInterface() override;
  static cInterface* GetInstance();

  void ExecuteCommand(cCommand* command) override;

  // Once: projection, the renderer's layer list (hierarchy mode: widgets draw in list order,
  // children in child-table order), faders, pointer, the "system" and "menufont_01" fonts.
  void Init();
  // Deletes the top-level widgets with their children and the fonts.
  void Release();
  bool IsInitialised() const { return initialised; }

  // The frame's input delivery, then the layer update of the widgets.
  void Update(float dt) override;

  // Message time (cInputReceiver).
  void OnMouseDown(int32_t button) override;
  void OnMouseUp(int32_t button) override;
  void OnMouseWheel(int32_t delta) override;
  void OnChar(int32_t character) override;
  void AcquireKeyboard() override {}
  void SetPointerPixel(int32_t x, int32_t y) override { SetMousePixel(x, y); }

  // Called from Update; the pointer in interface units.
  void OnMouseMove(float x, float y);
  void OnKeyDown(int32_t code);
  void OnKeyUp(int32_t code);

  // The widget under the pointer; null while the window is not in front. With allowDisabled
  // false a disabled widget counts as none.
  cInterfaceObject* HitTest(bool allowDisabled);
  // The pointer in interface units from its last pixel position; the last one while the pixel
  // size is not positive.
  cVector3 GetMousePosition() const;
  // The widget that took the press, while the button is held.
  cInterfaceObject* GetPressedObject() const { return buttonHeld ? pressedObject : nullptr; }
  cInterfaceObject* GetHoverObject() const { return hoverObject; }
  cInterfaceObject* GetDropTarget() const { return dropTarget; }
  cInterfaceObject* GetFocusObject() const { return focusObject; }
  const float* GetPointer() const { return pointer; }

  // A child module of the interface (renamed when its name is taken), appended to the list.
  void AddObject(cInterfaceObject* widget);
  // Ascending sort keys; widgets of equal keys keep their order.
  void SortObjects();
  // Out of the child table and the list, not deleted; references stay (see ForgetObject).
  void RemoveObject(cInterfaceObject* widget);
  void ResetPointerObjects();
  void SetFocus(cInterfaceObject* widget);
  // A widget is going away: every reference into its subtree is cleared and it leaves the list.
  void ForgetObject(cInterfaceObject* widget);

  cFader* GetTopFader() const { return topFader; }
  cFader* GetMiddleFader() const { return middleFader; }
  cFader* GetBottomFader() const { return bottomFader; }
  cMousePointer* GetMousePointer() const { return mousePointer; }

  void SetMouseMax(int32_t width, int32_t height);
  void SetMousePixel(int32_t x, int32_t y);
  int32_t GetMouseMaxWidth() const { return mouseMax[0]; }
  int32_t GetMouseMaxHeight() const { return mouseMax[1]; }

  // The interface's width in units: 1200 x screen width / screen height, 0 without a screen.
  float GetVirtualWidth() const;

  // A font loaded into the list; null (and nothing kept) when its texture is missing.
  cFont* LoadFont(const cString& name);
  // The font of that name; a missing one is loaded when asked to, else (or when it cannot be
  // loaded) the first font of the list, or null.
  cFont* GetFont(const cString& name, bool loadIfMissing);
  int32_t GetFontCount() const { return fonts.GetCount(); }

  // Where the interface asks whether the window is in front and reads the keyboard. A failed
  // poll counts as every key up. Null restores the machine's.
  struct InputSources {
    bool (*inFront)();
    bool (*pollKeyboard)(uint8_t state[kKeyCount]);
  };
  static void SetInputSources(const InputSources* sources);

 private:
  friend class cInterfaceObject;

  void PollKeys();
  // Steps 3 to 5 of the frame: the click clock, the move, the pressed widget's events.
  void DeliverInput(float dt);
  void ClearPending();
  // The widget's position relative to the interface's origin less its own: the sum of its
  // ancestors' positions below the interface.
  void AncestorOffset(const cInterfaceObject* widget, float& x, float& y) const;
  // Keys and characters without a focus widget: the list from the top down to the second entry.
  template <class Fn>
  void WalkObjectsForKeys(Fn deliver);
  void CreateFadersAndPointer();
  void ShowPointerImage(const char* textureName);
  void PlacePointer(float x, float y);
  void FollowCustomCursorSetting();

  bool initialised = false;
  bool released = false;
  cRenderer* renderer = nullptr;
  int16_t pointerPixel[2] = {512, 384};
  int32_t mouseMax[2] = {1024, 768};
  bool buttonHeld = false;
  bool moved = false;
  bool downPending = false;
  int32_t downButton = 0;
  bool upPending = false;
  int32_t upButton = 0;
  bool clickPending = false;
  int32_t clickButton = 0;
  bool doubleClickPending = false;
  float clickClock = 0.0f;
  float pointer[2] = {0, 0};
  bool dragPending = false;
  bool dropHoverPending = false;
  bool dropPending = false;
  float pressPosition[2] = {0, 0};
  float lastDragPosition[2] = {0, 0};
  cMousePointer* mousePointer = nullptr;
  cFader* topFader = nullptr;
  cFader* middleFader = nullptr;
  cFader* bottomFader = nullptr;
  uint8_t keyState[kKeyCount] = {};
  cArray<cFont*> fonts;
  cInterfaceObject* hoverObject = nullptr;
  cInterfaceObject* pressedObject = nullptr;
  cInterfaceObject* dropTarget = nullptr;
  cInterfaceObject* focusObject = nullptr;
};
