// The resource manager keeps every texture and material of the program by name. Whoever draws asks
// it for a material or texture and gets the one object of that name, loaded on first demand from
// "Materials/<name>.zsc" or "Textures/<name>.ztx". Models register who holds what (owner, sub-mesh,
// stage); after a world load the game purges whatever nobody holds.
//
//   cMaterial* m = cResourceManager::Instance()->GetMaterial("SYSTEM/lighted", true);
//   manager->AllocateMaterial(m, model, 0);   // model's sub-mesh 0 draws with m
//   ...
//   manager->ReleaseMaterial(m, model, 0);
//
// A resource that is destroyed, reloaded or purged while something still holds it leaves the
// tables at once (its name is free again) but stays alive until its last holder lets go; that
// release deletes it. Holders therefore never see freed memory, as long as they release what they
// allocate.
//
// Threads: world loads on the job thread create and look up resources while the main thread draws.
// Every operation here takes the resource lock; the renderer holds it (GetLock) around the frame's
// walk of the material table. Lock order: the interpreter's table lock, then the resource lock,
// then the console and memory locks. While holding only the resource lock, do not change module
// tables.
#pragma once
#include <cstdint>

#include "base/cSearchableArray.h"
#include "base/cString.h"
#include "core/cModule.h"
#include "platform/threads.h"

class cMaterial;
class cModel;
class cTexture;

// Holds the interpreter's table lock and the resource lock, in that order. A holder that looks a
// resource up and then allocates it keeps one of these across both steps, so that no purge on the
// other thread falls between them:
//   { cResourceGuard guard; m = manager->GetMaterial(name, true); manager->AllocateMaterial(m, this, 0); }
class cResourceGuard {
 public:
  cResourceGuard();
  ~cResourceGuard();
  cResourceGuard(const cResourceGuard&) = delete;
  cResourceGuard& operator=(const cResourceGuard&) = delete;
};

class cResourceManager : public cModule {
 public:
  QV_POOLED("cResourceManager")

  enum {
    kCmdLoadMaterial = 0,
    kCmdCreateMaterial = 1,
    kCmdDestroyMaterial = 2,
    kCmdDestroyAllMaterials = 3,
    kCmdCreateTexture = 4,
    kCmdLoadTexture = 5,
    kCmdCopyTexture = 6,
    kCmdClearTexture = 7,
    kCmdDestroyTexture = 8,
    kCmdDestroyAllTextures = 9,
    kCmdSpawn = 10,
    kCmdDespawn = 11,
    kCmdDespawnAll = 12,
    kCmdCopyChannel = 13,
    kCmdClearChannel = 14,
  };
  // Stage value that matches every stage in RemoveTextureUser.
  static constexpr int32_t kAnyStage = -2;

  cResourceManager();  // becomes the instance
  ~cResourceManager() override;

  static cResourceManager* Instance();
  // The resource lock (recursive).
  static platform::RecursiveMutex& GetLock();

  void ExecuteCommand(cCommand* command) override;
  void RegisterCommands();

  // Lookups and loading.
  cMaterial* GetMaterial(const cString& materialName, bool load);
  cTexture* GetTexture(const cString& textureName, bool load);
  cTexture* LoadTexture(const cString& textureName, const cString& fileName, int32_t kind,
                        bool channelData);
  // Sizes outside 1..the device maximum are refused (null, logged).
  cTexture* CreateTexture(const cString& textureName, int32_t width, int32_t height,
                          int32_t formatCode, int32_t kind, bool channelData);
  cMaterial* CreateMaterial(const cString& materialName);
  void LoadMaterial(const cString& materialName);
  void AddMaterial(cMaterial* material, const cString& materialName);
  // Enters a texture in the texture table only (not a child, not managed): the splash textures.
  bool AddUnmanagedTexture(cTexture* texture, const cString& textureName);

