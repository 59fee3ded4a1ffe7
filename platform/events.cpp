#include "platform/events.h"

#include <SDL.h>
#include <signal.h>

#include <atomic>
#include <deque>
#include <vector>

#include "platform/editorlink.h"
#include "platform/instance.h"
#include "platform/keyboard.h"
#include "platform/window.h"

namespace platform {

namespace {

constexpr int kWheelDeltaPerNotch = 120;

std::deque<Message> gQueue;

// Set from the signal handler: lock-free atomics are safe there.
std::atomic<bool> gTerminationPending{false};
std::atomic<bool> gTerminationReceived{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnTerminationSignal(int sig) {
  if (gTerminationReceived.exchange(true)) {
    // The second one: end as the signal ends a program that does not catch it.
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  gTerminationPending.store(true);
}
// Injected events wait here rather than in the display's queue, which may not be running (tests
// without a window) and would drop text events while no window takes text.
std::vector<SDL_Event> gInjected;

void Post(MessageType type) {
  Message m;
  m.type = type;
  gQueue.push_back(std::move(m));
}

void PostChar(uint16_t unit) {
  Message m;
  m.type = MessageType::Char;
  m.ch = unit;
  gQueue.push_back(std::move(m));
}

// The keys whose character message carries a control character rather than text.
uint16_t ControlCharacter(SDL_Scancode key) {
  switch (key) {
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    default: return 0;
  }
}

// UTF-8 text as UTF-16 units. Bytes that are not UTF-8 are dropped; control characters never come
// as text (their keys give them).
void PostText(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t cp;
    int extra;
    if (*p < 0x80) { cp = *p; extra = 0; }
    else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; extra = 1; }
    else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; extra = 2; }
    else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; extra = 3; }
    else { ++p; continue; }
    ++p;
    bool ok = true;
    for (int i = 0; i < extra; ++i) {
      if ((*p & 0xC0) != 0x80) { ok = false; break; }
      cp = cp << 6 | (*p++ & 0x3F);
    }
    if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
    if (cp < 0x20 || cp == 0x7F) continue;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      PostChar(uint16_t(0xD800 + (cp >> 10)));
      PostChar(uint16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      PostChar(uint16_t(cp));
    }
  }
}

void MapWindowEvent(const SDL_WindowEvent& w) {
  switch (w.event) {
    case SDL_WINDOWEVENT_LEAVE: {
      Message m;
      m.type = MessageType::MouseLeave;
      m.button = 2;
      gQueue.push_back(std::move(m));
      break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: {
      bool active = w.event == SDL_WINDOWEVENT_FOCUS_GAINED;
      // Keys held while the focus leaves never report their release to us.
      if (!active) ReleaseAllKeys();
      Message m;
      m.type = MessageType::Activate;
      m.active = active;
      gQueue.push_back(std::move(m));
      break;
    }
    case SDL_WINDOWEVENT_CLOSE: Post(MessageType::Close); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: Post(MessageType::Restore); break;
    default: break;
  }
}

void MapEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION: {
      Message m;
      m.type = MessageType::MouseMove;
      m.x = e.motion.x;
      m.y = e.motion.y;
      // A picture scaled into the window (full screen at another size) gets its own pixels.
      if (const Window* window = GetMainWindow()) window->WindowToPicture(m.x, m.y);
      gQueue.push_back(std::move(m));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Left, middle, right only; the interface counts double clicks itself.
      int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                   : e.button.button == SDL_BUTTON_MIDDLE ? 1
                   : e.button.button == SDL_BUTTON_RIGHT  ? 2
                                                          : -1;
      if (button < 0) break;
      Message m;
      m.type = e.type == SDL_MOUSEBUTTONDOWN ? MessageType::MouseDown : MessageType::MouseUp;
      m.button = button;
      gQueue.push_back(std::move(m));
      break;
    }
    case SDL_MOUSEWHEEL: {
      int notches = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches == 0) break;
      Message m;
      m.type = MessageType::MouseWheel;
      m.delta = notches * kWheelDeltaPerNotch;
      gQueue.push_back(std::move(m));
      break;
    }
    case SDL_TEXTINPUT: PostText(e.text.text); break;
    case SDL_KEYDOWN: {
      SetKeyState(ScanCodeFromDisplayKey(e.key.keysym.scancode), true);
      if (uint16_t c = ControlCharacter(e.key.keysym.scancode)) PostChar(c);
      break;
    }
    case SDL_KEYUP: SetKeyState(ScanCodeFromDisplayKey(e.key.keysym.scancode), false); break;
    case SDL_WINDOWEVENT: MapWindowEvent(e.window); break;
    // With closing the last window not quitting, this comes only from outside (a signal, the
    // session ending): the game treats it as its close button.
    case SDL_QUIT: Post(MessageType::Close); break;
    default: break;
  }
}

}  // namespace

