// The renderer: owner of everything that draws. It keeps the driver object, the screen (window and
// device), the resource manager, the back buffer and the layers, and once per main-loop step draws
// a frame: lost-device handling, the materials' per-frame update, then every layer in ascending
// order of its sort key (clears, fog, projection and view, lights, the layer's update, its models
// by material or by hierarchy, the copy into its target texture), then presentation. Every state,
// stage, texture and colour goes through the caches of the draw path so that unchanged values are
// not sent again.
//
//   cRenderer* r = new cRenderer();  r->InitDirect3D();  r->Init("Quillaven", 960, 600, true);
//   r->AddLayer(layer);  ...  r->RenderFrame(dt);
//
// The renderer is a singleton (GetRenderer); the device is a second global (GetDevice), null
// while no device exists.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"
#include "core/cModule.h"
#include "platform/gpu.h"
#include "platform/threads.h"
#include "render/cRenderStates.h"

class cBody;
class cLayer;
class cLightRecord;
class cMaterial;
struct cMaterialAllocation;
class cModel;
class cResourceManager;
class cScreen;

// What the renderer, the screen and the materials read of the application's settings. The
// application fills it from its configuration before it creates the display.
struct cDisplaySettings {
  int32_t configuredWidth = 0;  // 0 or above 960: full quality (specular lighting)
  bool visible = true;          // the window is shown when it is created
  bool customCursors = true;    // the root interface draws its own mouse pointer
};
void SetDisplaySettings(const cDisplaySettings& settings);
const cDisplaySettings& GetDisplaySettings();

class cRenderer : public cModule {
 public:
  QV_POOLED("cRenderer")

  static constexpr int32_t kStageCacheSize = 16;
  static constexpr int32_t kMaxDrawStages = 8;
  static constexpr int32_t kInterfaceHeight = 1200;
  static constexpr uint32_t kLostDeviceSleepMs = 500;

  enum Statistic : int32_t {
    kStatDrawCalls,
    kStatIndices,
    kStatTriangles,
    kStatVertices,
    kStatBufferDrawCalls,  // the same four for draws from device buffers
    kStatBufferIndices,
    kStatBufferTriangles,
    kStatBufferVertices,
    kStatBodies,  // hierarchy mode
    kStatModels,
    kStatSkinA,  // counted by the skin transform
    kStatSkinB,
    kStatMaterialBindings,  // material mode, once per material per pass
    kStatWorldObjects,      // set by the world
    kStatUser0,
    kStatUser1,
    kStatUser2,
    kStatisticCount
  };

  cRenderer();
  ~cRenderer() override;

  // Once: the driver object (given, or the backend chosen at start-up) and its limits. The
  // renderer owns the driver object from here on.
  void InitDirect3D(platform::Gpu* gpu = nullptr);
  // Screen, device, default state, resource manager with its built-ins. Without a device the
  // resource manager is still made; frames then draw nothing.
  void Init(const cString& title, int32_t width, int32_t height, bool windowed);
  void RenderFrame(float dt);
  void ReleaseDevice();
  void ShutdownDirect3D();

  // The layer list changes under the layer lock, which the frame holds while it walks the list:
  // the job thread adds the world's layer while frames are drawn.
  void AddLayer(cLayer* layer);
  // Every occurrence; the layer is not deleted.
  void RemoveLayer(cLayer* layer);
  void SortLayers();
  int32_t GetLayerCount() const { return layers.GetCount(); }
  cLayer* GetLayer(int32_t index) const { return layers[index]; }

  void SetWireframe(bool on);
  bool IsWireframe() const { return wireframe; }
  bool IsWindowed() const;
  void SetWindowSize(int32_t width, int32_t height);
  // 1200 x screen width / screen height, truncated; 0 without a screen.
  int32_t GetVirtualWidth() const;
  int32_t GetScreenWidth() const;
  int32_t GetScreenHeight() const;
  bool HasScreen() const { return screen != nullptr; }
  cScreen* GetScreen() const { return screen; }
  bool HasBackBuffer() const { return backBuffer != nullptr; }
  bool IsInsideFrame() const { return insideFrame; }
  bool IsInitialised() const { return initialised; }
  bool IsDeviceReady() const { return deviceReady; }
  cResourceManager* GetResourceManager() const { return resourceManager; }
  platform::Gpu* GetDirect3D() const { return direct3D; }
  bool IsDesktopWidescreen() const;

  void ResetStatistics();
  int32_t GetStatistic(int32_t which) const { return statistics[which]; }
  void SetStatistic(int32_t which, int32_t value) { statistics[which] = value; }
  void AddStatistic(int32_t which, int32_t delta) { statistics[which] += delta; }
  // Blue, green, red and alpha scale bytes of the ambient light, 64 = 1.0.
  // The level's light may set it on the job thread while a frame reads it.
  void SetAmbientScale(uint32_t value) { ambientScale.store(value, std::memory_order_relaxed); }
  uint32_t GetAmbientScale() const { return ambientScale.load(std::memory_order_relaxed); }
  float GetTotalTime() const { return totalTime; }
  int32_t GetFrameCount() const { return frameCount; }
  float GetFramesPerSecond() const { return framesPerSecond; }

