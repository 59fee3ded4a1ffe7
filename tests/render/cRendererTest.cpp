// The renderer's start-up, lost devices, sizes and the order of a frame, on the recording device.
#include "tests/render/FrameTestSupport.h"

#include <atomic>
#include <thread>

using frametest::FatalMessages;
using frametest::LinesWith;
using frametest::QuadModel;
using frametest::Sleeps;
using platform::RecOp;

namespace {

class RendererTest : public frametest::RecordingRendererTest {};

// A failed Init reports the fatal message but still leaves a working resource manager, so code
// that loads resources can run without a device. Frames return without drawing, yet they are
// counted and leave the renderer outside a frame.
TEST_F(RendererTest, InitWithoutAnyDeviceKeepsTheResourceManagerAndFramesDoNothing) {
  config.refuseAll = true;
  MakeRenderer();
  renderer->Init("Quillaven", 960, 600, true);
  EXPECT_EQ(FatalMessages(), std::vector<std::string>{"Suitable video mode cannot be found!"});
  EXPECT_FALSE(renderer->IsDeviceReady());
  EXPECT_EQ(GetDevice(), nullptr);
  ASSERT_NE(renderer->GetResourceManager(), nullptr);
  EXPECT_EQ(cResourceManager::Instance(), renderer->GetResourceManager());
  EXPECT_FALSE(ConsoleCapture::Saw("Device initialized."));
  renderer->RenderFrame(0.02f);
  renderer->RenderFrame(0.02f);
  EXPECT_FALSE(renderer->IsInsideFrame());
  EXPECT_EQ(renderer->GetFrameCount(), 2);
  // A second Init (a configuration reset) replaces what the first one made.
  config.refuseAll = false;
  // The gpu already in use is changed directly as well, so that the second Init on the same
  // renderer can find a device.
  gpu->Config().refuseAll = false;
  renderer->Init("Quillaven", 960, 600, true);
  EXPECT_TRUE(renderer->IsDeviceReady());
  EXPECT_NE(GetDevice(), nullptr);
}

// A fresh device knows nothing of the renderer's cached states, so Init has to send them even
// where the cache already holds the same values. The checks therefore read the device's own state
// tables and not the renderer's cache.
TEST_F(RendererTest, InitSendsTheDefaultStateForcedAndLogsItsSteps) {
  MakeRenderer();
  renderer->Init("Quillaven", 960, 600, true);
  ASSERT_TRUE(renderer->IsDeviceReady());
  device = gpu->LastDevice();
  const platform::DeviceStates& s = device->States();
  EXPECT_EQ(s.render[platform::kRsAlphaRef], 1u);
  EXPECT_EQ(s.render[platform::kRsZFunc], platform::kCmpLessEqual);
  EXPECT_EQ(s.render[platform::kRsLocalViewer], 1u);
  EXPECT_EQ(s.render[platform::kRsAmbient], 0x7F101010u);  // each byte x 32 / 64, alpha too
  EXPECT_EQ(s.stage[0][platform::kTssColorOp], platform::kOpModulate);
  // Stage 0 modulates and the other seven are disabled, so by default only one texture stage takes
  // part in a draw.
  for (int stage = 1; stage < 8; ++stage) EXPECT_EQ(s.stage[stage][platform::kTssColorOp], platform::kOpDisable);
  EXPECT_EQ(s.sampler[1][platform::kSampMipFilter], platform::kFilterLinear);
  EXPECT_EQ(s.sampler[0][platform::kSampAddressU], platform::kAddressClamp);
  EXPECT_TRUE(renderer->HasBackBuffer());
  EXPECT_TRUE(ConsoleCapture::Saw("Renderer[RENDERER]: MaxTextureSize: 4096"));
  EXPECT_TRUE(ConsoleCapture::Saw("Renderer[RENDERER]: Device initialized."));
}

// The virtual height is 1200 and the width is 1200 times the screen's aspect as a whole number:
// 1024 x 768 gives 1600, and 1280 x 720 gives 2133.33, kept as 2133.
TEST_F(RendererTest, VirtualWidthFollowsTheScreensAspect) {
  platform::ScreenMetrics big;
  big.maxClientWidth = 2560;
  big.maxClientHeight = 1400;
  platform::SetHeadlessDesktop(big, {2560, 1440, 60}, {{2560, 1440, 60}});
  struct Case {
    int w, h, virtualWidth;
  } cases[] = {{1024, 768, 1600}, {800, 600, 1600}, {1280, 720, 2133}, {960, 600, 1920}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    // Each case needs a new renderer, because the width of 0 before Init is part of what is
    // checked.
    MakeRenderer();
    EXPECT_EQ(renderer->GetVirtualWidth(), 0);  // no screen yet
    renderer->Init("Quillaven", c.w, c.h, true);
    EXPECT_EQ(renderer->GetVirtualWidth(), c.virtualWidth);
    delete renderer;
    renderer = nullptr;
  }
}

// The answer is there before Init, as it depends on the desktop mode alone. The cases place the
// limit between 1.25 (1280 x 1024, not wide) and 1.5 (1500 x 1000, wide).
TEST_F(RendererTest, DesktopWidescreenFromTheDesktopsAspect) {
  struct Case {
    int w, h;
    bool wide;
  } cases[] = {{1680, 1050, true}, {1280, 1024, false}, {1920, 1080, true}, {1500, 1000, true}};
  for (const Case& c : cases) {
    config.desktop = {c.w, c.h, 60, platform::kFormatXrgb32};
    MakeRenderer();
    EXPECT_EQ(renderer->IsDesktopWidescreen(), c.wide) << c.w << " x " << c.h;
    delete renderer;
    renderer = nullptr;
  }
}

// With no layers there is still one full frame: a single clear of both colour and depth, one scene
// and one present.
TEST_F(RendererTest, EmptyFrameClearsToOpaqueBlackAndPresents) {
  MakeReadyRenderer();
  renderer->RenderFrame(0.02f);
  const std::vector<platform::Record> clears = RecordsOf(RecOp::Clear);
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].state, platform::kClearTarget | platform::kClearZBuffer);
  EXPECT_EQ(clears[0].value, 0xFF000000u);
  EXPECT_EQ(device->Count(RecOp::BeginScene), 1);
  EXPECT_EQ(device->Count(RecOp::EndScene), 1);
  EXPECT_EQ(device->Count(RecOp::Present), 1);
  EXPECT_FALSE(renderer->IsInsideFrame());
}

