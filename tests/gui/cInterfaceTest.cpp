// The root interface's input: recorded sequences of window input and frames, and the events the
// widgets receive; start-up, fonts, the object list and the console's keys.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/cConsole.h"
#include "gui/cInterface.h"
#include "render/cFont.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

using guitest::Box;
using guitest::EventLog;
using guitest::FakeInput;
using guitest::GuiEnv;

// Widgets (interface units, one per pointer pixel):
//   A (100, 100) 200 x 100     B (400, 100) 200 x 100     D (700, 100) 200 x 100, disabled
//   P (100, 400) 400 x 300, a container that ignores hits, holding C (50, 50) 100 x 100, focusable
//   Low (1000, 500) 100 x 100 with sort key 10: the lowest entry of the list
class InputRig {
 public:
  // Sorting puts Low first and keeps the others in the order they were added, so the list reads
  // Low, A, B, D, P. The key sequences depend on this, because keys walk the list from its end.
  InputRig() {
    env.WriteSound("sfx/menu_disabled");
    Add(new Box("A", 100, 100, 200, 100, &log));
    Add(new Box("B", 400, 100, 200, 100, &log));
    Add(new Box("D", 700, 100, 200, 100, &log))->SetEnabled(false);
    Add(new Box("P", 100, 400, 400, 300, &log))->SetIgnoreHits(true);
    // C hangs below P and is no entry of the root's list, so keys reach it only through the focus,
    // and P must be added before it can be looked up here. On the interface C covers (100 + 50,
    // 400 + 50) = (150, 450) to (250, 550); the scripts press it at (175, 475).
    Box* c = new Box("C", 50, 50, 100, 100, &log);
    c->SetFocusable(true);
    c->AttachToParent(Named("P"));
    Add(new Box("Low", 1000, 500, 100, 100, &log))->SetKey(10);
    env.root->SortObjects();
  }
  // The body runs before the members are destroyed, so the widgets go while env and the log they
  // were given still exist.
  ~InputRig() {
    // Each deletion takes the widget out of the list.
    while (env.root->GetObjectCount() > 0) delete env.root->GetObject(0);
  }

  cInterfaceObject* Add(cInterfaceObject* w) {
    env.root->AddObject(w);
    return w;
  }
  // The search goes below the list's entries too, which is how a script can name C. The cast gives
  // null for anything that is no interface object.
  cInterfaceObject* Named(const std::string& n) {
    return dynamic_cast<cInterfaceObject*>(env.root->FindDescendant(n.c_str()));
  }

  // One step per ';': "at X Y" pointer pixel, "move X Y" a move in units, "down N", "up N",
  // "frame T", "exec LINE" an interface command, "key CODE BYTE" a keyboard state byte, "char N",
  // "back" / "front" the window, "open" the console, "delete NAME"; "pointer", "console" and
  // "sounds" note what the events cannot show.
  void Run(const std::string& script) {
    std::stringstream steps(script);
    std::string step;
    // The blank after a ';' is skipped by the stream reads. An empty step leaves op empty and
    // passes without a failure.
    while (std::getline(steps, step, ';')) {
      std::stringstream in(step);
      std::string op;
      in >> op;
      cInterface* root = env.root;
      if (op == "at") {
        int x, y;
        in >> x >> y;
        root->SetMousePixel(x, y);
      } else if (op == "move") {
        float x, y;
        in >> x >> y;
        // Hover changes are sent from within this call: a "move" followed by a wheel command gives
        // "A enter" with no frame between them.
        root->OnMouseMove(x, y);
      } else if (op == "down" || op == "up") {
        int n;
        in >> n;
        op == "down" ? root->OnMouseDown(n) : root->OnMouseUp(n);
      } else if (op == "frame") {
        float t;
        in >> t;
        root->Update(t);
      } else if (op == "exec") {
        std::string line;
        // The rest of the step is taken with the blank that follows "exec", so the command line
        // starts with that blank.
        std::getline(in, line);
        root->Execute(line.c_str());
      } else if (op == "key") {
        int code, byte;
        in >> code >> byte;
        // This only sets the state; the key events come with the next "frame". The byte stays
        // until another step writes it, so a key can be held over several frames.
        FakeInput::keys[code] = static_cast<uint8_t>(byte);
      } else if (op == "char") {
        int ch;
        in >> ch;
        // Characters are delivered at once, not in the next frame: "key 57 128; char 32; frame 0"
        // gives the character before the key press.
        root->OnChar(ch);
      } else if (op == "back" || op == "front") {
        FakeInput::inFront = op == "front";
      } else if (op == "open") {
        cConsole::GetInstance()->SetOpen(true);
      } else if (op == "delete") {
        std::string n;
        in >> n;
        delete Named(n);
      } else if (op == "pointer") {
        log.lines.push_back("pointer " + guitest::Num(root->GetPointer()[0]) + " " +
                            guitest::Num(root->GetPointer()[1]));
      } else if (op == "console") {
        log.lines.push_back(cConsole::GetInstance()->IsOpen() ? "console open" : "console closed");
      } else if (op == "sounds") {
        for (const std::string& s : env.PlayingSounds()) log.lines.push_back("sound " + s);
      } else if (!op.empty()) {
        // The failure is not fatal, so the remaining steps still run and the event lists are
        // compared as well.
        ADD_FAILURE() << "unknown step " << op;
      }
    }
  }

