/*
 * Keeps the bodies of a level's scene: it spawns them by class name from prototypes, builds the
 * fixed set a scene needs, advances them in fixed physics steps and takes them down again.
 * CreatePrototypes has to come before a spawn, and Setup turns the loaded children into a running
 * scene. From then on Update moves the world and leaves the layer's view, fog and lights for the
 * renderer. Clear, often on the job thread, and the frame calls keep apart through the atomic
 * flags setUp, clearing, updating and busy. Cached pointers such as camera or enemyActor don't own
 * their bodies; ForgetBody nulls them before a deletion.
 */
#include "game/world/cGameWorld.h"

#include <cmath>

#include "core/cCommand.h"
#include "core/cInterpreter.h"
#include "core/cJobHandler.h"
#include "core/cProperty.h"
#include "core/cSoundManager.h"
#include "game/editor/cEditor.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceAnimated.h"
#include "game/entities/ceArrow.h"
#include "game/entities/ceCamera.h"
#include "game/entities/ceCollectible.h"
#include "game/entities/ceField.h"
#include "game/entities/ceFoliageControl.h"
#include "game/entities/ceGrid.h"
#include "game/entities/ceLight.h"
#include "game/entities/ceMouseDetectorSphere.h"
#include "game/entities/ceMouseRayCast.h"
#include "game/entities/ceParticleHolder.h"
#include "game/entities/ceStatic.h"
#include "game/entities/ceTextHolder.h"
#include "game/entities/ceToken.h"
#include "game/entities/ceWayPoint.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/world/cLevel.h"
#include "gui/cInterface.h"
#include "platform/clock.h"
#include "render/cLayer.h"
#include "render/cRenderer.h"
#include "scene/cFoliage.h"
#include "scene/cParticleSystem.h"
#include "scene/cPhysicsWorld.h"
#include "scene/cSprite.h"

namespace {

// How long WaitForFrames sleeps between two looks at the frame flags, so a Clear that has to wait
// takes at least this long.
constexpr uint32_t kClearPollMs = 100;
constexpr float kBoardCos = -0.70710678f;  // the board's frame is turned by 3 pi / 4
constexpr float kBoardSin = 0.70710678f;

// A particle system given by name, for scenes staged without presets.
class cNamedParticleSystem : public cSearchable {
 public:
  QV_POOLED("cGameWorld")
  cParticleSystem* system = nullptr;
};

// The prototypes in the order the world makes them.
struct PrototypeMaker {
  // Becomes the prototype's name, which is what the class name given to SpawnEntity is compared
  // with.
  const char* tag;
  // The lambdas in the table capture nothing and so convert to this plain pointer; their casts to
  // cBody* give them all the one return type it needs.
  cBody* (*make)();
};
constexpr PrototypeMaker kPrototypes[] = {
    {"CAMERA", [] { return static_cast<cBody*>(new ceCamera); }},
    {"PARTICLEHOLDER", [] { return static_cast<cBody*>(new ceParticleHolder); }},
    {"LIGHT", [] { return static_cast<cBody*>(new ceLight); }},
    {"GRID", [] { return static_cast<cBody*>(new ceGrid); }},
    {"STATIC", [] { return static_cast<cBody*>(new ceStatic); }},
    {"ANIMATED", [] { return static_cast<cBody*>(new ceAnimated); }},
    {"MOUSERAYCAST", [] { return static_cast<cBody*>(new ceMouseRayCast); }},
    {"WAYPOINT", [] { return static_cast<cBody*>(new ceWayPoint); }},
    {"COLLECTIBLE", [] { return static_cast<cBody*>(new ceCollectible); }},
    {"FOLIAGECONTROL", [] { return static_cast<cBody*>(new ceFoliageControl); }},
    {"MOUSEDETECTORSPHERE", [] { return static_cast<cBody*>(new ceMouseDetectorSphere); }},
    {"TEXTHOLDER", [] { return static_cast<cBody*>(new ceTextHolder); }},
    {"FIELD", [] { return static_cast<cBody*>(new ceField); }},
    {"TOKEN", [] { return static_cast<cBody*>(new ceToken); }},
    {"ARROW", [] { return static_cast<cBody*>(new ceArrow); }},
    {"ACTOR", [] { return static_cast<cBody*>(new ceActor); }},
};

// One preset of the table: what its particle system is made of.
struct Preset {
  const char* name;
  // True makes a cpsGrains, false a cpsFlow. The size curve, fades, life and spin below are
  // applied to a flow and ignored for grains.
  bool grains;
  int32_t capacity;
  const char* texture;
  const char* material;
  float sizes[8];  // key, value pairs
  // Counts pairs, not floats: {0, 10, 0.4, 20, 1, 40} has a count of 3. The array of 8 floats
  // holds four pairs at most.
  int32_t sizeCount;
  float fadeIn;
  float fadeOut;
  float life;
  float spin;
  // The texture is a sheet with two frames per row, and the system starts on frame 0.
  bool sheet;
  // Index into effectors, and so also the row of kEffectorSettings that acts on this preset.
  int32_t effector;  // -1: none
};
// The bound is fixed by the class, so a row too many won't compile, while a missing row would be
// zero-filled and hand a null name to CreateParticlePresets. Change kPresetCount together with the
// rows.
constexpr Preset kPresets[cGameWorld::kPresetCount] = {
    {"ps_blursmoke", false, 1500, "particles/glow_star_01", "SYSTEM/yblendednormal", {0, 10, 0.4f, 20, 1, 40}, 3,
     0.1f, 2.0f, 4.0f, kPi / 2.0f, false, 1},
    {"ps_smoke", false, 300, "particles/prtcl_steam_a", "SYSTEM/zadditive", {0, 3, 1, 5}, 2, 0.1f, 0.3f, 0.7f, -kPi,
     false, 0},
    {"ps_fire", false, 1000, "particles/prtcl_flame", "SYSTEM/zadditive", {0, 3, 1, 5}, 2, 0.1f, 0.3f, 0.8f, 0.0f,
     true, 7},
    {"ps_beam", false, 600, "particles/glow_star_01", "SYSTEM/zadditive", {0, 3, 1, 5}, 2, 0.1f, 0.3f, 0.7f, -kPi,
     false, -1},
    {"ps_steam", false, 500, "particles/prtcl_steam_a", "SYSTEM/zblended", {0, 4, 0.8f, 8, 1, 12}, 3, 0.5f, 1.0f,
     3.0f, -kPi / 2.0f, false, 6},
    {"ps_gravityspark", false, 2000, "particles/glow_a", "SYSTEM/zadditive", {0, 2, 0.7f, 2, 1, 0}, 3, 0.1f, 0.8f,
     1.2f, 0.0f, false, 2},
    {"ps_crystal", false, 200, "particles/particle_crystal", "SYSTEM/xblended", {0, 3, 1, 3}, 2, 0.05f, 1.0f, 2.5f,
     0.0f, true, 4},
    {"ps_chain", false, 200, "particles/prtcl_chain", "SYSTEM/xblended", {0, 4, 1, 4}, 2, 0.05f, 1.0f, 2.0f, 0.0f,
     true, 5},
    {"ps_rainobject0", true, 1500, "Particles/sprites_fire_rain", "SYSTEM/yblendednormal", {}, 0, 0, 0, 0, 0, true,
     9},
    {"ps_glitter", false, 500, "particles/sprites_stars", "SYSTEM/zadditive", {0, 0.7f, 0.2f, 1.5f, 0.6f, 1.5f, 1, 3},
     4, 0.2f, 1.0f, 1.5f, kPi / 8.0f, true, 3},
    {"ps_debris", false, 100, "particles/prtcl_debris", "SYSTEM/xblendedlighted", {0, 3, 1, 3}, 2, 0.05f, 1.0f, 3.5f,
     0.0f, true, 8},
    {"ps_mist", false, 500, "particles/prtcl_fog", "SYSTEM/yblendednormal", {0, 30, 1, 45}, 2, 2.0f, 4.0f, 10.0f,
     0.0f, true, -1},
    {"ps_blizzard", false, 800, "particles/prtcl_blizzard2", "SYSTEM/yblendednormal", {0, 8, 1, 12}, 2, 0.3f, 0.6f,
     2.0f, 0.0f, true, -1},
};

struct EffectorSetting {
  cVector3 acceleration;
  cVector3 target;
  float rate;
};
// Row i configures effectors[i]. Presets refer to effectors by the same index, so moving a row
// changes the force on a preset without any other edit.
const EffectorSetting kEffectorSettings[cGameWorld::kEffectorCount] = {
    {{0, 0, 0}, {0, 0, 0}, 0.1f},   {{0, 0, 0}, {0, 0, -50}, 0.05f}, {{0, 0, 30}, {0, 0, 0}, 0.3f},
    {{0, 0, 3}, {0, 0, 0}, 0.5f},   {{0, 0, 20}, {0, 0, 0}, 0.1f},   {{0, 0, 20}, {0, 0, 0}, 0.1f},
    {{0, 0, 0}, {0, 0, -20}, 0.25f}, {{0, 0, 0}, {0, 0, -1}, 0.5f},  {{0, 0, 25}, {0, 0, 0}, 0.02f},
    {{0, 0, 8}, {4, 5, 45}, 0.3f},
};
// Effector 7 (the fire) acts twice a frame.
constexpr int32_t kEffectorOrder[] = {0, 7, 1, 6, 2, 4, 5, 8, 3, 7, 9};

// A null module belongs to no class. Several callers static_cast on the strength of this answer,
// so a type text must not be shared by unrelated C++ classes.
bool IsClass(const cModule* module, const char* classId) {
  return module && cString::EqualsText(module->GetType(), classId);
}

// The level is dereferenced, so callers test it for null first.
bool TypeIs(cLevel* level, const char* type) { return cString::EqualsText(level->GetStringProperty("Type"), type); }

// Byte-wise: at or before the text.
bool SortsAtOrBefore(const cString& name, const char* text) {
  // Together with GreaterOrEqualText this closes a range of names at its upper end, the last name
  // included.
  return !cString::GreaterOrEqualText(name, text) || cString::EqualsText(name, text);
}

// Gives the zero vector for a length that is zero, NaN or infinite, which Face takes as having no
// direction. (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0).
cVector3 Normalised(const cVector3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0.0f) || !std::isfinite(length)) return cVector3();
  return cVector3(v.x / length, v.y / length, v.z / length);
}


}  // namespace

