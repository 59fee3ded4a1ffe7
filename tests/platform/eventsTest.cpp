/*
 * Feeds made-up display input into the platform layer and checks the messages and the keyboard
 * state that come out. Small builders fill in an InputEvent, InjectInput hands it over, and a pump
 * turns the waiting input into messages, which are drained and flattened into a string such as
 * "down 0; leave 2" for comparison. The message queue is shared by the whole process, so the
 * fixture empties it around each of its tests. The keyboard test takes the same path but reads the
 * held keys through PollKeyboard after a pump.
 */
#include "platform/events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/window.h"
#include "tests/platform/platformTestSupport.h"

using namespace platform;

namespace {

std::string Describe(const Message& m) {
  switch (m.type) {
    case MessageType::MouseMove: return "move " + std::to_string(m.x) + "," + std::to_string(m.y);
    case MessageType::MouseDown: return "down " + std::to_string(m.button);
    case MessageType::MouseUp: return "up " + std::to_string(m.button);
    case MessageType::MouseWheel: return "wheel " + std::to_string(m.delta);
    case MessageType::MouseLeave: return "leave " + std::to_string(m.button);
    case MessageType::Char: return "char " + std::to_string(m.ch);
    case MessageType::Activate: return m.active ? "activate on" : "activate off";
    case MessageType::Close: return "close";
    case MessageType::Restore: return "restore";
    case MessageType::Show: return "show";
    case MessageType::EditorLine: return "line " + m.text;
    case MessageType::EditorLineSkipped: return "skipped " + m.text;
    case MessageType::PowerRequest: return "power";
  }
  return "?";
}

// Everything the next pump produces, one description per message, joined by "; ".
std::string PumpAll() {
  // One pump, then a drain until NextMessage returns false, so nothing is left over for the next
  // call to report. An empty string therefore means that no message was waiting.
  PumpEvents();
  std::string all;
  Message m;
  while (NextMessage(m)) all += (all.empty() ? "" : "; ") + Describe(m);
  return all;
}

InputEvent Input(InputKind kind) {
  InputEvent e;
  e.kind = kind;
  return e;
}

// Display buttons count from 1 and message buttons from 0, so 1 is expected to come out as "down
// 0" and 3 as "up 2".
InputEvent Button(InputKind kind, int button) {
  InputEvent e = Input(kind);
  e.button = button;
  return e;
}

// A notch is worth 120 in the message's delta, and flipped reverses the sign: -2 notches give
// -240, while 1 flipped notch gives -120.
InputEvent Wheel(int notches, bool flipped = false) {
  InputEvent e = Input(InputKind::Wheel);
  e.notches = notches;
  e.flipped = flipped;
  return e;
}

InputEvent Key(InputKind kind, int code, bool repeat = false) {
  InputEvent e = Input(kind);
  e.scanCode = code;
  e.repeat = repeat;
  return e;
}

InputEvent Text(const char* text) {
  InputEvent e = Input(InputKind::Text);
  e.text = text;
  return e;
}

InputEvent Motion(int x, int y) {
  InputEvent e = Input(InputKind::PointerMotion);
  e.x = x;
  e.y = y;
  return e;
}

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No editor tool and no second instance reach this process's pump.
    ClearMessages();
  }
  void TearDown() override { ClearMessages(); }
  TempFolder temp_;
  // Built from temp_, so it must stay declared after it: members are initialised in declaration
  // order and destroyed in reverse, which ends this setting before the folder goes.
  ScopedEnv socket_{"QUILLAVEN_EDITOR_SOCKET", (temp_ / "none.sock").c_str()};
};

}  // namespace

TEST_F(EventsTest, DisplayInputBecomesTheWindowMessages) {
  // In the row for a character beyond 16 bits, the bytes decode to 0x1F600. Taking off 0x10000
  // leaves 0xF600; its top ten bits added to 0xD800 give 55357, and its low ten bits added to
  // 0xDC00 give 56832.
  const struct {
    InputEvent input;
    const char* expected;
  } cases[] = {
      {Motion(12, 34), "move 12,34"},
      {Button(InputKind::ButtonDown, 1), "down 0"},
      {Button(InputKind::ButtonDown, 2), "down 1"},
      {Button(InputKind::ButtonUp, 3), "up 2"},
      {Button(InputKind::ButtonDown, 4), ""},  // side buttons are not the game's
      {Wheel(1), "wheel 120"},
      {Wheel(-2), "wheel -240"},
      {Wheel(1, true), "wheel -120"},  // "natural" scrolling reports the turn reversed
      {Wheel(0), ""},
      // The pointer leaving stands for a right-button release, whatever was held.
      {Input(InputKind::PointerLeave), "leave 2"},
      {Input(InputKind::PointerEnter), ""},
      {Key(InputKind::KeyDown, kKeyBackspace), "char 8"},
      {Key(InputKind::KeyDown, kKeyTab), "char 9"},
      {Key(InputKind::KeyDown, kKeyReturn), "char 13"},
      {Key(InputKind::KeyDown, kKeyPadEnter), "char 13"},
      {Key(InputKind::KeyDown, kKeyEscape), "char 27"},
      {Key(InputKind::KeyDown, kKeyBackspace, true), "char 8"},  // held keys repeat their character
      {Key(InputKind::KeyDown, kKeyA), ""},                      // letters come as text
      {Key(InputKind::KeyUp, kKeyBackspace), ""},
      {Text("a"), "char 97"},
      {Text("\xC3\xA9\xE2\x82\xAC"), "char 233; char 8364"},     // é €
      {Text("\xF0\x9F\x98\x80"), "char 55357; char 56832"},      // outside the 16-bit range: a pair
      {Text("\t\r"), ""},                                        // their keys give them already
      {Text("\xFF" "b"), "char 98"},                             // not UTF-8: dropped
      {Input(InputKind::FocusGained), "activate on"},
      {Input(InputKind::FocusLost), "activate off"},
      {Input(InputKind::CloseRequest), "close"},
      {Input(InputKind::Quit), "close"},
      {Input(InputKind::Restored), "restore"},
      {Input(InputKind::Maximized), "restore"},
  };
  for (const auto& c : cases) {
    // Input that yields no message, such as button 4, must still be accepted here. Pumping after
    // each row keeps one row's messages out of the next row's text.
    ASSERT_TRUE(InjectInput(c.input));
    EXPECT_EQ(PumpAll(), c.expected) << "case expecting '" << c.expected << "'";
  }
}