  GuiEnv env;
  EventLog log;
};

// One case: what names it in failure messages, script is fed to InputRig::Run, and events is the
// full log expected afterwards, in order.
struct Sequence {
  const char* what;
  const char* script;
  std::vector<std::string> events;
};

void RunSequences(const std::vector<Sequence>& cases) {
  for (const Sequence& k : cases) {
    SCOPED_TRACE(k.what);
    // A new rig for each case keeps hover, focus, pending clicks and the double-click time of one
    // script out of the next.
    InputRig rig;
    rig.Run(k.script);
    // The whole list is compared, so an event too many or in another order fails like a missing
    // one.
    EXPECT_EQ(rig.log.lines, k.events);
  }
}

// The double-click case shows that a double click uses up both of its presses: the third press
// comes only 0.1 s after the second, yet gives a plain click. In the pixel case the interface is
// 1200 units high and mousemax gives 600 pixels, so row 75 becomes y = 75 * 1200 / 600 = 150,
// inside A; taken unscaled, 75 would miss A, which starts at 100.
TEST(InterfaceInput, RecordedSequencesGiveTheseEvents) {
  // The wheel value is a signed 16-bit number carried in a larger one: 65416 - 65536 = -120, while
  // 120 stays as it is. A move of 10 units from the press still ends in a click, one of 300 units
  // (150 to 450) is a drag: A then gets its release but no click, and B gets the drop. "up 2"
  // stands for the pointer leaving the window; it counts as a release only while a press is open.
  RunSequences({
      {"press and release in one frame: down, up, click in the next update",
       "at 150 150; frame 0; down 0; up 0; frame 0.01",
       {"A enter", "A down 0", "A up 0", "A click 0"}},
      {"a second press 0.4 s later is a double click, a third 0.1 s later a single press",
       "at 150 150; frame 0; down 0; up 0; frame 0.4; down 0; up 0; frame 0.1; down 0; up 0; frame 0",
       {"A enter", "A down 0", "A up 0", "A click 0", "A down 0", "A up 0", "A dblclick",
        "A down 0", "A up 0", "A click 0"}},
      {"the pixel position maps through the pixel size onto the interface",
       "exec mousemax 960 600; at 75 75; frame 0; down 2; up 2; frame 0",
       {"A enter", "A down 2", "A up 2", "A click 2"}},
      {"a pointer 10 units from the press is no drag",
       "move 150 150; down 0; frame 0; move 160 150; frame 0; up 0; frame 0",
       {"A enter", "A down 0", "A up 0", "A click 0"}},
      {"a release over another widget drops there and clicks nothing",
       "move 150 150; down 0; frame 0; move 450 150; frame 0; up 0; frame 0",
       {"A enter", "A down 0", "A leave", "B enter", "B drophover A", "A up 0", "B drop A"}},
      {"a press on a disabled widget plays the disabled sound and reaches nobody",
       "move 750 150; down 0; up 0; frame 0; sounds",
       {"D enter", "sound sfx/menu_disabled 0.75"}},
      {"a press while a drop is pending delivers the drop first; the new widget takes the press",
       "move 150 150; down 0; frame 0; move 450 150; up 0; down 0; frame 0",
       {"A enter", "A down 0", "A leave", "B enter", "A up 0", "B drophover A", "B drop A",
        "B down 0"}},
      {"the focus widget is hit where it lies, below its parent",
       "move 175 475; down 0; up 0; frame 0; move 120 120; frame 0",
       {"C enter", "C down 0", "C up 0", "C click 0", "C leave", "A enter"}},
      {"without a pixel size the pointer stays where it was",
       "move 150 150; frame 0; exec mousemax 0 0; at 900 900; frame 0; pointer",
       {"A enter", "pointer 150 150"}},
      {"a wheel turn of 65416 is one notch towards the user",
       "move 150 150; exec mousewheel 65416; exec mousewheel 120",
       {"A enter", "A wheel -120", "A wheel 120"}},
      {"the pointer leaving the window after a finished click clicks nothing more",
       "move 150 150; down 0; up 0; frame 0; up 2; frame 0",
       {"A enter", "A down 0", "A up 0", "A click 0"}},
      {"leaving the window while the button is held is a right release",
       "move 150 150; down 0; frame 0; up 2; frame 0",
       {"A enter", "A down 0", "A up 2", "A click 2"}},
      {"in the background nothing is hit: the hovered widget is left, presses reach nobody",
       "move 150 150; frame 0; back; move 160 150; down 0; up 0; frame 0",
       {"A enter", "A leave"}},
      {"a deleted hovered and pressed widget gets nothing more",
       "move 150 150; down 0; frame 0; delete A; up 0; frame 0; move 160 150; frame 0",
       {"A enter", "A down 0"}},
      {"a deleted focus widget gives the keys back to the list",
       "move 175 475; down 0; up 0; frame 0; delete P; key 30 128; frame 0",
       {"C enter", "C down 0", "C up 0", "C click 0", "D keydown 30", "B keydown 30", "A keydown 30"}},
  });
}