// Follows a loss through its stages, one frame each: the frame that notices it releases the back
// buffer and waits, later frames return early while the device stays lost, and a further frame
// resets the device without drawing. Only the frame after that presents again.
TEST_F(RendererTest, LostDeviceReleasesAndWaitsOnceThenSkipsThenResetsAndResendsEveryState) {
  MakeReadyRenderer();
  device->SimulateLoss();

  renderer->RenderFrame(0.02f);
  EXPECT_EQ(LinesWith("Device lost.").size(), 1u);
  EXPECT_EQ(Sleeps(), 1);
  EXPECT_FALSE(renderer->HasBackBuffer());
  // Direct3D refuses a reset while references to the back buffer remain, so the count has to reach
  // zero here for the later reset to work.
  EXPECT_EQ(device->BackBufferReferences(), 0u);

  // Still lost: the frame returns at once, without waiting or logging.
  renderer->RenderFrame(0.02f);
  renderer->RenderFrame(0.02f);
  EXPECT_EQ(Sleeps(), 1);
  EXPECT_EQ(LinesWith("Device lost").size(), 1u);
  EXPECT_EQ(device->Count(RecOp::Present), 0);
  EXPECT_EQ(device->Count(RecOp::Clear), 0);

  // From here the device reports that it may be reset. Clearing the records makes the counts below
  // cover the reset frame and the one after it.
  device->AllowReset();
  device->ClearRecords();
  renderer->RenderFrame(0.02f);
  EXPECT_TRUE(ConsoleCapture::Saw("Device tries to reset..."));
  EXPECT_TRUE(ConsoleCapture::Saw("Device reset."));
  EXPECT_EQ(device->Count(RecOp::Reset), 1);
  // One wait came from noticing the loss, so the reset frame itself adds two.
  EXPECT_EQ(Sleeps(), 3);
  EXPECT_TRUE(renderer->HasBackBuffer());
  EXPECT_EQ(device->Count(RecOp::Present), 0);  // the reset frame is skipped
  // Every cached state went out again, whatever the cache believed.
  for (platform::RenderState st : {platform::kRsAlphaBlendEnable, platform::kRsAlphaRef, platform::kRsLighting,
                                   platform::kRsZWriteEnable, platform::kRsTextureFactor, platform::kRsZFunc}) {
    EXPECT_GE(device->CountRenderState(st), 1) << "render state " << st;
  }
  int stageOps = 0, unbinds = 0;
  for (const platform::Record& r : device->Records()) {
    if (r.op == RecOp::StageState && r.state == platform::kTssColorOp) ++stageOps;
    if (r.op == RecOp::SetTexture && r.object == nullptr) ++unbinds;
  }
  // A stage sent only when the cache saw a difference would be missing from this count, since the
  // reset put the device back to its own defaults without telling the cache.
  EXPECT_EQ(stageOps, 9);  // eight stages disabled, then stage 0 set up
  EXPECT_EQ(unbinds, 8);
  EXPECT_EQ(device->Count(RecOp::Material), 1);

  // The records were not cleared since the reset frame, which presented nothing, so the one
  // present belongs to this frame.
  renderer->RenderFrame(0.02f);
  EXPECT_EQ(device->Count(RecOp::Present), 1);
}

