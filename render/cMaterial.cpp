/*
 * A material puts textures on its stages and keeps a user record with each of them, so that the
 * resource manager knows who holds what. Stage changes pass through one routine that drops the old
 * record before the new one is added. Local textures are listed under the material's name, carry a
 * record of their own with stage -1, and are deleted with the material. Code that touches textures
 * or their records takes the interpreter's table lock first and the resource lock second.
 */
#include "render/cMaterial.h"

#include <atomic>
#include <cmath>

#include "base/Maths.h"
#include "core/cCommand.h"
#include "core/cInterpreter.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"

namespace {

// Shared by all materials: mat0, mat1, ... until the resource manager names them.
std::atomic<int32_t> gMaterialCounter{0};

// Script numbers become integers by truncation toward zero; out-of-range values saturate.
bool ValidStage(int32_t stage) { return static_cast<uint32_t>(stage) < cMaterial::kStageCount; }

}  // namespace

cMaterial::cMaterial() {
  SetType("MATERIAL");
  // The counter is atomic, so materials made on different threads still get different names.
  name = cString("mat") + cString::FromInt(gMaterialCounter.fetch_add(1));
  allocations_.grow = 16;
  RegisterCommands();
}

cMaterial::~cMaterial() {
  platform::ScopedLock tables(cInterpreter::TableLock());
  // The same two locks are taken in this order throughout the file; taking them the other way
  // round elsewhere could deadlock.
  platform::ScopedLock guard(cResourceManager::GetLock());
  // Our records come off first, so that what the textures still show is what others hold.
  const int32_t localCount = localTextures_.GetCount();
  for (int32_t i = 0; i < localCount; ++i) {
    cTexture* t = static_cast<cTexture*>(localTextures_.Get(i));
    cResourceManager::RemoveTextureUser(t, this, cResourceManager::kAnyStage, true);
  }
  for (int32_t s = 0; s < kStageCount; ++s) {
    cTexture* t = stageTextures_[s];
    stageTextures_[s] = nullptr;
    if (!t) continue;
    // An equal name is not enough to call the texture local. After a local texture has been made
    // again, the old one may still be on a stage under the same full name, while the list holds
    // only the new one.
    const bool local = localTextures_.Find(t->GetName()) == t;
    cResourceManager::RemoveTextureUser(t, this, cResourceManager::kAnyStage, local);
  }
  cResourceManager* manager = cResourceManager::Instance();
  for (int32_t i = 0; i < localCount; ++i) {
    cTexture* t = static_cast<cTexture*>(localTextures_.Get(i));
    if (manager) manager->DeleteTexture(t);
  }
  localTextures_.Clear();
  allocations_.Free();
}

void cMaterial::RegisterCommands() {
  cInterpreter* interpreter = GetInterpreter();
  // Commands are registered per type and not per object, so the first material to find the
  // interpreter does it for all later ones.
  if (!interpreter || interpreter->IsTypeRegistered(GetType())) return;
  interpreter->AddCommand(this, kCmdAssignLocalToStage, "AssignLocalToStage null 0");
  interpreter->AddCommand(this, kCmdClearStage, "ClearStage 0");
}

void cMaterial::ExecuteCommand(cCommand* command) {
  if (!command) return;
  switch (command->GetId()) {
    case kCmdAssignLocalToStage:
      AssignLocalToStage(command->GetArgument(0)->GetText(),
                         TruncToInt(command->GetArgument(1)->GetFloat()));
      break;
    case kCmdClearStage:
      ClearStage(TruncToInt(command->GetArgument(0)->GetFloat()));
      break;
    default:
      break;
  }
}

void cMaterial::Update(float dt) {
  for (int32_t s = 0; s < kStageCount; ++s) {
    cTexture* t = stageTextures_[s];
    // Only textures on a stage are refreshed; a local texture with changed channels waits until it
    // is put on one.
    if (t && t->HasChannelData() && t->ChannelsChanged()) t->UpdateFromChannels();
  }
}

