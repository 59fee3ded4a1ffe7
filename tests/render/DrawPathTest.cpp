// The draw path: state caches, colour and light translation, DrawModel and the material passes,
// checked against what the recording device received.
#include <cstring>

#include "tests/render/FrameTestSupport.h"

using frametest::QuadModel;
using platform::RecOp;

namespace {

// Each test starts on a ready renderer whose recording log is empty, so the records it finds come
// from its own calls. State and light tests call the renderer directly, while draw tests give
// models a material and go through DrawModel or, by way of a layer, through RenderFrame. Transform
// with true marks the sub-meshes for drawing and DrawModel clears the marks again, so a model has
// to be transformed before each draw. Results are read either from the device's ordered log, when
// the number or order of calls matters, or from its current states, when the final value is
// enough.
class DrawPathTest : public frametest::RecordingRendererTest {
 protected:
  void SetUp() override {
    // The base goes first: it fills in the desktop part of config and the hooks, and
    // MakeReadyRenderer builds the device from that config.
    RecordingRendererTest::SetUp();
    MakeReadyRenderer();
    // Taken from the renderer just made. A test that replaces the renderer has to fetch the
    // manager again before it calls Material.
    manager = renderer->GetResourceManager();
  }

  // A managed material of that name with the given pass.
  cMaterial* Material(const char* name, int blend = 0) {
    cMaterial* m = manager->CreateMaterial(name);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this method
    // returns a pointer. The null check below keeps a failure from becoming a crash.
    EXPECT_NE(m, nullptr) << name;
    if (m) m->RenderStates().alphaBlendEnable = blend;
    return m;
  }

  // A quad in a layer, drawn with `material`; the layer updates and transforms its objects.
  QuadModel* Quad(cLayer& layer, cMaterial* material, ARGB colour = 0xFFFFFFFFu) {
    // The quad is allocated with new, and each test using this helper empties the layer and
    // deletes what it took out before it ends.
    auto* q = new QuadModel(0, 0, 1, 1, 0, colour);
    q->SetMaterial(0, material);
    layer.AddModel(q);
    return q;
  }

  // Vertex colour of the first vertex of every triangle draw from memory, in order.
  std::vector<uint32_t> DrawnColours() const {
    // Reads the colours back from the vertex bytes that went out with the draw, so a test can tell
    // by colour which quad was drawn and when. Draws from device buffers are recorded as Draw and
    // do not show up here.
    std::vector<uint32_t> out;
    for (const platform::Record& r : device->Records()) {
      // Sixteen bytes are the least that hold a position and a colour; a shorter record would make
      // the copy below read past its end.
      if (r.op != RecOp::DrawUP || r.vertices.size() < 16) continue;
      uint32_t c;
      // The colour follows three 4-byte floats of position, hence offset 12. memcpy reads it from
      // a byte array without relying on alignment.
      std::memcpy(&c, r.vertices.data() + 12, 4);
      out.push_back(c);
    }
    return out;
  }

