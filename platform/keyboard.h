// The keyboard as the engine polls it: 256 bytes, one per key, numbered by the PC keyboard's scan
// codes (1 = Escape; extended keys such as the arrows have 0x80 added). A pressed key reads 0x80.
// The state follows the key events that PumpEvents (platform/events.h) sees and is read once a
// frame; while the window is not in front every key reads as up.
#pragma once
#include <cstdint>

namespace platform {

constexpr int kKeyCount = 256;
constexpr uint8_t kKeyPressed = 0x80;

// Scan codes the engine names (scripts and data store the numbers).
enum KeyCode : uint8_t {
  kKeyEscape = 0x01,
  kKey1 = 0x02,  // 1..9 then 0 run 0x02..0x0B
  kKey0 = 0x0B,
  kKeyBackspace = 0x0E,
  kKeyTab = 0x0F,
  kKeyQ = 0x10,
  kKeyW = 0x11,
  kKeyE = 0x12,
  kKeyReturn = 0x1C,
  kKeyLeftControl = 0x1D,
  kKeyA = 0x1E,
  kKeyS = 0x1F,
  kKeyD = 0x20,
  kKeyLeftShift = 0x2A,
  kKeyZ = 0x2C,
  kKeyRightShift = 0x36,
  kKeyLeftAlt = 0x38,
  kKeySpace = 0x39,
  kKeyF1 = 0x3B,
  kKeyF10 = 0x44,
  kKeyF11 = 0x57,
  kKeyF12 = 0x58,
  kKeyPadEnter = 0x9C,
  kKeyRightControl = 0x9D,
  kKeyRightAlt = 0xB8,
  kKeyHome = 0xC7,
  kKeyUp = 0xC8,
  kKeyPageUp = 0xC9,
  kKeyLeft = 0xCB,
  kKeyRight = 0xCD,
  kKeyEnd = 0xCF,
  kKeyDown = 0xD0,
  kKeyPageDown = 0xD1,
  kKeyInsert = 0xD2,
  kKeyDelete = 0xD3,
};

// Copies the current state into state. While the main window is not in front (or there is no
// window) every key reads up and the answer is false, as a foreground-only keyboard reports it.
bool PollKeyboard(uint8_t state[kKeyCount]);

// Used by the pump: a key went down or up. Codes outside 1..255 are ignored.
void SetKeyState(int scanCode, bool down);
void ReleaseAllKeys();

// The scan code of a display key number (0 when the key has none), and back (0 when none).
int ScanCodeFromDisplayKey(int displayKey);
int DisplayKeyFromScanCode(int scanCode);

}  // namespace platform