// The float properties, by id; null for the others.
float* cGameWorld::FloatMember(int32_t id) {
  // UpdateProperty and CommitProperty both go through this switch, so a new float property needs
  // one case here besides its registration in the constructor.
  switch (id) {
    case kPropFogStart: return &fogStart;
    case kPropFogEnd: return &fogEnd;
    case kPropWidth: return &width;
    case kPropHeight: return &height;
    case kPropFlyHeight: return &flyHeight;
    case kPropMaxCamDistance: return &maxCamDistance;
    case kPropMinCamDistance: return &minCamDistance;
    case kPropMinAngle: return &minAngle;
    case kPropMaxYaw: return &maxYaw;
    default: return nullptr;
  }
}

cGameWorld::cGameWorld() {
  SetName("GameWorld");
  SetType("GAMEWORLD");
  // Has to run before the registrations below, which pass fogStart and fogEnd on as the
  // properties' first values.
  ResetFog();

  gameInterface = new cGameInterface;
  if (gameInterface) {
    gameInterface->SetHandler(this);
    // OnEvent ignores events whose user id isn't 0.
    gameInterface->SetUserId(0);
    gameInterface->SetHidden(true);
    if (cInterface* root = cInterface::GetInstance()) root->AddObject(gameInterface);
  }

  RegisterProperty("FogType", kPropFogType, 0.0f, 0);
  RegisterStringProperty("FogColor", kPropFogColor, "ff000000", 0);
  RegisterProperty("FogStart", kPropFogStart, fogStart, 0);
  RegisterProperty("FogEnd", kPropFogEnd, fogEnd, 0);
  RegisterProperty("Offset", kPropOffset, offset.x, 0);
  // The registration takes one number, so all three components are set afterwards.
  if (cProperty* p = FindProperty("Offset")) p->SetVector3(offset.x, offset.y, offset.z);
  RegisterProperty("Width", kPropWidth, width, 0);
  RegisterProperty("Height", kPropHeight, height, 0);
  RegisterProperty("FlyHeight", kPropFlyHeight, flyHeight, 0);
  RegisterProperty("MaxCamDistance", kPropMaxCamDistance, maxCamDistance, 0);
  RegisterProperty("MinCamDistance", kPropMinCamDistance, minCamDistance, 0);
  RegisterProperty("MinAngle", kPropMinAngle, minAngle, 0);
  RegisterProperty("MaxYaw", kPropMaxYaw, maxYaw, 0);
  RegisterStringProperty("AmbientSfx", kPropAmbientSfx, "sfx/ambient_field", 0);
  RegisterStringProperty("Ambient2Sfx", kPropAmbient2Sfx, "sfx/ambient_cicada", 0);

  // The seed is the tick count, so the ambient levels and the drops differ from run to run.
  random.Seed(platform::TickCount());
  cInterpreter* interpreter = GetInterpreter();
  // Commands belong to the type, not to the object: a second world finds GAMEWORLD registered and
  // adds nothing.
  if (interpreter && !interpreter->IsTypeRegistered(GetType())) RegisterCommands();
}

cGameWorld::~cGameWorld() {
  // Shutdown nulls the pointers it deletes, so the tests below skip them. Without prototypes it
  // returns at once, and the rest of this destructor does the work.
  Shutdown();
  if (gameInterface) {
    if (cInterface* root = cInterface::GetInstance()) root->RemoveObject(gameInterface);
    delete gameInterface;
    gameInterface = nullptr;
  }
  // Without prototypes Shutdown leaves the bodies (a staged scene): they go down with the world.
  DeleteAllBodies();
  prototypes.DeleteAll();
  prototypes.byName.Free();
  prototypes.byKey.Free();
  particleSystems.DeleteAll();
  particleSystems.byName.Free();
  particleSystems.byKey.Free();
  // Freed after the bodies, because deleting a light still takes its record out of this list.
  lightList.Free();
  if (layer) {
    // The renderer has to let go of the layer before it is deleted, or it would keep a dangling
    // pointer.
    if (cRenderer* renderer = GetRenderer()) renderer->RemoveLayer(layer);
    delete layer;
    layer = nullptr;
  }
  delete physicsWorld;
  physicsWorld = nullptr;
}

void cGameWorld::RegisterCommands() {
  cInterpreter* interpreter = GetInterpreter();
  if (!interpreter) return;
  // The words after the command's name stand for its arguments, which ExecuteCommand reads by
  // position from 0.
  interpreter->AddCommand(this, kCmdSpawnEntity, "SpawnEntity entity class");
  interpreter->AddCommand(this, kCmdDespawnEntity, "DespawnEntity entity");
  interpreter->AddConstant(this, kFogNone, "fog_none");
  interpreter->AddConstant(this, kFogLinear, "fog_linear");
  interpreter->AddConstant(this, kFogExponential, "fog_exponential");
}

void cGameWorld::ExecuteCommand(cCommand* command) {
  if (!command) return;
  switch (command->GetId()) {
    case kCmdSpawnEntity:
      SpawnEntity(command->GetArgument(0)->GetText(), command->GetArgument(1)->GetText());
      return;
    case kCmdDespawnEntity: DespawnEntity(command->GetArgument(0)->GetText()); return;
    default: cBody::ExecuteCommand(command); return;
  }
}