  cResourceManager* manager = nullptr;
};

// --- render-state cache ------------------------------------------------------------------------

TEST_F(DrawPathTest, EqualRenderStatesSendNothing) {
  // The last argument false asks for changes only. After Init the caches already hold these
  // values, so none of the four calls has anything to send.
  renderer->ApplyRenderStates(renderer->GetDefaultStates(), false);
  renderer->ApplyColors(renderer->GetDefaultColors(), false);
  renderer->SetTextureStage(1, renderer->GetDisabledStage(), false);
  renderer->BindTexture(3, nullptr, false);
  EXPECT_TRUE(device->Records().empty());
}

// Each row alters one field of a copy of the defaults. The new value must differ from the default,
// or the cache would find no change and the expected count would not be met.
TEST_F(DrawPathTest, ChangingOneStateSendsOnlyThatState) {
  struct Case {
    const char* name;
    void (*change)(cRenderStates&);
    RecOp op;
    uint32_t state;
    // The three filters go to both samplers and so give two records, while the address modes go to
    // sampler 0 alone and give one.
    int count;  // records: samplers 0 and 1 for the filters
  } cases[] = {
      {"lighting", [](cRenderStates& s) { s.lighting = 1; }, RecOp::RenderState, platform::kRsLighting, 1},
      {"z enable", [](cRenderStates& s) { s.zEnable = 0; }, RecOp::RenderState, platform::kRsZEnable, 1},
      {"z write", [](cRenderStates& s) { s.zWriteEnable = 0; }, RecOp::RenderState, platform::kRsZWriteEnable, 1},
      {"blend", [](cRenderStates& s) { s.alphaBlendEnable = 1; }, RecOp::RenderState, platform::kRsAlphaBlendEnable, 1},
      {"src", [](cRenderStates& s) { s.srcBlend = 2; }, RecOp::RenderState, platform::kRsSrcBlend, 1},
      {"dest", [](cRenderStates& s) { s.destBlend = 2; }, RecOp::RenderState, platform::kRsDestBlend, 1},
      {"func", [](cRenderStates& s) { s.alphaFunc = 4; }, RecOp::RenderState, platform::kRsAlphaFunc, 1},
      {"ref", [](cRenderStates& s) { s.alphaRef = 8; }, RecOp::RenderState, platform::kRsAlphaRef, 1},
      {"test", [](cRenderStates& s) { s.alphaTestEnable = 0; }, RecOp::RenderState, platform::kRsAlphaTestEnable, 1},
      {"mag", [](cRenderStates& s) { s.magFilter = 1; }, RecOp::SamplerState, platform::kSampMagFilter, 2},
      {"min", [](cRenderStates& s) { s.minFilter = 1; }, RecOp::SamplerState, platform::kSampMinFilter, 2},
      {"mip", [](cRenderStates& s) { s.mipFilter = 0; }, RecOp::SamplerState, platform::kSampMipFilter, 2},
      {"factor", [](cRenderStates& s) { s.textureFactor = 0x80FFFFFFu; }, RecOp::RenderState, platform::kRsTextureFactor, 1},
      {"address u", [](cRenderStates& s) { s.addressU = 1; }, RecOp::SamplerState, platform::kSampAddressU, 1},
      {"address v", [](cRenderStates& s) { s.addressV = 1; }, RecOp::SamplerState, platform::kSampAddressV, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each row, so that a change made by an earlier row cannot add records to
    // this one.
    cRenderStates changed = renderer->GetDefaultStates();
    c.change(changed);
    device->ClearRecords();
    renderer->ApplyRenderStates(changed, false);
    ASSERT_EQ(static_cast<int>(device->Records().size()), c.count);
    for (int k = 0; k < c.count; ++k) {
      EXPECT_EQ(device->Records()[k].op, c.op);
      EXPECT_EQ(device->Records()[k].state, c.state);
      // For the filters k runs over the samplers 0 and 1. For the single-record rows k is 0, so
      // the index must be 0 as well.
      EXPECT_EQ(device->Records()[k].index, k);  // sampler 0, then 1
    }
    // Back to the defaults: the same state once more, nothing else.
    device->ClearRecords();
    // Going back both proves that the cache took the changed value and leaves the device at the
    // defaults for the next row.
    renderer->ApplyRenderStates(renderer->GetDefaultStates(), false);
    EXPECT_EQ(static_cast<int>(device->Records().size()), c.count);
  }
}

TEST_F(DrawPathTest, StageRecordsDifferingOnlyInTheMatrixSendTheMatrix) {
  cTextureStage a, b;
  // Row 3, column 0 is element 3 x 4 + 0 = 12 of the flat matrix checked at the end. All other
  // fields of a and b are equal.
  b.textureMatrix.m[3][0] = 0.5f;
  // Sent with true so that stage 2 is known to hold a, whatever was there before. The comparisons
  // that follow start from that.
  renderer->SetTextureStage(2, a, true);
  device->ClearRecords();
  renderer->SetTextureStage(2, a, false);
  EXPECT_TRUE(device->Records().empty());
  renderer->SetTextureStage(2, b, false);
  ASSERT_EQ(device->Records().size(), 1u);
  EXPECT_EQ(device->Records()[0].op, RecOp::Transform);
  // Each stage has its own texture transform, numbered from the first: stage 2 uses
  // kTransformTexture0 + 2.
  EXPECT_EQ(device->Records()[0].index, platform::kTransformTexture0 + 2);
  EXPECT_FLOAT_EQ(device->Records()[0].matrix[12], 0.5f);
}

TEST_F(DrawPathTest, SphereMapFallsBackToCameraNormalsWithoutSupportButTheCacheKeepsTheAsk) {
  // The capabilities are part of the config a renderer is built from, so changing them needs a new
  // one. MakeReadyRenderer overwrites the pointer, so the old renderer is deleted first.
  delete renderer;
  config.caps.sphereMap = false;
  MakeReadyRenderer();
  cTextureStage sphere;
  sphere.texCoordIndex = platform::kTexGenSphereMap;
  renderer->SetTextureStage(0, sphere, false);
  ASSERT_EQ(device->Records().size(), 1u);
  // The one record carries the substitute that the device can do, not the value asked for.
  EXPECT_EQ(device->Records()[0].value, static_cast<uint32_t>(platform::kTexGenCameraNormal));
  device->ClearRecords();
  renderer->SetTextureStage(0, sphere, false);
  // The cache compares with the sphere map that was asked for. If it stored the substitute, the
  // same request would look like a change and be sent at every call.
  EXPECT_TRUE(device->Records().empty());
}

// --- colours and lights ------------------------------------------------------------------------

TEST_F(DrawPathTest, ColoursBecomeTheDeviceMaterialScaledByOneTwentieth) {
  cMaterialColors c;
  // The channels are alpha, red, green, blue from the top byte down: red is 0x80 = 128, which
  // gives 128 x 0.05 = 6.4. Alpha is scaled like the rest, 255 x 0.05 = 12.75, so values above 1
  // are expected.
  c.diffuse = 0xFF804020u;
  c.specular = 0x00FF0000u;
  c.power = 7.0f;
  const platform::Material m = cRenderer::TranslateColors(c);
  EXPECT_FLOAT_EQ(m.diffuse.r, 128 * 0.05f);
  EXPECT_FLOAT_EQ(m.diffuse.g, 64 * 0.05f);
  EXPECT_FLOAT_EQ(m.diffuse.b, 32 * 0.05f);
  EXPECT_FLOAT_EQ(m.diffuse.a, 12.75f);
  EXPECT_FLOAT_EQ(m.specular.r, 12.75f);
  EXPECT_FLOAT_EQ(m.ambient.r, 0.0f);
  EXPECT_FLOAT_EQ(m.power, 7.0f);
}

TEST_F(DrawPathTest, AmbientIsScaledPerChannelAndCapped) {
  // A factor of 0x40 stands for one: each channel is multiplied by its factor and divided by 0x40.
  // Here 0x80 x 0x20 / 0x40 = 0x40, and alpha 0xFF x 0x20 / 0x40 = 127.5 is cut to 0x7F.
  EXPECT_EQ(cRenderer::ScaleAmbient(0xFF808080u, 0x20202020u), 0x7F404040u);
  // 0x80 x 0x80 / 0x40 = 256 does not fit in a byte and is held at 255. Without the cap it would
  // wrap to 0 or spill into the next channel.
  EXPECT_EQ(cRenderer::ScaleAmbient(0xFF808080u, 0x80808080u), 0xFFFFFFFFu);
  EXPECT_EQ(cRenderer::ScaleAmbient(0xFF808080u, 0x40404040u), 0xFF808080u);
  // The factor has only its blue byte set, so blue keeps its 4 and the other three channels go to
  // 0, which shows that each channel uses its own factor.
  EXPECT_EQ(cRenderer::ScaleAmbient(0x01020304u, 0x00000040u), 0x00000004u);
}

// White diffuse hands the choice of colour to the vertices, any other diffuse in the table to the
// material. Specular needs a specular colour and also depends on the width: it is off at 800 and
// 960, on at 1024 and on again when the configured width is 0.
TEST_F(DrawPathTest, DiffuseSourceAndSpecularFollowTheColoursAndTheConfiguredWidth) {
  struct Case {
    uint32_t diffuse, specular;
    int width;
    uint32_t diffuseSource, specularOn;
  } cases[] = {
      {0xFFFFFFFFu, 0, 0, platform::kSourceColor1, 0},
      {0xFF808080u, 0, 0, platform::kSourceMaterial, 0},
      {0xFF808080u, 0xFFFFFFFFu, 960, platform::kSourceMaterial, 0},
      {0xFF808080u, 0xFFFFFFFFu, 1024, platform::kSourceMaterial, 1},
      {0xFF808080u, 0xFFFFFFFFu, 0, platform::kSourceMaterial, 1},
      {0xFF808080u, 0xFFFFFFFFu, 800, platform::kSourceMaterial, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    cDisplaySettings settings;
    settings.configuredWidth = c.width;
    // The settings are global and ApplyColors looks at them, so they are set before the call.
    // SetUp puts the defaults back for the next test.
    SetDisplaySettings(settings);
    cMaterialColors colours;
    colours.diffuse = c.diffuse;
    colours.specular = c.specular;
    colours.power = static_cast<float>(c.width);  // differs per case, so every case sends
    renderer->ApplyColors(colours, false);
    // Checked in the device's states and not in the log, because a source that stays the same from
    // one row to the next need not be sent again.
    EXPECT_EQ(device->States().render[platform::kRsDiffuseMaterialSource], c.diffuseSource);
    EXPECT_EQ(device->States().render[platform::kRsSpecularEnable], c.specularOn);
    EXPECT_EQ(device->States().render[platform::kRsAmbientMaterialSource], platform::kSourceColor1);
  }
  device->ClearRecords();
  // These are the colours and power of the table's last row, built afresh: the cache compares
  // values and not the object they come from.
  cMaterialColors same;
  same.diffuse = 0xFF808080u;
  same.specular = 0xFFFFFFFFu;
  same.power = 800.0f;
  renderer->ApplyColors(same, false);
  EXPECT_TRUE(device->Records().empty());
}

TEST_F(DrawPathTest, LightRecordsTranslate) {
  cLightRecord point;
  point.SetPoint(1, 2, 3, 0xFFFF8000u, 2.0f, 0.0f);
  platform::Light l;
  ASSERT_TRUE(cRenderer::TranslateLight(point, l));
  EXPECT_EQ(l.type, platform::kLightPoint);
  EXPECT_FLOAT_EQ(l.diffuse.r, 1.0f);  // 255 x (2 x 0.5) / 255
  // The factor 2 x 0.5 is 1, so green keeps its 0x80 = 128 and is only brought to the range 0 to
  // 1.
  EXPECT_FLOAT_EQ(l.diffuse.g, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(l.specular.r, l.diffuse.r);
  EXPECT_FLOAT_EQ(l.range, 300.0f);
  EXPECT_FLOAT_EQ(l.attenuation0, 1.0f);
  // The quadratic term for the light as SetPoint left it. Once the range is 10 it becomes 1 / (10
  // x 10) = 0.01, checked below.
  EXPECT_FLOAT_EQ(l.attenuation2, 50000.0f);
  point.range = 10.0f;
  ASSERT_TRUE(cRenderer::TranslateLight(point, l));
  EXPECT_FLOAT_EQ(l.attenuation2, 0.01f);

  cLightRecord sun;
  // The direction has length 3 on purpose: the translated one must come out with length 1.
  sun.SetDirectional(0, 0, 3, 0xFFFFFFFFu, 1.0f);
  ASSERT_TRUE(cRenderer::TranslateLight(sun, l));
  EXPECT_EQ(l.type, platform::kLightDirectional);
  EXPECT_FLOAT_EQ(l.direction[2], 1.0f);
  EXPECT_FLOAT_EQ(l.range, 1000.0f);

  cLightRecord none;
  // A record that was not set up as any kind of light is refused, which lets the caller leave its
  // slot off.
  EXPECT_FALSE(cRenderer::TranslateLight(none, l));
}

TEST_F(DrawPathTest, ALayersLightListEnablesItsFirstEightLightsAndDisablesTheRest) {
  // The list holds pointers into this array, so the records have to stay alive while the frame is
  // rendered.
  cLightRecord records[10];
  cArray<cLightRecord*> list;
  for (int i = 0; i < 10; ++i) {
    records[i].SetDirectional(0, 0, 1, 0xFFFFFFFFu, 1.0f);
    list.Add(&records[i]);
  }
  // A gap in the middle: slot 2 must stay dark, and the lights behind it keep their own slots
  // instead of moving up.
  records[2].type = cLightRecord::kNone;
  cLayer layer;
  layer.SetLights(&list);
  renderer->AddLayer(&layer);
  renderer->RenderFrame(0.02f);
  std::vector<bool> on(8, false);
  // Later records overwrite earlier ones, so the vector ends up with the final state of each slot.
  // A slot without a record stays false.
  for (const platform::Record& r : RecordsOf(RecOp::LightEnable)) on[static_cast<size_t>(r.index)] = r.on;
  EXPECT_EQ(on, (std::vector<bool>{true, true, false, true, true, true, true, true}));
  // Eight slots less the empty one: light data goes out for seven, and records 8 and 9 are not
  // reached.
  EXPECT_EQ(RecordsOf(RecOp::Light).size(), 7u);
}

// --- DrawModel ---------------------------------------------------------------------------------

TEST_F(DrawPathTest, DrawModelDrawsMarkedSubMeshesWithMaterialAndIndicesAndClearsTheirMarks) {
  cMaterial* m = Material("dp/plain");
  QuadModel quad(0, 0, 1, 1, 0, 0xFF00FF00u);
  // Build has to run before the loop below, which copies the indices of sub-mesh 0 into the
  // others.
  quad.Transform(cMatrix4(), false);  // builds sub-mesh 0
  for (int n = 1; n <= 3; ++n) {
    quad.SetIndexCount(n, 6, true);
    // Six 16-bit indices make 12 bytes.
    std::memcpy(quad.GetIndexData(n), quad.GetIndexData(0), 12);
  }
  quad.SetMaterial(0, m);
  quad.SetMaterial(2, m);
  // Sub-mesh 1 has indices but no material; sub-mesh 3 neither a material nor a draw.
  quad.Transform(cMatrix4(), true);
  // Naming a sub-mesh limits both the draw and the clearing of marks to it: 0 and 1 are still
  // marked afterwards.
  renderer->DrawModel(&quad, 2);
  EXPECT_EQ(device->Count(RecOp::DrawUP), 1);
  EXPECT_EQ(quad.GetSubMesh(2)->drawThisFrame, 0);
  EXPECT_EQ(quad.GetSubMesh(0)->drawThisFrame, 1);
  EXPECT_EQ(quad.GetSubMesh(1)->drawThisFrame, 1);

  device->ClearRecords();
  renderer->ResetStatistics();
  // -1 walks all sub-meshes. Number 2 lost its mark in the call before and is passed over; 1 and 3
  // have no material and are not drawn, yet their marks are cleared too.
  renderer->DrawModel(&quad, -1);
  EXPECT_EQ(device->Count(RecOp::DrawUP), 1);  // sub-mesh 0 only
  for (int n = 0; n < 4; ++n) EXPECT_EQ(quad.GetSubMesh(n)->drawThisFrame, 0) << n;
  EXPECT_EQ(renderer->GetStatistic(cRenderer::kStatDrawCalls), 1);
  EXPECT_EQ(renderer->GetStatistic(cRenderer::kStatVertices), 4);
  EXPECT_EQ(renderer->GetStatistic(cRenderer::kStatIndices), 6);
  EXPECT_EQ(renderer->GetStatistic(cRenderer::kStatTriangles), 2);
  const platform::Record draw = RecordsOf(RecOp::DrawUP)[0];
  EXPECT_EQ(draw.state, platform::kPrimTriangleList);
  // Six indices at three to a triangle give 2 primitives. The stride of 24 is position 12, colour
  // 4 and texture coordinates 8.
  EXPECT_EQ(draw.primitiveCount, 2);
  EXPECT_EQ(draw.vertexCount, 4);
  EXPECT_EQ(draw.stride, 24);
  EXPECT_EQ(draw.indexFormat, platform::kFormatIndex16);
  // The vertex format goes out again with this draw although the earlier one used the same format,
  // so it is not held back like the cached states.
  ASSERT_EQ(RecordsOf(RecOp::VertexFormat).size(), 1u);
  EXPECT_EQ(RecordsOf(RecOp::VertexFormat)[0].value, 0x142u);
  quad.SetMaterialAll(nullptr);
}

TEST_F(DrawPathTest, AWorldMatrixIsSentOnlyWhenItChanges) {
  cMaterial* m = Material("dp/world");
  // a and b stand at the same place and c is moved, so the three draws need two different world
  // matrices.
  QuadModel a(0, 0, 1, 1, 0, 0xFFFFFFFFu), b(0, 0, 1, 1, 0, 0xFFFFFFFFu), c(0, 0, 1, 1, 0, 0xFFFFFFFFu);
  c.SetPosition(3, 0, 0);
  for (QuadModel* q : {&a, &b, &c}) {
    q->SetMaterial(0, m);
    q->Transform(cMatrix4(), true);
    renderer->DrawModel(q, -1);
  }
  auto worlds = [&]() {
    int n = 0;
    // Reads the log anew at each call, so clearing the records also restarts this count.
    for (const platform::Record& r : device->Records())
      n += r.op == RecOp::Transform && r.index == static_cast<int>(platform::kTransformWorld);
    return n;
  };
  EXPECT_EQ(worlds(), 2);  // a (b shares it), then c
  // After a reset the device holds nothing the cache knows: the next draw sends it again.
  device->SimulateLoss();
  // The renderer deals with loss and reset inside RenderFrame, so frames must run before the log
  // is cleared and the draw is checked.
  device->AllowReset();
  renderer->RenderFrame(0.02f);
  renderer->RenderFrame(0.02f);
  device->ClearRecords();
  // The first DrawModel took the mark, so c is marked again. Its matrix is the one sent last
  // before the loss: a cache that survived the reset would send nothing.
  c.Transform(cMatrix4(), true);
  renderer->DrawModel(&c, -1);
  EXPECT_EQ(worlds(), 1);
  for (QuadModel* q : {&a, &b, &c}) q->ClearMaterial(0);
}

TEST_F(DrawPathTest, LineListOfSevenIndicesDrawsThreeLines) {
  cMaterial* m = Material("dp/lines");
  cModel lines;
  lines.SetVertexFormat(0);
  lines.SetVertexCount(4, true);
  // Seven is odd on purpose: 7 / 2 = 3 lines, and the index left over is dropped.
  lines.SetIndexCount(0, 7, true);
  // 7 indices x 2 bytes = 14. Zero is a valid vertex number here, so the list can be drawn as it
  // stands.
  std::memset(lines.GetIndexData(0), 0, 14);
  lines.SetLineList(true);
  lines.SetMaterial(0, m);
  lines.Transform(cMatrix4(), true);
  renderer->DrawModel(&lines, -1);
  const std::vector<platform::Record> draws = RecordsOf(RecOp::DrawUP);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].state, platform::kPrimLineList);
  EXPECT_EQ(draws[0].primitiveCount, 3);
  // Format 0 is 8 bytes shorter than the quad's format 1, which has texture coordinates.
  EXPECT_EQ(draws[0].stride, 16);
  lines.ClearMaterial(0);
}

TEST_F(DrawPathTest, SubMeshTextureTakesThePlaceOfTheMaterialsAndEmptyStagesAreDisabled) {
  cMaterial* m = Material("dp/textured");
  cTexture* own = manager->CreateTexture("dp/own", 4, 4, cTexture::kFormatArgb32, cTexture::kKindNormal, false);
  cTexture* mats = manager->CreateTexture("dp/mats", 4, 4, cTexture::kFormatArgb32, cTexture::kKindNormal, false);
  ASSERT_TRUE(own && mats);
  own->PrepareForRendering();
  m->SetStageTexture(mats, 0);
  m->SetStageTexture(mats, 1);
  QuadModel quad(0, 0, 1, 1, 0, 0xFFFFFFFFu);
  quad.SetMaterial(0, m);
  // Arguments are sub-mesh, texture and stage. The override covers stage 0 alone, so stage 1 must
  // still show the material's texture.
  quad.SetTexture(0, own, 0);
  quad.Transform(cMatrix4(), true);
  renderer->DrawModel(&quad, -1);
  const platform::DeviceStates& s = device->States();
  EXPECT_EQ(device->GetTexture(0), own->GetDeviceTexture());
  EXPECT_EQ(device->GetTexture(1), mats->GetDeviceTexture());
  EXPECT_EQ(device->GetTexture(2), nullptr);
  EXPECT_EQ(s.stage[1][platform::kTssColorOp], platform::kOpModulate);
  // Stage 2 has no texture from either side, so it must be switched off, or a stage set up by an
  // earlier draw could go on colouring this one.
  EXPECT_EQ(s.stage[2][platform::kTssColorOp], platform::kOpDisable);

  // The same again: nothing but the world matrix and the draw goes out.
  device->ClearRecords();
  // Needed again because the first draw cleared the mark; without it the loop below would have no
  // draw to look at.
  quad.Transform(cMatrix4(), true);
  renderer->DrawModel(&quad, -1);
  for (const platform::Record& r : device->Records()) {
    EXPECT_TRUE(r.op == RecOp::Transform || r.op == RecOp::VertexFormat || r.op == RecOp::DrawUP)
        << "record op " << static_cast<int>(r.op);
  }
  quad.ClearTexture(0, 0);
  quad.ClearMaterial(0);
}

TEST_F(DrawPathTest, ClipRectangleIsInInterfaceUnitsAndTheScissorGoesOffAfterwards) {
  // 960 x 600: virtual width 1920, so interface units are half a pixel.
  cMaterial* m = Material("dp/clip");
  QuadModel clipped(0, 0, 1, 1, 0, 0xFFFFFFFFu), plain(0, 0, 1, 1, 0, 0xFFFFFFFFu);
  clipped.SetPosition(200, 300, 0);
  // The odd width tests the rounding. Left and top are 200 / 2 = 100 and 300 / 2 = 150; right is
  // (200 + 401) / 2 = 300.5, cut to 300; bottom is (300 + 600) / 2 = 450.
  clipped.SetClipSize(401, 600);
  clipped.SetMaterial(0, m);
  plain.SetMaterial(0, m);
  clipped.Transform(cMatrix4(), true);
  plain.Transform(cMatrix4(), true);
  renderer->DrawModel(&clipped, -1);
  // Still on after the clipped draw: it is the next model without a clip size that turns the test
  // off.
  EXPECT_EQ(device->States().render[platform::kRsScissorTestEnable], 1u);
  const std::vector<platform::Record> rects = RecordsOf(RecOp::Scissor);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].rect, (platform::Rect{100, 150, 300, 450}));
  renderer->DrawModel(&plain, -1);
  EXPECT_EQ(device->States().render[platform::kRsScissorTestEnable], 0u);
  clipped.ClearMaterial(0);
  plain.ClearMaterial(0);
}