// Here the device can already be reset when the first frame notices the loss, but the renderer
// still holds the back buffer. That frame only releases it and waits; the reset comes one frame
// later.
TEST_F(RendererTest, NotResetWhileHoldingTheBackBufferReleasesFirst) {
  MakeReadyRenderer();
  device->SimulateLoss();
  device->AllowReset();
  renderer->RenderFrame(0.02f);
  EXPECT_TRUE(ConsoleCapture::Saw("Device lost (and tries to reset)."));
  EXPECT_EQ(device->Count(RecOp::Reset), 0);
  EXPECT_EQ(Sleeps(), 1);
  renderer->RenderFrame(0.02f);
  EXPECT_EQ(device->Count(RecOp::Reset), 1);
  EXPECT_TRUE(renderer->HasBackBuffer());
}

// A failed reset leaves the renderer without a back buffer, and the next frame tries again. One
// lost device can therefore serve all five cases in turn. A result without a text of its own is
// logged as its number, as the last case shows.
TEST_F(RendererTest, FailedResetsAreNamed) {
  struct Case {
    platform::Result result;
    const char* message;
  } cases[] = {{platform::kErrDeviceLost, "... device lost."},
               {platform::kErrDeviceNotReset, "... not reset."},
               {platform::kErrOutOfVideoMemory, "... out of video memory."},
               {platform::kErrDriverInternal, "... driver error."},
               {platform::kErrInvalidCall, "Renderer[RENDERER]: 5"}};
  MakeReadyRenderer();
  device->SimulateLoss();
  device->AllowReset();
  renderer->RenderFrame(0.02f);  // releases the back buffer
  for (const Case& c : cases) {
    device->SetResetResult(c.result);
    renderer->RenderFrame(0.02f);
    EXPECT_TRUE(ConsoleCapture::Saw(c.message)) << c.message;
    EXPECT_FALSE(renderer->HasBackBuffer());
  }
  // Once the device accepts the reset, the same path recovers, whatever the earlier attempts
  // answered.
  device->SetResetResult(platform::kOk);
  renderer->RenderFrame(0.02f);
  EXPECT_TRUE(renderer->HasBackBuffer());
}

