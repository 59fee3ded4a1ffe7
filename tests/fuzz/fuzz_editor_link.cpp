// fuzz-links: qv_game_shell
// Bytes as the editor link reads them from the tool: frames of a 32-bit little-endian length and
// that many bytes, frames over the link's buffer passed over. A frame whose first byte is 0xFF is
// an input event for the editor (its kind, then the two values as bytes); every other frame is a
// command line run through the window procedure against the editor ("*/Editor/" + line), on a
// small world in editing mode: B with its child A, C, a camera and a particle holder, the view
// looking at them. The world steps after every frame. After the input: the selection lies within
// the editor objects, the primary and pressed objects are null or listed, every object's entity
// is a body of the world, and the last tree sent matches the list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "core/app/cZarvo.h"
#include "core/cInterpreter.h"
#include "game/editor/cEditor.h"
#include "game/editor/cEditorObject.h"
#include "game/shell/cGame.h"
#include "game/world/cGameWorld.h"
#include "platform/editorlink.h"
#include "platform/events.h"
#include "tests/fuzz/FuzzSceneSupport.h"

namespace {

std::string gTree;
bool gTreeSent = false;

void KeepTree(const cString& name, const char* payload, int32_t length) {
  if (name == "treedata") {
    gTree.assign(payload, static_cast<size_t>(length));
    gTreeSent = true;
  }
}

void Collect(const cModule* module, std::unordered_set<const cModule*>& out) {
  out.insert(module);
  for (int32_t i = 0; i < module->GetChildCount(); ++i) Collect(module->GetChildAt(i), out);
}

constexpr int32_t kEvents[] = {0, 3, 4, 10, 11, 12};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  fuzzscene::Scope scope;
  static cInterpreter* interpreter = new cInterpreter();
  static cGame* game = new cGame();
  (void)interpreter;
  cEditor::SetSendFunction(&KeepTree);
  gTreeSent = false;

  auto* world = new cGameWorld;
  world->CreatePrototypes();
  game->SetWorld(world);
  cBody* b = world->SpawnEntity("B", "WAYPOINT");
  cBody* a = world->SpawnEntity("A", "WAYPOINT");
  a->AttachTo(b, "A");
  b->SetPositionXYZ(0.0f, 0.0f, 100.0f);
  a->SetPositionXYZ(20.0f, 0.0f, 0.0f);
  world->SpawnEntity("C", "STATIC")->SetPositionXYZ(-20.0f, 10.0f, 80.0f);
  world->SpawnEntity("Camera", "CAMERA");
  world->SpawnEntity("Sparks", "PARTICLEHOLDER");
  auto* editor = new cEditor;
  editor->AttachToParent(game);
  editor->SetWorld(world);
  editor->Execute("EditMode 1");
  editor->Execute("sp View_SubObjects 1");

  size_t pos = 0;
  int frames = 0;
  while (pos + 4 <= size && frames < 64) {
    const uint32_t length = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8 | uint32_t(data[pos + 2]) << 16 |
                            uint32_t(data[pos + 3]) << 24;
    pos += 4;
    if (length > platform::kEditorBufferSize) {
      pos = length > size - pos ? size : pos + length;
      continue;
    }
    if (length > size - pos) break;  // cut: runs nothing
    const std::string frame(reinterpret_cast<const char*>(data) + pos, length);
    pos += length;
    ++frames;
    if (!frame.empty() && static_cast<unsigned char>(frame[0]) == 0xFF) {
      const int32_t event = kEvents[(frame.size() > 1 ? static_cast<unsigned char>(frame[1]) : 0) % 6];
      const float x = frame.size() > 2 ? static_cast<float>(static_cast<unsigned char>(frame[2])) * 8.0f : 0.0f;
      const float y = frame.size() > 3 ? static_cast<float>(static_cast<unsigned char>(frame[3])) * 5.0f : 0.0f;
      // Buttons and keys as the input layer numbers them.
      float value = x;
      if (event == 3 || event == 4) value = static_cast<float>(static_cast<unsigned char>(frame.size() > 2 ? frame[2] : 0) % 3);
      if (event == 11 || event == 12) {
        const float keys[] = {42.0f, 54.0f, 14.0f, 211.0f, 28.0f};
        value = keys[static_cast<unsigned char>(frame.size() > 2 ? frame[2] : 0) % 5];
      }
      editor->OnEvent(nullptr, event, 0, value, y, nullptr);
    } else {
      // The editor's own commands: no path out of it (the game's loads wait for frames that never
      // come here).
      if (frame.find("..") != std::string::npos || frame.find('*') != std::string::npos) continue;
      platform::Message message;
      message.type = platform::MessageType::EditorLine;
      message.text = "*/Editor/" + frame;
      WindowProc(message);
    }
    editor->Update(0.01f);
    world->Update(0.01f, 0.01f);
    world->Transform(cMatrix4(), true);
  }
  // The frame after the input rebuilds what the world changed.
  editor->Update(0.01f);

  std::unordered_set<const cModule*> bodies;
  Collect(world, bodies);
  std::unordered_set<const cEditorObject*> listed;
  std::string tree;
  for (int32_t i = 0; i < editor->GetEditorObjectCount(); ++i) {
    cEditorObject* object = editor->GetEditorObject(i);
    listed.insert(object);
    if (!bodies.count(object->GetEntity()) || object->GetEntity() == world) std::abort();
    tree += object->name.CStr() + 3;
    tree += "\r\n";
  }
  for (int32_t i = 0; i < editor->GetSelectionCount(); ++i) {
    if (!listed.count(editor->GetSelected(i))) std::abort();
  }
  if (editor->GetPrimary() && !listed.count(editor->GetPrimary())) std::abort();
  if (editor->GetPressed() && !listed.count(editor->GetPressed())) std::abort();
  if (gTreeSent && gTree != tree && editor->GetEditMode() == 1) std::abort();

  delete editor;
  game->SetWorld(nullptr);
  delete world;
  cEditor::SetSendFunction(nullptr);
  return 0;
}
