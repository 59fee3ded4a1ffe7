// Materials: names, stages and their texture records, local textures, the frame update and the
// material commands.
#include <gtest/gtest.h>

#include "render/cMaterial.h"
#include "tests/render/ResourceTestSupport.h"

using restest::ResourceEnv;

namespace {

int UserRecords(cTexture* t, cMaterial* m, int stage) {
  int n = 0;
  for (int i = 0; i < t->GetUsers().count; ++i)
    n += t->GetUsers().items[i].holder == m && t->GetUsers().items[i].stage == stage ? 1 : 0;
  return n;
}

TEST(cMaterialTest, NewMaterialsCountUpTheirNamesAndStartWithTheDefaults) {
  ResourceEnv env;
  cMaterial* a = new cMaterial;
  cMaterial* b = new cMaterial;
  const int n = std::atoi(a->GetName().CStr() + 3);
  EXPECT_EQ(a->GetName(), cString("mat") + cString::FromInt(n));
  EXPECT_EQ(b->GetName(), cString("mat") + cString::FromInt(n + 1));
  EXPECT_EQ(a->GetType(), "MATERIAL");
  EXPECT_EQ(a->GetRenderStates()->alphaRef, 8);
  EXPECT_EQ(a->GetColors()->diffuse, 0xFF808080u);
  EXPECT_EQ(a->GetColors()->ambient, 0xFF404040u);
  EXPECT_FLOAT_EQ(a->GetColors()->power, 100.0f);
  EXPECT_EQ(a->GetStage(0)->colorOp, 4);
  EXPECT_EQ(a->GetStage(0)->colorArg2, 2);
  a->SetTransparent(true);
  EXPECT_EQ(a->GetRenderStates()->alphaBlendEnable, 1);
  EXPECT_EQ(a->GetRenderStates()->zWriteEnable, 0);
  EXPECT_TRUE(a->IsTwoSided());
  delete a;
  delete b;
}

TEST(cMaterialTest, StagesKeepExactlyOneRecordPerHeldTexture) {
  ResourceEnv env;
  cMaterial* m = env.manager->CreateMaterial("stages");
  cTexture* first = env.manager->CreateTexture("first", 4, 4, cTexture::kFormatArgb32, cTexture::kKindNormal, false);
  cTexture* second = env.manager->CreateTexture("second", 4, 4, cTexture::kFormatArgb32, cTexture::kKindNormal, false);

  m->SetStageTexture(first, 0);
  EXPECT_TRUE(first->IsPrepared());
  EXPECT_EQ(UserRecords(first, m, 0), 1);
  m->SetStageTexture(first, 0);  // the same texture again: still one record
  EXPECT_EQ(UserRecords(first, m, 0), 1);
  m->SetStageTexture(second, 0);  // the replaced texture loses its record
  EXPECT_EQ(first->GetUsers().count, 0);
  EXPECT_EQ(UserRecords(second, m, 0), 1);

  for (int stage : {8, -1, 100}) {
    m->ClearStage(stage);
    m->SetStageTexture(first, stage);
  }
  EXPECT_EQ(m->GetStageTexture(0), second);
  EXPECT_EQ(first->GetUsers().count, 0);

  m->ClearStage(0);
  EXPECT_EQ(m->GetStageTexture(0), nullptr);
  EXPECT_EQ(second->GetUsers().count, 0);

  // Deleting the material takes its records with it, so the purge may take the texture.
  m->SetStageTexture(second, 3);
  env.manager->PurgeUnused();  // the material has no allocations: it goes, and its record with it
  EXPECT_EQ(env.manager->FindMaterial("stages"), nullptr);
  EXPECT_EQ(env.manager->FindTexture("second"), nullptr);
}

TEST(cMaterialTest, LocalTexturesAreTheMaterialsOwn) {
  ResourceEnv env;
  cMaterial* m = env.manager->CreateMaterial("blurry");
  cTexture* rt = m->CreateLocalTexture("rt", cTexture::kKindRenderTarget);
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->GetName(), "blurry/rt");
  EXPECT_EQ(rt->GetWidth(), 128);
  EXPECT_EQ(rt->GetKind(), cTexture::kKindRenderTarget);
  EXPECT_EQ(UserRecords(rt, m, -1), 1);
  EXPECT_EQ(m->FindLocalTexture("rt"), rt);

  // A texture of a local-looking name made elsewhere is not a local texture.
  cTexture* other = env.manager->CreateTexture("blurry/other", 4, 4, cTexture::kFormatArgb32,
                                               cTexture::kKindNormal, false);
  m->AssignLocalToStage("other", 0);
  EXPECT_EQ(m->GetStageTexture(0), nullptr);
  EXPECT_EQ(m->FindLocalTexture("other"), other);

  // Commands truncate their numbers toward zero.
  env.interpreter->Execute(m, "AssignLocalToStage rt 2.9");
  EXPECT_EQ(m->GetStageTexture(2), rt);
  EXPECT_EQ(UserRecords(rt, m, 2), 1);
  env.interpreter->Execute(m, "ClearStage 2.5");
  EXPECT_EQ(m->GetStageTexture(2), nullptr);
  env.interpreter->Execute(m, "AssignLocalToStage rt -0.5");  // truncates to stage 0
  EXPECT_EQ(m->GetStageTexture(0), rt);

  // The purge leaves a local texture while its material lives; the material's end takes it.
  env.manager->AllocateMaterial(m, restest::FakeModel(1), 0);
  env.manager->PurgeUnused();
  EXPECT_EQ(env.manager->FindTexture("blurry/rt"), rt);
  EXPECT_TRUE(env.manager->DeleteMaterial(m, true));
  env.manager->ReleaseMaterial(m, restest::FakeModel(1), 0);
  EXPECT_EQ(env.manager->FindTexture("blurry/rt"), nullptr);
  EXPECT_EQ(env.manager->GetRetiredTextureCount(), 0);
  EXPECT_EQ(env.manager->GetRetiredMaterialCount(), 0);
}

TEST(cMaterialTest, UpdateWritesOnlyChangedChannelsOfStageTextures) {
  ResourceEnv env;
  cMaterial* m = env.manager->CreateMaterial("glow");
  cTexture* onStage = env.manager->CreateTexture("on", 2, 2, cTexture::kFormatArgb32, cTexture::kKindNormal, true);
  cTexture* offStage = env.manager->CreateTexture("off", 2, 2, cTexture::kFormatArgb32, cTexture::kKindNormal, true);
  m->SetStageTexture(onStage, 1);
  offStage->PrepareForRendering();
  onStage->ClearChannel(cTexture::kChannelAll, 0.5f);
  offStage->ClearChannel(cTexture::kChannelAll, 0.5f);
  m->Update(0.016f);
  EXPECT_EQ(restest::TexelAt(onStage, 1, 1) & 0xFFFFFF, 0x808080u);
  EXPECT_FALSE(onStage->ChannelsChanged());
  EXPECT_EQ(restest::TexelAt(offStage, 1, 1) & 0xFFFFFF, 0u);
  EXPECT_TRUE(offStage->ChannelsChanged());
}

}  // namespace
