// The recording device and the shared device objects: what the draw path's tests and the
// screen's fallback chain rely on when there is no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/gpu_recording.h"
#include "platform/window.h"

using namespace platform;

namespace {

// Each test starts with a new headless 320 x 200 window and a recording GPU in its default
// configuration. The device is not opened in SetUp, so a test can first change the GPU's
// configuration or pass its own present parameters.
class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHeadlessVideo(true);
    WindowDesc desc;
    desc.width = 320;
    desc.height = 200;
    window = Window::Create(desc);
    ASSERT_NE(window, nullptr);
    gpu = CreateRecordingGpu(RecordingGpuConfig{});
  }
  void TearDown() override {
    // The device goes first, then the GPU that made it, then the window it was created on. A test
    // that releases its device itself has to null the field, or it would be released a second time
    // here.
    if (device) device->Release();
    gpu->Release();
    delete window;
  }
  // Uses EXPECT because a fatal gtest assertion needs a function returning void. A second call
  // would overwrite the field without releasing the first device, so a test opens one at most. The
  // downcast is valid because the GPU behind it is the recording one.
  RecordingDevice* Open(PresentParams params = PresentParams{}) {
    Device* d = nullptr;
    EXPECT_EQ(gpu->CreateDevice(window, kVertexProcessingHardware, params, &d), kOk);
    device = static_cast<RecordingDevice*>(d);
    return device;
  }

  Window* window = nullptr;
  RecordingGpu* gpu = nullptr;
  RecordingDevice* device = nullptr;
};

TEST(GpuFormats, VertexSizesFollowTheFormatFlags) {
  // The sizes add up bit by bit: 0x042 takes 16 bytes, 0x010 adds 12, 0x100 adds 8 and 0x200 adds
  // 16. So 0x252 is 16 + 12 + 16 = 44, and a code with no bits set is 0, not an error.
  struct Case {
    uint32_t code;
    int size;
  } cases[] = {{0x042, 16}, {0x142, 24}, {0x112, 32}, {0x052, 28}, {0x152, 36},
               {0x212, 40}, {0x242, 32}, {0x252, 44}, {0x000, 0}};
  for (const Case& c : cases) EXPECT_EQ(VertexSize(c.code), c.size) << std::hex << c.code;
  EXPECT_EQ(BytesPerPixel(kFormatAlpha8), 1);
  EXPECT_EQ(BytesPerPixel(kFormatXrgb32), 4);
  EXPECT_EQ(BytesPerPixel(kFormatArgb32), 4);
  // The depth format answers 0 although its name suggests four bytes, so a pitch or size worked
  // out from it comes to 0.
  EXPECT_EQ(BytesPerPixel(kFormatDepth24X8), 0);
}

TEST_F(RecordingTest, KeepsEveryCallInOrderAndAnswersTheLastValue) {
  RecordingDevice* d = Open();
  EXPECT_EQ(d->GetPresentParams().backBufferWidth, 320);  // windowed size 0 takes the client size
  // The defaults are read before anything is set. These getters, like device creation itself,
  // leave no record, which the count of exactly six further down depends on.
  EXPECT_EQ(d->GetRenderState(kRsCullMode), kCullCounterClockwise);
  EXPECT_EQ(d->GetTextureStageState(0, kTssColorOp), kOpModulate);
  EXPECT_EQ(d->GetTextureStageState(1, kTssColorOp), kOpDisable);
  d->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
  d->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);  // the device itself caches nothing
  d->SetSamplerState(1, kSampMipFilter, kFilterLinear);
  d->SetTextureStageState(2, kTssTexCoordIndex, kTexGenSphereMap);
  const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
  d->SetTransform(kTransformWorld, m);
  d->Clear(kClearTarget | kClearZBuffer, 0xFF102030, 1.0f, 0);

  const auto& r = d->Records();
  // Two render states, one sampler state, one stage state, one transform and one clear make six;
  // the repeated blend setting has a record of its own.
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].op, RecOp::RenderState);
  EXPECT_EQ(r[0].state, kRsSrcBlend);
  EXPECT_EQ(r[0].value, 5u);
  EXPECT_EQ(d->CountRenderState(kRsSrcBlend), 2);
  EXPECT_EQ(r[2].op, RecOp::SamplerState);
  // A record's fields are shared between kinds of call: index is the sampler stage here and the
  // transform's identifier in r[4], while state holds the setting's name here and the clear flags
  // in r[5].
  EXPECT_EQ(r[2].index, 1);
  EXPECT_EQ(r[3].value, 0x40000u);
  EXPECT_EQ(r[4].index, static_cast<int>(kTransformWorld));
  // Elements 12 to 14 hold the translation 1, 2, 3, so element 13 is its y part.
  EXPECT_EQ(r[4].matrix[13], 2.0f);
  EXPECT_EQ(r[5].op, RecOp::Clear);
  EXPECT_EQ(r[5].state, 3u);
  EXPECT_EQ(r[5].value, 0xFF102030u);
  // The getters answer from the device's current state and not from the list of records, so a
  // value set earlier can be read back on its own.
  float back[16];
  d->GetTransform(kTransformWorld, back);
  EXPECT_EQ(std::memcmp(back, m, sizeof m), 0);
  EXPECT_EQ(d->GetSamplerState(1, kSampMipFilter), kFilterLinear);
  d->ClearRecords();
  EXPECT_TRUE(d->Records().empty());
}