// The walk goes from the end of the list down and stops above index 0: P, D, B, A, but not Low. D
// is disabled and still gets keys; being disabled only keeps presses from it. With a focus widget
// the walk does not happen at all.
TEST(InterfaceInput, KeysGoToTheFocusOrDownTheListAndOnlyAByteOf0x80IsDown) {
  // Key state and characters are separate paths, so the Escape case sends both, key 1 and
  // character 27, and neither may reach a widget. Going to the background needs no new key byte:
  // the byte is still 128 when the next frame reports the release.
  RunSequences({
      {"a byte of 0x81 is not down", "key 30 129; frame 0", {}},
      {"without a focus every entry but the lowest gets the key, from the top",
       "key 30 128; frame 0; key 30 0; frame 0",
       {"P keydown 30", "D keydown 30", "B keydown 30", "A keydown 30", "P keyup 30",
        "D keyup 30", "B keyup 30", "A keyup 30"}},
      {"characters take the same walk", "char 97", {"P char 97", "D char 97", "B char 97", "A char 97"}},
      {"the focus widget takes keys and characters alone",
       "move 175 475; down 0; up 0; frame 0; key 57 128; char 32; frame 0",
       {"C enter", "C down 0", "C up 0", "C click 0", "C char 32", "C keydown 57"}},
      {"a click on a widget that takes no focus takes the focus away",
       "move 175 475; down 0; up 0; frame 0; move 150 150; down 0; up 0; frame 0; char 98",
       {"C enter", "C down 0", "C up 0", "C click 0", "C leave", "A enter", "A down 0", "A up 0",
        "A click 0", "P char 98", "D char 98", "B char 98", "A char 98"}},
      {"Escape with the console open closes it and reaches no widget",
       "open; key 1 128; char 27; frame 0; console", {"console closed"}},
      {"the grave key is a key like any other: the console stays shut",
       "key 41 128; frame 0; console",
       {"P keydown 41", "D keydown 41", "B keydown 41", "A keydown 41", "console closed"}},
      {"a key held while the window goes to the background counts as released",
       "key 30 128; frame 0; back; frame 0",
       {"P keydown 30", "D keydown 30", "B keydown 30", "A keydown 30", "P keyup 30",
        "D keyup 30", "B keyup 30", "A keyup 30"}},
  });
}