TEST_F(EventsTest, MessagesKeepTheirOrderAcrossOnePump) {
  InjectInput(Motion(5, 6));
  InjectInput(Button(InputKind::ButtonDown, 1));
  InjectInput(Input(InputKind::PointerLeave));
  Message posted;
  posted.type = MessageType::PowerRequest;
  // Posted last yet expected first: a posted message is queued at once, while injected input is
  // turned into messages only by the pump and lands behind it.
  PostMessage(posted);
  EXPECT_EQ(PumpAll(), "power; move 5,6; down 0; leave 2");
  EXPECT_EQ(PumpAll(), "");
}

TEST(KeyboardMap, DisplayKeysGetTheirPcScanCodes) {
  // Display key numbers are the USB keyboard usage numbers.
  const struct {
    int usage;
    int scan;
  } cases[] = {
      {41, kKeyEscape}, {30, kKey1}, {39, kKey0}, {42, kKeyBackspace}, {43, kKeyTab}, {20, kKeyQ},
      {40, kKeyReturn}, {224, kKeyLeftControl}, {4, kKeyA}, {225, kKeyLeftShift}, {29, kKeyZ},
      {229, kKeyRightShift}, {226, kKeyLeftAlt}, {44, kKeySpace}, {58, kKeyF1}, {67, kKeyF10},
      {68, kKeyF11}, {69, kKeyF12}, {88, kKeyPadEnter}, {228, kKeyRightControl}, {230, kKeyRightAlt},
      {74, kKeyHome}, {82, kKeyUp}, {75, kKeyPageUp}, {80, kKeyLeft}, {79, kKeyRight}, {77, kKeyEnd},
      {81, kKeyDown}, {78, kKeyPageDown}, {73, kKeyInsert}, {76, kKeyDelete}, {0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScanCodeFromDisplayKey(c.usage), c.scan) << "usage " << c.usage;
  }
  // Every scan code that has a key maps back to a key that gives that same code.
  for (int scan = 1; scan < kKeyCount; ++scan) {
    int key = DisplayKeyFromScanCode(scan);
    // Zero stands for "no key", as the {0, 0} row shows for the other direction, so scan codes
    // without a display key are passed over and the loop starts at 1.
    if (key) {
      EXPECT_EQ(ScanCodeFromDisplayKey(key), scan) << "scan " << scan;
    }
  }
}

TEST_F(EventsTest, KeyboardFollowsKeysOnlyWhileTheWindowIsInFront) {
  bool wasHeadless = IsHeadlessVideo();
  SetHeadlessVideo(true);
  WindowDesc desc;
  desc.width = 64;
  desc.height = 48;
  desc.visible = true;
  // The test run may set the in-front setting for the whole process; this test decides it itself.
  ScopedEnv noFront("QUILLAVEN_ASSUME_FOREGROUND", nullptr);
  std::unique_ptr<Window> window(Window::Create(desc));
  ASSERT_TRUE(window);
  uint8_t state[kKeyCount];
  // Reads state by reference, so it describes the latest poll. Codes are collected in ascending
  // order, which the expected lists must follow, and a value other than kKeyPressed has to be
  // exactly 0.
  auto pressed = [&] {
    std::vector<int> down;
    for (int i = 0; i < kKeyCount; ++i) {
      if (state[i] == kKeyPressed) down.push_back(i);
      else EXPECT_EQ(state[i], 0) << i;
    }
    return down;
  };

  {
    ScopedEnv front("QUILLAVEN_ASSUME_FOREGROUND", "1");
    InjectInput(Key(InputKind::KeyDown, kKeyUp));
    InjectInput(Key(InputKind::KeyDown, kKeySpace));
    InjectInput(Key(InputKind::KeyDown, kKeyLeftShift));
    InjectInput(Key(InputKind::KeyUp, kKeyLeftShift));
    PumpAll();
    EXPECT_TRUE(PollKeyboard(state));
    EXPECT_EQ(pressed(), (std::vector<int>{kKeySpace, kKeyUp}));

    // Losing the focus lets go of every key: their releases go to another window.
    InjectInput(Input(InputKind::FocusLost));
    // Focus returns before the poll, so an empty result means the held keys were forgotten, not
    // just hidden while the window was behind.
    InjectInput(Input(InputKind::FocusGained));
    PumpAll();
    EXPECT_TRUE(PollKeyboard(state));
    EXPECT_TRUE(pressed().empty());

    // Leaves Escape held, so that the background poll below has a pressed key to hide.
    InjectInput(Key(InputKind::KeyDown, kKeyEscape));
    PumpAll();
  }
  // In the background (no focus, no setting): everything reads up.
  EXPECT_FALSE(PollKeyboard(state));
  EXPECT_TRUE(pressed().empty());

  window.reset();
  // With the setting on again, the missing window is the one reason left for the poll to fail.
  ScopedEnv front("QUILLAVEN_ASSUME_FOREGROUND", "1");
  EXPECT_FALSE(PollKeyboard(state)) << "no window, no keyboard";
  SetHeadlessVideo(wasHeadless);
}