TEST_F(RecordingTest, DrawsFromCallerMemoryKeepTheirData) {
  RecordingDevice* d = Open();
  struct V {
    float x, y, z;
    uint32_t c;
  } v[4] = {{0, 0, 0, 1}, {1, 0, 0, 2}, {1, 1, 0, 3}, {0, 1, 0, 4}};
  // The seventh index is spare. Three lines use six, so a recorded size of 12 bytes shows that the
  // length comes from the primitive count; likewise 4 vertices of 16 bytes give 64.
  uint16_t idx[7] = {0, 1, 1, 2, 2, 3, 3};
  d->SetVertexFormat(0x42);
  ASSERT_EQ(d->DrawIndexedPrimitiveUP(kPrimLineList, 0, 4, 3, idx, kFormatIndex16, v, 16), kOk);
  const Record& r = d->Records().back();
  EXPECT_EQ(r.op, RecOp::DrawUP);
  EXPECT_EQ(r.state, kPrimLineList);
  // The draw call takes no vertex format. The record picks up the one last given to
  // SetVertexFormat, so that has to be set before drawing.
  EXPECT_EQ(r.value, 0x42u);
  EXPECT_EQ(r.primitiveCount, 3);
  EXPECT_EQ(r.indices.size(), 12u);  // three lines of two 16-bit indices
  EXPECT_EQ(r.vertices.size(), 64u);
  // A draw of zero primitives is refused as an invalid call, even though its pointers and stride
  // are fine.
  EXPECT_EQ(d->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 4, 0, idx, kFormatIndex16, v, 16),
            kErrInvalidCall);
  // Device buffers: nothing drawn without both bound.
  EXPECT_EQ(d->DrawIndexedPrimitive(kPrimTriangleList, 0, 0, 4, 0, 2), kErrInvalidCall);
  VertexBuffer* vb = nullptr;
  IndexBuffer* ib = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(64, 0, 0x42, kPoolManaged, &vb), kOk);
  ASSERT_EQ(d->CreateIndexBuffer(12, 0, kFormatIndex16, kPoolManaged, &ib), kOk);
  // Offset 8 plus length 8 is 16, beyond the 12 bytes of the buffer. The refused lock leaves
  // nothing to unlock, so the next one succeeds; its 0, 0 means the whole buffer.
  EXPECT_EQ(ib->Lock(8, 8), nullptr);  // past the end
  EXPECT_NE(ib->Lock(0, 0), nullptr);
  ib->Unlock();
  d->SetStreamSource(0, vb, 0, 16);
  d->SetIndices(ib);
  // Both buffers are used exactly to their ends: 4 vertices of 16 bytes fill the 64, and two
  // triangles need 6 indices of 2 bytes, which fill the 12.
  EXPECT_EQ(d->DrawIndexedPrimitive(kPrimTriangleList, 0, 0, 4, 0, 2), kOk);
  EXPECT_EQ(vb->Release(), 1u);  // still bound
  EXPECT_EQ(ib->Release(), 1u);
}