// Layers are added out of order and must be sorted by key: 50, 100, 2000. Each visible layer
// clears depth, so later layers draw over earlier ones, while a colour clear happens only for a
// colour other than zero.
TEST_F(RendererTest, LayersDrawInAscendingKeyOrderAndClearColourOnlyWhenNotZero) {
  MakeReadyRenderer();
  cLayer back, front, hidden;
  back.SetKey(100);
  back.SetClearColor(0xFF112233u);
  front.SetKey(2000);
  hidden.SetKey(50);
  hidden.SetClearColor(0xFF445566u);
  hidden.SetVisible(false);
  renderer->AddLayer(&front);
  renderer->AddLayer(&back);
  renderer->AddLayer(&hidden);
  ASSERT_EQ(renderer->GetLayer(0), &hidden);
  ASSERT_EQ(renderer->GetLayer(1), &back);
  renderer->RenderFrame(0.02f);

  const std::vector<platform::Record> clears = RecordsOf(RecOp::Clear);
  ASSERT_EQ(clears.size(), 4u);  // frame, back (z, colour), front (z only); the hidden layer none
  EXPECT_EQ(clears[1].state, platform::kClearZBuffer);
  EXPECT_EQ(clears[2].state, platform::kClearTarget);
  EXPECT_EQ(clears[2].value, 0xFF112233u);
  EXPECT_EQ(clears[3].state, platform::kClearZBuffer);
}

// A layer's visibility governs its drawing but not its copy, so the hidden layer still fills its
// target. The second target was never prepared and has no device texture, so its copy is left out
// without stopping the frame.
TEST_F(RendererTest, InvisibleLayerWithTargetStillCopiesAndATargetWithoutDeviceTextureIsSkipped) {
  MakeReadyRenderer();
  cResourceManager* rm = renderer->GetResourceManager();
  cTexture* rt = rm->CreateTexture("test/rt", 64, 64, cTexture::kFormatArgb32, cTexture::kKindRenderTarget, false);
  ASSERT_NE(rt, nullptr);
  // Preparing the texture gives it the device texture the copy writes into, so this must come
  // before the frame.
  rt->PrepareForRendering();
  cTexture* none = rm->CreateTexture("test/none", 64, 64, cTexture::kFormatArgb32, cTexture::kKindTemporary, false);
  cLayer copied, skipped;
  copied.SetVisible(false);
  copied.SetTarget(rt);
  skipped.SetTarget(none);
  renderer->AddLayer(&copied);
  renderer->AddLayer(&skipped);
  device->ClearRecords();
  renderer->RenderFrame(0.02f);
  const std::vector<platform::Record> copies = RecordsOf(RecOp::StretchRect);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].value, platform::kFilterLinear);
  // A frame without copies uses one scene. The copy takes place between two scenes, which accounts
  // for the second pair.
  EXPECT_EQ(device->Count(RecOp::BeginScene), 2);
  EXPECT_EQ(device->Count(RecOp::EndScene), 2);
  // Taking the target away also switches the copying off, so no copy is tried with a null texture.
  copied.SetTarget(nullptr);
  EXPECT_FALSE(copied.IsCopyToTarget());
}

// Destroying the texture removes its name from the table at once, but the layer's hold keeps the
// object alive as retired. Frames can go on using the layer's pointer until SetTarget lets go,
// which frees the texture.
TEST_F(RendererTest, ALayersTargetOutlivesItsDestructionUntilTheLayerLetsGo) {
  MakeReadyRenderer();
  cResourceManager* rm = renderer->GetResourceManager();
  cTexture* rt = rm->CreateTexture("test/rt", 64, 64, cTexture::kFormatArgb32, cTexture::kKindRenderTarget, false);
  ASSERT_NE(rt, nullptr);
  rt->PrepareForRendering();
  cLayer layer;
  layer.SetTarget(rt);
  renderer->AddLayer(&layer);
  rm->DestroyTexture("test/rt");
  EXPECT_EQ(rm->FindTexture("test/rt"), nullptr);
  EXPECT_EQ(rm->GetRetiredTextureCount(), 1);
  device->ClearRecords();
  renderer->RenderFrame(0.02f);
  EXPECT_EQ(device->Count(RecOp::StretchRect), 1) << "the frame still copies into the layer's target";
  layer.SetTarget(nullptr);
  EXPECT_EQ(rm->GetRetiredTextureCount(), 0);
}

