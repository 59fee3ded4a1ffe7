/*
 * The renderer owns the device's life and draws the frame: start-up creates the Gpu object, then
 * the window, device and resource manager, and each frame checks for a lost device before it
 * clears, updates materials and draws the layers in order. A layer is updated while it is being
 * drawn, and its update marks the sub-meshes to draw. Material mode then goes through either the
 * layer's kept draw list or every allocation record, whichever the marks and the material table
 * call for. States and textures are cached, so the caches must be made true again whenever the
 * device loses its own.
 */
#include "render/cRenderer.h"

#include <cmath>
#include <cstring>

#include "core/cConsole.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "render/cDrawList.h"
#include "render/cLayer.h"
#include "render/cMaterial.h"
#include "render/cResourceManager.h"
#include "render/cScreen.h"
#include "render/cTexture.h"
#include "scene/cBody.h"
#include "scene/cModel.h"

namespace {

cRenderer* gRenderer = nullptr;
// The screen fills this in through its address when it creates the device. It stays null when that
// fails, which the code below uses as the sign that there is nothing to draw with.
platform::Device* gDevice = nullptr;
cDisplaySettings gSettings;

void DefaultSleep(uint32_t ms) { platform::SleepMs(ms); }
cRenderer::SleepFunction gSleep = DefaultSleep;

constexpr int32_t kSmallestUsableTexture = 512;
constexpr uint32_t kFrameClearColor = 0xFF000000u;

}  // namespace

void SetDisplaySettings(const cDisplaySettings& settings) { gSettings = settings; }
const cDisplaySettings& GetDisplaySettings() { return gSettings; }
cRenderer* GetRenderer() { return gRenderer; }
platform::Device* GetDevice() { return gDevice; }

// Null brings the default sleep back, so the pointer can be called without a test.
void cRenderer::SetSleepFunction(SleepFunction fn) { gSleep = fn ? fn : DefaultSleep; }

cRenderer::cRenderer() {
  SetType("RENDERER");
  SetName("Renderer");
  gDevice = nullptr;
  gRenderer = this;
}