TEST_F(RecordingTest, TexturesLockTheirCpuCopy) {
  RecordingDevice* d = Open();
  // The pitch is the width times the bytes per pixel, with no padding: 10 x 4 = 40, or 10 x 1 = 10
  // for the alpha format. A render target has no lockable copy, so its lock fails and the pitch
  // stays 0.
  struct Case {
    Format format;
    uint32_t usage;
    Pool pool;
    bool lockable;
    int pitch;
  } cases[] = {{kFormatArgb32, kUsageNone, kPoolManaged, true, 40},
               {kFormatAlpha8, kUsageAutoGenMipmap, kPoolManaged, true, 10},
               {kFormatXrgb32, kUsageDynamic, kPoolDefault, true, 40},
               {kFormatArgb32, kUsageNone, kPoolSystemMem, true, 40},
               {kFormatArgb32, kUsageRenderTarget, kPoolDefault, false, 0}};
  for (const Case& c : cases) {
    Texture* t = nullptr;
    ASSERT_EQ(d->CreateTexture(10, 6, 1, c.usage, c.format, c.pool, &t), kOk);
    LockedRect r;
    EXPECT_EQ(t->Lock(r, false) == kOk, c.lockable);
    EXPECT_EQ(r.pitch, c.pitch);
    if (c.lockable) {
      LockedRect again;
      EXPECT_NE(t->Lock(again, false), kOk);  // one lock at a time
      // Read while the lock is still held, so the step to v + 1 can be put down to Unlock and not
      // to Lock.
      uint32_t v = t->GetVersion();
      t->Unlock();
      EXPECT_EQ(t->GetVersion(), v + 1);  // a writing unlock marks the contents for upload
      ASSERT_EQ(t->Lock(r, true), kOk);
      t->Unlock();
      EXPECT_EQ(t->GetVersion(), v + 1);  // a read-only one does not
    }
    // The count falls to 0 because the device takes no counted reference to a texture it merely
    // created; a binding would add one.
    EXPECT_EQ(t->Release(), 0u);
  }
  Texture* t = nullptr;
  // Three refusals: a zero width, a width above what the default configuration accepts, and a
  // render target outside the default pool. The output pointer is still null after all of them, so
  // a caller can test it.
  EXPECT_EQ(d->CreateTexture(0, 4, 1, 0, kFormatArgb32, kPoolManaged, &t), kErrInvalidCall);
  EXPECT_EQ(d->CreateTexture(8192, 4, 1, 0, kFormatArgb32, kPoolManaged, &t), kErrInvalidCall);
  EXPECT_EQ(d->CreateTexture(4, 4, 1, kUsageRenderTarget, kFormatArgb32, kPoolManaged, &t),
            kErrInvalidCall);
  EXPECT_EQ(t, nullptr);
}

TEST_F(RecordingTest, BindingsHoldAReference) {
  RecordingDevice* d = Open();
  Texture* t = nullptr;
  ASSERT_EQ(d->CreateTexture(4, 4, 1, 0, kFormatArgb32, kPoolManaged, &t), kOk);
  d->SetTexture(3, t);
  EXPECT_EQ(d->GetTexture(3), t);
  EXPECT_EQ(t->Release(), 1u);  // the device's binding is what remains
  EXPECT_EQ(t->GetWidth(), 4);  // and keeps the object valid
  // Unbinding drops the last reference and ends the texture, so t may be compared before this line
  // but not used after it.
  d->SetTexture(3, nullptr);
  EXPECT_EQ(d->GetTexture(3), nullptr);
}