// Carries the member's present value into the property; CommitProperty goes the other way.
void cGameWorld::UpdateProperty(cProperty* property) {
  const int32_t id = property->GetId();
  switch (id) {
    case kPropFogType: property->SetValue(static_cast<float>(fogType), 0); return;
    case kPropFogColor: {
      char text[16];
      // Written without padding: 0xFF000000 gives ff000000, but 0x00102030 gives 102030, which
      // reads back as the same number. Eight digits and the terminator fit the buffer.
      FormatText(text, "%x", static_cast<unsigned>(fogColor));
      property->SetText(text);
      return;
    }
    case kPropOffset: property->SetVector3(offset.x, offset.y, offset.z); return;
    case kPropAmbientSfx:
    // The property text is the only place these names are kept, so there is no member to copy
    // from. StepAmbient reads the text when it starts the channel.
    case kPropAmbient2Sfx: return;
    default: break;
  }
  if (float* member = FloatMember(id)) {
    property->SetValue(*member, 0);
    return;
  }
  cBody::UpdateProperty(property);
}

void cGameWorld::CommitProperty(cProperty* property) {
  const int32_t id = property->GetId();
  // A property without values counts as 0.
  const float first = property->GetCount() > 0 ? property->GetValue(0) : 0.0f;
  bool handled = true;
  switch (id) {
    case kPropFogType: fogType = TruncToInt(first); break;
    case kPropFogColor: fogColor = static_cast<ARGB>(cArgument::ReadHex(property->GetText().CStr())); break;
    case kPropOffset: {
      // Missing components become 0, so a property holding just 5 and 6 gives the offset (5, 6,
      // 0).
      auto value = [property](int32_t i) { return i < property->GetCount() ? property->GetValue(i) : 0.0f; };
      offset = cVector3(value(0), value(1), value(2));
      break;
    }
    case kPropAmbientSfx:
    case kPropAmbient2Sfx: break;
    default: {
      float* member = FloatMember(id);
      if (member) *member = first;
      handled = member != nullptr;
      break;
    }
  }
  if (!handled) cBody::CommitProperty(property);
  // On a world already set up this reapplies the fog and empties the accumulator, so a changed fog
  // value shows at once. Before set-up the value is merely stored, as a Setup here would build the
  // scene too early.
  if (setUp.load()) Setup();
}

// --- prototypes, spawning and deleting

void cGameWorld::CreatePrototypes() {
  // A second call does nothing until Shutdown has lowered the flag again.
  if (prototypesCreated.load()) return;
  layer = new cLayer;
  if (layer) {
    layer->SetKey(kLayerSortKey);
    // Stays hidden until Setup has a whole scene to show.
    layer->SetVisible(false);
    if (cRenderer* renderer = GetRenderer()) renderer->AddLayer(layer);
  }
  physicsWorld = new cPhysicsWorld;
  for (const PrototypeMaker& maker : kPrototypes) {
    cBody* prototype = maker.make();
    if (!prototype) continue;
    prototype->SetName(maker.tag);
    // Saved connections of every class come back when a save is loaded.
    prototype->RegisterCommandsOnce();
    prototypes.Add(prototype);
  }
  // Raised after the layer, the physics world and the prototypes exist, since Update takes it to
  // mean that the world is built.
  prototypesCreated.store(true);
  entityListChanged.store(true);
  LockProperty("Position");
  LockProperty("Direction");
}

cBody* cGameWorld::GetPrototype(const cString& className) const {
  cSearchable* found = prototypes.Find(className);
  // A find counts only if its name equals the one asked for. FindBody and the particle lookups
  // make the same check.
  return found && cString::Equals(found->name, className) ? static_cast<cBody*>(found) : nullptr;
}

// Returns null for an unknown class or a failed spawn. The new body becomes a child of the world,
// which deletes it later through RemoveAndDelete; callers keep a borrowed pointer.
cBody* cGameWorld::SpawnEntity(const cString& entityName, const cString& className) {
  platform::ScopedLock guard(lock);
  cBody* prototype = GetPrototype(className);
  if (!prototype) {
    Log(cString("Cannot spawn entity. Body class '") + className + "' not found.", 3);
    return nullptr;
  }
  cBody* body = prototype->Spawn(entityName);
  if (body) {
    body->OnSpawn();
    body->AttachTo(this, body->name);
    // The layer lights the scene from this list, so a light's record joins it here and must leave
    // it again in RemoveAndDelete.
    if (IsClass(body, "LIGHT")) lightList.Add(static_cast<ceLight*>(body)->GetLightRecord());
    // Group membership is asked after OnSpawn and AttachTo, so a group joined during either still
    // counts. A physics entity outside the group is left out of the simulation.
    if (physicsWorld && body->IsInGroup("PhysicsEntities")) {
      if (auto* entity = dynamic_cast<cPhysicsEntity*>(body)) physicsWorld->AddEntity(entity);
    }
  }
  entityListChanged.store(true);
  return body;
}

// Takes ownership of the system in every case: the holder gets it, or it is deleted here. After
// the call a caller may use its pointer only once it has found the holder, as
// CreateParticlePresets does.
void cGameWorld::SpawnParticleHolder(cParticleSystem* system, const cString& holderName) {
  auto* holder = dynamic_cast<ceParticleHolder*>(SpawnEntity(holderName, "PARTICLEHOLDER"));
  if (!holder) {
    delete system;
    return;
  }
  holder->SetParticleSystem(system);
  // An empty holder isn't marked for saving.
  if (system) {
    holder->SetSaved(true);
    holder->MarkParentsPersistent();
  }
}

// Expects the caller to hold the lock. The order matters: the body leaves the light list, the
// physics world, the cached pointers and its parent while it is still whole, and is deleted last.
void cGameWorld::RemoveAndDelete(cBody* body) {
  if (IsClass(body, "LIGHT")) {
    cLightRecord* record = static_cast<ceLight*>(body)->GetLightRecord();
    lightList.RemoveValue(record);
  }
  if (physicsWorld) {
    // The Contains test is needed because SpawnEntity adds just the members of PhysicsEntities, so
    // a physics entity may never have been added.
    if (auto* entity = dynamic_cast<cPhysicsEntity*>(body); entity && physicsWorld->Contains(entity)) {
      physicsWorld->RemoveEntity(entity);
    }
  }
  ForgetBody(body);
  if (body->GetParent() == this) RemoveChild(body);
  delete body;
}

void cGameWorld::DespawnEntity(const cString& entityName) {
  platform::ScopedLock guard(lock);
  // An unknown name deletes nothing, though the entity list is still flagged as changed.
  if (cBody* body = FindBody(entityName)) RemoveAndDelete(body);
  entityListChanged.store(true);
}

void cGameWorld::DeleteBody(cBody* body) {
  platform::ScopedLock guard(lock);
  if (body) RemoveAndDelete(body);
  entityListChanged.store(true);
}

void cGameWorld::DeleteAllBodies() {
  {
    // Tokens and fields point at each other; going down together, neither may reach the other.
    platform::ScopedLock guard(lock);
    for (int32_t i = 0; i < GetChildCount(); ++i) {
      cModule* child = GetChildAt(i);
      if (auto* token = dynamic_cast<ceToken*>(child)) token->DetachFromFields();
      if (auto* field = dynamic_cast<ceField*>(child)) field->ClearSlots();
    }
  }
  for (;;) {
    platform::ScopedLock guard(lock);
    // The lock is taken anew for each body, so other threads can get in between two deletions. The
    // count is therefore read afresh each round instead of being kept.
    const int32_t count = GetChildCount();
    if (count == 0) break;
    cModule* last = GetChildAt(count - 1);
    if (auto* body = dynamic_cast<cBody*>(last)) {
      RemoveAndDelete(body);
    } else {
      // A child that isn't a body has no light record, physics entry or cached pointer to undo, so
      // removing and deleting it is enough.
      RemoveChild(last);
      delete last;
    }
    entityListChanged.store(true);
  }
}

