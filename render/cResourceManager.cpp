/*
 * Keeps the renderer's named materials and textures in two tables, where scripts and engine code
 * create, load, find and destroy them by name. Models register as holders of what they draw with.
 * Destroying a held texture, or a held material by force, takes it off its table and parks it on a
 * retired list until a release finds no holder left and deletes it. Script commands enter through
 * ExecuteCommand and reach the same methods C++ callers use. Deleting a resource from a table or
 * retired list happens under cResourceGuard, which takes the interpreter's table lock before the
 * manager's own.
 */
#include "render/cResourceManager.h"

#include <atomic>
#include <cstring>

#include "base/Maths.h"
#include "core/cCommand.h"
#include "core/cConsole.h"
#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "render/cMaterial.h"
#include "render/cTexture.h"

namespace {

// Holds the manager constructed last, and null before the first one exists or after that one is
// destroyed, so users of Instance() have to test it.
std::atomic<cResourceManager*> gInstance{nullptr};
// May be null; SendMaterialList then builds its text and sends nothing.
std::atomic<cResourceManager::EditorSendHook> gEditorSend{nullptr};

// One entry of a resource table. The table keeps its own key, so a resource renamed among the
// manager's children (a taken name gets a trailing number there) keeps its place and its table
// name, and renames behind the table's back cannot unsort it.
class cResourceEntry : public cSearchable {
 public:
  QV_POOLED("cResourceManager")
  cModule* object = nullptr;
};

cModule* TableFind(const cSearchableArray& table, const cString& key) {
  cResourceEntry* e = static_cast<cResourceEntry*>(table.Find(key));
  return e ? e->object : nullptr;
}

// An index outside 0 to count - 1 gives null, so callers may probe without checking the range
// first.
cModule* TableAt(const cSearchableArray& table, int32_t index) {
  if (index < 0 || index >= table.GetCount()) return nullptr;
  return static_cast<cResourceEntry*>(table.Get(index))->object;
}

// Unlike TableAt, this does no range check, so the index must be valid. The reference points into
// the entry itself and dies with it: copy the key if the entry may be removed.
const cString& TableKeyAt(const cSearchableArray& table, int32_t index) {
  return table.Get(index)->GetName();
}

// Returns false when the key is taken or no entry can be allocated, and the table is then
// unchanged. The entry merely points at the object, so adding it settles nothing about who deletes
// the object.
bool TableInsert(cSearchableArray& table, const cString& key, cModule* object) {
  if (table.Find(key)) return false;
  cResourceEntry* e = new cResourceEntry;
  if (!e) return false;
  e->name = key;
  e->object = object;
  table.Add(e);
  return true;
}

// Searches by pointer, not by name, because the object may since have been renamed while its entry
// kept the old key. That makes it a linear walk. Only the entry is deleted; the object is left for
// the caller to delete or retire.
bool TableRemove(cSearchableArray& table, cModule* object) {
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    cResourceEntry* e = static_cast<cResourceEntry*>(table.Get(i));
    if (e->object == object) {
      table.Remove(e);
      delete e;
      return true;
    }
  }
  return false;
}

// Compares the first 7 characters, slash included, and is case sensitive: "SYSTEM/default"
// matches, "SYSTEM" and "system/default" do not.
bool StartsWithSystem(const cString& key) {
  return std::strncmp(key.CStr(), "SYSTEM/", 7) == 0;
}

// Script numbers become integers by truncation toward zero; out-of-range values saturate.
bool ValidFormat(int32_t format) {
  return format == cTexture::kFormatA8 || format == cTexture::kFormatRgb32 ||
         format == cTexture::kFormatArgb32;
}

// A range test, so it leans on the numeric order of the kinds: whatever value lies between normal
// and temporary passes.
bool ValidKind(int32_t kind) { return kind >= cTexture::kKindNormal && kind <= cTexture::kKindTemporary; }

}  // namespace

// The order is fixed: interpreter table lock first, manager lock second. Two threads taking them
// in opposite orders could each wait for the other for good, so code that holds only GetLock()
// must not go on to create a guard. Guards also nest, as when DestroyAllMaterials calls
// DeleteMaterial, so both locks have to allow the same thread in again.
cResourceGuard::cResourceGuard() {
  cInterpreter::TableLock().Lock();
  cResourceManager::GetLock().Lock();
}

// Unlocks in the reverse of the order in which the constructor locked.
cResourceGuard::~cResourceGuard() {
  cResourceManager::GetLock().Unlock();
  cInterpreter::TableLock().Unlock();
}

// The lock belongs to the class rather than to one manager, and is built on first use. It can
// therefore be taken before a manager exists and after it is gone.
platform::RecursiveMutex& cResourceManager::GetLock() {
  static platform::RecursiveMutex lock;
  return lock;
}

cResourceManager* cResourceManager::Instance() { return gInstance.load(); }

void cResourceManager::SetEditorSendHook(EditorSendHook hook) { gEditorSend.store(hook); }

cResourceManager::cResourceManager() {
  // The type has to be set before RegisterCommands runs, because that method asks the interpreter
  // whether GetType() is already registered.
  SetType("RESOURCEMANAGER");
  name = "ResourceManager";
  retiredTextures_.grow = 16;
  retiredMaterials_.grow = 16;
  gInstance.store(this);
  RegisterCommands();
}