TEST_F(RecordingTest, LossThenResetNeedsDefaultPoolObjectsReleased) {
  RecordingDevice* d = Open();
  Texture* target = nullptr;
  Texture* managed = nullptr;
  ASSERT_EQ(d->CreateTexture(16, 16, 1, kUsageRenderTarget, kFormatArgb32, kPoolDefault, &target), kOk);
  ASSERT_EQ(d->CreateTexture(16, 16, 1, 0, kFormatArgb32, kPoolManaged, &managed), kOk);
  // GetBackBuffer hands out a counted reference. While it is held it blocks a reset just as a live
  // render target does.
  Surface* back = d->GetBackBuffer();
  d->SetRenderState(kRsLighting, 0);
  EXPECT_EQ(d->TestCooperativeLevel(), kOk);

  // A device passes through three answers: lost, when even Reset fails with the same code; not
  // reset, once AllowReset has been called; and kOk after a successful Reset.
  d->SimulateLoss();
  EXPECT_EQ(d->TestCooperativeLevel(), kErrDeviceLost);
  EXPECT_EQ(d->Reset(d->GetPresentParams()), kErrDeviceLost);
  d->AllowReset();
  EXPECT_EQ(d->TestCooperativeLevel(), kErrDeviceNotReset);
  // Held back buffer or a live render target: the reset is refused.
  EXPECT_EQ(d->Reset(d->GetPresentParams()), kErrInvalidCall);
  back->Release();
  EXPECT_EQ(d->Reset(d->GetPresentParams()), kErrInvalidCall);
  target->Release();
  // The scripted result is reached only once nothing holds the reset back. A failure of this kind
  // leaves the device able to try again, as the next attempt shows.
  d->SetResetResult(kErrOutOfVideoMemory);
  EXPECT_EQ(d->Reset(d->GetPresentParams()), kErrOutOfVideoMemory);
  d->SetResetResult(kOk);
  EXPECT_EQ(d->Reset(d->GetPresentParams()), kOk);
  EXPECT_EQ(d->TestCooperativeLevel(), kOk);
  // Managed objects survive; states are back at their defaults.
  EXPECT_EQ(managed->GetWidth(), 16);
  // Lighting was switched off before the loss, so reading 1 proves that the reset restored the
  // default and did not keep the old value.
  EXPECT_EQ(d->GetRenderState(kRsLighting), 1u);
  // Refused attempts are recorded too: one while lost, two with objects still held, one with the
  // scripted failure and the one that worked.
  EXPECT_EQ(d->Count(RecOp::Reset), 5);
  managed->Release();
}

TEST_F(RecordingTest, TargetsAndReadBack) {
  RecordingDevice* d = Open();
  Texture* rt = nullptr;
  Texture* sys = nullptr;
  Texture* small = nullptr;
  ASSERT_EQ(d->CreateTexture(128, 128, 1, kUsageRenderTarget, kFormatArgb32, kPoolDefault, &rt), kOk);
  ASSERT_EQ(d->CreateTexture(128, 128, 1, 0, kFormatArgb32, kPoolSystemMem, &sys), kOk);
  ASSERT_EQ(d->CreateTexture(64, 64, 1, 0, kFormatArgb32, kPoolSystemMem, &small), kOk);
  Surface* back = d->GetBackBuffer();
  Surface* rs = rt->GetSurfaceLevel(0);
  Surface* ss = sys->GetSurfaceLevel(0);
  Surface* small0 = small->GetSurfaceLevel(0);
  EXPECT_EQ(rt->Release(), 1u);  // the surface holds its texture
  EXPECT_TRUE(back->IsBackBuffer());
  EXPECT_EQ(back->GetWidth(), 320);
  EXPECT_EQ(d->StretchRect(back, nullptr, rs, nullptr, kFilterLinear), kOk);
  // A stretch into system memory is refused. Pixels reach the CPU through GetRenderTargetData
  // instead, which needs a system memory surface of the same size as the target.
  EXPECT_EQ(d->StretchRect(back, nullptr, ss, nullptr, kFilterLinear), kErrInvalidCall);
  EXPECT_EQ(d->GetRenderTargetData(rs, ss), kOk);
  EXPECT_EQ(d->GetRenderTargetData(rs, small0), kErrInvalidCall);  // sizes differ
  EXPECT_EQ(d->SetRenderTarget(0, rs), kOk);
  EXPECT_EQ(d->GetViewport().width, 128);  // the viewport follows the target
  EXPECT_EQ(d->SetRenderTarget(0, back), kOk);
  EXPECT_EQ(d->GetViewport().width, 320);
  // The refused stretch is counted as well, so this number tells how often the call was made and
  // not how often it worked.
  EXPECT_EQ(d->Count(RecOp::StretchRect), 2);
  // Releasing rs also ends the render target texture, whose own reference was given up earlier.
  // That is why the count of live default pool objects can reach 0 below.
  for (Surface* s : {back, rs, ss, small0}) s->Release();
  sys->Release();
  small->Release();
  EXPECT_EQ(d->LiveDefaultPoolObjects(), 0);
}