cBody* cGameWorld::FindBody(const cString& bodyName) const {
  cModule* found = FindChild(bodyName);
  return found && cString::Equals(found->name, bodyName) ? dynamic_cast<cBody*>(found) : nullptr;
}

cParticleSystem* cGameWorld::FindParticleSystem(const cString& holderName) const {
  // A body of this name hides a named system: if it isn't a particle holder the answer is null,
  // without a look at particleSystems.
  if (cBody* body = FindBody(holderName)) {
    auto* holder = IsClass(body, "PARTICLEHOLDER") ? dynamic_cast<ceParticleHolder*>(body) : nullptr;
    return holder ? holder->GetParticleSystem() : nullptr;
  }
  auto* entry = static_cast<cNamedParticleSystem*>(particleSystems.Find(holderName));
  return entry && cString::Equals(entry->name, holderName) ? entry->system : nullptr;
}

void cGameWorld::AddParticleSystem(const cString& systemName, cParticleSystem* system) {
  auto* entry = static_cast<cNamedParticleSystem*>(particleSystems.Find(systemName));
  if (!entry || !cString::Equals(entry->name, systemName)) {
    entry = new cNamedParticleSystem;
    if (!entry) return;
    entry->name = systemName;
    particleSystems.Add(entry);
  }
  // The entry just points at the system, so giving a name a new system doesn't delete the old one.
  entry->system = system;
}

// Drops the pointers held to a body about to be deleted, here and in the collectibles, ray casts,
// actors, level and editor. A new member that caches a body needs its own line here, or it dangles
// after the deletion.
void cGameWorld::ForgetBody(const cBody* body) {
  auto inside = [body](const cModule* cached) {
    // Deleting a body takes its subtree along, so a pointer to something beneath it has to go as
    // well.
    return cached && (static_cast<const cModule*>(body) == cached || body->IsAncestorOf(cached));
  };
  if (inside(camera)) camera = nullptr;
  if (inside(explosionLight)) explosionLight = nullptr;
  if (inside(projectileLight)) projectileLight = nullptr;
  if (inside(extraLight)) extraLight = nullptr;
  if (inside(gameRayCast)) gameRayCast = nullptr;
  if (inside(boardGrid)) boardGrid = nullptr;
  if (inside(foliageBody)) foliageBody = nullptr;
  if (inside(playerActor)) playerActor = nullptr;
  if (inside(enemyActor)) enemyActor = nullptr;
  if (inside(hoveredBody)) hoveredBody = nullptr;
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    cModule* child = GetChildAt(i);
    if (child == body) continue;
    if (auto* collectible = dynamic_cast<ceCollectible*>(child)) collectible->ForgetBody(body);
    if (auto* ray = dynamic_cast<ceMouseRayCast*>(child)) ray->ForgetBody(body);
    if (auto* actor = dynamic_cast<ceActor*>(child)) actor->ForgetFaceTarget(body);
  }
  if (cLevel* level = cGame::CurrentLevel()) level->ForgetBody(body);
  // The editor's objects of the body and its subtree go before the body does.
  if (cEditor* editor = cEditor::GetInstance()) editor->ForgetBody(body);
}

// --- events

void cGameWorld::OnEvent(cInterfaceObject* sender, int32_t event, int32_t userId, float a, float b, void* c) {
  if (userId != 0) return;
  cLevel* level = cGame::CurrentLevel();
  const bool running = level && level->IsStarted();
  switch (event) {
    case 3: {
      // The button number arrives as a float in a. Event 3 presses a button and event 4 lets it
      // go, as rightButtonHeld shows.
      const int32_t button = TruncToInt(a);
      if (button == 0) {
        if (!gameRayCast) return;
        // All collectibles touched by the ray get the click, not just the nearest, and the level
        // pushes its token afterwards in the same event.
        for (int32_t i = 0; i < gameRayCast->GetContactCount(); ++i) {
          cPhysicsEntity* other = gameRayCast->GetContact(i).GetOther(gameRayCast);
          if (IsClass(other, "COLLECTIBLE")) static_cast<ceCollectible*>(other)->Click();
        }
        if (running) level->PushToken();
      } else if (button == 2) {
        if (running) level->OnRightClick();
        // Set even when no level is running, so that it matches the button itself.
        rightButtonHeld = true;
      }
      return;
    }
    case 4:
      if (TruncToInt(a) == 2) rightButtonHeld = false;
      return;
    // Swallowed here instead of going on to the interface like the other events.
    case 10: return;
    default:
      if (gameInterface) gameInterface->OnEvent(sender, event, 0, a, b, c);
      return;
  }
}

// --- set-up

void cGameWorld::ResetFog() {
  fogType = kFogNone;
  fogColor = 0xFF000000u;
  fogStart = 0.0f;
  fogEnd = 1000.0f;
}

void cGameWorld::ApplyFogToLayer() {
  if (!layer) return;
  // The clear colour follows fogColor whether or not fog is on.
  layer->SetClearColor(fogColor);
  if (fogType == kFogLinear) {
    layer->SetLinearFog(fogStart, fogEnd, fogColor);
  } else {
    layer->DisableFog();
  }
  layer->SetLights(&lightList);
}

void cGameWorld::SetEffectorParameters() {
  for (int32_t i = 0; i < kEffectorCount; ++i) {
    effectors[i].SetAcceleration(kEffectorSettings[i].acceleration);
    effectors[i].SetTarget(kEffectorSettings[i].target, kEffectorSettings[i].rate);
  }
}

// The first call after Clear builds the scene. Calls while setUp is raised, such as those from
// CommitProperty, just reapply the fog and empty the accumulator.
void cGameWorld::Setup() {
  ApplyFogToLayer();
  if (!setUp.load()) {
    // Both sounds fade in from silence: 0.6 at 0.3 a second takes 2 seconds, 0.4 at 0.05 a second
    // takes 8. After that StepAmbient draws its own targets.
    ambient[0].volume = 0.0f;
    ambient[0].target = 0.6f;
    ambient[0].speed = 0.3f;
    ambient[1].volume = 0.0f;
    ambient[1].target = 0.4f;
    ambient[1].speed = 0.05f;

    // The last CAMERA in name order.
    for (int32_t i = 0; i < GetChildCount(); ++i) {
      cModule* child = GetChildAt(i);
      if (IsClass(child, "CAMERA")) camera = dynamic_cast<ceCamera*>(child);
    }
    if (!camera) {
      camera = dynamic_cast<ceCamera*>(SpawnEntity("Camera", "CAMERA"));
      // Forced, because a camera spawned just now has no framing of its own yet.
      SetBoardCamera(true);
    }

    struct NamedLight {
      const char* name;
      // A pointer to member, so one loop can fill three different fields.
      ceLight* cGameWorld::*member;
    };
    static const NamedLight kLights[] = {{"ExplosionLight", &cGameWorld::explosionLight},
                                         {"ProjectileLight", &cGameWorld::projectileLight},
                                         {"ExtraLight", &cGameWorld::extraLight}};
    for (const NamedLight& named : kLights) {
      if (FindBody(named.name)) continue;
      auto* light = dynamic_cast<ceLight*>(SpawnEntity(named.name, "LIGHT"));
      this->*named.member = light;
      if (!light) continue;
      light->SetPositionXYZ(0.0f, 0.0f, -10.0f);
      light->GetLightRecord()->type = cLightRecord::kNone;
      if (layer) layer->SetLights(&lightList);
    }

    if (!gameRayCast) {
      gameRayCast = dynamic_cast<ceMouseRayCast*>(SpawnEntity("GameRayCast", "MOUSERAYCAST"));
      if (gameRayCast) {
        gameRayCast->SetViewLayer(layer);
        for (const char* group : {"MouseDetectorSpheres", "Collectibles", "Helpers"}) gameRayCast->AddTargetGroup(group);
      }
    }

    SpawnFoliage();

    if (cLevel* level = cGame::CurrentLevel()) {
      SpawnActors();
      level->BuildBoard();
      if (!boardGrid) {
        boardGrid = dynamic_cast<ceGrid*>(SpawnEntity("gamegrid", "GRID"));
        if (boardGrid) {
          // BoardHover measures the pointer from this position and takes it as the middle of the
          // board, so the grid must sit at the board's centre.
          boardGrid->SetPosition(level->GetBoardCenter());
          boardGrid->SetActive(false);
        }
      }
      if (level->IsMenuMode()) {
        // Picks the menu framing in SetBoardCamera and also switches BoardHover off.
        boardView = true;
      } else {
        boardView = false;
        if (gameInterface) gameInterface->SetMode(cGameInterface::kModeLevelStart);
        boardCameraMode = kBoardCameraPlay;
      }
    }

    SetEffectorParameters();
    SetBoardCamera(false);
    if (layer) {
      // Emptied first so that the world stands in the layer once, even if CreateParticlePresets
      // has added it before.
      layer->ClearObjects();
      layer->AddObject(this);
      layer->SetVisible(true);
    }
  }
  // Raised once the scene is complete, since Update treats the world as ready from this moment.
  setUp.store(true);
  // Time gathered before the scene stood is dropped; otherwise the first frame would run it off as
  // a burst of physics steps.
  accumulator = 0.0f;
}