TEST_F(DrawPathTest, WireframeSparesSolidOwnersOnly) {
  cMaterial* m = Material("dp/wire");
  renderer->SetWireframe(true);
  // The fill mode reaches the device at once, before anything is drawn.
  EXPECT_EQ(device->States().render[platform::kRsFillMode], platform::kFillWireframe);
  QuadModel quad(0, 0, 1, 1, 0, 0xFFFFFFFFu);
  quad.SetMaterial(0, m);
  quad.Transform(cMatrix4(), true);
  renderer->DrawModel(&quad, -1);
  // A quad without a solid owner must leave the fill mode as it is.
  EXPECT_EQ(device->States().render[platform::kRsFillMode], platform::kFillWireframe);
  renderer->SetWireframe(false);
  EXPECT_EQ(device->States().render[platform::kRsFillMode], platform::kFillSolid);
  quad.ClearMaterial(0);
}

TEST_F(DrawPathTest, DeviceBufferModelsDrawFromTheirBuffersAndCountTwice) {
  cMaterial* m = Material("dp/skin");
  cModel skin;
  // Buffers and vertex format are chosen before space is reserved: ReserveVertices takes a number
  // of vertices, and the format decides how many bytes each one needs.
  skin.SetDeviceBuffers(true);
  skin.SetVertexFormat(4);
  skin.ReserveVertices(3);
  skin.SetVertexCount(3, false);
  skin.ReserveIndices(0, 3);
  skin.SetIndexCount(0, 3, false);
  ASSERT_NE(skin.GetVertexBuffer(), nullptr);
  ASSERT_NE(skin.GetIndexBuffer(0), nullptr);
  skin.SetMaterial(0, m);
  skin.Transform(cMatrix4(), true);
  renderer->ResetStatistics();
  renderer->DrawModel(&skin, -1);
  // Buffer draws are recorded as Draw with a stream source, where models in plain memory give
  // DrawUP with the vertices attached.
  const std::vector<platform::Record> draws = RecordsOf(RecOp::Draw);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].vertexCount, 3);
  EXPECT_EQ(draws[0].primitiveCount, 1);
  ASSERT_EQ(RecordsOf(RecOp::StreamSource).size(), 1u);
  EXPECT_EQ(RecordsOf(RecOp::StreamSource)[0].stride, 36);
  // The one draw counts in the general total and once more in the buffer total, so the two figures
  // must not be added.
  EXPECT_EQ(renderer->GetStatistic(cRenderer::kStatDrawCalls), 1);
  EXPECT_EQ(renderer->GetStatistic(cRenderer::kStatBufferDrawCalls), 1);
  EXPECT_EQ(renderer->GetStatistic(cRenderer::kStatBufferVertices), 3);
  skin.ClearMaterial(0);
}