TEST_F(RecordingTest, CreationAttemptsFollowTheConfiguration) {
  // Config returns a reference to the live settings, so changes apply to later calls on the same
  // GPU, including refuseAll near the end.
  RecordingGpuConfig& cfg = gpu->Config();
  cfg.caps.hardwareTransformAndLighting = false;
  cfg.refused.push_back(CreateAttempt{kFormatArgb32, kFormatUnknown, 0, 0, 0, true});
  cfg.modes = {{1024, 768, 60, kFormatXrgb32}, {800, 600, 60, kFormatXrgb32}, {640, 480, 60, kFormatArgb32}};
  // Modes are counted and indexed within one format: index 1 of the two Xrgb32 modes is 800 x 600.
  // An index past the end yields a default DisplayMode.
  EXPECT_EQ(gpu->GetModeCount(kFormatXrgb32), 2);
  EXPECT_EQ(gpu->GetMode(kFormatXrgb32, 1).width, 800);
  EXPECT_EQ(gpu->GetModeCount(kFormatArgb32), 1);
  EXPECT_EQ(gpu->GetMode(kFormatArgb32, 5), DisplayMode{});

  PresentParams p;
  p.backBufferFormat = kFormatXrgb32;
  Device* d = nullptr;
  // The first attempt fails because the caps lack hardware transform and lighting. The second asks
  // for software processing and fails through the refused list, which names its back buffer
  // format.
  EXPECT_EQ(gpu->CreateDevice(window, kVertexProcessingHardware, p, &d), kErrNotAvailable);
  p.backBufferFormat = kFormatArgb32;
  EXPECT_EQ(gpu->CreateDevice(window, kVertexProcessingSoftware, p, &d), kErrNotAvailable);
  p.backBufferFormat = kFormatXrgb32;
  p.depthFormat = kFormatDepth16;
  ASSERT_EQ(gpu->CreateDevice(window, kVertexProcessingSoftware, p, &d), kOk);
  device = static_cast<RecordingDevice*>(d);
  EXPECT_EQ(gpu->LastDevice(), device);
  // Failed attempts are kept with the successful one, so a fallback chain can be followed step by
  // step. The recorded width is the window's 320, since the parameters gave no size.
  ASSERT_EQ(gpu->Attempts().size(), 3u);
  EXPECT_EQ(gpu->Attempts()[2].depthFormat, kFormatDepth16);
  EXPECT_EQ(gpu->Attempts()[2].vertexProcessing, kVertexProcessingSoftware);
  EXPECT_EQ(gpu->Attempts()[2].width, 320);
  // The same request succeeded a moment ago; now it fails and leaves the output pointer null.
  cfg.refuseAll = true;
  Device* other = nullptr;
  EXPECT_EQ(gpu->CreateDevice(window, kVertexProcessingSoftware, p, &other), kErrNotAvailable);
  EXPECT_EQ(other, nullptr);
}

// Bytes of a buffer that differ from value.
int Differing(const uint8_t* bytes, int length, uint8_t value) {
  int n = 0;
  // Each comparison adds 0 or 1. Returning a count gives one failure message for a buffer, where
  // an EXPECT for each byte could give 300000.
  for (int i = 0; i < length; ++i) n += bytes[i] != value;
  return n;
}

