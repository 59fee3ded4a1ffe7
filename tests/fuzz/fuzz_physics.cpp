// fuzz-links: qv_scene
// Arbitrary bytes as a script, split into lines on CR LF, run against a world-like body whose
// children are spheres, a point, a recording line and a plane in a physics world; the world steps,
// updates and transforms after every line. Lines may move, rename, weigh and connect the bodies
// ("s0/sp Position 1e38 0 0", "s1/sp Name s0", "s0/ConnectTo s2") and spawn, resize and delete
// them through the world's own commands.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/cCommand.h"
#include "core/cInterpreter.h"
#include "scene/cBody.h"
#include "scene/cPhysicsWorld.h"
#include "scene/cpLine.h"
#include "scene/cpPlane.h"
#include "scene/cpPoint.h"
#include "scene/cpSphere.h"

namespace {

constexpr int32_t kMaxBodies = 48;

class cFuzzWorld : public cBody {
 public:
  enum { kSpawn, kDespawn, kRadius, kEnd, kStep };

  explicit cFuzzWorld(cPhysicsWorld* world) : physics(world) {
    SetType("WORLD");
    name = "World";
    if (!GetInterpreter()->IsTypeRegistered("WORLD")) {
      GetInterpreter()->AddCommand(this, kSpawn, "spawn entity 0");
      GetInterpreter()->AddCommand(this, kDespawn, "despawn entity");
      GetInterpreter()->AddCommand(this, kRadius, "radius entity 1");
      GetInterpreter()->AddCommand(this, kEnd, "end entity 0 0 0");
      GetInterpreter()->AddCommand(this, kStep, "step 1");
    }
  }

  cPhysicsEntity* Add(const cString& entityName, int32_t kind) {
    if (GetChildCount() >= kMaxBodies) return nullptr;
    cPhysicsEntity* e = nullptr;
    switch (kind & 3) {
      case 0:
        e = new cpSphere();
        break;
      case 1: {
        auto* line = new cpLine();
        line->SetRecordsContacts(true);
        line->SetCanBeHit(false);
        e = line;
        break;
      }
      case 2:
        e = new cpPlane();
        break;
      default:
        e = new cpPoint();
        break;
    }
    e->SetName(entityName);
    e->OnSpawn();
    e->AttachToParent(this);
    e->SetMass(1.0f);
    physics->AddEntity(e);
    return e;
  }

  void ExecuteCommand(cCommand* command) override {
    const cString& target = command->GetArgument(0)->Text();
    auto* entity = dynamic_cast<cPhysicsEntity*>(FindChild(target));
    switch (command->GetId()) {
      case kSpawn:
        Add(target, TruncToInt(command->GetArgument(1)->GetFloat()));
        break;
      case kDespawn:
        if (entity) {
          physics->RemoveEntity(entity);
          delete entity;
        } else if (cModule* other = FindChild(target)) {
          delete other;
        }
        break;
      case kRadius:
        if (auto* sphere = dynamic_cast<cpSphere*>(entity)) sphere->SetRadius(command->GetArgument(1)->GetFloat());
        break;
      case kEnd:
        if (auto* line = dynamic_cast<cpLine*>(entity)) {
          line->SetEndPoint(cVector3(command->GetArgument(1)->GetFloat(), command->GetArgument(2)->GetFloat(),
                                     command->GetArgument(3)->GetFloat()));
        }
        break;
      case kStep: {
        int32_t n = TruncToInt(command->GetArgument(0)->GetFloat());
        for (int32_t i = 0; i < n && i < 8; ++i) Advance();
        break;
      }
      default:
        cBody::ExecuteCommand(command);
        break;
    }
  }

  void Advance() {
    physics->Step();
    Update(0.01f, 0.01f);
    Transform(cMatrix4(), false);
    // Bodies marked removed go, as the game world deletes them.
    for (int32_t i = GetChildCount() - 1; i >= 0; --i) {
      auto* body = dynamic_cast<cBody*>(GetChildAt(i));
      if (body && body->IsRemovalConfirmed()) delete body;
    }
  }

  cPhysicsWorld* physics;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static cInterpreter* interpreter = new cInterpreter();
  auto* physics = new cPhysicsWorld();
  auto* world = new cFuzzWorld(physics);
  cInterpreter::SetRoot(world);
  interpreter->SetCurrentModule(nullptr);
  for (int i = 0; i < 4; ++i) {
    std::string n = "s" + std::to_string(i);
    if (cPhysicsEntity* s = world->Add(n.c_str(), 0)) s->SetPositionXYZ(static_cast<float>(i) * 1.5f, 0, 0);
  }
  if (auto* ray = static_cast<cpLine*>(world->Add("ray", 1))) {
    ray->SetPositionXYZ(-10, 0, 0);
    ray->SetEndPoint(cVector3(10, 0, 0));
  }
  world->Add("grid", 2);
  world->Add("p0", 3);
  world->Advance();

  const char* text = reinterpret_cast<const char*>(data);
  size_t start = 0;
  while (start < size) {
    size_t end = start;
    while (end < size && !(end + 1 < size && text[end] == '\r' && text[end + 1] == '\n')) ++end;
    std::string line(text + start, end - start);
    if (interpreter->Execute(world, line.c_str())) break;
    world->Advance();
    start = end + 2;
  }
  interpreter->SetCurrentModule(nullptr);
  cInterpreter::SetRoot(nullptr);
  delete world;  // the entities leave the physics world as they go
  if (physics->GetEntityCount() != 0) __builtin_trap();
  delete physics;
  return 0;
}