// ReleaseDevice takes down the resource manager, its global instance and the renderer's child
// modules, and can be called again. ShutdownDirect3D then drops the interface itself, so it comes
// last.
TEST_F(RendererTest, ReleaseAndShutdownLeaveNothingBehind) {
  MakeReadyRenderer();
  renderer->ReleaseDevice();
  EXPECT_FALSE(renderer->IsDeviceReady());
  EXPECT_EQ(renderer->GetResourceManager(), nullptr);
  EXPECT_EQ(cResourceManager::Instance(), nullptr);
  EXPECT_EQ(renderer->GetChildCount(), 0);
  renderer->ReleaseDevice();  // twice is harmless
  renderer->ShutdownDirect3D();
  EXPECT_FALSE(renderer->IsInitialised());
  EXPECT_EQ(renderer->GetDirect3D(), nullptr);
}

// A device keeps a reference to each texture bound to it, even after the objects that drew with it
// are gone. ReleaseDevice has to unbind them first, or the device would outlive its release and
// the log would report remaining references.
TEST_F(RendererTest, ReleasingTheDeviceLetsGoOfTheTexturesTheLastFrameBound) {
  MakeReadyRenderer();
  cTexture* t = renderer->GetResourceManager()->CreateTexture("test/drawn", 8, 8, cTexture::kFormatArgb32,
                                                               cTexture::kKindNormal, false);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->PrepareForRendering());
  cLayer layer;
  layer.EnableObjectUpdates(true);
  auto* quad = new QuadModel(0, 0, 10, 10, 0, 0xFFFFFFFF);
  // The quad needs a material to be drawn at all. Its own texture goes to stage 0, which is the
  // binding this test is about.
  quad->SetMaterialName(0, "SYSTEM/default");
  quad->SetTexture(0, t, 0);
  cBody* holder = layer.AddModel(quad);
  renderer->AddLayer(&layer);
  renderer->RenderFrame(0.02f);
  // Proves that the quad was really drawn and its texture bound; without that draw the final check
  // would pass for no reason.
  ASSERT_EQ(device->Count(RecOp::DrawUP), 1);
  delete holder;  // the quad goes with it; the device still holds the texture from the draw
  // Makes sure no entry for the deleted body stays in the layer's list.
  layer.ClearObjects();
  renderer->ReleaseDevice();
  EXPECT_TRUE(LinesWith("References remained").empty());
}

}  // namespace

// Another thread adds, sorts and removes layers while frames walk the list: the list changes
// only between frames' walks (the sanitizer build sees a walk over a list being reallocated).
TEST_F(RendererTest, LayersChangeOnAnotherThreadWhileFramesAreDrawn) {
  // The fixture makes the renderer and its device before the second thread starts, so the two
  // threads share only the layer list from then on.
  MakeReadyRenderer();
  std::vector<cLayer*> layers;
  for (int i = 0; i < 40; ++i) {
    auto* layer = new cLayer;
    // Keys run down from 40 to 1, so each new layer belongs in front of those added before it and
    // every addition has to reorder the list.
    layer->SetKey(40 - i);
    layers.push_back(layer);
  }
  std::atomic<bool> done{false};
  // Each round adds all 40 layers and takes all 40 out again, so the list grows and shrinks under
  // the running frames and ends up empty.
  std::thread changer([&] {
    for (int round = 0; round < 20; ++round) {
      for (cLayer* layer : layers) renderer->AddLayer(layer);
      for (cLayer* layer : layers) renderer->RemoveLayer(layer);
    }
    // Set after the last removal, so the drawing loop keeps overlapping the changes until there
    // are none left.
    done.store(true);
  });
  while (!done.load()) renderer->RenderFrame(0.01f);
  // Joining comes before the count is read and the layers are deleted, so no other thread can
  // still touch them. A std::thread destroyed while still joinable would end the program.
  changer.join();
  EXPECT_EQ(renderer->GetLayerCount(), 0);
  // The renderer does not own its layers. They may be deleted only now that the list no longer
  // names them and no frame is running.
  for (cLayer* layer : layers) delete layer;
}
