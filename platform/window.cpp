// The window over SDL2, and headless windows for tests without a display.
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "platform/dialog.h"

namespace platform {

namespace {

constexpr const char* kTitle = "Quillaven";

std::mutex gMutex;
bool gHeadless = false;
bool gVideoUp = false;
Window* gMain = nullptr;
int gCursorCount = 0;
bool gClipped = false;

ScreenMetrics gHeadlessMetrics{1920, 1017, 0, 0, 0};
DesktopMode gHeadlessDesktop{1920, 1080, 60};
std::vector<DesktopMode> gHeadlessModes;

SDL_Window* Sdl(void* native) { return static_cast<SDL_Window*>(native); }

}  // namespace

bool InitVideo() {
  if (gHeadless) return true;
  if (gVideoUp) return true;
  // The game never captures the mouse, and closing the window only asks the game to quit.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "Cannot start video: %s\n", SDL_GetError());
    return false;
  }
  gVideoUp = true;
  // The cursor may have been hidden before there was a display (a profile read with the
  // configuration): the count kept since then decides.
  int count;
  {
    std::lock_guard<std::mutex> g(gMutex);
    count = gCursorCount;
  }
  SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return true;
}

void ShutdownVideo() {
  if (!gVideoUp) return;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  gVideoUp = false;
}

void SetHeadlessVideo(bool on) { gHeadless = on; }
bool IsHeadlessVideo() { return gHeadless; }

void SetHeadlessDesktop(const ScreenMetrics& metrics, const DesktopMode& desktop,
                        const std::vector<DesktopMode>& modes) {
  std::lock_guard<std::mutex> g(gMutex);
  gHeadlessMetrics = metrics;
  gHeadlessDesktop = desktop;
  gHeadlessModes = modes;
}

ScreenMetrics GetScreenMetrics() {
  if (gHeadless) {
    std::lock_guard<std::mutex> g(gMutex);
    return gHeadlessMetrics;
  }
  ScreenMetrics m;
  if (!InitVideo()) return m;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    m.maxClientWidth = usable.w;
    m.maxClientHeight = usable.h;
  }
  // SDL sizes windows by their client area and leaves decorations to the window manager, so the
  // frame the engine adds is zero here.
  return m;
}

DesktopMode GetDesktopMode() {
  if (gHeadless) {
    std::lock_guard<std::mutex> g(gMutex);
    return gHeadlessDesktop;
  }
  DesktopMode d;
  if (!InitVideo()) return d;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) d = DesktopMode{mode.w, mode.h, mode.refresh_rate};
  return d;
}

std::vector<DesktopMode> GetDesktopModes() {
  if (gHeadless) {
    std::lock_guard<std::mutex> g(gMutex);
    if (gHeadlessModes.empty()) return {gHeadlessDesktop};
    return gHeadlessModes;
  }
  std::vector<DesktopMode> out;
  if (!InitVideo()) return out;
  int n = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
    bool seen = std::any_of(out.begin(), out.end(), [&](const DesktopMode& m) {
      return m.width == mode.w && m.height == mode.h;
    });
    if (!seen) out.push_back(DesktopMode{mode.w, mode.h, mode.refresh_rate});
  }
  if (out.empty()) {
    DesktopMode d = GetDesktopMode();
    if (d.width > 0) out.push_back(d);
  }
  return out;
}

Window* Window::Create(const WindowDesc& desc) {
  auto* w = new Window();
  w->fullscreen_ = desc.fullscreen;
  w->x_ = desc.x;
  w->y_ = desc.y;
  w->width_ = desc.width;
  w->height_ = desc.height;
  if (!gHeadless) {
    if (!InitVideo()) {
      delete w;
      return nullptr;
    }
    // The pixel format is fixed when the window is made: ask for a depth buffer and a double
    // buffer for the GL device that will live on it, and an alpha channel, since the device draws
    // into the window as into any other target.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    SDL_Rect place{desc.x, desc.y, std::max(desc.width, 1), std::max(desc.height, 1)};
    if (desc.fullscreen) {
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
      // Made at the desktop's size from the start: without a window manager nobody else would
      // size it (the device shows the back buffer scaled into it).
      SDL_Rect desktop;
      if (SDL_GetDisplayBounds(0, &desktop) == 0) place = desktop;
    }
    auto create = [&]() { return SDL_CreateWindow(kTitle, place.x, place.y, place.w, place.h, flags); };
    SDL_Window* sdl = create();
    if (!sdl) {
      // A display without a visual that keeps alpha.
      SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
      sdl = create();
    }
    if (!sdl) {
      std::fprintf(stderr, "Cannot create window: %s\n", SDL_GetError());
      delete w;
      return nullptr;
    }
    w->native_ = sdl;
    if (desc.fullscreen) SDL_GetWindowSize(sdl, &w->width_, &w->height_);
  }
  if (desc.visible) w->Show();
  {
    std::lock_guard<std::mutex> g(gMutex);
    gMain = w;
  }
  return w;
}