// Empties the tables first, which deletes what nobody holds and moves the rest to the retired
// lists, then deletes those lists' contents whatever their holders. The inner scope releases both
// locks before the members and the base class are destroyed.
cResourceManager::~cResourceManager() {
  {
    cResourceGuard guard;
    // Force matters here: without it, materials that models still hold would be refused and stay
    // in the table.
    DestroyAllMaterials(true);
    DestroyAllTextures();
    initialized_ = false;
    // Whatever is still held at this point outlived its holders' owners; nothing can release it
    // any more.
    if (retiredMaterials_.count > 0 || retiredTextures_.count > 0) {
      Log(cString("Deleting ") + cString::FromInt(retiredMaterials_.count) + " materials and " +
              cString::FromInt(retiredTextures_.count) + " textures that are still held.",
          2);
    }
    // Each object leaves the list before it is deleted, so the list at no time contains a dead
    // pointer. The holder list is emptied as well, since those holders will not be releasing it.
    while (retiredMaterials_.count > 0) {
      cMaterial* m = retiredMaterials_.items[retiredMaterials_.count - 1];
      retiredMaterials_.RemoveAt(-1);
      m->GetAllocations().SetSize(0);
      m->SetRetired(false);
      delete m;
    }
    while (retiredTextures_.count > 0) {
      cTexture* t = retiredTextures_.items[retiredTextures_.count - 1];
      retiredTextures_.RemoveAt(-1);
      t->SetRetired(false);
      delete t;
    }
    DespawnAll();
    retiredMaterials_.Free();
    retiredTextures_.Free();
    // Clears the global pointer only if it still names this manager, so a newer one stays
    // published. The exchange needs a local variable because on failure it writes the value it
    // found into its first argument.
    cResourceManager* self = this;
    gInstance.compare_exchange_strong(self, nullptr);
  }
}

// Commands belong to the type, not to the object, so a second manager finds the type registered
// and adds nothing. Without an interpreter nothing is registered either.
void cResourceManager::RegisterCommands() {
  cInterpreter* interpreter = GetInterpreter();
  if (!interpreter || interpreter->IsTypeRegistered(GetType())) return;
  // The words after each command name line up with the argument numbers ExecuteCommand reads. For
  // "CreateTexture null 256 argb32 mipmapped 0", argument 0 is the name, 1 the size, 2 the format,
  // 3 the kind and 4 the channel data flag. Change the string and the matching case together.
  interpreter->AddCommand(this, kCmdLoadMaterial, "LoadMaterial null");
  interpreter->AddCommand(this, kCmdCreateMaterial, "CreateMaterial null");
  interpreter->AddCommand(this, kCmdDestroyMaterial, "DestroyMaterial null");
  interpreter->AddCommand(this, kCmdDestroyAllMaterials, "DestroyAllMaterials");
  interpreter->AddCommand(this, kCmdCreateTexture, "CreateTexture null 256 argb32 mipmapped 0");
  interpreter->AddCommand(this, kCmdLoadTexture, "LoadTexture null mipmapped 0");
  interpreter->AddCommand(this, kCmdCopyTexture, "CopyTexture null null off");
  interpreter->AddCommand(this, kCmdClearTexture, "ClearTexture null FF000000");
  interpreter->AddCommand(this, kCmdDestroyTexture, "DestroyTexture null");
  interpreter->AddCommand(this, kCmdDestroyAllTextures, "DestroyAllTextures");
  interpreter->AddCommand(this, kCmdSpawn, "Spawn null null");
  interpreter->AddCommand(this, kCmdDespawn, "Despawn null");
  interpreter->AddCommand(this, kCmdDespawnAll, "DespawnAll");
  interpreter->AddCommand(this, kCmdCopyChannel, "CopyChannel null a null a off");
  interpreter->AddCommand(this, kCmdClearChannel, "ClearChannel null a 0");
  // Gives scripts names for the numeric codes, including the words used in the command strings
  // above, such as argb32, mipmapped, a and off.
  interpreter->AddConstant(this, cTexture::kFormatA8, "a8");
  interpreter->AddConstant(this, cTexture::kFormatArgb32, "argb32");
  interpreter->AddConstant(this, cTexture::kKindNormal, "normal");
  interpreter->AddConstant(this, cTexture::kKindMipmapped, "mipmapped");
  interpreter->AddConstant(this, cTexture::kKindTemporary, "temporary");
  interpreter->AddConstant(this, cTexture::kChannelAlpha, "a");
  interpreter->AddConstant(this, cTexture::kChannelRed, "r");
  interpreter->AddConstant(this, cTexture::kChannelGreen, "g");
  interpreter->AddConstant(this, cTexture::kChannelBlue, "b");
  interpreter->AddConstant(this, cTexture::kChannelColor, "c");
  interpreter->AddConstant(this, cTexture::kChannelAll, "all");
  interpreter->AddConstant(this, cTexture::kResampleOff, "off");
  interpreter->AddConstant(this, cTexture::kResamplePoint, "point");
  interpreter->AddConstant(this, cTexture::kResampleLinear, "linear");
}

// ---------------------------------------------------------------------------------------------
// Tables

cMaterial* cResourceManager::GetMaterialAt(int32_t index) const {
  // Takes no lock. A caller that walks the table by index must hold one for the whole loop,
  // because a removal shifts the entries behind it. GetTextureAt works the same way.
  return static_cast<cMaterial*>(TableAt(materials_, index));
}

cTexture* cResourceManager::GetTextureAt(int32_t index) const {
  return static_cast<cTexture*>(TableAt(textures_, index));
}

cMaterial* cResourceManager::FindMaterial(const cString& materialName) const {
  // The lock ends with the lookup, so afterwards another thread could delete the result. Methods
  // here that go on to change or delete the object hold a cResourceGuard around both steps; the
  // lock is recursive, so this inner one does no harm.
  platform::ScopedLock guard(GetLock());
  return static_cast<cMaterial*>(TableFind(materials_, materialName));
}

cTexture* cResourceManager::FindTexture(const cString& textureName) const {
  platform::ScopedLock guard(GetLock());
  return static_cast<cTexture*>(TableFind(textures_, textureName));
}