void PumpEvents() {
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    // Typed characters arrive only while text input is on; the display turns it on by default,
    // but a closed on-screen keyboard or another library may have turned it off.
    if (SDL_WasInit(SDL_INIT_VIDEO) && !SDL_IsTextInputActive()) SDL_StartTextInput();
    SDL_Event e;
    while (SDL_PollEvent(&e)) MapEvent(e);
  }
  std::vector<SDL_Event> injected;
  injected.swap(gInjected);
  for (const SDL_Event& e : injected) MapEvent(e);
  if (gTerminationPending.exchange(false)) Post(MessageType::Close);
  if (TheInstance().TakeShowRequest()) Post(MessageType::Show);
  std::vector<std::string> lines;
  TheEditorLink().Receive(lines);
  for (std::string& line : lines) {
    Message m;
    m.type = MessageType::EditorLine;
    m.text = std::move(line);
    gQueue.push_back(std::move(m));
  }
  for (uint32_t size : TheEditorLink().TakeSkippedFrames()) {
    Message m;
    m.type = MessageType::EditorLineSkipped;
    m.text = std::to_string(size);
    gQueue.push_back(std::move(m));
  }
}

void InstallTerminationHandlers() {
  struct sigaction action {};
  action.sa_handler = &OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool NextMessage(Message& out) {
  if (gQueue.empty()) return false;
  out = std::move(gQueue.front());
  gQueue.pop_front();
  return true;
}

void PostMessage(const Message& message) { gQueue.push_back(message); }

void ClearMessages() {
  gQueue.clear();
  gInjected.clear();
  ReleaseAllKeys();
}

bool InjectInput(const InputEvent& in) {
  SDL_Event e;
  SDL_zero(e);
  switch (in.kind) {
    case InputKind::PointerMotion:
      e.type = SDL_MOUSEMOTION;
      e.motion.x = in.x;
      e.motion.y = in.y;
      break;
    case InputKind::ButtonDown:
    case InputKind::ButtonUp:
      e.type = in.kind == InputKind::ButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.button = Uint8(in.button);
      e.button.state = in.kind == InputKind::ButtonDown ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = in.x;
      e.button.y = in.y;
      break;
    case InputKind::Wheel:
      e.type = SDL_MOUSEWHEEL;
      e.wheel.y = in.notches;
      e.wheel.direction = in.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
      break;
    case InputKind::Text:
      e.type = SDL_TEXTINPUT;
      SDL_strlcpy(e.text.text, in.text.c_str(), sizeof e.text.text);
      break;
    case InputKind::KeyDown:
    case InputKind::KeyUp: {
      int key = DisplayKeyFromScanCode(in.scanCode);
      if (key == 0) return false;
      e.type = in.kind == InputKind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.state = in.kind == InputKind::KeyDown ? SDL_PRESSED : SDL_RELEASED;
      e.key.repeat = in.repeat ? 1 : 0;
      e.key.keysym.scancode = SDL_Scancode(key);
      break;
    }
    case InputKind::Quit: e.type = SDL_QUIT; break;
    default: {
      e.type = SDL_WINDOWEVENT;
      switch (in.kind) {
        case InputKind::PointerLeave: e.window.event = SDL_WINDOWEVENT_LEAVE; break;
        case InputKind::PointerEnter: e.window.event = SDL_WINDOWEVENT_ENTER; break;
        case InputKind::FocusGained: e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
        case InputKind::FocusLost: e.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
        case InputKind::CloseRequest: e.window.event = SDL_WINDOWEVENT_CLOSE; break;
        case InputKind::Restored: e.window.event = SDL_WINDOWEVENT_RESTORED; break;
        case InputKind::Maximized: e.window.event = SDL_WINDOWEVENT_MAXIMIZED; break;
        default: return false;
      }
      break;
    }
  }
  gInjected.push_back(e);
  return true;
}

}  // namespace platform