void cGameWorld::SpawnFoliage() {
  auto* grass = new cFoliage;
  if (!grass) return;
  grass->SetTextureNameAll("Particles/foliage_grass_01", 0);
  grass->SetMaterialNameAll("SYSTEM/xblendedlighted");
  auto* body = new cBody;
  if (!body) {
    delete grass;
    return;
  }
  body->SetSaved(true);
  body->AddModel(grass);
  grass->SetOwner(body);
  body->SetActive(true);
  {
    // This body is made by hand and not through SpawnEntity, so the lock and the changed flag have
    // to be handled here.
    platform::ScopedLock guard(lock);
    body->AttachTo(this, body->name);
    body->MarkParentsPersistent();
    entityListChanged.store(true);
  }
  // Must be set before RebuildFoliage, which reaches the grass through this pointer.
  foliageBody = body;
  RebuildFoliage();
}

cFoliage* cGameWorld::GetFoliage() const {
  return foliageBody && foliageBody->GetModelCount() > 0 ? dynamic_cast<cFoliage*>(foliageBody->GetModel(0))
                                                        : nullptr;
}

void cGameWorld::RebuildFoliage() {
  cFoliage* grass = GetFoliage();
  if (!grass) return;
  // The blades are rebuilt from nothing, so repeated calls don't pile them up.
  grass->ClearBlades();
  cInterpreter* interpreter = GetInterpreter();
  cGroup* controls = interpreter ? interpreter->GetGroup("FoliageControls") : nullptr;
  for (int32_t i = 0; controls && i < controls->GetMemberCount(); ++i) {
    auto* control = dynamic_cast<ceFoliageControl*>(controls->GetMember(i));
    if (!control) continue;
    const int32_t shape = TruncToInt(control->GetProperty("Shape"));
    const cVector3 p = control->GetPosition();
    // The blades' direction is the second row of the control's matrix, so turning the control
    // tilts its grass.
    const cVector3 direction = control->GetLocalMatrix().GetRow(1);
    const float param0 = control->GetProperty("ShapeParam0");
    const float param1 = control->GetProperty("ShapeParam1");
    const int32_t function = TruncToInt(control->GetProperty("Function"));
    const ARGB colour = static_cast<ARGB>(cArgument::ReadHex(control->GetStringProperty("Color").CStr()));
    const float maxSize = control->GetProperty("MaxSize");
    const float minSize = control->GetProperty("MinSize");
    const int32_t slot = TruncToInt(control->GetProperty("Slot"));
    const int32_t count = TruncToInt(control->GetProperty("Count"));
    if (shape == 0) {
      // The two parameters are full side lengths about the control's position: x = 10 with a first
      // parameter of 4 covers 8 to 12.
      grass->AddBladesInRectangle(count, slot, minSize, maxSize, colour, function, p.x - param0 / 2.0f,
                                  p.x + param0 / 2.0f, p.y - param1 / 2.0f, p.y + param1 / 2.0f, p.z, direction);
    } else if (shape == 1) {
      // Here the first parameter is a diameter, halved into the radius, and the second isn't used.
      grass->AddBladesInCircle(count, slot, minSize, maxSize, colour, function, p.x, p.y, p.z, param0 / 2.0f,
                               direction);
    }
  }
  // Sorted once, after the blades of all controls are in.
  grass->SortBlades();
}

void cGameWorld::Face(ceActor* actor, const cVector3& from, const cVector3& to) {
  const cVector3 d = Normalised(to - from);
  // When both points coincide the direction comes out as zero, and the actor keeps the one it has.
  if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return;
  actor->SetDirection(d);
}

void cGameWorld::SpawnActors() {
  cLevel* level = cGame::CurrentLevel();
  cBody* wpPlayer = FindBody("wp_player");
  cBody* wpEnemy = FindBody("wp_enemy");
  playerActor = nullptr;
  enemyActor = nullptr;
  // Without wp_player the level gets no player actor, and an enemy then isn't turned towards
  // anything.
  if (wpPlayer) {
    playerActor = dynamic_cast<ceActor*>(SpawnEntity("player", "ACTOR"));
    if (playerActor) {
      ceActor::SetActorClass(playerActor, "quillaven", false);
      playerActor->SetPosition(wpPlayer->GetPosition());
      if (wpEnemy) Face(playerActor, wpPlayer->GetPosition(), wpEnemy->GetPosition());
    }
  }
  // Other level types start without an enemy; SpawnEnemyActor can bring one in later.
  if (level && (TypeIs(level, "battle") || TypeIs(level, "survival"))) {
    enemyActor = dynamic_cast<ceActor*>(SpawnEntity("enemy", "ACTOR"));
    if (enemyActor) {
      ceActor::SetActorClass(enemyActor, level->GetStringProperty("Enemy"), false);
      if (wpEnemy) {
        enemyActor->SetPosition(wpEnemy->GetPosition());
        if (wpPlayer) Face(enemyActor, wpEnemy->GetPosition(), wpPlayer->GetPosition());
      }
    }
  }
}

// Brings in an enemy whose class may still be loading when this returns. Until the actor reports
// ready, IsEnemyLoading is true and GetReadyEnemy gives null, so callers have to poll.
void cGameWorld::SpawnEnemyActor(const cString& actorClass) {
  cBody* wpPlayer = FindBody("wp_player");
  cBody* wpEnemy = FindBody("wp_enemy");
  enemyActor = dynamic_cast<ceActor*>(SpawnEntity("enemy", "ACTOR"));
  if (!enemyActor) return;
  // Off the job thread the actor's own job applies the class; a deleted actor withdraws it.
  ceActor::SetActorClass(enemyActor, actorClass, true);
  if (!wpEnemy) {
    enemyActor = nullptr;
    return;
  }
  enemyActor->SetPosition(wpEnemy->GetPosition());
  if (auto* beam = dynamic_cast<ceCollectible*>(SpawnEntity("ultrabeam", "COLLECTIBLE"))) {
    beam->SetClassID(12);
    beam->SetSubIndex(1);
    beam->SetPosition(wpEnemy->GetPosition() + cVector3(6.0f, 9.0f, 6.0f));
    beam->SetColor(0xFFC08040u);
    beam->SetParam(1.0f);
  }
  if (wpPlayer) Face(enemyActor, wpEnemy->GetPosition(), wpPlayer->GetPosition());
}

