/*
 * Creates and tears down the window and the graphics device as a pair. CreateDevice first removes
 * what an earlier call left, settles the client size, then walks the attempt table until the
 * driver accepts a row; when no row works it calls itself with an easier request. The final size,
 * device and present parameters are stored after success, and windowCreated marks that point:
 * before it DropWindow removes a window, after it DestroyWindow takes device and window together.
 * SetDirect3D has to come first, because CreateDevice fails without a driver object.
 */
#include "render/cScreen.h"

#include "core/cConsole.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "render/cRenderer.h"

namespace {

constexpr int32_t kFallbackWidth = 800;
constexpr int32_t kFallbackHeight = 600;
// Only a full-screen request of exactly this width retries at 800 x 600 before going windowed.
constexpr int32_t kRetrySmallerWidth = 960;

// kFirst: ARGB in full screen, the desktop's format in a window.
enum BackBufferChoice { kFirst, kArgb, kXrgb, kDesktop };

// One row of the creation chain. The message is logged after the driver has been asked, whatever
// it answered; rows skipped earlier leave no trace in the log.
struct Attempt {
  BackBufferChoice backBuffer;
  platform::Format depth;
  bool hardware;
  const char* message;
};

// The creation chain, in the order tried. Without hardware transform and lighting the hardware
// rows are left out.
const Attempt kAttempts[] = {
    {kFirst, platform::kFormatDepth24X8, true, "Trying backbuffer format ARGB32..."},
    {kXrgb, platform::kFormatDepth24X8, true, "Trying backbuffer format XRGB32..."},
    {kDesktop, platform::kFormatDepth24X8, true, "Trying backbuffer format DESKTOP..."},
    {kArgb, platform::kFormatDepth24X8, false,
     "Trying backbuffer format ARGB32 with software vertex processing..."},
    {kXrgb, platform::kFormatDepth24X8, false,
     "Trying backbuffer format XRGB32 with software vertex processing..."},
    {kDesktop, platform::kFormatDepth24X8, false,
     "Trying backbuffer format DESKTOP with software vertex processing..."},
    {kArgb, platform::kFormatDepth16, true,
     "Trying backbuffer format ARGB32 with 16 bit depth buffer..."},
    {kXrgb, platform::kFormatDepth16, true,
     "Trying backbuffer format XRGB32 with 16 bit depth buffer..."},
    {kDesktop, platform::kFormatDepth16, true,
     "Trying backbuffer format DESKTOP with 16 bit depth buffer..."},
    {kArgb, platform::kFormatDepth16, false,
     "Trying backbuffer format ARGB32 with 16 bit depth buffer and software processing..."},
    {kXrgb, platform::kFormatDepth16, false,
     "Trying backbuffer format XRGB32 with 16 bit depth buffer and software processing..."},
    {kDesktop, platform::kFormatDepth16, false,
     "Trying backbuffer format DESKTOP with 16 bit depth buffer and software processing..."},
};

cString SizeText(const char* prefix, int32_t w, int32_t h) {
  return cString(prefix) + cString::FromInt(w) + "X" + cString::FromInt(h) + ".";
}

}  // namespace

cScreen::cScreen() {
  SetType("SCREEN");
  SetName("Screen");
}

cScreen::~cScreen() {
  // DestroyWindow does nothing unless a creation succeeded, so DropWindow follows for a window
  // that no device ever claimed.
  if (windowCreated) DestroyWindow();
  DropWindow();
}

void cScreen::SetDirect3D(platform::Gpu* gpu) {
  // A null driver leaves hasDirect3D false, so a real one can still be given later.
  if (hasDirect3D) return;
  direct3D = gpu;
  hasDirect3D = gpu != nullptr;
}

void cScreen::ReleaseDirect3D() {
  // The device goes before the driver object is forgotten. Clearing hasDirect3D lets SetDirect3D
  // accept a new driver.
  if (windowCreated) DestroyWindow();
  direct3D = nullptr;
  hasDirect3D = false;
}

void cScreen::DropWindow() {
  if (!window) return;
  delete window;
  window = nullptr;
}

bool cScreen::MakeWindow(const cString& title, int32_t outerWidth, int32_t outerHeight) {
  const platform::ScreenMetrics metrics = platform::GetScreenMetrics();
  platform::WindowDesc desc;
  desc.title = title.CStr();
  // The outer size, frame and caption included, serves just to centre the window; the window
  // itself is made with the client size. With 1920 available and an outer width of 976, x is 472.
  desc.x = (metrics.maxClientWidth - outerWidth) / 2;
  desc.y = (metrics.maxClientHeight - outerHeight) / 2;
  desc.width = windowWidth;
  desc.height = windowHeight;
  desc.fullscreen = !windowed;
  desc.visible = GetDisplaySettings().visible;
  window = platform::Window::Create(desc);
  if (!window) {
    platform::ShowFatalMessage("Cannot create window.");
    return false;
  }
  if (desc.visible) window->Raise();
  return true;
}