// --- the frame's material passes ----------------------------------------------------------------

TEST_F(DrawPathTest, OpaqueMaterialsDrawBeforeBlendedOnesWhateverTheirNames) {
  // By name or by order of creation the blended material would come first, so the result can only
  // come from sorting by pass.
  cMaterial* blendedFirst = Material("a/blended", 1);
  cMaterial* opaqueLast = Material("z/opaque", 0);
  // A blend value of 2 belongs to neither the opaque nor the blended pass, so this quad is not
  // drawn in the frame.
  cMaterial* otherPass = Material("m/other", 2);
  cMaterial* gui = Material("b/gui", 0);
  gui->SetGui();
  cLayer layer;
  // With updates on, the layer transforms its quads during the frame, which marks them; these
  // tests do not call Transform themselves.
  layer.EnableObjectUpdates(true);
  Quad(layer, blendedFirst, 0xFF0000FFu);
  Quad(layer, opaqueLast, 0xFF00FF00u);
  Quad(layer, otherPass, 0xFFFF0000u);
  Quad(layer, gui, 0xFF123456u);
  renderer->AddLayer(&layer);
  renderer->ResetStatistics();
  renderer->RenderFrame(0.02f);
  EXPECT_EQ(DrawnColours(), (std::vector<uint32_t>{0xFF00FF00u, 0xFF0000FFu}));
  // Two bindings for four materials: the other pass and the gui material are passed over before
  // they are bound.
  EXPECT_EQ(renderer->GetStatistic(cRenderer::kStatMaterialBindings), 2);
  // Marks of the skipped materials stay; the drawn ones are cleared.
  EXPECT_EQ(device->States().render[platform::kRsCullMode], platform::kCullCounterClockwise);
  // Takes the first object each time, because removing one shortens the list under a running
  // index.
  while (layer.GetObjectCount() > 0) {
    cBody* b = layer.GetObject(0);
    layer.RemoveObject(b);
    delete b;
  }
}

