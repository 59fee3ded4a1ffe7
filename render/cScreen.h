// The program's one window and its graphics device. The renderer creates the screen, hands it the
// driver object and asks it for a window and a device of a size and mode; the screen walks a fixed
// chain of back-buffer formats, vertex processing and depth formats, then a smaller full-screen
// mode, then windowed mode, and keeps what it got: the final size and the present parameters that
// device resets and scissor rectangles use.
//
//   screen->SetDirect3D(gpu);
//   screen->CreateDevice("Quillaven", 960, 600, 32, true, &device);
#pragma once
#include <cstdint>

#include "core/cModule.h"
#include "platform/gpu.h"

namespace platform {
class Window;
}

class cScreen : public cModule {
 public:
  QV_POOLED("cScreen")

  cScreen();
  // Destroys the window (and so the device) when it exists.
  ~cScreen() override;

  // Keeps the first driver object given; later calls change nothing.
  void SetDirect3D(platform::Gpu* gpu);
  // True when a device was created; it is written to *deviceOut as well.
  bool CreateDevice(const cString& title, int32_t width, int32_t height, int32_t colourBits,
                    bool windowed, platform::Device** deviceOut);
  // Releases the cursor confinement and the device, destroys the window.
  void DestroyWindow();
  platform::PresentParams GetPresentParameters() const { return presentParams; }
  // Windowed only: the new client size, keeping the window's top-left corner.
  void SetWindowSize(int32_t width, int32_t height);
  // Destroys the window when it exists and forgets the driver object.
  void ReleaseDirect3D();

  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }
  int32_t GetColourBits() const { return colourBits; }
  bool IsWindowed() const { return windowed; }
  bool IsWindowCreated() const { return windowCreated; }
  bool HasDirect3D() const { return hasDirect3D; }
  platform::Device* GetDevice() const { return device; }
  platform::Window* GetWindow() const { return window; }

 private:
  // Makes the window of the stored style; false after the fatal message.
  bool MakeWindow(const cString& title, int32_t outerWidth, int32_t outerHeight);
  // Deletes a window that no successful creation has claimed yet.
  void DropWindow();

  int32_t width = 0;
  int32_t height = 0;
  int32_t colourBits = 0;
  bool hasDirect3D = false;
  bool windowCreated = false;
  bool windowed = false;
  platform::Gpu* direct3D = nullptr;
  platform::Device* device = nullptr;
  platform::PresentParams presentParams;
  platform::Window* window = nullptr;
  // Client size the window is made with (the back-buffer size in full screen).
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
};