  // Device limits read from the driver.
  int32_t GetMaxTextureSize() const { return maxTextureSize; }
  // Stages the draw path uses: the device's simultaneous textures, at most eight.
  int32_t GetStageLimit() const;
  bool HasSphereMap() const { return sphereMap; }

  // The draw path. Each cache sends only what differs from what the device holds (all when
  // forced).
  void ApplyRenderStates(const cRenderStates& states, bool force);
  void ApplyColors(const cMaterialColors& colors, bool force);
  void SetTextureStage(int32_t stage, const cTextureStage& record, bool force);
  void BindTexture(int32_t stage, platform::Texture* texture, bool force);
  // subMesh -1: every marked sub-mesh; otherwise only that one.
  void DrawModel(cModel* model, int32_t subMesh);
  void DrawBody(cBody* body);

  // The translations the draw path sends.
  static bool TranslateLight(const cLightRecord& record, platform::Light& out);
  static platform::Material TranslateColors(const cMaterialColors& colors);
  static uint32_t ScaleAmbient(uint32_t ambient, uint32_t scale);

  const cRenderStates& GetDefaultStates() const { return defaultStates; }
  const cMaterialColors& GetDefaultColors() const { return defaultColors; }
  const cTextureStage& GetDisabledStage() const { return disabledStage; }

  // Material-mode layers draw from their draw lists when that provably draws what the whole walk
  // would (render/cDrawList.h). Off: every layer walks every material's records.
  void SetDrawListsEnabled(bool on) { drawLists = on; }
  // Material-mode layers of the last frame that drew from their lists.
  int32_t GetLayersDrawnFromLists() const { return layersFromLists; }

  // Tests replace the lost-device waits.
  using SleepFunction = void (*)(uint32_t milliseconds);
  static void SetSleepFunction(SleepFunction fn);

 private:
  // False when drawing must not go on this frame.
  bool HandleDeviceLost();
  void SetFixedStates();
  void SendDefaultsForced();
  void FillDefaults();
  void DrawLayer(cLayer* layer, float dt);
  void DrawHierarchy(cBody* body);
  void DrawMaterialPasses(cLayer* layer);
  // The walk's drawing of one material's records (the material's own list, or a layer's share).
  void DrawRecords(cLayer* layer, cMaterial* material, const cMaterialAllocation* records,
                   int32_t count);
  // True when the material table, a material's pass or an allocation changed since the last
  // look: the draw lists are out of date and marks may lie outside them.
  bool FollowMaterialTable();
  void ApplyBillboard(cLayer* layer, cModel* model);
  void CopyToTarget(cLayer* layer);
  void AcquireBackBuffer();
  void ReleaseBackBuffer();

  bool initialised = false;
  bool deviceReady = false;
  cScreen* screen = nullptr;
  platform::Gpu* direct3D = nullptr;
  cRenderStates currentStates;
  cRenderStates defaultStates;
  cMaterialColors currentColors;
  cMaterialColors defaultColors;
  platform::Material deviceMaterial;
  cTextureStage stageCache[kStageCacheSize];
  bool stageHoldsDisabled[kStageCacheSize] = {};  // the cached record is the disabled stage's
  platform::Texture* boundTextures[kStageCacheSize] = {};
  cTextureStage defaultStage;
  cTextureStage disabledStage;
  cArray<cLayer*> layers;
  platform::RecursiveMutex layerLock;
  cResourceManager* resourceManager = nullptr;
  platform::Surface* currentTarget = nullptr;  // shares the back buffer's reference
  platform::Surface* backBuffer = nullptr;
  bool scissorOn = false;
  bool wireframe = false;
  std::atomic<bool> insideFrame{false};  // read by the job thread while it waits for a world load
  std::atomic<uint32_t> ambientScale{0x20202020u};
  cMatrix4 currentWorld;  // the world matrix the device holds, when worldValid
  bool worldValid = false;
  cMatrix4 inverseView;
  bool inverseViewValid = false;
  int32_t statistics[kStatisticCount] = {};
  // The material table as the draw lists were last built for: each material and its pass.
  struct MaterialPass {
    cMaterial* material;
    int32_t pass;
  };
  cArray<MaterialPass> materialPasses;
  uint32_t seenAllocationVersion = 0;
  uint64_t listsVersion = 1;
  bool drawLists = true;
  int32_t layersFromLists = 0;
  float totalTime = 0.0f;
  int32_t frameCount = 0;
  float framesPerSecond = 0.0f;
  int32_t maxTextureSize = 0;
  int32_t stageLimit = 0;
  int32_t maxTextureBlendStages = 0;
  bool sphereMap = false;
};

cRenderer* GetRenderer();
platform::Device* GetDevice();
