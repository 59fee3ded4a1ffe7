// The program's window and what the desktop offers: create, move, show, hide and raise the window;
// ask whether it is minimised or in front; the desktop's size and display modes; the cursor's show
// count and its confinement to the window. The title is always "Quillaven".
//
// Without a display (tests with the recording device) windows can be headless: plain records with
// a size and flags, on a desktop whose size and modes the test sets.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

// Starts the video subsystem with the layer's settings (no automatic mouse capture, closing the
// last window does not quit). False when there is no display; headless video always starts.
bool InitVideo();
void ShutdownVideo();

// Headless video: no display is opened; windows are records. Chosen by the caller before the
// first window (the recording device's users do so).
void SetHeadlessVideo(bool on);
bool IsHeadlessVideo();

struct DesktopMode {
  int width = 0, height = 0;
  int refreshRate = 0;
  bool operator==(const DesktopMode&) const = default;
};

// Size of the client area of a maximised window, and the frame and caption sizes a windowed
// window adds around its client area.
struct ScreenMetrics {
  int maxClientWidth = 0, maxClientHeight = 0;
  int frameWidth = 0, frameHeight = 0;
  int captionHeight = 0;
};

ScreenMetrics GetScreenMetrics();
DesktopMode GetDesktopMode();
std::vector<DesktopMode> GetDesktopModes();  // each size once, largest first

// What a headless desktop reports.
void SetHeadlessDesktop(const ScreenMetrics& metrics, const DesktopMode& desktop,
                        const std::vector<DesktopMode>& modes);

struct WindowDesc {
  const char* title = nullptr;  // replaced by "Quillaven"
  int x = 0, y = 0;             // top-left corner of the outer window
  int width = 0, height = 0;    // client size in pixels
  bool fullscreen = false;      // desktop full screen
  bool visible = false;
};

class Window {
 public:
  static Window* Create(const WindowDesc& desc);  // null on failure (logged to standard error)
  ~Window();

  void Show();
  void Hide();
  void Raise();  // shows, raises and asks for the focus
  bool IsVisible() const;
  bool IsMinimised() const;
  // The window has the input focus; QUILLAVEN_ASSUME_FOREGROUND makes a shown window count as in
  // front (no window manager gives focus under a bare X server).
  bool IsInFront() const;
  bool IsFullscreen() const { return fullscreen_; }
  bool IsHeadless() const { return native_ == nullptr; }

  // Outer rectangle: position and size (windowed, the client size plus the frame).
  void Move(int x, int y, int outerWidth, int outerHeight);
  void GetPosition(int& x, int& y) const;
  void GetClientSize(int& width, int& height) const;

  // The picture a device shows in the window, in its own (back-buffer) pixels. When its size is
  // not the client area's, the device scales it to fit the client area keeping its shape,
  // centred, with black bars where the shapes differ. 0 x 0: the picture is the client area.
  void SetPictureSize(int width, int height);
  // Where the picture lies in the client area, in window pixels.
  struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PictureRect&) const = default;
  };
  PictureRect GetPictureRect() const;
  // A position in window pixels as a picture pixel: through the picture's scale, a position on a
  // bar clamped to the picture's edge. Unchanged while the picture is the client area.
  void WindowToPicture(int& x, int& y) const;

  // Events use this to tell the window's messages apart (0 for a headless window).
  uint32_t GetId() const;
  // Backend use: the SDL window.
  void* GetNative() const { return native_; }

  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

 private:
  Window() = default;
  void* native_ = nullptr;
  bool fullscreen_ = false;
  bool visible_ = false;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  int pictureWidth_ = 0, pictureHeight_ = 0;
};

// The window most recently created and not yet destroyed (null when none).
Window* GetMainWindow();

// A display counter as the system cursor keeps it: the cursor shows while the count is 0 or more.
// Answers the new count. Counted also before the display is up, which then starts from it.
int ShowCursor(bool show);
// Whether the system cursor shows: what the display does once it is up, the count before.
bool IsCursorShown();
// Confines the pointer to the window's client area; null releases the confinement.
void ClipCursor(const Window* window);
bool IsCursorClipped();

}  // namespace platform