TEST_F(DrawPathTest, ASubMeshGivenItsMaterialAgainDrawsLastWithIt) {
  cMaterial* shared = Material("m/shared");
  cLayer layer;
  layer.EnableObjectUpdates(true);
  QuadModel* red = Quad(layer, shared, 0xFFFF0000u);
  Quad(layer, shared, 0xFF00FF00u);
  Quad(layer, shared, 0xFF0000FFu);
  renderer->AddLayer(&layer);
  renderer->RenderFrame(0.02f);
  EXPECT_EQ(DrawnColours(), (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}));
  // Giving the same material again is not ignored: the sub-mesh leaves its place among the
  // material's users and joins at the end, so red moves from first to last.
  red->SetMaterial(0, shared);
  device->ClearRecords();
  renderer->RenderFrame(0.02f);
  EXPECT_EQ(DrawnColours(), (std::vector<uint32_t>{0xFF00FF00u, 0xFF0000FFu, 0xFFFF0000u}));
  while (layer.GetObjectCount() > 0) {
    cBody* b = layer.GetObject(0);
    layer.RemoveObject(b);
    delete b;
  }
}

TEST_F(DrawPathTest, TwoSidedMaterialsDrawTwiceAndStayWithinTheSubMeshCount) {
  cMaterial* m = Material("ts/both");
  // Two-sided materials are drawn once for each winding, which doubles the draws of every sub-mesh
  // that uses them.
  m->SetTwoSided(true);
  cLayer layer;
  layer.EnableObjectUpdates(true);
  QuadModel* quad = Quad(layer, m, 0xFF00FF00u);
  // A stale record naming a sub-mesh the model does not have must neither draw nor grow it.
  manager->AllocateMaterial(m, quad, 5);
  renderer->AddLayer(&layer);
  renderer->RenderFrame(0.02f);
  // Looking up sub-mesh 5 without a check on the count could add sub-meshes up to it, so the count
  // must still be 1.
  EXPECT_EQ(quad->GetSubMeshCount(), 1);
  EXPECT_EQ(DrawnColours().size(), 2u);
  std::vector<uint32_t> culls;
  for (const platform::Record& r : device->Records())
    if (r.op == RecOp::RenderState && r.state == platform::kRsCullMode) culls.push_back(r.value);
  // One side, the other side, then the usual mode again, so that the next material does not
  // inherit the reversed culling.
  EXPECT_EQ(culls, (std::vector<uint32_t>{platform::kCullCounterClockwise, platform::kCullClockwise,
                                          platform::kCullCounterClockwise}));
  // The mark has to last through the first pass, or the second would find nothing to draw; it is
  // gone after both.
  EXPECT_EQ(quad->GetSubMesh(0)->drawThisFrame, 0);
  // Undoes the hand-made record while the quad still exists, since the record refers to it.
  manager->ReleaseMaterial(m, quad, 5);
  layer.RemoveModel(quad);
  delete quad;
}