TEST_F(RecordingTest, BuffersReadAsZerosAndEndAtTheirLengthOnReusedMemory) {
  RecordingDevice* d = Open();
  // Large enough for the kept blocks of released buffers; the second size shares the first's.
  // Each buffer is read first as the backend draws it, then through a lock.
  for (int length : {300000, 296000, 300000, 12}) {
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(d->CreateVertexBuffer(length, 0, 0x42, kPoolManaged, &vb), kOk);
    EXPECT_EQ(vb->GetLength(), length);
    // The smallest possible overrun: the offset is the last valid byte and the length one too
    // many. The limit has to be the buffer's own length, because 296000 bytes may sit in a block
    // kept from a 300000 byte buffer.
    EXPECT_EQ(vb->Lock(length - 1, 2), nullptr);
    // Data comes before Lock on purpose. If clearing were left to Lock, a buffer drawn without
    // ever being locked would show the previous owner's bytes.
    EXPECT_EQ(Differing(vb->Data(), length, 0), 0) << length;
    auto* bytes = static_cast<uint8_t*>(vb->Lock(0, 0));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(Differing(bytes, length, 0), 0) << length;
    // Leaves a mark in the block, so the next buffer to reuse it fails the zero checks unless its
    // memory is cleared.
    std::memset(bytes, 0xAB, static_cast<size_t>(length));
    vb->Unlock();
    EXPECT_EQ(vb->Release(), 0u);
  }
  // A reused block locked through a lock of its own, then written whole, keeps what was written.
  for (int pass = 0; pass < 2; ++pass) {
    IndexBuffer* ib = nullptr;
    ASSERT_EQ(d->CreateIndexBuffer(300000, 0, kFormatIndex16, kPoolManaged, &ib), kOk);
    // Pass 0 fills the block with 0xAB and releases it; pass 1 writes 0x5C over the reused memory,
    // so leftovers of the first pass would be counted as differing.
    const uint8_t value = pass == 0 ? 0xAB : 0x5C;
    if (pass == 1) {
      auto* whole = static_cast<uint8_t*>(ib->LockToOverwrite());
      ASSERT_NE(whole, nullptr);
      std::memset(whole, value, 300000);
      const uint32_t version = ib->GetVersion();
      ib->Unlock();
      EXPECT_EQ(ib->GetVersion(), version + 1);
    } else {
      std::memset(ib->Lock(0, 0), value, 300000);
      ib->Unlock();
    }
    // This lock has to leave the contents alone. If clearing were still pending after
    // LockToOverwrite, it would wipe the bytes just written and the count would be 300000.
    EXPECT_EQ(Differing(static_cast<uint8_t*>(ib->Lock(0, 0)), 300000, value), 0) << pass;
    ib->Unlock();
    EXPECT_EQ(ib->Release(), 0u);
  }
}

TEST_F(RecordingTest, ObjectsMayOutliveTheirDevice) {
  RecordingDevice* d = Open();
  Texture* t = nullptr;
  ASSERT_EQ(d->CreateTexture(4, 4, 1, kUsageDynamic, kFormatArgb32, kPoolDefault, &t), kOk);
  d->Release();
  // Keeps TearDown from releasing the device again. The texture's lock below works on its own
  // memory and needs no device.
  device = nullptr;
  LockedRect r;
  EXPECT_EQ(t->Lock(r, false), kOk);
  t->Unlock();
  EXPECT_EQ(t->Release(), 0u);
}

TEST(GpuBackendChoice, EnvironmentSelectsTheRecordingDevice) {
  setenv("QUILLAVEN_GPU", "recording", 1);
  EXPECT_EQ(ChosenGpuBackend(), GpuBackend::Recording);
  Gpu* gpu = CreateGpu(ChosenGpuBackend());
  ASSERT_NE(gpu, nullptr);
  EXPECT_NE(dynamic_cast<RecordingGpu*>(gpu), nullptr);
  gpu->Release();
  // The variable belongs to the whole process, so it is removed before other tests run. The last
  // check also shows that the choice is read afresh on each call and falls back to OpenGL when
  // unset.
  unsetenv("QUILLAVEN_GPU");
  EXPECT_EQ(ChosenGpuBackend(), GpuBackend::OpenGL);
}

}  // namespace