ceActor* cGameWorld::GetReadyEnemy(bool evenWhenNotSetUp) const {
  if (!enemyActor || !enemyActor->IsReady()) return nullptr;
  // Before set-up an enemy that is ready is withheld unless the caller asks for it explicitly.
  return setUp.load() || evenWhenNotSetUp ? enemyActor : nullptr;
}

bool cGameWorld::IsEnemyLoading() const { return enemyActor && !enemyActor->IsReady(); }

void cGameWorld::ApplyChallengeTokenLevels() {
  cLevel* level = cGame::CurrentLevel();
  if (!level || !(TypeIs(level, "timed") || TypeIs(level, "survival"))) return;
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    cModule* child = GetChildAt(i);
    if (!IsClass(child, "TOKEN")) continue;
    auto* token = static_cast<ceToken*>(child);
    const int32_t kind = token->GetKindIndex();
    // The level has one property per kind from 0 to 9: kind 3 reads Challenge_TokenLevel3. Tokens
    // of other kinds keep their level.
    if (kind < 0 || kind > 9) continue;
    token->SetLevel(TruncToInt(level->GetProperty(cString("Challenge_TokenLevel") + cString::FromInt(kind))));
    // Loaded after SetLevel so that the picture belongs to the new level.
    token->LoadImage();
  }
}

void cGameWorld::ClearTokens() {
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    cModule* child = GetChildAt(i);
    if (!IsClass(child, "TOKEN")) continue;
    auto* token = static_cast<ceToken*>(child);
    const int32_t state = token->GetState();
    // Tokens in play dissolve, those already dissolving and previews are left alone, and the rest
    // vanish. Nothing is deleted here, so the children can be walked by index.
    if (state == ceToken::kAppearing || state == ceToken::kSettled) {
      token->Dissolve();
    } else if (state != ceToken::kDissolving && state != ceToken::kPreview) {
      token->Vanish();
    }
  }
}

void cGameWorld::OrientParticlesToCamera() {
  if (!camera) return;
  cInterpreter* interpreter = GetInterpreter();
  cGroup* holders = interpreter ? interpreter->GetGroup("ParticleHolders") : nullptr;
  for (int32_t i = 0; holders && i < holders->GetMemberCount(); ++i) {
    auto* holder = dynamic_cast<ceParticleHolder*>(holders->GetMember(i));
    if (holder && holder->GetParticleSystem()) holder->GetParticleSystem()->SetBasisFromMatrix(camera->GetWorldMatrix());
  }
}

// Called every frame by Update, so the camera keeps aiming at the framing chosen here. Force
// reframes even where a cinematic or a won level would leave the camera alone.
void cGameWorld::SetBoardCamera(bool force) {
  if (!camera) return;
  if (editing.load()) {
    camera->SetMode(ceCamera::kStatic);
    return;
  }
  cLevel* level = cGame::CurrentLevel();
  if (!level) return;
  camera->SetMode(ceCamera::kFollow);
  // Without boardView or force, a cinematic keeps its own camera. So does a won level if its type
  // is scroll or its name is level_1_20; other won levels are still reframed.
  bool reframe = boardView || force;
  if (!reframe && !(gameInterface && gameInterface->IsCinematic())) {
    const bool won = gameInterface && gameInterface->IsLevelWon();
    reframe = !won || !(TypeIs(level, "scroll") || cString::EqualsText(level->GetLevelName(), "level_1_20"));
  }
  if (!reframe) return;
  camera->FinishMoves();
  cVector3 eye;
  cVector3 target;
  // A limit this high lets the camera follow almost at once; the start framings below lower it to
  // 20 or 25 for a visible glide.
  float maxSpeed = 1000.0f;
  if (boardCameraMode != kBoardCameraStart) {
    if (boardView) {
      eye = cVector3(20.0f, 80.0f, -40.0f);
      target = cVector3(15.0f, -40.0f, -25.0f);
    } else {
      eye = cVector3(0.0f, 110.0f, -75.0f);
      target = cVector3(0.0f, 0.0f, -20.0f);
    }
  } else if (TypeIs(level, "potion") || TypeIs(level, "scroll") || TypeIs(level, "timed")) {
    eye = cVector3(12.0f, 62.5f, -92.5f);
    target = cVector3(14.0f, 5.0f, 0.0f);
    maxSpeed = 20.0f;
  } else {
    cRenderer* renderer = GetRenderer();
    const int32_t virtualWidth = renderer ? renderer->GetVirtualWidth() : 0;
    // A virtual width below 1920 moves the eye back by half of the excess: 1440 gives k = 1.333
    // and f = 1.167, so the eye goes from (0, 82.5, -87.5) to about (0, 96.3, -102.1). Wider views
    // keep f = 1.
    float k = virtualWidth > 0 ? 1920.0f / static_cast<float>(virtualWidth) : 1.0f;
    if (k < 1.0f) k = 1.0f;
    const float f = (k - 1.0f) * 0.5f + 1.0f;
    eye = cVector3(0.0f, 82.5f * f, -87.5f * f);
    target = cVector3(0.0f, 3.0f, 0.0f);
    maxSpeed = 25.0f;
  }
  camera->SetWantedPosition(eye, false);
  camera->SetTarget(target, false);
  camera->SetFollowLimit(maxSpeed);  // and the follow rate 0.6
}

// --- clearing and shutdown

void cGameWorld::WaitForFrames() const {
  cJobHandler* jobs = cJobHandler::GetInstance();
  // A thread that runs the frames itself would be waiting for its own work to end, so only the job
  // thread waits.
  if (!jobs || !jobs->IsJobThread()) return;
  cRenderer* renderer = GetRenderer();
  // busy counts the Update and Transform calls under way, and the renderer is asked separately
  // about the frame it is drawing.
  while (updating.load() || busy.load() > 0 || (renderer && renderer->IsInsideFrame())) {
    // A request to quit ends the wait early, as the frames may no longer come to an end.
    if (jobs->IsQuitRequested()) return;
    platform::SleepMs(kClearPollMs);
  }
}

void cGameWorld::StopAmbient(Ambient& sound) {
  if (sound.channel) sound.channel->Stop();
  // With the channel gone, the next StepAmbient starts the sound again from its property.
  sound.channel = nullptr;
}

void cGameWorld::Clear() {
  // Nothing of the world is drawn or updated any more before anything of it is deleted.
  clearing.store(true);
  setUp.store(false);
  if (layer) layer->SetVisible(false);
  if (gameInterface) {
    gameInterface->SetHidden(true);
    // A load lays the interface out and resets its story on this thread from here on: the frames
    // leave it alone until the load hands back.
    cJobHandler* jobs = cJobHandler::GetInstance();
    if (jobs && jobs->IsJobThread()) gameInterface->SetFrameUpdateHeld(true);
  }
  // Comes after the flags and before the first deletion: a frame already running is waited for,
  // and a later one sees clearing and turns back.
  WaitForFrames();

  DeleteAllBodies();
  StopAmbient(ambient[0]);
  StopAmbient(ambient[1]);
  // The effectors still point at systems that went down with their holders, so they are emptied
  // before clearing is lowered and Apply can run again.
  for (cpeField& effector : effectors) effector.ClearSystems();
  rainSystem = nullptr;
  if (layer) layer->RemoveObject(this);
  hoveredBody = nullptr;
  if (gameInterface) {
    gameInterface->SetMode(cGameInterface::kModeOff);
    gameInterface->ResetStory();
    gameInterface->SetHidden(true);
  }
  camera = nullptr;
  explosionLight = projectileLight = extraLight = nullptr;
  gameRayCast = nullptr;
  boardGrid = nullptr;
  foliageBody = nullptr;
  playerActor = enemyActor = nullptr;
  if (layer) layer->ClearObjects();
  // Sets the count to zero and keeps the storage for the next scene's lights.
  lightList.count = 0;
  if (physicsWorld) physicsWorld->Clear();
  if (GetChildCount() > 0) Log("Warning! Some world object were not cleared!", 0);
  // A pause doesn't carry over into the next scene.
  paused.store(false);
  // Lowered last. From here Update runs again, but with setUp down it just keeps the layer and the
  // interface hidden.
  clearing.store(false);
}