cString cMaterial::LocalName(const cString& localName) const { return name + "/" + localName; }

void cMaterial::DropStageTexture(int32_t stage) {
  cTexture* old = stageTextures_[stage];
  stageTextures_[stage] = nullptr;
  if (old) cResourceManager::RemoveTextureUser(old, this, stage);
}

void cMaterial::AssignLocalToStage(const cString& localName, int32_t stage) {
  // The check compares unsigned values, so stage -1 becomes 4294967295 and fails like stage 8
  // does.
  if (!ValidStage(stage)) return;
  platform::ScopedLock tables(cInterpreter::TableLock());
  platform::ScopedLock guard(cResourceManager::GetLock());
  cTexture* t = static_cast<cTexture*>(localTextures_.Find(LocalName(localName)));
  if (!t) return;
  SetStageTexture(t, stage);
}

void cMaterial::ClearStage(int32_t stage) {
  if (!ValidStage(stage)) return;
  platform::ScopedLock tables(cInterpreter::TableLock());
  platform::ScopedLock guard(cResourceManager::GetLock());
  DropStageTexture(stage);
}

void cMaterial::SetStageTexture(cTexture* texture, int32_t stage) {
  if (!ValidStage(stage)) return;
  platform::ScopedLock tables(cInterpreter::TableLock());
  platform::ScopedLock guard(cResourceManager::GetLock());
  // Preparation comes before the test for an unchanged stage, so assigning the same texture again
  // still gets it ready for drawing.
  if (texture) texture->PrepareForRendering();
  // The texture already on the stage keeps its one record.
  if (texture == stageTextures_[stage]) return;
  DropStageTexture(stage);
  if (texture) cResourceManager::AddTextureUser(texture, this, stage);
  stageTextures_[stage] = texture;
}

cTexture* cMaterial::CreateLocalTexture(const cString& localName, int32_t kind) {
  cResourceManager* manager = cResourceManager::Instance();
  if (!manager) return nullptr;
  platform::ScopedLock tables(cInterpreter::TableLock());
  platform::ScopedLock guard(cResourceManager::GetLock());
  const cString fullName = LocalName(localName);
  // A local texture made again replaces the old one in our list; the old one lives on only while
  // a stage or a model still holds it.
  if (cTexture* old = static_cast<cTexture*>(localTextures_.Find(fullName))) {
    // Only the record with stage -1 is taken back here. Records made by a stage keep their own
    // stage number, so a stage goes on showing the old texture until it is assigned again.
    localTextures_.Remove(old);
    cResourceManager::RemoveTextureUser(old, this, -1);
  }
  cTexture* t = manager->CreateTexture(fullName, 128, 128, cTexture::kFormatArgb32, kind, false);
  if (!t) return nullptr;
  localTextures_.Add(t);
  cResourceManager::AddTextureUser(t, this, -1);
  return t;
}

cTexture* cMaterial::FindLocalTexture(const cString& localName) {
  cResourceManager* manager = cResourceManager::Instance();
  return manager ? manager->FindTexture(LocalName(localName)) : nullptr;
}

void cMaterial::SetTransparent(bool twoSided) {
  twoSided_ = twoSided;
  // The blend flag also moves the material to the second drawing pass, after the opaque ones.
  // Depth writes go off so that a blended surface does not hide what is drawn behind it later.
  states_.alphaBlendEnable = 1;
  states_.zWriteEnable = 0;
}

const cTextureStage* cMaterial::GetStage(int32_t stage) const {
  return ValidStage(stage) ? &stages_[stage] : nullptr;
}

cTextureStage* cMaterial::GetStageForUpdate(int32_t stage) {
  return ValidStage(stage) ? &stages_[stage] : nullptr;
}

cTexture* cMaterial::GetStageTexture(int32_t stage) const {
  return ValidStage(stage) ? stageTextures_[stage] : nullptr;
}