bool cScreen::CreateDevice(const cString& title, int32_t w, int32_t h, int32_t bits,
                           bool wantWindowed, platform::Device** deviceOut) {
  // A successful earlier creation is undone here, and DropWindow covers a window without a device.
  // From here on windowed holds the new request even if the creation fails.
  if (windowCreated) DestroyWindow();
  DropWindow();
  windowed = wantWindowed;
  Log("Creating DirectX 9 device...", 0);
  if (!direct3D) return false;  // the renderer has reported the missing driver already

  const platform::DisplayMode desktop = direct3D->GetDesktopMode();
  const bool hardware = direct3D->GetCaps().hardwareTransformAndLighting;
  const platform::ScreenMetrics metrics = platform::GetScreenMetrics();
  const int32_t cx = metrics.maxClientWidth;
  const int32_t cy = metrics.maxClientHeight;

  int32_t outerWidth, outerHeight;
  if (windowed) {
    // The division comes first, so the limit is a multiple of three: 1366 gives 3 * 341 = 1023. If
    // either side is zero or too large, both are replaced, and the requested proportions are lost.
    const int32_t maxW = 3 * (cx / 4), maxH = 3 * (cy / 4);
    if (w == 0 || h == 0 || w > maxW || h > maxH) {
      w = maxW;
      h = maxH;
    }
    outerWidth = w + 2 * metrics.frameWidth;
    outerHeight = h + 2 * metrics.frameHeight + metrics.captionHeight;
    Log(SizeText("Window ", w, h), 0);
  } else {
    if (w == 0 || h == 0) {
      w = desktop.width;
      h = desktop.height;
    }
    outerWidth = cx;
    outerHeight = cy;
    Log(SizeText("Fullscreen ", w, h), 0);
  }
  windowWidth = w;
  windowHeight = h;

  platform::PresentParams params;
  // A window for windowed mode is made up front. In full screen it waits until the loop finds a
  // listed mode, so an unsupported size opens no window.
  if (windowed && !MakeWindow(title, outerWidth, outerHeight)) return false;
  params.backBufferCount = 1;
  params.immediate = true;
  params.autoDepthStencil = true;
  if (windowed) {
    params.windowed = true;
    params.backBufferFormat = desktop.format;
    params.backBufferWidth = 0;
    params.backBufferHeight = 0;
  } else {
    params.windowed = false;
    params.backBufferWidth = w;
    params.backBufferHeight = h;
    params.backBufferFormat = platform::kFormatArgb32;
    params.refreshRate = desktop.refreshRate;
  }

  platform::Device* created = nullptr;
  for (const Attempt& attempt : kAttempts) {
    if (attempt.hardware && !hardware) continue;
    platform::Format format = desktop.format;
    if (attempt.backBuffer == kFirst) {
      format = windowed ? desktop.format : platform::kFormatArgb32;
    } else if (attempt.backBuffer == kArgb) {
      format = platform::kFormatArgb32;
    } else if (attempt.backBuffer == kXrgb) {
      format = platform::kFormatXrgb32;
    }
    const int32_t modeCount = direct3D->GetModeCount(format);
    // In a window it is enough that the format has some mode, since the size need not match one.
    // Full screen needs a mode of exactly w x h.
    if (!(windowed && modeCount != 0)) {
      // Not a mode of this format: skipped without a word.
      if (modeCount == 0 || !direct3D->HasMode(format, w, h)) continue;
    }
    // The window survives a refused attempt and is used again by the next row.
    if (!window && !MakeWindow(title, outerWidth, outerHeight)) return false;
    // Each attempt works on a copy, so a refused row leaves nothing behind in params.
    platform::PresentParams tried = params;
    tried.backBufferFormat = format;
    tried.depthFormat = attempt.depth;
    tried.window = window;
    const uint32_t processing = attempt.hardware ? platform::kVertexProcessingHardware
                                                 : platform::kVertexProcessingSoftware;
    platform::Device* result = nullptr;
    const platform::Result r = direct3D->CreateDevice(window, processing, tried, &result);
    Log(attempt.message, 0);
    if (r == platform::kOk && result) {
      created = result;
      params = tried;
      break;
    }
  }

  if (!created) {
    // The window is dropped because the next try may need another style. The retries end: 960 x
    // 600 in full screen goes to 800 x 600 in full screen, then to 800 x 600 in a window, where a
    // failure is fatal. The windowed try applies the three-quarter limit again.
    DropWindow();
    if (!windowed) {
      if (w == kRetrySmallerWidth) {
        Log("Trying 800x600 mode...", 0);
        return CreateDevice(title, kFallbackWidth, kFallbackHeight, bits, false, deviceOut);
      }
      Log("Trying windowed mode...", 0);
      return CreateDevice(title, w, h, bits, true, deviceOut);
    }
    platform::ShowFatalMessage("Suitable video mode cannot be found!");
    return false;
  }

  if (!windowed) platform::ClipCursor(window);
  Log("Device successfully created.", 0);
  ::Log(" ", 0);
  // State that the getters report is set from here on, after success; a failed call leaves width
  // and height at the zeros DestroyWindow wrote, or at their initial zeros.
  width = w;
  height = h;
  presentParams = params;
  device = created;
  if (deviceOut) *deviceOut = created;
  windowCreated = true;
  colourBits = bits;
  return true;
}

void cScreen::DestroyWindow() {
  if (!windowCreated) return;
  // The cursor is freed first, then the device is released while its window still exists, and the
  // window is deleted last. The driver object and the windowed flag stay, so CreateDevice can be
  // called again.
  platform::ClipCursor(nullptr);
  if (device) device->Release();
  device = nullptr;
  DropWindow();
  windowCreated = false;
  width = 0;
  height = 0;
  colourBits = 0;
}

void cScreen::SetWindowSize(int32_t w, int32_t h) {
  if (!windowed || !window) return;
  // Stores the size and moves the window, but touches neither the device nor presentParams. Move
  // takes the outer size, so frames and caption are added as in CreateDevice.
  width = w;
  height = h;
  const platform::ScreenMetrics metrics = platform::GetScreenMetrics();
  int32_t x = 0, y = 0;
  window->GetPosition(x, y);
  window->Move(x, y, w + 2 * metrics.frameWidth, h + 2 * metrics.frameHeight + metrics.captionHeight);
}
