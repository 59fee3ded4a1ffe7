// The editor's tests: the entities' board environment (recording device, a world with its
// prototypes) with an editor on its world, every message it or the resource manager sends kept in
// order, and a small scene: B with its child A, a camera and a particle holder. The world layer
// looks from the origin along +z, so a body at depth z is under the pointer point PointerFor gives.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/editor/cEditor.h"
#include "game/editor/cEditorObject.h"
#include "game/entities/ceGrid.h"
#include "game/entities/ceMouseRayCast.h"
#include "render/cResourceManager.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace editortest {

struct Sent {
  std::string name;
  std::string payload;
};

inline std::vector<Sent>& Outbox() {
  static std::vector<Sent> sent;
  return sent;
}

inline void Keep(const cString& name, const char* payload, int32_t length) {
  Outbox().push_back({name.CStr(), std::string(payload ? payload : "", payload ? static_cast<size_t>(length) : 0)});
}
inline void KeepText(const cString& name, const cString& text) { Keep(name, text.CStr(), text.GetLength()); }

class EditorEnv : public entitytest::BoardEnv {
 public:
  EditorEnv() {
    Outbox().clear();
    cEditor::SetSendFunction(&Keep);
    cResourceManager::SetEditorSendHook(&KeepText);
    editor = std::make_unique<cEditor>();
    // Under the application, as the game keeps it: the tool's "*/Editor/" lines reach it.
    editor->AttachToParent(game.get());
    editor->SetWorld(world);
  }
  ~EditorEnv() {
    editor.reset();
    cEditor::SetSendFunction(nullptr);
    cResourceManager::SetEditorSendHook(nullptr);
    if (GetRenderer()) GetRenderer()->SetWireframe(false);
  }

  // B (STATIC) with its child A, a CAMERA and a PARTICLEHOLDER, in front of the eye.
  void MakeScene() {
    b = world->SpawnEntity("B", "STATIC");
    a = world->SpawnEntity("A", "STATIC");
    a->AttachTo(b, "A");
    b->SetPositionXYZ(0.0f, 0.0f, 100.0f);
    a->SetPositionXYZ(30.0f, 0.0f, 0.0f);
    camera = world->SpawnEntity("Camera", "CAMERA");
    holder = world->SpawnEntity("Sparks", "PARTICLEHOLDER");
    world->Transform(cMatrix4(), true);
  }

  void Run(const std::string& line) { interpreter->Execute(nullptr, line.c_str()); }

  // One frame as the game runs it in the world state.
  void Frame(float dt = 0.01f) {
    editor->Update(dt);
    world->Update(dt, dt);
    world->Transform(cMatrix4(), true);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // The interface point of a world point for the identity view (the screen-point rule).
  static cVector3 PointerFor(const cVector3& p) {
    const float t = std::tan(3.14159265f / 8.0f);
    return cVector3(960.0f + 600.0f * (p.x / p.z) / t, 600.0f - 600.0f * (p.y / p.z) / t, 0.0f);
  }
  void Event(int32_t event, float a = 0.0f, float b = 0.0f) { editor->OnEvent(nullptr, event, 0, a, b, nullptr); }
  void MoveTo(const cVector3& worldPoint) {
    const cVector3 p = PointerFor(worldPoint);
    Event(cInterfaceObject::kEventMouseMove, p.x, p.y);
    // The ray is placed in one step and finds its contacts in the next.
    Frames(2);
  }
  void PutSupportGridAt(float z) {
    editor->GetSupportGrid()->SetPositionXYZ(0.0f, 0.0f, z);
    world->Transform(cMatrix4(), true);
  }

  // The messages of that name, oldest first.
  static std::vector<std::string> Payloads(const std::string& name) {
    std::vector<std::string> out;
    for (const Sent& s : Outbox()) {
      if (s.name == name) out.push_back(s.payload);
    }
    return out;
  }
  static std::string Last(const std::string& name) {
    const std::vector<std::string> all = Payloads(name);
    return all.empty() ? std::string("<none>") : all.back();
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const Sent& s : Outbox()) out.push_back(s.name);
    return out;
  }
  static void ClearOutbox() { Outbox().clear(); }

  cEditorObject* ObjectOf(const cBody* entity) const { return editor->FindEditorObject(entity); }
  std::vector<std::string> Selection() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < editor->GetSelectionCount(); ++i) out.push_back(editor->GetSelected(i)->name.CStr());
    return out;
  }

  std::unique_ptr<cEditor> editor;
  cBody* b = nullptr;
  cBody* a = nullptr;
  cBody* camera = nullptr;
  cBody* holder = nullptr;
};

}  // namespace editortest