cRenderer::~cRenderer() {
  ShutdownDirect3D();
  layers.Free();
  materialPasses.Free();
  // A renderer constructed later has taken over the global pointer, and deleting an older one must
  // not clear it.
  if (gRenderer == this) gRenderer = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Start-up and release

void cRenderer::InitDirect3D(platform::Gpu* gpu) {
  if (initialised) {
    // The renderer takes over the Gpu object passed in. On a repeated call it releases a surplus
    // one, but not the object it already uses.
    if (gpu && gpu != direct3D) gpu->Release();
    return;
  }
  Log("Creating DirectX 9 renderer...", 0);
  if (!gpu) {
    platform::InitVideo();
    gpu = platform::CreateGpu(platform::ChosenGpuBackend());
  }
  if (!gpu) {
    platform::ShowFatalMessage("DirectX 9 cannot be initialized.");
    return;
  }
  direct3D = gpu;
  const platform::Caps caps = gpu->GetCaps();
  // The smaller side counts, since a texture has to fit both ways: limits of 8192 x 4096 give
  // 4096.
  maxTextureSize = caps.maxTextureWidth < caps.maxTextureHeight ? caps.maxTextureWidth
                                                                 : caps.maxTextureHeight;
  stageLimit = caps.maxSimultaneousTextures;
  maxTextureBlendStages = caps.maxTextureBlendStages;
  sphereMap = caps.sphereMap;
  Log("MaxTextureSize: " + cString::FromInt(maxTextureSize), 0);
  Log("MaxTextureBlendStages: " + cString::FromInt(maxTextureBlendStages), 0);
  if (maxTextureSize < kSmallestUsableTexture) {
    platform::ShowFatalMessage("GPU cannot support large textures!");
  }
  totalTime = 0.0f;
  frameCount = 0;
  framesPerSecond = 0.0f;
  Log("Initialized.", 0);
  ::Log(" ", 0);
  initialised = true;
}

int32_t cRenderer::GetStageLimit() const {
  return stageLimit < kMaxDrawStages ? stageLimit : kMaxDrawStages;
}

void cRenderer::FillDefaults() {
  defaultStates = cRenderStates();
  defaultStates.alphaRef = 1;
  defaultColors = cMaterialColors();
  defaultColors.diffuse = 0xFFFFFFFFu;
  defaultColors.ambient = 0xFF202020u;
  defaultColors.power = 1.0f;
  defaultStage = cTextureStage();
  disabledStage = cTextureStage();
  disabledStage.colorOp = platform::kOpDisable;
  disabledStage.alphaOp = platform::kOpDisable;
  for (bool& held : stageHoldsDisabled) held = false;
}

// States that no material changes.
void cRenderer::SetFixedStates() {
  platform::Device* d = gDevice;
  d->SetTextureStageState(0, platform::kTssTexCoordIndex, 0);
  d->SetTextureStageState(1, platform::kTssTexCoordIndex, 0);
  d->SetRenderState(platform::kRsZFunc, platform::kCmpLessEqual);
  d->SetRenderState(platform::kRsFogEnable, 0);
  d->SetRenderState(platform::kRsFogTableMode, platform::kFogLinear);
  d->SetRenderState(platform::kRsColorVertex, 1);
  d->SetRenderState(platform::kRsSpecularMaterialSource, platform::kSourceMaterial);
  d->SetRenderState(platform::kRsDiffuseMaterialSource, platform::kSourceMaterial);
  d->SetRenderState(platform::kRsMultisampleAntialias, 0);
  d->SetRenderState(platform::kRsLocalViewer, 1);
}

// Makes the caches true again: every stage disabled and unbound, stage 0 the default stage.
void cRenderer::SendDefaultsForced() {
  // The last world matrix sent can no longer be relied on, so the next one has to go to the device
  // even if it is equal.
  worldValid = false;
  ApplyRenderStates(defaultStates, true);
  for (int32_t stage = 0; stage < GetStageLimit(); ++stage) {
    SetTextureStage(stage, disabledStage, true);
    BindTexture(stage, nullptr, true);
    boundTextures[stage] = nullptr;
  }
  // This has to follow the loop, which has just disabled stage 0 along with the others.
  SetTextureStage(0, defaultStage, true);
  ApplyColors(defaultColors, true);
}

void cRenderer::AcquireBackBuffer() {
  // The render target handed out is held until it is released, so an earlier one is let go first.
  ReleaseBackBuffer();
  if (!gDevice) return;
  backBuffer = gDevice->GetRenderTarget(0);
  currentTarget = backBuffer;
}

void cRenderer::ReleaseBackBuffer() {
  if (backBuffer) backBuffer->Release();
  backBuffer = nullptr;
  currentTarget = nullptr;
}

void cRenderer::Init(const cString& title, int32_t width, int32_t height, bool windowed) {
  // A second call rebuilds everything from scratch, even when the first one got no further than a
  // window without a device.
  if (gDevice || screen || resourceManager) ReleaseDevice();

  screen = new cScreen();
  screen->SetDirect3D(direct3D);
  screen->CreateDevice(title, width, height, 32, windowed, &gDevice);
  screen->AttachTo(this, screen->GetName());
  FillDefaults();
  // Textures must know their device before the resource manager below creates its built-in ones.
  // Without a device the size limit is passed as 0.
  cTexture::SetDevice(gDevice, gDevice ? maxTextureSize : 0);

  // Without a device the defaults stay unsent and the renderer is not ready (frames return at
  // once), but the resource manager and its built-ins exist so that the rest of the program runs.
  if (gDevice) {
    SetFixedStates();
    SendDefaultsForced();
  }

  resourceManager = new cResourceManager();
  resourceManager->CreateBuiltIns(gSettings.configuredWidth);
  resourceManager->AttachTo(this, resourceManager->GetName());

  if (!gDevice) return;
  AcquireBackBuffer();
  Log("Device initialized.", 0);
  ::Log(" ", 0);
  // Set last, so that readiness implies a device, sent defaults, built-ins and a back buffer.
  deviceReady = true;
}

void cRenderer::ReleaseDevice() {
  // The device holds the textures bound last; they must be let go before the textures are.
  for (int32_t stage = 0; stage < kStageCacheSize; ++stage) {
    if (boundTextures[stage] && gDevice) gDevice->SetTexture(stage, nullptr);
    boundTextures[stage] = nullptr;
  }
  if (resourceManager) {
    RemoveChild(resourceManager);
    if (resourceManager->IsInitialized()) {
      // Materials go before textures, because a material's destructor still takes its user records
      // off the textures it holds.
      resourceManager->DestroyAllMaterials(true);
      resourceManager->DestroyAllTextures();
    }
    delete resourceManager;
    resourceManager = nullptr;
  }
  ReleaseBackBuffer();
  for (int32_t stage = 0; stage < kStageCacheSize; ++stage) boundTextures[stage] = nullptr;
  if (screen) {
    RemoveChild(screen);
    screen->DestroyWindow();
    screen->ReleaseDirect3D();
    delete screen;
    screen = nullptr;
  }
  // The Gpu object is left alone, so Init can create another device without a new InitDirect3D
  // call.
  gDevice = nullptr;
  cTexture::SetDevice(nullptr, 0);
  deviceReady = false;
}

void cRenderer::ShutdownDirect3D() {
  if (gDevice || screen || resourceManager) ReleaseDevice();
  if (direct3D) direct3D->Release();
  direct3D = nullptr;
  initialised = false;
}

// ---------------------------------------------------------------------------------------------
// Layers and settings

void cRenderer::AddLayer(cLayer* layer) {
  if (!layer) return;
  // SortLayers takes the same lock again while it is held here, so the lock has to allow a thread
  // to enter it twice.
  platform::ScopedLock guard(layerLock);
  layers.Add(layer);
  SortLayers();
}

void cRenderer::RemoveLayer(cLayer* layer) {
  platform::ScopedLock guard(layerLock);
  layers.RemoveValue(layer);
}

void cRenderer::SortLayers() {
  platform::ScopedLock guard(layerLock);
  layers.SortLayersByKey();
}

void cRenderer::SetWireframe(bool on) {
  wireframe = on;
  if (gDevice) {
    gDevice->SetRenderState(platform::kRsFillMode, on ? platform::kFillWireframe : platform::kFillSolid);
  }
}

bool cRenderer::IsWindowed() const { return screen && screen->IsWindowed(); }

void cRenderer::SetWindowSize(int32_t width, int32_t height) {
  if (IsWindowed()) screen->SetWindowSize(width, height);
}

int32_t cRenderer::GetScreenWidth() const { return screen ? screen->GetWidth() : 0; }
int32_t cRenderer::GetScreenHeight() const { return screen ? screen->GetHeight() : 0; }

int32_t cRenderer::GetVirtualWidth() const {
  if (!screen || screen->GetHeight() == 0) return 0;
  // A 1920 x 1080 screen gives 1920 * 1200 / 1080 = 2133.33, cut to 2133 interface units. The
  // height stays fixed at 1200 units and the width follows the aspect.
  const float w = static_cast<float>(screen->GetWidth()) * static_cast<float>(kInterfaceHeight) /
                  static_cast<float>(screen->GetHeight());
  return static_cast<int32_t>(w);
}

bool cRenderer::IsDesktopWidescreen() const {
  if (!direct3D) return false;
  const platform::DisplayMode mode = direct3D->GetDesktopMode();
  if (mode.height <= 0) return false;
  // A 1920 x 1080 desktop has a ratio of about 1.78 and counts as wide; 1280 x 1024 has 1.25 and
  // does not.
  return static_cast<float>(mode.width) / static_cast<float>(mode.height) >= 1.5f;
}

void cRenderer::ResetStatistics() {
  for (int32_t& s : statistics) s = 0;
}

// ---------------------------------------------------------------------------------------------
// Lost devices

bool cRenderer::HandleDeviceLost() {
  // Recovery is spread over several frames. True lets the frame go on and false ends it, but a
  // frame also needs a back buffer, so the null back buffer kept during a loss stops drawing even
  // where the answer is true.
  platform::Device* d = gDevice;
  if (!d) return false;
  const platform::Result r = d->TestCooperativeLevel();
  if (r != platform::kErrDeviceLost && r != platform::kErrDeviceNotReset) return true;
  // A back buffer still held means that the loss has only now been noticed. It and the device
  // textures are released first, because a Direct3D 9 reset fails while such resources are alive.
  if (backBuffer) {
    ReleaseBackBuffer();
    if (resourceManager) resourceManager->ReleaseDeviceTextures();
    Log(r == platform::kErrDeviceLost ? "Device lost." : "Device lost (and tries to reset).", 0);
    gSleep(kLostDeviceSleepMs);
    return false;
  }
  // Already released and still lost: the frame draws nothing and does not wait.
  if (r == platform::kErrDeviceLost) return true;
  gSleep(kLostDeviceSleepMs);
  Log("Device tries to reset...", 0);
  // The device drops its bindings in a reset; the caches must not believe otherwise.
  for (int32_t stage = 0; stage < kStageCacheSize; ++stage) boundTextures[stage] = nullptr;
  const platform::Result reset = d->Reset(screen->GetPresentParameters());
  if (reset != platform::kOk) {
    switch (reset) {
      case platform::kErrDeviceLost: Log("... device lost.", 0); break;
      case platform::kErrDeviceNotReset: Log("... not reset.", 0); break;
      case platform::kErrOutOfVideoMemory: Log("... out of video memory.", 0); break;
      case platform::kErrDriverInternal: Log("... driver error.", 0); break;
      default: Log(cString::FromInt(static_cast<int32_t>(reset)), 0); break;
    }
    // The back buffer is still null, so the next frame comes through here again and retries once
    // the device reports that it can be reset.
    return false;
  }
  gSleep(kLostDeviceSleepMs);
  AcquireBackBuffer();
  if (resourceManager) resourceManager->RestoreDeviceTextures();
  Log("Device reset.", 0);
  // A reset puts every render state back to the device's own defaults. The fixed states, the
  // cached ones and the wireframe fill mode all have to be sent again, and drawing resumes with
  // the next frame.
  SetFixedStates();
  SendDefaultsForced();
  scissorOn = false;
  if (wireframe) d->SetRenderState(platform::kRsFillMode, platform::kFillWireframe);
  return false;
}

// ---------------------------------------------------------------------------------------------
// The frame

void cRenderer::RenderFrame(float dt) {
  // Time and frame count advance even when the device is lost and nothing gets drawn.
  totalTime += dt;
  frameCount += 1;
  framesPerSecond = dt > 0.0f ? 1.0f / dt : 0.0f;  // minimised or background frames have dt 0
  if (!HandleDeviceLost() || !backBuffer) return;
  layersFromLists = 0;
  platform::Device* d = gDevice;

  currentTarget = backBuffer;
  insideFrame = true;
  d->SetRenderTarget(0, backBuffer);
  d->Clear(platform::kClearTarget | platform::kClearZBuffer, kFrameClearColor, 1.0f, 0);
  d->BeginScene();

  if (resourceManager) {
    // The block gives the resource lock back before the layer lock is taken. DrawMaterialPasses
    // later takes the resource lock inside the layer lock, and holding both in the opposite order
    // here could deadlock with another thread.
    platform::ScopedLock lock(cResourceManager::GetLock());
    for (int32_t i = 0; i < resourceManager->GetMaterialCount(); ++i) {
      resourceManager->GetMaterialAt(i)->Update(dt);
    }
  }

  platform::ScopedLock layerGuard(layerLock);
  for (int32_t i = 0; i < layers.GetCount(); ++i) {
    cLayer* layer = layers[i];
    // The cached inverse belongs to one view, and the next layer may have another.
    inverseViewValid = false;
    if (layer->IsVisible()) DrawLayer(layer, dt);
    // Visibility is not asked here: a hidden layer draws nothing, but its target still receives
    // the back buffer as the layers before it left it.
    if (layer->GetTarget() && layer->IsCopyToTarget()) CopyToTarget(layer);
  }

  d->EndScene();
  d->Present();
  insideFrame = false;
}

namespace {
uint32_t FloatBits(float f) {
  uint32_t u;
  static_assert(sizeof(u) == sizeof(f));
  // Render states are 32-bit integers, and the device expects the bit pattern of a float in them:
  // 1.0 is sent as 0x3F800000, not as 1.
  std::memcpy(&u, &f, sizeof(u));
  return u;
}
}  // namespace

void cRenderer::DrawLayer(cLayer* layer, float dt) {
  platform::Device* d = gDevice;
  // Depth starts afresh for each layer, so a later layer covers an earlier one whatever their
  // distances. A clear colour of 0 leaves the earlier picture standing.
  d->Clear(platform::kClearZBuffer, 0, 1.0f, 0);
  if (layer->GetClearColor() != 0) d->Clear(platform::kClearTarget, layer->GetClearColor(), 1.0f, 0);

  ApplyRenderStates(defaultStates, false);
  ApplyColors(defaultColors, false);

  switch (layer->GetFogMode()) {
    case cLayer::kFogLinear:
      d->SetRenderState(platform::kRsFogEnable, 1);
      d->SetRenderState(platform::kRsFogStart, FloatBits(layer->GetFogStart()));
      d->SetRenderState(platform::kRsFogEnd, FloatBits(layer->GetFogEnd()));
      d->SetRenderState(platform::kRsFogColor, layer->GetFogColor());
      d->SetRenderState(platform::kRsFogTableMode, platform::kFogLinear);
      break;
    case cLayer::kFogExponential:
      d->SetRenderState(platform::kRsFogEnable, 1);
      d->SetRenderState(platform::kRsFogDensity, FloatBits(layer->GetFogDensity()));
      d->SetRenderState(platform::kRsFogColor, layer->GetFogColor());
      d->SetRenderState(platform::kRsFogTableMode, platform::kFogExp);
      break;
    default:
      d->SetRenderState(platform::kRsFogEnable, 0);
      break;
  }

  d->SetTransform(platform::kTransformProjection, &layer->GetProjection().m[0][0]);
  d->SetTransform(platform::kTransformView, &layer->GetView().m[0][0]);

  // The layer's update marks what it draws; the draw lists keep track of who marked what.
  const bool hierarchy = layer->IsHierarchyMode();
  // The mode is remembered from before the update, because the marks are counted by the rules of
  // that mode.
  if (hierarchy) {
    cDrawMarks::BeginHierarchyUpdate();
  } else {
    cDrawMarks::BeginLayerUpdate(&layer->GetDrawList());
  }
  layer->Update(dt);
  cDrawMarks::EndUpdate();
  // An update can switch the layer's own mode. Its marks were then recorded for a way of drawing
  // that no longer follows, so they count as stray and the next material-mode layer walks every
  // record.
  if (layer->IsHierarchyMode() != hierarchy) cDrawMarks::SetStray();

  if (cArray<cLightRecord*>* lights = layer->GetLights()) {
    // All eight slots are set one way or the other, so a light left on by an earlier layer cannot
    // shine into this one. Empty entries keep their slot and are switched off: with a list of
    // three whose second is null, slots 0 and 2 can be lit.
    for (int32_t k = 0; k < cLayer::kMaxLights; ++k) {
      platform::Light light;
      if (k < lights->GetCount() && (*lights)[k] && TranslateLight(*(*lights)[k], light)) {
        d->SetLight(k, light);
        d->LightEnable(k, true);
      } else {
        d->LightEnable(k, false);
      }
    }
  }

  if (layer->IsHierarchyMode()) {
    d->SetRenderState(platform::kRsCullMode, platform::kCullNone);
    for (int32_t i = 0; i < layer->GetObjectCount(); ++i) DrawHierarchy(layer->GetObject(i));
    cDrawMarks::EndHierarchyDraw();
  } else {
    d->SetRenderState(platform::kRsCullMode, platform::kCullCounterClockwise);
    DrawMaterialPasses(layer);
  }
}

void cRenderer::DrawHierarchy(cBody* body) {
  // An invisible body hides its whole subtree. A child that is not a body arrives here as null and
  // ends its branch too.
  if (!body || !body->IsVisible()) return;
  DrawBody(body);
  for (int32_t i = 0; i < body->GetChildCount(); ++i) {
    DrawHierarchy(dynamic_cast<cBody*>(body->GetChildAt(i)));
  }
}

void cRenderer::ApplyBillboard(cLayer* layer, cModel* model) {
  if (!model->IsBillboard()) return;
  // The view is inverted for the first billboard of a layer and reused for the others, so layers
  // without billboards never pay for it.
  if (!inverseViewValid) {
    cMatrix4::Invert(layer->GetView(), inverseView);
    inverseViewValid = true;
  }
  // The model's own matrix is changed in place. Only its last row, the position, survives;
  // rotation and scale are replaced by those of the inverse view, so the model faces the viewer.
  cMatrix4& world = model->GetWorldMatrix();
  float saved[4];
  for (int c = 0; c < 4; ++c) saved[c] = world.m[3][c];
  const float angle = model->GetBillboardAngle();
  if (angle != 0.0f) {
    cMatrix4 roll;
    const float c = std::cos(angle), s = std::sin(angle);
    roll.m[0][0] = c;
    roll.m[0][1] = s;
    roll.m[1][0] = -s;
    roll.m[1][1] = c;
    cMatrix4::Multiply(world, roll, inverseView);
  } else {
    world = inverseView;
  }
  for (int c = 0; c < 4; ++c) world.m[3][c] = saved[c];
}

bool cRenderer::FollowMaterialTable() {
  bool changed = false;
  const uint32_t version = cResourceManager::GetAllocationVersion();
  if (version != seenAllocationVersion) {
    seenAllocationVersion = version;
    changed = true;
  }
  const int32_t count = resourceManager->GetMaterialCount();
  if (materialPasses.GetCount() != count) {
    if (!materialPasses.SetSize(count)) {
      // When the table cannot grow, its size is left at 0 and the caller is told to walk
      // everything. The size then still differs from the material count, so the next call tries
      // again.
      materialPasses.SetSize(0);
      return true;
    }
    for (int32_t i = 0; i < count; ++i) materialPasses[i] = MaterialPass{nullptr, -1};
    changed = true;
  }
  for (int32_t i = 0; i < count; ++i) {
    cMaterial* material = resourceManager->GetMaterialAt(i);
    const int32_t pass = cDrawList::PassOf(material);
    MaterialPass& seen = materialPasses[i];
    // Comparing entries catches what the count misses: one material deleted and another made
    // leaves the count equal, and switching blending on moves a material from pass 0 to pass 1.
    if (seen.material != material || seen.pass != pass) {
      seen = MaterialPass{material, pass};
      changed = true;
    }
  }
  // One new version makes the lists of all layers out of date at once; each is rebuilt when its
  // layer next draws from it.
  if (changed) ++listsVersion;
  return changed;
}

void cRenderer::DrawMaterialPasses(cLayer* layer) {
  if (!resourceManager) return;
  platform::ScopedLock lock(cResourceManager::GetLock());
  // Each of these is evaluated whatever the others say: taking the stray marks forgets them, and
  // following the table records what the lists must be built for.
  const bool stray = cDrawMarks::TakeStray();
  const bool changed = FollowMaterialTable();
  // The walk draws every marked record, including marks made outside this layer's update. The
  // layer's list is not rebuilt here; its old version gives it away the next time the list is
  // used.
  if (stray || changed || !drawLists) {
    for (int32_t pass = 0; pass < 2; ++pass) {
      for (int32_t i = 0; i < resourceManager->GetMaterialCount(); ++i) {
        cMaterial* material = resourceManager->GetMaterialAt(i);
        if (cDrawList::PassOf(material) != pass) continue;
        const cArray<cMaterialAllocation>& allocations = material->GetAllocations();
        DrawRecords(layer, material, allocations.items, allocations.GetCount());
      }
    }
    return;
  }
  cDrawList& list = layer->GetDrawList();
  if (!list.IsCurrent(listsVersion)) list.Build(*resourceManager, listsVersion);
  layersFromLists += 1;
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (int32_t i = 0; i < list.GetSegmentCount(pass); ++i) {
      const cDrawList::Segment& segment = list.GetSegment(pass, i);
      // A segment is a slice of the shared entries: first 12 and count 3 cover entries 12, 13 and
      // 14.
      DrawRecords(layer, segment.material, list.GetEntries() + segment.first, segment.count);
    }
  }
}