void cGameWorld::Shutdown() {
  // Makes a second call harmless, such as the destructor's after an explicit shutdown.
  if (!prototypesCreated.load()) return;
  Clear();
  if (gameInterface) {
    if (cInterface* root = cInterface::GetInstance()) root->RemoveObject(gameInterface);
    delete gameInterface;
    gameInterface = nullptr;
  }
  DeleteAllBodies();
  prototypes.DeleteAll();
  if (layer) {
    if (cRenderer* renderer = GetRenderer()) renderer->RemoveLayer(layer);
    delete layer;
    layer = nullptr;
  }
  delete physicsWorld;
  physicsWorld = nullptr;
  // Allows CreatePrototypes to build everything anew.
  prototypesCreated.store(false);
}

// --- particle presets

void cGameWorld::CreateParticlePresets() {
  // Gives a sound that failed to start another try, since StepAmbient doesn't retry while this is
  // set.
  ambient[0].failed = false;
  ambient[1].failed = false;
  if (layer) layer->AddObject(this);
  for (const Preset& preset : kPresets) {
    // The cast gives the two branches of the conditional a common type; without it the pointer
    // types wouldn't match.
    cpsDynamic* system = preset.grains ? static_cast<cpsDynamic*>(new cpsGrains) : new cpsFlow;
    if (!system) continue;
    // Comes before InitParticles, which fills as many particles as the capacity says.
    system->Resize(preset.capacity);
    SpawnParticleHolder(system, preset.name);
    if (!FindBody(preset.name)) continue;  // the holder took the system down with it
    system->SetTextureNameAll(preset.texture, 0);
    system->SetMaterialNameAll(preset.material);
    if (auto* flow = dynamic_cast<cpsFlow*>(system)) {
      cCharacteristic& sizes = flow->GetSizeCurve();
      sizes.Clear();
      // Pairs lie flat in the array: for ps_smoke, {0, 3, 1, 5} adds 3 at key 0 and 5 at key 1.
      for (int32_t i = 0; i < preset.sizeCount; ++i) sizes.AddValue(preset.sizes[2 * i], preset.sizes[2 * i + 1]);
      flow->SetFadeTimes(preset.fadeIn, preset.fadeOut);
      system->GetDynamicsTemplate().life = preset.life;
      system->GetDynamicsTemplate().spin = preset.spin;
      // This preset alone gets its own colours: opaque orange-red at first, dark grey at about a
      // third of full alpha by 0.3, and fully transparent at the end.
      if (cString::EqualsText(cString(preset.name), "ps_blursmoke")) {
        cColorGradient& colours = flow->GetGradient();
        colours.Clear();
        colours.AddColor(0.0f, 0xFFFF4020u);
        colours.AddColor(0.3f, 0x5F101010u);
        colours.AddColor(1.0f, 0x00C0C0C0u);
      }
    }
    if (preset.sheet) {
      system->SetFramesPerRow(2);
      system->SetFrame(0);
    }
    if (preset.grains) {
      // All of the rain exists from the start; it stays switched off until the level's weather
      // switches it on.
      system->InitParticles(0, system->GetCapacity());
      system->SetVisible(false);
      rainSystem = system;
    }
    if (preset.effector >= 0) effectors[preset.effector].AddSystem(system);
  }
}

// --- the frame update

void cGameWorld::BoardHover() {
  cLevel* level = cGame::CurrentLevel();
  // The menu's board can't be hovered, and without a grid there is nothing to measure from.
  if (!level || !boardGrid || boardView || !gameRayCast) return;
  const cContact* contact = gameRayCast->FindContact(boardGrid);
  if (!contact) return;
  const cVector3 d = contact->point - boardGrid->GetPosition();
  // d turned about z by -3 pi / 4: the board's own (u, v).
  const float c = kBoardCos;
  const float s = -kBoardSin;
  // An offset of (0, -10) becomes about (-7.07, 7.07) in the board's frame.
  const float x = d.x * c - d.y * s;
  const float y = d.x * s + d.y * c;
  const int32_t n = level->GetBoardTokenCount();
  const float size = level->GetBoardSize();
  const float gap = level->GetBoardGap();
  // A board without cells, or cells without room, is hovered nowhere.
  const float tile = n > 0 ? (size - static_cast<float>(n + 1) * gap) / static_cast<float>(n) + gap : 0.0f;
  if (!(tile > 0.0f) || !std::isfinite(tile)) {
    // Kind 0 clears the hover.
    level->SetHover(0, 0, 0, 0);
    return;
  }
  auto cell = [&](float along) {
    // Tile is the step from one cell to the next, its gap included. With 5 cells, size 56 and gap
    // 1 it is (56 - 6) / 5 + 1 = 11, and the board's centre gives (0 - 1 + 28) / 11 = 2.45, so
    // cell 2, the middle one.
    const float at = (along - gap + size / 2.0f) / tile;
    // Points off the board are clamped to the nearest edge cell, so row and column stay within 0
    // to n - 1.
    if (!std::isfinite(at) || at <= 0.0f) return 0;
    if (at >= static_cast<float>(n - 1)) return n - 1;
    return TruncToInt(at);
  };
  const int32_t row = cell(x);
  const int32_t column = cell(y);
  int32_t kind = 0;
  int32_t index = 0;
  switch (level->GetTargetMode()) {
    case 0:
      // The side is judged by the unturned offset. On the board of 5 above, (0, -10) lies in row 1
      // and column 3; its negative y picks a column hover, kind 1 with index 3. With y at 0 or
      // above it would be a row hover of kind 2.
      if (d.y < 0.0f) {
        kind = 1;
        index = column;
      } else {
        kind = 2;
        index = row;
      }
      break;
    case 1: kind = 5; break;
    default: break;
  }
  level->SetHover(kind, index, row, column);
}

void cGameWorld::PickCollectibles() {
  if (!gameRayCast || (gameInterface && gameInterface->IsCinematic())) return;
  BoardHover();
  cBody* hit = gameRayCast->GetHit();
  // The hint is cleared once, as the pointer leaves a body. hoveredBody still holds the previous
  // hit here, so it must not be updated any earlier.
  if (!hit && hoveredBody && gameInterface) gameInterface->SetHintTitle(cString());
  for (int32_t i = 0; i < gameRayCast->GetContactCount(); ++i) {
    cPhysicsEntity* other = gameRayCast->GetContact(i).GetOther(gameRayCast);
    if (IsClass(other, "COLLECTIBLE")) static_cast<ceCollectible*>(other)->Highlight();
  }
  hoveredBody = hit;
  // Takes effect with the next physics step; the contacts used above were found for the previous
  // pointer position.
  gameRayCast->SetPointerPosition(pointerPosition);
}

void cGameWorld::DeleteFirstConfirmedRemoval() {
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    auto* body = dynamic_cast<cBody*>(GetChildAt(i));
    if (body && body->IsRemovalConfirmed()) {
      // Deleting changes the child list under this loop, so it stops after one. Update calls this
      // once per physics step, and further removals follow in later steps.
      DeleteBody(body);
      return;
    }
  }
}