void cResourceManager::DetachChild(cModule* child) {
  // Textures added by AddUnmanagedTexture sit in the table without being children of the manager,
  // so the parent is checked before anything is detached.
  if (child->GetParent() == this) {
    RemoveChild(child);
    child->SetParent(nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
// Lookups and loading

cMaterial* cResourceManager::GetMaterial(const cString& materialName, bool load) {
  {
    // The guard covers just this first lookup and is dropped before LoadMaterial, so the file
    // check and the material's script do not run with both locks held by this method.
    cResourceGuard guard;
    cMaterial* m = FindMaterial(materialName);
    if (m || !load) return m;
  }
  // LoadMaterial returns nothing, so success is found out by looking the name up again. If the
  // script file was missing, the second lookup gives null and so does this method.
  LoadMaterial(materialName);
  cResourceGuard guard;
  cMaterial* m = FindMaterial(materialName);
  if (m) m->SetManaged(true);
  return m;
}

cTexture* cResourceManager::GetTexture(const cString& textureName, bool load) {
  {
    cResourceGuard guard;
    cTexture* t = FindTexture(textureName);
    if (t || !load) return t;
  }
  // The texture name doubles as the file name, and the kind is mipmapped. Replacing is off, so if
  // another thread registers the name during the load, that texture is returned and this copy is
  // dropped.
  cTexture* t = LoadTextureInternal(textureName, textureName, cTexture::kKindMipmapped, false, false);
  if (t) t->SetManaged(true);
  return t;
}

cTexture* cResourceManager::LoadTexture(const cString& textureName, const cString& fileName,
                                        int32_t kind, bool channelData) {
  // An explicit load replaces a texture of the same name, whereas GetTexture keeps the one it
  // finds.
  return LoadTextureInternal(textureName, fileName, kind, channelData, true);
}

cTexture* cResourceManager::LoadTextureInternal(const cString& textureName, const cString& fileName,
                                                int32_t kind, bool channelData,
                                                bool replaceExisting) {
  // The file is read and decoded outside the lock, so the frame is not held up by a load.
  cTexture* t = new cTexture;
  // This is the one path that returns null; past it, the caller gets either the new texture or the
  // one already in the table.
  if (!t) return nullptr;
  t->LoadFile(fileName, kind, channelData);
  cResourceGuard guard;
  if (cTexture* existing = FindTexture(textureName)) {
    if (!replaceExisting) {
      // Another thread loaded it meanwhile: one object per name.
      delete t;
      return existing;
    }
    // The old texture must leave the table first, since TableInsert refuses a taken key. If
    // something still holds it, it lives on as a retired texture, and its holders keep the old
    // image.
    DeleteTexture(existing);
  }
  t->SetName(textureName);
  // The key is the requested name, not t->GetName(), because attaching to the parent may rename
  // the object while lookups must go on finding it under the name asked for.
  TableInsert(textures_, textureName, t);
  t->SetTracked(true);
  t->AttachToParent(this);
  return t;
}

cTexture* cResourceManager::CreateTexture(const cString& textureName, int32_t width, int32_t height,
                                          int32_t formatCode, int32_t kind, bool channelData) {
  // Size, format and kind are checked before the table is touched, so a bad request, such as width
  // 0, is logged and leaves an existing texture of that name in place.
  const int32_t limit = cTexture::GetMaxTextureSize();
  if (width < 1 || height < 1 || width > limit || height > limit) {
    Log(cString("Cannot create texture '") + textureName + "'. Size " + cString::FromInt(width) +
            " x " + cString::FromInt(height) + " is outside 1 to " + cString::FromInt(limit) + ".",
        3);
    return nullptr;
  }
  if (!ValidFormat(formatCode) || !ValidKind(kind)) {
    Log(cString("Cannot create texture '") + textureName + "'. Unknown format or kind.", 3);
    return nullptr;
  }
  cResourceGuard guard;
  // From here on the old texture no longer has the name, even if Create below fails and the method
  // returns null.
  if (cTexture* existing = FindTexture(textureName)) DeleteTexture(existing);
  cTexture* t = new cTexture;
  if (!t) return nullptr;
  if (!t->Create(formatCode, textureName, width, height, kind, channelData)) {
    delete t;
    return nullptr;
  }
  TableInsert(textures_, textureName, t);
  t->SetTracked(true);
  t->AttachToParent(this);
  return t;
}

// Registers a texture made elsewhere without marking it managed or making it a child. On false,
// for null or a taken name, the caller still owns it and must delete it, as CreateBuiltIns does.
// On true it is in the table, where DestroyAllTextures and PurgeUnused can reach it.
bool cResourceManager::AddUnmanagedTexture(cTexture* texture, const cString& textureName) {
  if (!texture) return false;
  cResourceGuard guard;
  if (FindTexture(textureName)) return false;
  texture->SetName(textureName);
  TableInsert(textures_, textureName, texture);
  texture->SetTracked(true);
  return true;
}

cMaterial* cResourceManager::CreateMaterial(const cString& materialName) {
  // One guard spans the name check and the insert, so no other thread can take the name in
  // between. A taken name is refused here, while CreateTexture replaces the old object.
  cResourceGuard guard;
  if (FindMaterial(materialName)) {
    Log(cString("Cannot create material '") + materialName + "'. Name already exists.", 3);
    return nullptr;
  }
  cMaterial* m = new cMaterial;
  if (!m) return nullptr;
  AddMaterial(m, materialName);
  return m;
}

void cResourceManager::LoadMaterial(const cString& materialName) {
  if (FindMaterial(materialName)) {
    Log(cString("Cannot load material '") + materialName + "'. Name already exists.", 3);
    return;
  }
  // The extension is used just for the existence check: for the name "rock", the file opened is
  // "Materials/rock.zsc", while RunScript is given "Materials/rock".
  const cString script = cString("Materials/") + materialName;
  bool present = false;
  if (cFileSystem* fs = cFileSystem::GetInstance()) {
    cFS_File* file = fs->Open(script + ".zsc");
    present = file && file->Exists();
    // Open can return a file object for a path that does not exist, so the object is closed
    // whether or not Exists() said yes.
    if (file) fs->Close(file);
  }
  if (!present) {
    Log(cString("Material '") + materialName + "' not found.", 3);
    return;
  }
  // The material goes into the table with default settings first, and its script then fills it in.
  // Without an interpreter it stays there with those defaults.
  cMaterial* m = CreateMaterial(materialName);
  cInterpreter* interpreter = GetInterpreter();
  if (!m || !interpreter) return;
  // The script runs with the new material as current module. The previous one is put back
  // afterwards because LoadMaterial is itself a script command, and the calling script must carry
  // on with the module it had.
  cModule* previous = interpreter->GetCurrentModule();
  interpreter->SetCurrentModule(m);
  interpreter->RunScript(script, m);
  interpreter->SetCurrentModule(previous);
}

void cResourceManager::AddMaterial(cMaterial* material, const cString& materialName) {
  // A material that is already managed is left alone; going on would rename it and wipe its holder
  // list.
  if (!material || material->IsManaged()) return;
  cResourceGuard guard;
  material->SetName(materialName);
  material->SetManaged(true);
  material->GetAllocations().SetSize(0);
  if (!TableInsert(materials_, materialName, material)) {
    ::Log(cString("ResourceManager: Cannot add material '") + materialName + "'. Name already exists.",
          0);
    Log(cString("Cannot add material '") + materialName + "'. Name already exists.", 3);
    material->SetManaged(false);
  }
  material->AttachToParent(this);
}

// ---------------------------------------------------------------------------------------------
// Holders

bool cResourceManager::CountsHolders(const cMaterial* material) {
  // Retired materials count too: they are off the table, but their models still have to be able to
  // release them, and that release is what deletes them.
  return material && (material->IsManaged() || material->IsRetired());
}

bool cResourceManager::CountsHolders(const cTexture* texture) {
  // Tracked is tested as well as managed, because textures from LoadTexture and CreateTexture are
  // marked tracked only.
  return texture && (texture->IsManaged() || texture->IsTracked() || texture->IsRetired());
}

namespace {
// Goes up by one for each AllocateMaterial call that adds a holder and each ReleaseMaterial call
// that removes at least one. Texture holders do not change it. It wraps at 32 bits, so compare two
// readings for equality, not for order.
std::atomic<uint32_t> gAllocationVersion{0};
}  // namespace

uint32_t cResourceManager::GetAllocationVersion() { return gAllocationVersion.load(); }

void cResourceManager::AllocateMaterial(cMaterial* material, cModel* owner, int32_t slot) {
  if (!material) return;
  // Adding a holder deletes nothing, so the manager's lock alone is enough; ReleaseMaterial may
  // delete and takes the full guard.
  platform::ScopedLock guard(GetLock());
  if (!CountsHolders(material)) {
    Log(cString("Cannot allocate material '") + material->GetName() + "'. Not managed.", 3);
    return;
  }
  // Duplicates are not filtered: the same owner and slot added twice makes two records.
  material->GetAllocations().Add(cMaterialAllocation{owner, slot});
  gAllocationVersion.fetch_add(1);
}

void cResourceManager::ReleaseMaterial(cMaterial* material, cModel* owner, int32_t slot) {
  if (!material) return;
  cResourceGuard guard;
  if (!CountsHolders(material)) {
    Log(cString("Cannot release material '") + material->GetName() + "'. Not managed.", 3);
    return;
  }
  cArray<cMaterialAllocation>& list = material->GetAllocations();
  int32_t removed = 0;
  // Removes every record for this owner and slot, so two equal allocations are undone by a single
  // release. Walking from the end keeps the remaining indexes valid after each RemoveAt.
  for (int32_t i = list.count - 1; i >= 0; --i) {
    if (list.items[i].owner == owner && list.items[i].slot == slot) {
      list.RemoveAt(i);
      ++removed;
    }
  }
  if (removed > 0) gAllocationVersion.fetch_add(1);
  if (removed == 0)
    Log(cString("Releasing non-allocated material '") + material->GetName() + "'.", 3);
  // Once the last holder has let go, a retired material is deleted on the spot, so the caller must
  // not touch the pointer after this call.
  if (material->IsRetired() && list.count == 0) DeleteRetiredMaterial(material);
}

void cResourceManager::AllocateTexture(cTexture* texture, cModel* owner, int32_t slot, int32_t stage) {
  if (!texture) return;
  platform::ScopedLock guard(GetLock());
  if (!CountsHolders(texture)) {
    Log(cString("Cannot allocate texture '") + texture->GetName() + "'. Not managed.", 3);
    return;
  }
  texture->GetOwners().Add(cTextureOwner{owner, slot, stage});
}

void cResourceManager::ReleaseTexture(cTexture* texture, cModel* owner, int32_t slot, int32_t stage) {
  if (!texture) return;
  cResourceGuard guard;
  if (!CountsHolders(texture)) {
    Log(cString("Cannot release texture '") + texture->GetName() + "'. Not managed.", 3);
    return;
  }
  cArray<cTextureOwner>& list = texture->GetOwners();
  int32_t removed = 0;
  for (int32_t i = list.count - 1; i >= 0; --i) {
    const cTextureOwner& o = list.items[i];
    // All three values must match, so a model using one texture in stages 0 and 1 of a slot
    // releases each stage separately.
    if (o.owner == owner && o.slot == slot && o.stage == stage) {
      list.RemoveAt(i);
      ++removed;
    }
  }
  if (removed == 0) Log(cString("Releasing non-allocated texture '") + texture->GetName() + "'.", 3);
  // A texture has owners and also users from AddTextureUser, so an empty owner list does not
  // settle it; IsHeld() is asked instead. As with materials, the pointer may be dead when this
  // returns.
  if (texture->IsRetired() && !texture->IsHeld()) DeleteRetiredTexture(texture);
}

void cResourceManager::AddTextureUser(cTexture* texture, const void* holder, int32_t stage) {
  if (!texture) return;
  // There is no CountsHolders check here, so textures unknown to the manager can have users too.
  // The holder pointer serves purely as an identity to compare and is not dereferenced here.
  platform::ScopedLock guard(GetLock());
  texture->GetUsers().Add(cTextureUser{holder, stage});
}

// Drops the holder's records for one stage, or for all its stages with kAnyStage: a holder on
// stages 0 and 1 loses both records that way, but only one when stage 1 is given. With keepAlive,
// a retired texture survives this call even if nothing holds it any more.
void cResourceManager::RemoveTextureUser(cTexture* texture, const void* holder, int32_t stage,
                                         bool keepAlive) {
  if (!texture) return;
  cResourceGuard guard;
  cArray<cTextureUser>& list = texture->GetUsers();
  for (int32_t i = list.count - 1; i >= 0; --i) {
    const cTextureUser& u = list.items[i];
    if (u.holder == holder && (stage == kAnyStage || u.stage == stage)) list.RemoveAt(i);
  }
  // The manager may already be gone while users are still letting go. The record is removed all
  // the same, but there is then no retired list to delete from.
  cResourceManager* manager = Instance();
  if (!keepAlive && manager && texture->IsRetired() && !texture->IsHeld())
    manager->DeleteRetiredTexture(texture);
}

// Callers hold cResourceGuard and have checked that no holder is left. The texture leaves the
// retired list before it is deleted, so ForEachDefaultPoolTexture cannot meet a dead pointer
// there.
void cResourceManager::DeleteRetiredTexture(cTexture* texture) {
  retiredTextures_.RemoveValue(texture);
  texture->SetRetired(false);
  delete texture;
}

void cResourceManager::DeleteRetiredMaterial(cMaterial* material) {
  retiredMaterials_.RemoveValue(material);
  material->SetRetired(false);
  delete material;
}

// ---------------------------------------------------------------------------------------------
// Destruction

bool cResourceManager::DeleteMaterial(cMaterial* material, bool force) {
  // True means the material is off the table, not that its memory is freed: a forced delete of an
  // allocated material only retires it. False means nothing changed, because it was null,
  // unmanaged, or allocated without force.
  if (!material) return false;
  cResourceGuard guard;
  if (!material->IsManaged()) {
    Log(cString("Cannot destroy material '") + material->GetName() + "'. Not managed.", 2);
    return false;
  }
  const bool allocated = material->GetAllocations().count > 0;
  if (allocated) {
    if (!force) {
      Log(cString("Cannot destroy material '") + material->GetName() + "'. Still allocated.", 3);
      return false;
    }
    Log(cString("Material '") + material->GetName() + "' still allocated. Destroying by force.", 2);
  }
  // Parent and table let go first, so the name is free for a new material at once, even while the
  // old one lives on as retired.
  DetachChild(material);
  TableRemove(materials_, material);
  material->SetManaged(false);
  if (allocated) {
    // The models drawing with it keep a live material until they let go of it.
    material->SetRetired(true);
    retiredMaterials_.Add(material);
  } else {
    delete material;
  }
  return true;
}

void cResourceManager::DestroyMaterial(const cString& materialName) {
  cResourceGuard guard;
  cMaterial* m = FindMaterial(materialName);
  if (!m) {
    Log(cString("Cannot destroy material '") + materialName + "'. Material not found.", 2);
    return;
  }
  DeleteMaterial(m, false);
}

void cResourceManager::DestroyAllMaterials(bool force) {
  cResourceGuard guard;
  // The index moves on only when a delete is refused, since a successful one shifts the next entry
  // into place. With a, b and c where b is allocated and force is off: a goes and i stays 0, b is
  // refused and i becomes 1, c goes, and the loop ends with b left.
  int32_t i = 0;
  while (i < materials_.GetCount()) {
    if (!DeleteMaterial(GetMaterialAt(i), force)) ++i;
  }
}

void cResourceManager::DeleteTexture(cTexture* texture) {
  if (!texture) return;
  cResourceGuard guard;
  // A retired texture has already left the table and its parent, so it is either deleted now or
  // left waiting for its holders. Without this branch it would be added to the retired list twice.
  if (texture->IsRetired()) {
    if (!texture->IsHeld()) DeleteRetiredTexture(texture);
    return;
  }
  DetachChild(texture);
  TableRemove(textures_, texture);
  texture->SetTracked(false);
  // Unlike DeleteMaterial, this needs no force flag: a held texture leaves the table in any case,
  // and just its deletion is put off.
  if (texture->IsHeld()) {
    Log(cString("Texture '") + texture->GetName() + "' is still held; it is deleted when released.",
        1);
    texture->SetRetired(true);
    retiredTextures_.Add(texture);
    return;
  }
  delete texture;
}

void cResourceManager::DestroyTexture(const cString& textureName) {
  cResourceGuard guard;
  if (cTexture* t = FindTexture(textureName)) DeleteTexture(t);
}

void cResourceManager::DestroyAllTextures() {
  // Each pass takes the last entry off the table, whether that texture is deleted or retired, so
  // the loop comes to an end.
  cResourceGuard guard;
  while (textures_.GetCount() > 0) DeleteTexture(GetTextureAt(textures_.GetCount() - 1));
}

// Materials go before textures, so a texture that loses its last holder in the first loop can
// still be purged by the second.
void cResourceManager::PurgeUnused() {
  cResourceGuard guard;
  int32_t i = 0;
  while (i < materials_.GetCount()) {
    cMaterial* m = GetMaterialAt(i);
    // The built-in materials are kept even when no model uses them. The test reads the table key,
    // because the material's own name may have changed. For textures, the GetKeep flag does this
    // job.
    if (m->GetAllocations().count == 0 && !StartsWithSystem(TableKeyAt(materials_, i)) &&
        DeleteMaterial(m, false))
      continue;
    ++i;
  }
  i = 0;
  while (i < textures_.GetCount()) {
    cTexture* t = GetTextureAt(i);
    if (!t->IsHeld() && !t->GetKeep()) {
      DeleteTexture(t);
      continue;
    }
    ++i;
  }
}

// ---------------------------------------------------------------------------------------------
// Device loss

void cResourceManager::ForEachDefaultPoolTexture(void (*action)(cTexture*)) {
  // Retired textures are visited along with the table because they are still held and may still be
  // drawn. A Direct3D device with default-pool resources left over cannot be reset, so missing one
  // would matter. The action must not add or delete textures, since both loops walk live lists by
  // index.
  platform::ScopedLock guard(GetLock());
  auto visit = [action](cTexture* t) {
    if (t->GetKind() == cTexture::kKindRenderTarget || t->GetKind() == cTexture::kKindDynamic)
      action(t);
  };
  for (int32_t i = 0; i < textures_.GetCount(); ++i) visit(GetTextureAt(i));
  for (int32_t i = 0; i < retiredTextures_.count; ++i) visit(retiredTextures_.items[i]);
}

void cResourceManager::ReleaseDeviceTextures() {
  ForEachDefaultPoolTexture([](cTexture* t) { t->ReleaseDeviceTexture(); });
}

void cResourceManager::RestoreDeviceTextures() {
  ForEachDefaultPoolTexture([](cTexture* t) { t->PrepareForRendering(); });
}

// ---------------------------------------------------------------------------------------------
// Editor list and generators

cString cResourceManager::GetMaterialListText() {
  // Lists table keys, not the materials' own names. Each line, the last one too, ends in CR LF,
  // and an empty table gives an empty text.
  platform::ScopedLock guard(GetLock());
  cString text;
  for (int32_t i = 0; i < materials_.GetCount(); ++i) {
    text += TableKeyAt(materials_, i);
    text += "\r\n";
  }
  return text;
}

void cResourceManager::SendMaterialList() {
  // The text is built first and the lock released, so the hook runs without this method holding
  // it. The hook is then read once into a local, so that a change on another thread cannot come
  // between the test and the call.
  const cString text = GetMaterialListText();
  if (EditorSendHook hook = gEditorSend.load()) hook("materiallist", text);
}

cModule* cResourceManager::FindGenerator(const cString& generatorName) {
  // Generators are stored in their array directly, without a cResourceEntry, so the found item is
  // the module itself and its own name is the key.
  return static_cast<cModule*>(generators_.Find(generatorName));
}

cModule* cResourceManager::Spawn(const cString& generatorName, const cString& className) {
  Log(cString("ResourceManager: Cannot spawn generator. Generator class '") + className +
          "' not found.",
      3);
  return nullptr;
}

// An unknown name is ignored without a log line. The generator leaves its parent and the array
// before it is deleted, so neither keeps a dead pointer.
void cResourceManager::Despawn(const cString& generatorName) {
  cModule* g = FindGenerator(generatorName);
  if (!g) return;
  DetachChild(g);
  generators_.Remove(g);
  delete g;
}

void cResourceManager::DespawnAll() {
  while (generators_.GetCount() > 0) {
    cModule* g = static_cast<cModule*>(generators_.Get(generators_.GetCount() - 1));
    DetachChild(g);
    generators_.Remove(g);
    delete g;
  }
}

// ---------------------------------------------------------------------------------------------
// Commands

cTexture* cResourceManager::LookUpForCommand(const cString& textureName) {
  // The commands that call this hold a cResourceGuard from the lookup until they are done with the
  // texture; otherwise another thread could delete it in between.
  cTexture* t = FindTexture(textureName);
  if (!t) Log(cString("'Texture '") + textureName + "' not found. ", 3);
  return t;
}

void cResourceManager::ExecuteCommand(cCommand* command) {
  if (!command) return;
  // Three ways to read an argument: as text, as a script number cut to an integer, or as one of
  // the integer constants set up in RegisterCommands.
  auto text = [command](int32_t i) { return command->GetArgument(i)->GetText(); };
  auto integer = [command](int32_t i) { return TruncToInt(command->GetArgument(i)->GetFloat()); };
  auto constant = [command](int32_t i) { return command->GetArgument(i)->GetInt(); };
  switch (command->GetId()) {
    case kCmdLoadMaterial: LoadMaterial(text(0)); break;
    case kCmdCreateMaterial: CreateMaterial(text(0)); break;
    case kCmdDestroyMaterial: DestroyMaterial(text(0)); break;
    // Scripts cannot force this: materials still allocated to models stay in the table.
    case kCmdDestroyAllMaterials: DestroyAllMaterials(false); break;
    case kCmdCreateTexture: {
      const int32_t size = integer(1);
      // The script gives one size for both sides, so 256 makes a 256 x 256 texture. Format and
      // kind are checked inside CreateTexture.
      CreateTexture(text(0), size, size, constant(2), constant(3), command->GetArgument(4)->GetBool());
      break;
    }
    case kCmdLoadTexture: {
      const int32_t kind = constant(1);
      // LoadTexture does not check the kind itself, so a bad script value has to be stopped here.
      if (!ValidKind(kind)) {
        Log(cString("Cannot load texture '") + text(0) + "'. Unknown kind.", 3);
        break;
      }
      LoadTexture(text(0), text(0), kind, command->GetArgument(2)->GetBool());
      break;
    }
    case kCmdCopyTexture: {
      cResourceGuard guard;
      cTexture* target = LookUpForCommand(text(0));
      // Both names are looked up before either result is tested, so if both are missing, both are
      // logged.
      cTexture* source = LookUpForCommand(text(1));
      if (target && source)
        target->CopyFrom(source, cTexture::kChannelAll, cTexture::kChannelAll, constant(2));
      break;
    }
    case kCmdClearTexture: {
      cResourceGuard guard;
      // A colour with full alpha, such as 0xFF000000, is negative as a signed 32-bit integer; the
      // cast gives the same bits back as unsigned.
      if (cTexture* t = LookUpForCommand(text(0))) t->ClearColor(static_cast<uint32_t>(constant(1)));
      break;
    }
    case kCmdDestroyTexture: DestroyTexture(text(0)); break;
    case kCmdDestroyAllTextures: DestroyAllTextures(); break;
    case kCmdSpawn: Spawn(text(0), text(1)); break;
    case kCmdDespawn: Despawn(text(0)); break;
    case kCmdDespawnAll: DespawnAll(); break;
    case kCmdCopyChannel: {
      cResourceGuard guard;
      cTexture* target = LookUpForCommand(text(0));
      cTexture* source = LookUpForCommand(text(2));
      // In the script each channel follows its texture, so argument 1 belongs to the target and 3
      // to the source. CopyFrom is given the source's channel first, hence the swapped order.
      if (target && source) target->CopyFrom(source, constant(3), constant(1), constant(4));
      break;
    }
    case kCmdClearChannel: {
      cResourceGuard guard;
      if (cTexture* t = LookUpForCommand(text(0)))
        t->ClearChannel(constant(1), command->GetArgument(2)->GetFloat());
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Built-ins

void cResourceManager::CreateBuiltIns(int32_t configuredWidth) {
  // Does its work once: the flag is set at the very end, and later calls return here.
  if (initialized_) return;
  // Widths of 960 and below skip most of the reflection stages: 800 and 960 count as narrow, 1024
  // as wide, and so does 0.
  const bool wide = configuredWidth == 0 || configuredWidth > 960;

  auto blend = [](cMaterial* m) { m->RenderStates().alphaBlendEnable = 1; };
  auto noZWrite = [](cMaterial* m) { m->RenderStates().zWriteEnable = 0; };
  auto noZ = [](cMaterial* m) { m->RenderStates().zEnable = 0; };
  auto lit = [](cMaterial* m) {
    m->RenderStates().lighting = 1;
    m->Colors().diffuse = 0xFFFFFFFFu;
  };
  auto wrap = [](cMaterial* m) {
    m->RenderStates().addressU = 1;
    m->RenderStates().addressV = 1;
  };
  // Sets just the blend factors. The materials using it also switch blending on, through blend or
  // guiBlend.
  auto additive = [](cMaterial* m) {
    m->RenderStates().srcBlend = 5;
    m->RenderStates().destBlend = 2;
  };
  auto op0 = [](cMaterial* m, int32_t op) { m->GetStageForUpdate(0)->colorOp = op; };
  auto guiBlend = [&](cMaterial* m) {
    blend(m);
    noZWrite(m);
    m->SetGui();
    m->RenderStates().alphaRef = 4;
  };
  // The setup runs before AddMaterial, so other threads cannot find the material by name while it
  // is half configured.
  auto add = [&](const char* materialName, auto&& setup) {
    cMaterial* m = new cMaterial;
    // The cast is needed because both return statements of the lambda must have the same type for
    // it to be deduced.
    if (!m) return static_cast<cMaterial*>(nullptr);
    setup(m);
    AddMaterial(m, materialName);
    return m;
  };
  auto reflect = [&](cMaterial* m, const char* textureName, int32_t colorOp, int32_t alphaOp,
                     int32_t alphaArg1, int32_t texCoordIndex, bool always) {
    // Takes a null material, so the result of add can be passed on unchecked. Leaving here on
    // narrow widths also saves loading the reflection texture, unless always is set.
    if (!m || (!always && !wide)) return;
    // The first material to ask for a reflection texture loads it; the later ones find it in the
    // table and share it.
    cTexture* t = GetTexture(textureName, true);
    m->SetStageTexture(t, 1);
    cTextureStage* s = m->GetStageForUpdate(1);
    s->colorOp = colorOp;
    s->colorArg1 = 1;
    s->alphaOp = alphaOp;
    s->alphaArg1 = alphaArg1;
    s->texCoordIndex = texCoordIndex;
  };
  constexpr int32_t kSphere = 0x40000;
  constexpr int32_t kNormal = 0x10000;

  // An empty setup keeps the constructor's defaults. The materials below start from those same
  // defaults and set their own states on top.
  add("SYSTEM/default", [](cMaterial*) {});
  add("SYSTEM/blended", [&](cMaterial* m) { blend(m); noZWrite(m); });
  add("SYSTEM/mblended", [&](cMaterial* m) { blend(m); noZWrite(m); });
  add("SYSTEM/blendedgui", [&](cMaterial* m) { guiBlend(m); });
  add("SYSTEM/zadditivegui", [&](cMaterial* m) { guiBlend(m); additive(m); });
  add("SYSTEM/blendedguiwrap", [&](cMaterial* m) { guiBlend(m); wrap(m); });
  add("SYSTEM/v_blendedlighted", [&](cMaterial* m) { blend(m); m->SetTwoSided(true); lit(m); op0(m, 5); });
  add("SYSTEM/xblended", [&](cMaterial* m) { blend(m); noZWrite(m); });
  add("SYSTEM/xblendedlighted", [&](cMaterial* m) { blend(m); noZWrite(m); lit(m); op0(m, 5); });
  add("SYSTEM/ablendedlighted", [&](cMaterial* m) { blend(m); lit(m); op0(m, 5); });
  add("SYSTEM/b_creek_01", [&](cMaterial* m) { blend(m); noZWrite(m); lit(m); op0(m, 5); wrap(m); });
  add("SYSTEM/yblended", [&](cMaterial* m) { blend(m); m->RenderStates().alphaRef = 64; });
  add("SYSTEM/yblendednormal", [&](cMaterial* m) { blend(m); noZWrite(m); m->RenderStates().alphaRef = 1; });
  add("SYSTEM/zblended", [&](cMaterial* m) { blend(m); noZWrite(m); noZ(m); });
  add("SYSTEM/zzblended", [&](cMaterial* m) { blend(m); noZWrite(m); noZ(m); });
  add("SYSTEM/yblendednotexture", [&](cMaterial* m) {
    blend(m); noZWrite(m); lit(m);
    m->RenderStates().textureFactor = 0x80FFFFFFu;
    m->Colors().ambient = 0xFF101010u;
    op0(m, 6);
    m->GetStageForUpdate(0)->alphaArg2 = 3;
  });
  add("SYSTEM/xadditive", [&](cMaterial* m) { blend(m); noZWrite(m); additive(m); });
  add("SYSTEM/zadditive", [&](cMaterial* m) { blend(m); noZWrite(m); additive(m); });
  auto lighted = [&](cMaterial* m) { lit(m); m->Colors().ambient = 0xFF303030u; op0(m, 5); };
  add("SYSTEM/lighted", [&](cMaterial* m) { lighted(m); });
  add("SYSTEM/lightedwrap", [&](cMaterial* m) { lighted(m); wrap(m); });
  add("SYSTEM/a_conveyor_01", [&](cMaterial* m) { lighted(m); wrap(m); });
  add("SYSTEM/lightedbright", [&](cMaterial* m) { lit(m); m->Colors().power = 50.0f; op0(m, 5); });
  add("SYSTEM/lightedbright_red", [&](cMaterial* m) {
    lit(m); m->Colors().power = 50.0f; m->Colors().emissive = 0xFF040100u; op0(m, 5);
  });
  // Leaves the colour operation of stage 0 unset, so each material built on it picks its own, 5 or
  // 6.
  auto blendLit64 = [&](cMaterial* m) {
    blend(m); m->SetTwoSided(true); lit(m); m->RenderStates().alphaRef = 64;
  };
  add("SYSTEM/blendedlighted", [&](cMaterial* m) { blendLit64(m); op0(m, 5); });
  add("SYSTEM/blendedlightedbright", [&](cMaterial* m) {
    blendLit64(m); m->Colors().ambient = 0xFF202020u; m->Colors().power = 50.0f; op0(m, 6);
  });
  add("SYSTEM/y_token_creature", [&](cMaterial* m) {
    blend(m); lit(m); m->RenderStates().alphaRef = 4; m->Colors().ambient = 0xFF505050u; op0(m, 6);
  });
  cMaterial* m27 = add("SYSTEM/a_metal_01", [&](cMaterial* m) {
    lit(m); m->RenderStates().textureFactor = 0xB0FFFFFFu;
  });
  reflect(m27, "glass_reflection_01", 7, 2, 1, kSphere, false);
  cMaterial* m28 = add("SYSTEM/a_metal_02", [&](cMaterial* m) {
    lit(m); m->RenderStates().textureFactor = 0xB0FFFFFFu; m->Colors().specular = 0xFF101010u; op0(m, 5);
  });
  reflect(m28, "glass_reflection_02", 14, 14, 1, kSphere, false);
  cMaterial* m29 = add("SYSTEM/a_plastic_01", [&](cMaterial* m) {
    lit(m); m->RenderStates().textureFactor = 0xD0FFFFFFu; op0(m, 5);
  });
  reflect(m29, "glass_reflection_02", 14, 14, 1, kSphere, false);
  cMaterial* m30 = add("SYSTEM/a_metal_03", [&](cMaterial* m) {
    lit(m); m->RenderStates().textureFactor = 0x80FFFFFFu; m->Colors().specular = 0xFF101010u;
    m->Colors().ambient = 0xFF606060u; m->Colors().power = 50.0f; op0(m, 5);
  });
  reflect(m30, "glass_reflection_01", 6, 14, 1, kSphere, false);
  auto crystal = [&](cMaterial* m) {
    blend(m); lit(m); m->RenderStates().alphaRef = 32; m->RenderStates().textureFactor = 0xC0FFFFFFu;
    m->Colors().specular = 0xFF101010u; m->Colors().ambient = 0xFF202020u; m->Colors().power = 3.0f;
    op0(m, 5);
  };
  cMaterial* m31 = add("SYSTEM/n_crystal_01", [&](cMaterial* m) { crystal(m); });
  // The two crystals pass always, so they keep their reflection stage on narrow widths as well.
  reflect(m31, "glass_reflection_01", 6, 5, 1, kNormal, true);
  cMaterial* m32 = add("SYSTEM/n_crystal_02", [&](cMaterial* m) {
    // The shared setup has to come first, because the lines after it override three of its values:
    // alphaRef 32 becomes 1, and the texture factor and ambient colour are replaced.
    crystal(m); m->RenderStates().alphaRef = 1; m->RenderStates().textureFactor = 0x40FFFFFFu;
    m->Colors().ambient = 0xFF302020u;
  });
  reflect(m32, "glass_reflection_01", 6, 5, 1, kNormal, true);
  auto metal3 = [&](cMaterial* m) {
    blend(m); m->SetTwoSided(true); lit(m); m->RenderStates().textureFactor = 0x80FFFFFFu;
    m->Colors().specular = 0xFF202020u; m->Colors().ambient = 0xFF606060u; m->Colors().power = 50.0f;
    op0(m, 5);
  };
  cMaterial* m33 = add("SYSTEM/b_metal_03", [&](cMaterial* m) { metal3(m); });
  reflect(m33, "glass_reflection_01", 6, 2, 1, kSphere, false);
  cMaterial* m34 = add("SYSTEM/z_metal_03", [&](cMaterial* m) { metal3(m); });
  reflect(m34, "glass_reflection_01", 6, 2, 1, kSphere, false);
  auto glass = [&](cMaterial* m) {
    lit(m); m->RenderStates().textureFactor = 0x80FFFFFFu; m->Colors().specular = 0xFF202020u;
    m->Colors().power = 50.0f; op0(m, 5);
  };
  cMaterial* m35 = add("SYSTEM/a_glass_01", [&](cMaterial* m) { glass(m); });
  reflect(m35, "glass_reflection_02", 5, 14, 1, kSphere, false);
  cMaterial* m36 = add("SYSTEM/a_glass_02", [&](cMaterial* m) {
    glass(m); blend(m); m->SetTwoSided(true); noZWrite(m);
  });
  reflect(m36, "glass_reflection_02", 5, 14, 1, kSphere, false);
  cMaterial* m37 = add("SYSTEM/x_glass_01", [&](cMaterial* m) {
    blend(m); m->SetTwoSided(true); noZWrite(m); lit(m); m->Colors().specular = 0xFF202020u;
    m->Colors().power = 50.0f; op0(m, 5);
  });
  // This row names no alpha argument for its reflection stage: the default stays.
  reflect(m37, "glass_reflection_02", 5, 4, 0, kSphere, false);
  add("SYSTEM/blendedlightedbright_red", [&](cMaterial* m) {
    blendLit64(m); m->Colors().power = 50.0f; m->Colors().emissive = 0xFF040100u; op0(m, 5);
  });
  add("SYSTEM/blendedlightedambient", [&](cMaterial* m) {
    // The diffuse colour must be set after blendLit64, whose lit step writes full white into it.
    blendLit64(m); m->Colors().ambient = 0xFF909090u; m->Colors().diffuse = 0xFF020202u; op0(m, 5);
  });

  // For n = 1 this reads "branding\splash1.jpg" and registers the texture as "brandlogo1", and so
  // on up to 3.
  for (int32_t n = 1; n <= 3; ++n) {
    const cString number = cString::FromInt(n);
    Log(cString("Loading brand logo ") + number + ".", 0);
    cTexture* t = new cTexture;
    if (!t) continue;
    // If the file fails to load, nothing is registered; if the name is taken, registering fails.
    // Either way the texture still belongs to this loop and is deleted, and the next logo is
    // tried. Once registered, it must not be deleted here, as the table points to it.
    if (!t->LoadJpeg(cString("branding\\splash") + number + ".jpg") ||
        !AddUnmanagedTexture(t, cString("brandlogo") + number))
      delete t;
  }
  Log("Initialized.", 0);
  initialized_ = true;
}
