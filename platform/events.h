// The window's messages. Once a frame the main loop calls PumpEvents, then takes the messages one
// by one with NextMessage and hands each to the window procedure. The pump turns the display's
// events into the small set of messages the engine knows, and also delivers the command lines the
// editor tool sent and the show request of a second instance, so that both are handled on the main
// thread between frames. The keyboard state (platform/keyboard.h) is brought up to date by the pump.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

enum class MessageType : uint8_t {
  MouseMove,     // x, y: pointer in the pixels of the window's picture (the back buffer's when
                 // the device shows it scaled: a position on a bar is clamped to its edge)
  MouseDown,     // button: 0 left, 1 middle, 2 right
  MouseUp,       // button
  MouseWheel,    // delta: 120 per notch, positive away from the user
  MouseLeave,    // the pointer left the window; button is 2, the release it stands for
  Char,          // ch: one UTF-16 unit; Backspace, Tab, Return and Escape give 8, 9, 13, 27
  Activate,      // active: the window gained (true) or lost (false) the focus
  Close,         // the user asked to close the window (or the program was told to end)
  Restore,       // the window was restored or maximised
  Show,          // another start of the program asks this one to show and raise its window
  EditorLine,    // text: one command line from the editor tool, byte for byte as it was sent
  EditorLineSkipped,  // text: the decimal size of a frame from the tool too large to be a line,
                      // passed over unread
  PowerRequest,  // a screen-saver or monitor power-off request (the desktop never sends one
                 // while the program runs; it exists so the window procedure can refuse it)
};

struct Message {
  MessageType type = MessageType::MouseMove;
  int x = 0, y = 0;
  int button = 0;
  int delta = 0;
  uint16_t ch = 0;
  bool active = false;
  std::string text;
};

// Moves every pending event into the message queue. Main thread only.
void PumpEvents();
// Takes the oldest queued message. False when the queue is empty.
bool NextMessage(Message& out);
// Queues a message as if the pump had produced it (main thread).
void PostMessage(const Message& message);
// Drops queued messages and resets the keyboard state.
void ClearMessages();

// SIGTERM and SIGINT: the first asks the program to close (a Close message at the next pump); a
// second ends the process at once, as Unix programs do, however long a script keeps the main loop
// from the pump. Installed once, before the display starts (which then keeps them).
void InstallTerminationHandlers();

// Test injection of input as the display would deliver it; the next PumpEvents maps it exactly as
// a real event. Works without a window.
enum class InputKind : uint8_t {
  PointerMotion,  // x, y
  ButtonDown,     // button: the pointer device's number, 1 left, 2 middle, 3 right, 4 and up others
  ButtonUp,
  Wheel,          // notches: positive away from the user; flipped: the device reports it reversed
  PointerLeave,
  PointerEnter,
  Text,           // text: UTF-8
  KeyDown,        // scanCode: keyboard scan code as in platform/keyboard.h
  KeyUp,
  FocusGained,
  FocusLost,
  CloseRequest,
  Restored,
  Maximized,
  Quit,           // the program was told to end (a signal, the session closing)
};

struct InputEvent {
  InputKind kind = InputKind::PointerMotion;
  int x = 0, y = 0;
  int button = 0;
  int notches = 0;
  bool flipped = false;
  int scanCode = 0;
  bool repeat = false;
  std::string text;
};

// False when the event could not be queued.
bool InjectInput(const InputEvent& event);

}  // namespace platform