Window::~Window() {
  {
    std::lock_guard<std::mutex> g(gMutex);
    if (gMain == this) gMain = nullptr;
  }
  if (native_) {
    if (gClipped) {
      SDL_SetWindowGrab(Sdl(native_), SDL_FALSE);
      gClipped = false;
    }
    SDL_DestroyWindow(Sdl(native_));
  }
}

Window* GetMainWindow() {
  std::lock_guard<std::mutex> g(gMutex);
  return gMain;
}

void Window::Show() {
  visible_ = true;
  if (native_) SDL_ShowWindow(Sdl(native_));
}

void Window::Hide() {
  visible_ = false;
  if (native_) SDL_HideWindow(Sdl(native_));
}

void Window::Raise() {
  Show();
  if (native_) {
    SDL_RestoreWindow(Sdl(native_));
    SDL_RaiseWindow(Sdl(native_));
  }
}

bool Window::IsVisible() const {
  if (!native_) return visible_;
  return (SDL_GetWindowFlags(Sdl(native_)) & SDL_WINDOW_SHOWN) != 0;
}

bool Window::IsMinimised() const {
  if (!native_) return false;
  return (SDL_GetWindowFlags(Sdl(native_)) & SDL_WINDOW_MINIMIZED) != 0;
}

bool Window::IsInFront() const {
  if (!IsVisible() || IsMinimised()) return false;
  if (EnvFlag("QUILLAVEN_ASSUME_FOREGROUND")) return true;
  if (!native_) return false;
  return (SDL_GetWindowFlags(Sdl(native_)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void Window::Move(int x, int y, int outerWidth, int outerHeight) {
  x_ = x;
  y_ = y;
  if (fullscreen_) return;
  width_ = outerWidth;
  height_ = outerHeight;
  if (native_) {
    SDL_SetWindowPosition(Sdl(native_), x, y);
    SDL_SetWindowSize(Sdl(native_), std::max(outerWidth, 1), std::max(outerHeight, 1));
  }
}

void Window::GetPosition(int& x, int& y) const {
  if (native_) {
    SDL_GetWindowPosition(Sdl(native_), &x, &y);
    return;
  }
  x = x_;
  y = y_;
}

void Window::GetClientSize(int& width, int& height) const {
  if (native_) {
    SDL_GetWindowSize(Sdl(native_), &width, &height);
    return;
  }
  width = width_;
  height = height_;
}

void Window::SetPictureSize(int width, int height) {
  pictureWidth_ = std::max(width, 0);
  pictureHeight_ = std::max(height, 0);
}

Window::PictureRect Window::GetPictureRect() const {
  int w = 0, h = 0;
  GetClientSize(w, h);
  if (pictureWidth_ == 0 || pictureHeight_ == 0 || w <= 0 || h <= 0 ||
      (w == pictureWidth_ && h == pictureHeight_))
    return PictureRect{0, 0, w, h};
  // The side that fills the client area decides the scale; the other one is rounded.
  const int64_t pw = pictureWidth_, ph = pictureHeight_;
  PictureRect r;
  if (int64_t(w) * ph <= int64_t(h) * pw) {
    r.width = w;
    r.height = static_cast<int>(std::max<int64_t>(1, (ph * w * 2 + pw) / (pw * 2)));
  } else {
    r.height = h;
    r.width = static_cast<int>(std::max<int64_t>(1, (pw * h * 2 + ph) / (ph * 2)));
  }
  r.x = (w - r.width) / 2;
  r.y = (h - r.height) / 2;
  return r;
}

void Window::WindowToPicture(int& x, int& y) const {
  if (pictureWidth_ == 0 || pictureHeight_ == 0) return;
  const PictureRect r = GetPictureRect();
  if (r.width == pictureWidth_ && r.height == pictureHeight_ && r.x == 0 && r.y == 0) return;
  auto map = [](int v, int offset, int shown, int size) {
    const int64_t p = (int64_t(v) - offset) * size / shown;
    return static_cast<int>(std::clamp<int64_t>(p, 0, size - 1));
  };
  x = map(x, r.x, r.width, pictureWidth_);
  y = map(y, r.y, r.height, pictureHeight_);
}

uint32_t Window::GetId() const { return native_ ? SDL_GetWindowID(Sdl(native_)) : 0; }

int ShowCursor(bool show) {
  std::lock_guard<std::mutex> g(gMutex);
  gCursorCount += show ? 1 : -1;
  if (!gHeadless && gVideoUp) SDL_ShowCursor(gCursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return gCursorCount;
}

bool IsCursorShown() {
  std::lock_guard<std::mutex> g(gMutex);
  if (!gHeadless && gVideoUp) return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
  return gCursorCount >= 0;
}

void ClipCursor(const Window* window) {
  gClipped = window != nullptr;
  if (gHeadless || !gVideoUp) return;
  if (window && window->GetNative()) {
    SDL_SetWindowGrab(Sdl(window->GetNative()), SDL_TRUE);
    return;
  }
  if (Window* main = GetMainWindow())
    if (main->GetNative()) SDL_SetWindowGrab(Sdl(main->GetNative()), SDL_FALSE);
}

bool IsCursorClipped() { return gClipped; }

}  // namespace platform