TEST_F(DrawPathTest, BillboardsFaceTheCameraInBothPassesAndKeepTheirPosition) {
  cMaterial* m = Material("bb/both");
  m->SetTwoSided(true);
  cLayer layer;
  layer.EnableObjectUpdates(true);
  // A view rotated a quarter turn about z and moved: the billboard takes its inverse rotation.
  cMatrix4& view = layer.GetView();
  // The upper rows become (0, 1) and (-1, 0). The inverse of a rotation is its transpose, (0, -1)
  // and (1, 0), which is what elements 0, 1 and 4 are checked for below.
  view.m[0][0] = 0;
  view.m[0][1] = 1;
  view.m[1][0] = -1;
  view.m[1][1] = 0;
  // A view offset that must not leak into the world matrix: elements 12 to 14 have to be the
  // quad's own 7, 8, 9.
  view.m[3][0] = 5;
  QuadModel* quad = Quad(layer, m);
  quad->SetBillboard(true);
  quad->SetPosition(7, 8, 9);
  renderer->AddLayer(&layer);
  renderer->RenderFrame(0.02f);
  // The world matrix in force at each of the two draws.
  std::vector<platform::Record> worlds;
  platform::Record last;
  for (const platform::Record& r : device->Records()) {
    // A matrix is sent only when it changes, so the second pass may have no record of its own.
    // Keeping the latest one gives each draw the matrix it really used.
    if (r.op == RecOp::Transform && r.index == static_cast<int>(platform::kTransformWorld)) last = r;
    if (r.op == RecOp::DrawUP) worlds.push_back(last);
  }
  ASSERT_EQ(worlds.size(), 2u);
  for (const platform::Record& w : worlds) {
    EXPECT_FLOAT_EQ(w.matrix[0], 0.0f);
    EXPECT_FLOAT_EQ(w.matrix[1], -1.0f);
    EXPECT_FLOAT_EQ(w.matrix[4], 1.0f);
    EXPECT_FLOAT_EQ(w.matrix[12], 7.0f);
    EXPECT_FLOAT_EQ(w.matrix[13], 8.0f);
    EXPECT_FLOAT_EQ(w.matrix[14], 9.0f);
    EXPECT_FLOAT_EQ(w.matrix[15], 1.0f);
  }
  layer.RemoveModel(quad);
  delete quad;
}