void cRenderer::DrawRecords(cLayer* layer, cMaterial* material, const cMaterialAllocation* records,
                            int32_t count) {
  if (count == 0) return;
  platform::Device* d = gDevice;
  bool bound = false;
  auto bind = [&]() {
    // States are sent at the first marked sub-mesh, so a material with nothing to draw this frame
    // costs no state change and is not counted in the statistics.
    if (bound) return;
    bound = true;
    ApplyRenderStates(*material->GetRenderStates(), false);
    ApplyColors(*material->GetColors(), false);
    statistics[kStatMaterialBindings] += 1;
  };
  // The sub-mesh a record names, when it exists and is marked for this frame.
  auto marked = [](const cMaterialAllocation& a) -> cSubMesh* {
    cSubMesh* s = a.owner ? a.owner->FindSubMeshAt(a.slot) : nullptr;
    return s && s->drawThisFrame ? s : nullptr;
  };

  // Two-sided materials are drawn twice, first with the faces that are normally culled and then
  // with the usual ones. With blending, the near side then lies over the far side.
  if (material->IsTwoSided()) {
    bool culled = false;
    for (int32_t k = 0; k < count; ++k) {
      const cMaterialAllocation a = records[k];
      if (!marked(a)) continue;
      bind();
      if (!culled) {
        d->SetRenderState(platform::kRsCullMode, platform::kCullClockwise);
        culled = true;
      }
      ApplyBillboard(layer, a.owner);
      DrawModel(a.owner, a.slot);
      // The counter-clockwise pass below draws it again.
      if (cSubMesh* s = a.owner->GetSubMesh(a.slot)) s->drawThisFrame = 1;
    }
    if (culled) d->SetRenderState(platform::kRsCullMode, platform::kCullCounterClockwise);
  }
  // The records name models all over memory: ask for the next ones early.
  constexpr int32_t kAhead = 8;
  for (int32_t k = 0; k < count; ++k) {
    // The fetch has two steps because the sub-mesh is reached through its model. At k = 0 the
    // model of record 8 is requested, together with the sub-mesh of record 4, whose model was
    // requested four rounds earlier once the loop is running.
    if (k + kAhead < count) __builtin_prefetch(records[k + kAhead].owner);
    if (k + kAhead / 2 < count && records[k + kAhead / 2].owner) {
      __builtin_prefetch(records[k + kAhead / 2].owner->FindSubMeshAt(records[k + kAhead / 2].slot));
    }
    const cMaterialAllocation a = records[k];
    if (!marked(a)) continue;
    bind();
    ApplyBillboard(layer, a.owner);
    DrawModel(a.owner, a.slot);
  }
}

void cRenderer::CopyToTarget(cLayer* layer) {
  cTexture* target = layer->GetTarget();
  platform::Device* d = gDevice;
  // A target without a device texture (not prepared, or lost with the device) cannot receive
  // the copy this frame.
  platform::Surface* surface = target->GetSurface();
  if (!surface) return;
  platform::Surface* source = d->GetBackBuffer();
  if (!source) {
    // Both surfaces are references that have to be released on each way out, so this early return
    // gives back the one already obtained.
    surface->Release();
    return;
  }
  // The copy is made between two scenes, and the scene is opened again for the layers that follow.
  // Without rectangles the whole back buffer is scaled to the whole target, and it contains what
  // earlier layers drew as well.
  d->EndScene();
  d->StretchRect(source, nullptr, surface, nullptr, platform::kFilterLinear);
  source->Release();
  surface->Release();
  d->BeginScene();
}