void cGameWorld::StepAmbient(Ambient& sound, int32_t which, float dt, bool silent) {
  if (!sound.channel) {
    // A sound that couldn't be started isn't asked for again each frame.
    if (sound.failed) return;
    cSoundManager* sounds = cSoundManager::GetInstance();
    const cString name = GetStringProperty(which == 0 ? "AmbientSfx" : "Ambient2Sfx");
    sound.channel = sounds ? sounds->PlaySound(name, 0.0f, 0.0f, 1.0f, true) : nullptr;
    if (!sound.channel) sound.failed = true;
    return;
  }
  // The glide stands still while silent, so the sound later returns at the volume it had.
  if (silent) {
    sound.channel->SetVolume(0.0f);
    return;
  }
  float& v = sound.volume;
  const float w = sound.target;
  bool reached;
  // The volume moves towards its target at a steady speed; the direction decides which comparison
  // means arrival.
  if (w <= v) {
    v -= sound.speed * dt;
    reached = v <= w;
  } else {
    v += sound.speed * dt;
    reached = v >= w;
  }
  if (reached) {
    // Overshoot is cut off before the next glide is drawn. For draws from 0 to 1, targets run from
    // 0.4 to 0.8 for the first sound and 0.3 to 0.5 for the second, at speeds between 1/50 and 1/4
    // a second.
    v = w;
    sound.target = which == 0 ? (Draw() + 1.0f) * 0.4f : 0.3f + 0.2f * Draw();
    sound.speed = 1.0f / (50.0f - 46.0f * Draw());
  }
  sound.channel->SetVolume(v);
}

void cGameWorld::StepDrops(float dt) {
  // Exactly 0 means that no wait is running. This call then just draws one, 0.05 to 0.8 seconds
  // for draws from 0 to 1, and a drop follows when it has run out.
  if (dropTimer == 0.0f) {
    dropTimer = 0.05f + 0.75f * Draw();
    return;
  }
  dropTimer -= dt;
  if (dropTimer > 0.0f) return;
  dropTimer = 0.0f;
  // A draw of 0.18 gives 7 and the name wp_drop_07. A scene without that way point simply skips
  // this drop.
  const int32_t i = TruncToInt(40.0f * Draw());
  char name[16];
  FormatText(name, "wp_drop_%02d", static_cast<int>(i));
  cBody* wayPoint = FindBody(name);
  if (!wayPoint) return;
  auto* drop = dynamic_cast<ceCollectible*>(SpawnEntity("drop", "COLLECTIBLE"));
  if (!drop) return;
  drop->SetClassID(9);
  drop->SetTexture("particles/prtcl_drop");
  if (cSprite* sprite = drop->GetMainSprite()) sprite->SetTextureName("particles/prtcl_drop", 0, 0);
  const cVector3 to = wayPoint->GetPosition();
  drop->Launch(to, to - cVector3(0.0f, 0.0f, 80.0f), nullptr, 2.0f, ceCollectible::kAccelerating);
}

void cGameWorld::BuildView() {
  if (camera && layer) {
    // Brings the camera's matrix up to date before it is read for the view.
    camera->Transform(GetWorldMatrix(), true);
    cMatrix4 view = camera->GetWorldMatrix();
    const cVector3 p = camera->GetWorldMatrix().GetRow(3);
    const cVector3 r0 = view.GetRow(0);
    const cVector3 r1 = view.GetRow(1);
    const cVector3 r2 = view.GetRow(2);
    // The rotation is kept and the translation becomes minus the eye position times that rotation,
    // so the eye itself maps to the origin. With no rotation, an eye at (0, 110, -75) gives the
    // translation (0, -110, 75).
    view.SetRow(3, cVector3(-(p.x * r0.x + p.y * r1.x + p.z * r2.x), -(p.x * r0.y + p.y * r1.y + p.z * r2.y),
                            -(p.x * r0.z + p.y * r1.z + p.z * r2.z)));
    layer->GetView() = view;
  }
  if (gameInterface) gameInterface->SetHidden(false);
}

void cGameWorld::Update(float stepDt, float frameDt) {
  // Announced before the look at clearing, which Clear sets before it looks at this.
  busy.fetch_add(1);
  if (clearing.load()) {
    busy.fetch_sub(1);
    return;
  }
  const bool built = prototypesCreated.load();
  // Ready means built and set up; without it the scene isn't stepped, though time still runs
  // through the accumulator below.
  const bool ready = built && setUp.load();
  if (ready) updating.store(true);
  float t = stepDt;
  float f = frameDt;
  const bool isEditing = editing.load();
  if (!paused.load() && !isEditing) {
    if (ready && layer) layer->SetPaused(false);
    // A frame longer than kMaxStep is dropped, not shortened, so a long stall doesn't turn into a
    // jump of the world.
    if (t > kMaxStep) t = 0.0f;
  } else {
    if (ready) {
      if (isEditing) {
        for (int32_t i = 0; i < GetChildCount(); ++i) {
          cModule* child = GetChildAt(i);
          // While editing, animated children still get real time so that their motion can be
          // watched; the update of the whole world below passes zero.
          if (IsClass(child, "ANIMATED")) static_cast<cBody*>(child)->Update(t, f);
        }
      }
      if (layer) layer->SetPaused(true);
      cBody::Update(0.0f, 0.0f);
      if (physicsWorld) physicsWorld->Step();
      if (isEditing) {
        if (foliageBody) foliageBody->Update(f, f);
        if (gameInterface) gameInterface->HideFirstStoryPicture();
      }
    }
    // With both times at zero nothing is added to the accumulator, and the ambient sounds and
    // drops stand still.
    t = 0.0f;
    f = 0.0f;
  }

  if (ready) {
    if (cRenderer* renderer = GetRenderer()) {
      renderer->SetStatistic(cRenderer::kStatWorldObjects, GetChildCount());
    }
    for (int32_t index : kEffectorOrder) effectors[index].Apply(t);
    if (cInterface* root = cInterface::GetInstance()) pointerPosition = root->GetMousePosition();
    SetBoardCamera(false);
  }

  accumulator += t;
  if (accumulator < kPhysicsStep) {
    // Too little time for a physics step: the bodies still get the frame time, with a step of
    // zero.
    if (!isEditing) cBody::Update(0.0f, f);
  } else {
    // What is left over stays for the next frame. If the step were 0.01, a total of 0.025 would
    // run two steps and keep 0.005.
    while (accumulator >= kPhysicsStep) {
      if (ready) {
        if (physicsWorld) physicsWorld->Step();
        cBody::Update(kPhysicsStep, f);
        // Frame time is handed out with the first step alone; otherwise a frame of three steps
        // would count it three times.
        f = 0.0f;
        // Let go here, before the removal below can delete the actor.
        if (enemyActor && enemyActor->IsRemoved()) enemyActor = nullptr;
      }
      PickCollectibles();
      DeleteFirstConfirmedRemoval();
      // Subtracted even when the world isn't ready, or the loop would never end.
      accumulator -= kPhysicsStep;
    }
  }

  if (built) {
    if (!setUp.load()) {
      if (layer) layer->SetVisible(false);
      if (gameInterface) gameInterface->SetHidden(true);
    } else {
      StepAmbient(ambient[0], 0, t, false);
      cLevel* level = cGame::CurrentLevel();
      // From level_3_01 to level_3_20 the second ambient sound is held silent; level_3_07, for
      // example, sorts between the two.
      const bool quiet = level && cString::GreaterOrEqualText(level->GetLevelName(), "level_3_01") &&
                         SortsAtOrBefore(level->GetLevelName(), "level_3_20");
      StepAmbient(ambient[1], 1, t, quiet);
      OrientParticlesToCamera();
      ApplyFogToLayer();
      StepDrops(t);
      BuildView();
    }
  }
  // Lowered after the last use of the scene, since Clear may start deleting as soon as updating
  // and busy are both down.
  updating.store(false);
  busy.fetch_sub(1);
}

void cGameWorld::Transform(const cMatrix4& parentMatrix, bool draw) {
  // Counted like Update, and again before the look at clearing, so that Clear also waits for a
  // transform under way.
  busy.fetch_add(1);
  if (!clearing.load()) cBody::Transform(parentMatrix, draw);
  busy.fetch_sub(1);
}