TEST_F(DrawPathTest, HierarchyModeWalksVisibleBodiesParentsFirstWithoutCulling) {
  cMaterial* m = Material("hm/any");
  m->SetGui();  // hierarchy mode draws gui materials too
  cLayer layer;
  layer.SetHierarchyMode(true);
  layer.EnableObjectUpdates(true);
  auto* root = new cBody();
  auto* childA = new cBody();
  auto* childB = new cBody();
  auto* hidden = new cBody();
  childA->AttachTo(root, "a");
  // The tree is root with children a and b, and the hidden body hangs below a.
  childB->AttachTo(root, "b");
  hidden->AttachTo(childA, "h");
  // A hidden body is left out of the walk altogether: its model is not drawn, and neither
  // statistic counts it.
  hidden->SetHidden(true);
  ARGB colours[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
  cBody* bodies[4] = {root, childA, childB, hidden};
  for (int i = 0; i < 4; ++i) {
    auto* q = new QuadModel(0, 0, 1, 1, 0, colours[i]);
    q->SetMaterial(0, m);
    bodies[i]->AddModel(q);
  }
  layer.AddObject(root);
  renderer->AddLayer(&layer);
  renderer->ResetStatistics();
  renderer->RenderFrame(0.02f);
  // The parent comes before its children, and the children follow in the order they were attached.
  EXPECT_EQ(DrawnColours(), (std::vector<uint32_t>{0xFF000001u, 0xFF000002u, 0xFF000003u}));
  EXPECT_EQ(renderer->GetStatistic(cRenderer::kStatBodies), 3);
  EXPECT_EQ(renderer->GetStatistic(cRenderer::kStatModels), 3);
  std::vector<uint32_t> culls;
  for (const platform::Record& r : device->Records())
    if (r.op == RecOp::RenderState && r.state == platform::kRsCullMode) culls.push_back(r.value);
  // Culling is switched off once for the walk; in this mode there are no separate passes for the
  // two sides.
  EXPECT_EQ(culls, std::vector<uint32_t>{platform::kCullNone});
  // Done while the tree is alive, since deleting the root makes these pointers unusable. The
  // hidden body's model has a material too, so all four are cleared.
  for (int i = 0; i < 4; ++i) bodies[i]->GetModel(0)->ClearMaterial(0);
  delete root;
}

TEST_F(DrawPathTest, FogFollowsTheLayersMode) {
  cLayer layer;
  layer.SetLinearFog(10.0f, 100.0f, 0xFF808080u);
  renderer->AddLayer(&layer);
  // The layer's fog setting reaches the device when the layer is rendered.
  renderer->RenderFrame(0.02f);
  const platform::DeviceStates& s = device->States();
  EXPECT_EQ(s.render[platform::kRsFogEnable], 1u);
  EXPECT_EQ(s.render[platform::kRsFogTableMode], platform::kFogLinear);
  EXPECT_EQ(s.render[platform::kRsFogColor], 0xFF808080u);
  float start;
  // The state array holds 32-bit integers and the fog start is a float stored bit for bit, so it
  // is copied out and not converted.
  std::memcpy(&start, &s.render[platform::kRsFogStart], 4);
  EXPECT_FLOAT_EQ(start, 10.0f);
  // The second frame must send the switch-off explicitly, because the device keeps fog on from the
  // first.
  layer.DisableFog();
  renderer->RenderFrame(0.02f);
  EXPECT_EQ(device->States().render[platform::kRsFogEnable], 0u);
}

}  // namespace