TEST(InterfaceTest, TypedCharactersGoToTheOpenConsoleAndEnterRunsTheLine) {
  GuiEnv env;
  EventLog log;
  Box* a = new Box("A", 0, 0, 100, 100, &log);
  env.root->AddObject(a);
  // The lowest entry gets no characters in any case. With this box below it, "A" would get them if
  // the console did not, so the empty log at the end means something.
  Box* lowest = new Box("Lowest", 0, 0, 10, 10, &log);
  lowest->SetKey(0);
  env.root->AddObject(lowest);
  env.root->SortObjects();
  cConsole& console = *cConsole::GetInstance();
  console.SetOpen(true);
  for (char ch : std::string("echo hi")) env.root->OnChar(ch);
  EXPECT_STREQ(console.GetInputLine().CStr(), "echo hi");
  // Character 13 is Enter: it runs the line, whose output "hi" goes to the log, and leaves the
  // input line empty.
  env.root->OnChar(13);
  EXPECT_TRUE(env.Logged("hi"));
  EXPECT_STREQ(console.GetInputLine().CStr(), "");
  EXPECT_TRUE(log.lines.empty());
}

TEST(InterfaceTest, InitJoinsTheRendererInHierarchyModeAndADeletedInterfaceLeavesIt) {
  GuiEnv env;
  // The font file has to exist before Init, which loads the fonts.
  env.WriteFont("system", 32);
  env.root->Init();
  EXPECT_TRUE(env.root->IsHierarchyMode());
  EXPECT_EQ(env.root->GetKey(), cInterface::kSortKey);
  bool listed = false;
  for (int32_t i = 0; i < env.renderer->GetLayerCount(); ++i) listed |= env.renderer->GetLayer(i) == env.root;
  EXPECT_TRUE(listed);
  // "menufont_01" is missing: it is not kept, and asking for it gives the first font.
  ASSERT_EQ(env.root->GetFontCount(), 1);
  cFont* system = env.root->GetFont("system", false);
  ASSERT_NE(system, nullptr);
  // An unknown name falls back to the first font when the second argument is true. The count stays
  // 1, so the lookup adds no entry.
  EXPECT_EQ(env.root->GetFont("nothing", true), system);
  EXPECT_EQ(env.root->GetFontCount(), 1);

  const int32_t layers = env.renderer->GetLayerCount();
  delete env.root;
  // Otherwise env would keep a dangling pointer to the deleted interface until its own teardown.
  env.root = nullptr;
  EXPECT_EQ(env.renderer->GetLayerCount(), layers - 1);
  env.renderer->RenderFrame(0.01f);  // draws without the deleted layer
}

TEST(InterfaceTest, SortingKeepsEqualKeysInOrderAndRemoveLeavesTheWidgetAlive) {
  GuiEnv env;
  EventLog log;
  // Each name carries its key, and a and b mark the order in which the two equal keys are added. A
  // sort that is not stable could swap k1000a and k1000b.
  const char* names[] = {"k3000", "k1000a", "k0", "k1000b", "k6000"};
  const int keys[] = {3000, 1000, 0, 1000, 6000};
  Box* boxes[5];
  for (int i = 0; i < 5; ++i) {
    boxes[i] = new Box(names[i], 0, 0, 10, 10, &log);
    boxes[i]->SetKey(keys[i]);
    env.root->AddObject(boxes[i]);
  }
  env.root->SortObjects();
  std::vector<std::string> order;
  for (int32_t i = 0; i < env.root->GetObjectCount(); ++i)
    order.push_back(env.root->GetObject(i)->GetName().CStr());
  EXPECT_EQ(order, (std::vector<std::string>{"k0", "k1000a", "k1000b", "k3000", "k6000"}));
  // Sorting again changes nothing.
  env.root->SortObjects();
  EXPECT_EQ(env.root->GetObject(1), boxes[1]);

  // Removing only unlinks the box: it has no parent and is not found by name any more, but the
  // caller owns it and deletes it at the end of the test.
  env.root->RemoveObject(boxes[0]);
  EXPECT_EQ(env.root->GetObjectCount(), 4);
  EXPECT_EQ(boxes[0]->GetParent(), nullptr);
  EXPECT_EQ(env.root->FindChild("k3000"), nullptr);
  delete boxes[0];
}

}  // namespace