  // Holders.
  void AllocateMaterial(cMaterial* material, cModel* owner, int32_t slot);
  void ReleaseMaterial(cMaterial* material, cModel* owner, int32_t slot);
  void AllocateTexture(cTexture* texture, cModel* owner, int32_t slot, int32_t stage);
  void ReleaseTexture(cTexture* texture, cModel* owner, int32_t slot, int32_t stage);
  // Counts every change of a material's allocation records (the renderer's draw lists follow it).
  static uint32_t GetAllocationVersion();
  // The (holder, stage) records of materials, fonts and layers on a texture (stage -1 for a
  // holder of the whole texture). Removing the last holder of a retired texture deletes it unless
  // keepAlive is set (the caller deletes or retires it itself).
  static void AddTextureUser(cTexture* texture, const void* holder, int32_t stage);
  static void RemoveTextureUser(cTexture* texture, const void* holder, int32_t stage,
                                bool keepAlive = false);
  // Whether the manager counts the holders of this material or texture: the managed ones, the
  // textures of its table and whatever was destroyed while still held. Only these are allocated.
  static bool CountsHolders(const cMaterial* material);
  static bool CountsHolders(const cTexture* texture);

  // Destruction.
  bool DeleteMaterial(cMaterial* material, bool force);
  void DestroyMaterial(const cString& materialName);
  void DestroyAllMaterials(bool force);
  void DeleteTexture(cTexture* texture);
  void DestroyTexture(const cString& textureName);
  void DestroyAllTextures();
  void PurgeUnused();

  // Device loss: the device textures of dynamic and render-target textures.
  void ReleaseDeviceTextures();
  void RestoreDeviceTextures();

  // The built-in "SYSTEM/" materials and the splash textures. configuredWidth is the
  // application's configured window width: at 1 to 960 nine materials get no reflection stage.
  void CreateBuiltIns(int32_t configuredWidth);
  bool IsInitialized() const { return initialized_; }

  // The material names, each followed by CR LF, in table order; SendMaterialList hands them to
  // the editor tool as "materiallist" through the hook the application installs.
  cString GetMaterialListText();
  void SendMaterialList();
  using EditorSendHook = void (*)(const cString& messageName, const cString& text);
  static void SetEditorSendHook(EditorSendHook hook);

  // Texture generators: no class is ever registered, so spawning always fails.
  cModule* FindGenerator(const cString& generatorName);
  cModule* Spawn(const cString& generatorName, const cString& className);
  void Despawn(const cString& generatorName);
  void DespawnAll();

  // The tables in name order (hold GetLock while walking them).
  int32_t GetMaterialCount() const { return materials_.GetCount(); }
  cMaterial* GetMaterialAt(int32_t index) const;
  int32_t GetTextureCount() const { return textures_.GetCount(); }
  cTexture* GetTextureAt(int32_t index) const;
  cMaterial* FindMaterial(const cString& materialName) const;
  cTexture* FindTexture(const cString& textureName) const;
  // Destroyed resources waiting for their last holder.
  int32_t GetRetiredMaterialCount() const { return retiredMaterials_.count; }
  int32_t GetRetiredTextureCount() const { return retiredTextures_.count; }

 private:
  cTexture* LoadTextureInternal(const cString& textureName, const cString& fileName, int32_t kind,
                                bool channelData, bool replaceExisting);
  void DeleteRetiredTexture(cTexture* texture);
  void DeleteRetiredMaterial(cMaterial* material);
  void DetachChild(cModule* child);
  // Dynamic and render-target textures, listed or retired: the ones a lost device takes with it.
  void ForEachDefaultPoolTexture(void (*action)(cTexture*));
  cTexture* LookUpForCommand(const cString& textureName);

  bool initialized_ = false;
  cSearchableArray materials_;         // entries keyed by table name
  cSearchableArray generatorClasses_;  // stays empty
  cSearchableArray textures_;          // entries keyed by table name
  cSearchableArray generators_;        // stays empty
  cArray<cTexture*> retiredTextures_;
  cArray<cMaterial*> retiredMaterials_;
};
