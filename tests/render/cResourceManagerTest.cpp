// The resource manager: loading on demand, holders, destruction while held, the purge, the script
// commands, the built-ins and the two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "render/cMaterial.h"
#include "render/cResourceManager.h"
#include "tests/render/ResourceTestSupport.h"

using restest::FakeModel;
using restest::ResourceEnv;

namespace {


// Each test gets its own ResourceEnv, which supplies the manager, a file area, an interpreter, a
// device and a captured log, and checks both the resulting objects and the logged messages.
// Materials and textures are looked up by name in separate tables, while all managed children
// share one set of child names. A resource is held by an allocation (owner plus indices) or, for a
// texture, by a material stage. Removing a held resource takes it out of its table at once but
// only retires the object, and the last release frees it. The purge drops what has no holder,
// apart from system materials and textures marked to be kept.
TEST(cResourceManagerTest, MissingMaterialScriptsAreNotRemembered) {
  ResourceEnv env;
  EXPECT_EQ(env.manager->GetMaterial("nowhere", true), nullptr);
  // The second request must log again, which brings the count to 2: a failed load leaves no entry
  // that would silence later ones. With false as the second argument the lookup fails without a
  // message, so the count stays at 2.
  EXPECT_EQ(env.manager->GetMaterial("nowhere", true), nullptr);
  EXPECT_EQ(env.CountLogged("Material 'nowhere' not found."), 2);
  EXPECT_EQ(env.manager->GetMaterial("nowhere", false), nullptr);
  EXPECT_EQ(env.CountLogged("Material 'nowhere' not found."), 2);
}

// Textures differ from materials here: a missing file still yields an object, so callers can hold
// and stage it. It is marked temporary and has no device texture, and the name is taken from then
// on, so a second request returns the same pointer.
TEST(cResourceManagerTest, MissingTextureFileStillGivesAManagedTexture) {
  ResourceEnv env;
  cTexture* t = env.manager->GetTexture("absent", true);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->IsManaged());
  EXPECT_EQ(t->GetKind(), cTexture::kKindTemporary);
  EXPECT_EQ(t->GetDeviceTexture(), nullptr);
  EXPECT_EQ(t->GetParent(), env.manager);
  EXPECT_EQ(env.manager->GetTexture("absent", true), t);  // one object per name
}

TEST(cResourceManagerTest, MaterialScriptRunsWithTheMaterialCurrentUntilItStops) {
  ResourceEnv env;
  // The script runs with the new material as current module, so "..\" steps up to its parent, the
  // manager, where the texture commands live. The command after "terminate" must not run, which
  // the absent texture "never" proves.
  env.WriteData("Materials/crate.zsc",
                "..\\CreateTexture crate_tex 8 argb32 normal 1\r\n"
                "..\\ClearTexture crate_tex FF336699\r\n"
                "terminate\r\n"
                "..\\CreateTexture never 8\r\n");
  // Loading switches the interpreter's current module for the length of the script. It has to be
  // put back afterwards, or the caller's next relative command would run against the material.
  cModule* before = env.interpreter->GetCurrentModule();
  cMaterial* m = env.manager->GetMaterial("crate", true);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->IsManaged());
  EXPECT_EQ(m->GetName(), "crate");
  EXPECT_EQ(m->GetParent(), env.manager);
  EXPECT_EQ(env.interpreter->GetCurrentModule(), before);
  cTexture* t = env.manager->FindTexture("crate_tex");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetWidth(), 8);
  EXPECT_TRUE(t->HasChannelData());
  // Channels are ordered alpha, red, green, blue, so channel 3 of FF336699 is 0x99. Bytes are
  // scaled by 256, not 255: 153 / 256 = 0.59765625.
  EXPECT_FLOAT_EQ(t->GetChannels()[3][0], 0x99 / 256.0f);
  EXPECT_EQ(env.manager->FindTexture("never"), nullptr);
}

TEST(cResourceManagerTest, TakenNamesAreRefused) {
  ResourceEnv env;
  cMaterial* first = env.manager->CreateMaterial("dup");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(env.manager->CreateMaterial("dup"), nullptr);
  EXPECT_TRUE(env.Logged("Cannot create material 'dup'. Name already exists."));
  // The script would create a texture, so the absence of "fromdup" shows that the name is checked
  // before any of the script runs.
  env.WriteData("Materials/dup.zsc", "..\\CreateTexture fromdup 8\r\n");
  env.manager->LoadMaterial("dup");
  EXPECT_TRUE(env.Logged("Cannot load material 'dup'. Name already exists."));
  EXPECT_EQ(env.manager->FindTexture("fromdup"), nullptr);

  cMaterial* loose = new cMaterial;
  // Adding an existing object under a taken name logs two messages and leaves the table entry with
  // the first material. The refused object stays the caller's to free, so the test detaches it
  // from the manager and deletes it.
  env.manager->AddMaterial(loose, "dup");
  EXPECT_TRUE(env.Logged("ResourceManager: Cannot add material 'dup'. Name already exists."));
  EXPECT_TRUE(env.Logged("Cannot add material 'dup'. Name already exists."));
  EXPECT_FALSE(loose->IsManaged());
  EXPECT_EQ(env.manager->FindMaterial("dup"), first);
  env.manager->RemoveChild(loose);
  delete loose;
}

TEST(cResourceManagerTest, MaterialNamedLikeATextureGetsANewChildName) {
  ResourceEnv env;
  cTexture* t = env.manager->CreateTexture("shared", 4, 4, cTexture::kFormatArgb32, cTexture::kKindNormal, false);
  // The name is free among materials but taken among children by the texture. The material
  // therefore keeps "shared" as its table key and gets "shared1" as its module name, so GetName()
  // is not a reliable key for FindMaterial().
  cMaterial* m = env.manager->CreateMaterial("shared");
  EXPECT_EQ(env.manager->FindMaterial("shared"), m);
  EXPECT_EQ(env.manager->FindChild("shared"), t);
  EXPECT_EQ(m->GetName(), "shared1");
  EXPECT_EQ(env.manager->FindChild("shared1"), m);
  EXPECT_EQ(env.manager->GetMaterialListText(), "shared\r\n");
}

TEST(cResourceManagerTest, AllocationsAndTheirMessages) {
  ResourceEnv env;
  cMaterial* m = env.manager->CreateMaterial("held");
  env.manager->AllocateMaterial(m, FakeModel(1), 0);
  env.manager->AllocateMaterial(m, FakeModel(1), 0);  // duplicates are kept
  env.manager->AllocateMaterial(m, FakeModel(1), 1);
  // An allocation is identified by owner and index together. Of the three entries, the two for
  // index 0 go in one call and the one for index 1 stays, which leaves a count of 1.
  env.manager->ReleaseMaterial(m, FakeModel(1), 0);  // removes both
  EXPECT_EQ(m->GetAllocations().count, 1);
  env.manager->ReleaseMaterial(m, FakeModel(2), 0);
  EXPECT_TRUE(env.Logged("Releasing non-allocated material 'held'."));

  cMaterial loose;
  loose.SetName("loose");
  // This material was never given to the manager, so both calls are refused with a message. The
  // same goes for the foreign texture below, whose owner list must stay empty.
  env.manager->AllocateMaterial(&loose, FakeModel(1), 0);
  env.manager->ReleaseMaterial(&loose, FakeModel(1), 0);
  EXPECT_TRUE(env.Logged("Cannot allocate material 'loose'. Not managed."));
  EXPECT_TRUE(env.Logged("Cannot release material 'loose'. Not managed."));

  cTexture foreign;
  foreign.SetName("foreign");
  env.manager->AllocateTexture(&foreign, FakeModel(1), 0, 0);
  EXPECT_TRUE(env.Logged("Cannot allocate texture 'foreign'. Not managed."));
  EXPECT_EQ(foreign.GetOwners().count, 0);
  cTexture* t = env.manager->GetTexture("tex", true);
  // The texture is managed but has no such owner, so the release is only reported. This is a
  // different message from the one for objects that are not managed.
  env.manager->ReleaseTexture(t, FakeModel(1), 0, 2);
  EXPECT_TRUE(env.Logged("Releasing non-allocated texture 'tex'."));
}

TEST(cResourceManagerTest, ForcedDeleteKeepsAHeldMaterialAliveUntilReleased) {
  ResourceEnv env;
  cMaterial* m = env.manager->CreateMaterial("busy");
  m->CreateLocalTexture("rt", cTexture::kKindNormal);
  env.manager->AllocateMaterial(m, FakeModel(1), 3);
  // Without force a held material is refused and stays in the table. With force it leaves both the
  // table and the child list, and waits among the retired ones for its holder.
  EXPECT_FALSE(env.manager->DeleteMaterial(m, false));
  EXPECT_TRUE(env.Logged("Cannot destroy material 'busy'. Still allocated."));
  EXPECT_EQ(env.manager->FindMaterial("busy"), m);

  EXPECT_TRUE(env.manager->DeleteMaterial(m, true));
  EXPECT_TRUE(env.Logged("Material 'busy' still allocated. Destroying by force."));
  EXPECT_EQ(env.manager->FindMaterial("busy"), nullptr);
  EXPECT_EQ(env.manager->FindChild("busy"), nullptr);
  EXPECT_EQ(env.manager->GetRetiredMaterialCount(), 1);
  // The holder still reads a live material; its name can be taken again meanwhile.
  EXPECT_EQ(m->GetRenderStates()->alphaRef, 8);
  cMaterial* again = env.manager->CreateMaterial("busy");
  ASSERT_NE(again, nullptr);
  // The name "busy" now belongs to another material. The call must go by the object and not by its
  // name, or it would destroy the new one.
  EXPECT_FALSE(env.manager->DeleteMaterial(m, true));  // no longer managed
  // The owner and index match the allocation made above, so this is the last holder. The release
  // frees the retired material, and m must not be used after it.
  env.manager->ReleaseMaterial(m, FakeModel(1), 3);
  EXPECT_EQ(env.manager->GetRetiredMaterialCount(), 0);
  EXPECT_EQ(env.manager->FindTexture("busy/rt"), nullptr);
}

TEST(cResourceManagerTest, DestroyedOrReloadedTexturesLiveOnWhileHeld) {
  ResourceEnv env;
  env.WriteData("Textures/wood.ztx", restest::ReadFixture("render/tex4x2.ztx"));
  cTexture* t = env.manager->GetTexture("wood", true);
  ASSERT_EQ(t->GetWidth(), 4);
  env.manager->AllocateTexture(t, FakeModel(1), 0, 0);

  // Reloading over the name: the old object leaves the table but its holder keeps it.
  cTexture* reloaded = env.manager->LoadTexture("wood", "wood", cTexture::kKindNormal, false);
  EXPECT_NE(reloaded, t);
  EXPECT_EQ(env.manager->FindTexture("wood"), reloaded);
  EXPECT_EQ(env.manager->GetRetiredTextureCount(), 1);
  // The retired texture keeps its own pixels: the reload made a second object and did not
  // overwrite the first one in place.
  EXPECT_EQ(restest::TexelAt(t, 0, 0), 0xFF201000u);

  // A material stage counts as a holder too.
  cMaterial* m = env.manager->CreateMaterial("floor");
  m->SetStageTexture(reloaded, 0);
  // Two retired objects now share the name "wood": t, held by the allocation, and the reloaded
  // one, held by stage 0. Each goes when its own holder lets go, so the count falls from 2 to 1
  // and then to 0.
  env.manager->DestroyTexture("wood");
  EXPECT_EQ(env.manager->FindTexture("wood"), nullptr);
  EXPECT_EQ(env.manager->GetRetiredTextureCount(), 2);
  EXPECT_EQ(m->GetStageTexture(0)->GetWidth(), 4);

  env.manager->ReleaseTexture(t, FakeModel(1), 0, 0);
  EXPECT_EQ(env.manager->GetRetiredTextureCount(), 1);
  m->ClearStage(0);
  EXPECT_EQ(env.manager->GetRetiredTextureCount(), 0);
}

TEST(cResourceManagerTest, PurgeTakesWhatNobodyHolds) {
  ResourceEnv env;
  cMaterial* system = new cMaterial;
  env.manager->AddMaterial(system, "SYSTEM/blended");
  env.manager->CreateMaterial("mat7");
  env.manager->CreateMaterial("SYSTEM");  // shorter than the prefix: purged
  cMaterial* used = env.manager->CreateMaterial("used");
  env.manager->AllocateMaterial(used, FakeModel(1), 0);
  cTexture* a = env.manager->CreateTexture("a_free", 4, 4, cTexture::kFormatArgb32, cTexture::kKindNormal, false);
  env.manager->CreateTexture("b_free", 4, 4, cTexture::kFormatArgb32, cTexture::kKindNormal, false);
  cTexture* kept = env.manager->CreateTexture("c_kept", 4, 4, cTexture::kFormatArgb32, cTexture::kKindNormal, false);
  kept->SetKeep(true);
  cTexture* owned = env.manager->CreateTexture("d_owned", 4, 4, cTexture::kFormatArgb32, cTexture::kKindNormal, false);
  env.manager->AllocateTexture(owned, FakeModel(2), 1, 0);
  cTexture* staged = env.manager->CreateTexture("e_staged", 4, 4, cTexture::kFormatArgb32, cTexture::kKindNormal, false);
  // The stage of a material that is itself allocated is the only thing holding this texture.
  used->SetStageTexture(staged, 0);
  ASSERT_NE(a, nullptr);

  // Each survivor has a different reason to stay: the "SYSTEM/" name prefix, an allocation, the
  // keep flag, an owner, or a stage. Nothing purged was held, so nothing may end up retired
  // either.
  env.manager->PurgeUnused();
  EXPECT_EQ(env.manager->FindMaterial("SYSTEM/blended"), system);
  EXPECT_EQ(env.manager->FindMaterial("mat7"), nullptr);
  EXPECT_EQ(env.manager->FindMaterial("SYSTEM"), nullptr);
  EXPECT_EQ(env.manager->FindMaterial("used"), used);
  EXPECT_EQ(env.manager->FindTexture("a_free"), nullptr);
  EXPECT_EQ(env.manager->FindTexture("b_free"), nullptr);  // its neighbour went in the same call
  EXPECT_EQ(env.manager->FindTexture("c_kept"), kept);
  EXPECT_EQ(env.manager->FindTexture("d_owned"), owned);
  EXPECT_EQ(env.manager->FindTexture("e_staged"), staged);
  EXPECT_EQ(env.manager->GetRetiredTextureCount(), 0);
}

TEST(cResourceManagerTest, ScriptCommands) {
  ResourceEnv env;
  cMaterial* held = env.manager->CreateMaterial("held");
  env.manager->AllocateMaterial(held, FakeModel(1), 0);
  env.manager->CreateMaterial("loose");
  // The script command does not force: the allocated material survives and only the free one goes.
  env.interpreter->Execute(env.manager, "DestroyAllMaterials");
  EXPECT_EQ(env.manager->FindMaterial("held"), held);
  EXPECT_EQ(env.manager->FindMaterial("loose"), nullptr);

  env.interpreter->Execute(env.manager, "CreateTexture target 4 argb32 temporary 1");
  cTexture* target = env.manager->FindTexture("target");
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetKind(), cTexture::kKindTemporary);
  // The source is missing, so the copy must stop before it touches the target. Otherwise the
  // target would be marked as changed for nothing.
  env.interpreter->Execute(env.manager, "CopyTexture target missing point");
  EXPECT_TRUE(env.Logged("'Texture 'missing' not found. "));
  EXPECT_FALSE(target->ChannelsChanged());

  // "c" addresses the three colour channels, 1 to 3, and leaves alpha (0) at its initial 0. One
  // size argument gives a square, so 4 means 16 texels.
  env.interpreter->Execute(env.manager, "ClearChannel target c 1.0");
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(target->GetChannels()[0][i], 0.0f);
    for (int c = 1; c <= 3; ++c) EXPECT_FLOAT_EQ(target->GetChannels()[c][i], 1.0f);
  }
  env.interpreter->Execute(env.manager, "CreateTexture small 2 a8 temporary 1");
  env.interpreter->Execute(env.manager, "ClearChannel small a 0.75");
  // Source and target may differ in size and channel: alpha of the 2 x 2 texture is stretched over
  // red of the 4 x 4 one. The last texel, 15, gets 0.75 while green keeps its 1.0.
  env.interpreter->Execute(env.manager, "CopyChannel target r small a point");
  EXPECT_FLOAT_EQ(target->GetChannels()[1][15], 0.75f);
  EXPECT_FLOAT_EQ(target->GetChannels()[2][15], 1.0f);

  env.interpreter->Execute(env.manager, "Spawn clouds Plasma");
  EXPECT_TRUE(env.Logged("ResourceManager: Cannot spawn generator. Generator class 'Plasma' not found."));
  env.interpreter->Execute(env.manager, "DestroyTexture target");
  EXPECT_EQ(env.manager->FindTexture("target"), nullptr);
}

TEST(cResourceManagerTest, ScriptTextureSizesAreChecked) {
  // The argument sets the size limit that the cases probe: 1025 is refused, while 1024 is accepted
  // further down.
  ResourceEnv env(1024);
  // Sizes are parsed from text, so odd numbers can arrive. "nan" compares false with everything,
  // so a check that only asks whether the size is too small or too large would let it pass.
  for (const char* size : {"0", "-5", "1025", "1e9", "nan"}) {
    env.log.Clear();
    env.interpreter->Execute(env.manager, cString("CreateTexture huge ") + size);
    EXPECT_EQ(env.manager->FindTexture("huge"), nullptr) << size;
    EXPECT_TRUE(env.LoggedContaining("Cannot create texture 'huge'.")) << size;
  }
  env.interpreter->Execute(env.manager, "CreateTexture odd 4 7");
  EXPECT_EQ(env.manager->FindTexture("odd"), nullptr);
  // With the kind left out, the script command creates a mipmapped texture.
  env.interpreter->Execute(env.manager, "CreateTexture fine 1024");
  ASSERT_NE(env.manager->FindTexture("fine"), nullptr);
  EXPECT_EQ(env.manager->FindTexture("fine")->GetKind(), cTexture::kKindMipmapped);
}

TEST(cResourceManagerTest, LostDeviceTakesOnlyDefaultPoolTextures) {
  ResourceEnv env;
  cTexture* rt = env.manager->CreateTexture("rt", 8, 8, cTexture::kFormatArgb32, cTexture::kKindRenderTarget, false);
  cTexture* plain = env.manager->CreateTexture("plain", 8, 8, cTexture::kFormatArgb32, cTexture::kKindNormal, false);
  // The device textures have to exist before the loss is played through, and this call creates
  // them.
  rt->PrepareForRendering();
  plain->PrepareForRendering();
  platform::Texture* plainDevice = plain->GetDeviceTexture();
  env.manager->ReleaseDeviceTextures();
  EXPECT_EQ(rt->GetDeviceTexture(), nullptr);
  EXPECT_EQ(env.device->LiveDefaultPoolObjects(), 0);
  // The plain texture must keep the very same device object, since it is outside the default pool.
  // Only the render target is dropped and then made anew, with its usage intact.
  EXPECT_EQ(plain->GetDeviceTexture(), plainDevice);
  env.manager->RestoreDeviceTextures();
  ASSERT_NE(rt->GetDeviceTexture(), nullptr);
  EXPECT_EQ(rt->GetDeviceTexture()->GetUsage(), platform::kUsageRenderTarget);
}

class BuiltInsTest : public ::testing::Test {
 protected:
  // Writes 32 x 16 splash images of flat brightness 60, 120 and 180. Leaving out the second makes
  // a gap in the numbering, which shows whether loading goes on past a missing file.
  void WriteSplashes(ResourceEnv& env, bool withSecond) {
    for (int n = 1; n <= 3; ++n) {
      if (n == 2 && !withSecond) continue;
      env.WriteWork("branding/splash" + std::to_string(n) + ".jpg",
                    restest::EncodeJpeg(32, 16, 3, [n](int, int, int) { return 60 * n; }));
    }
  }
};

TEST_F(BuiltInsTest, NarrowWindowsGetReflectionsOnlyOnCrystals) {
  ResourceEnv env;
  WriteSplashes(env, false);
  // At 960 only the crystal gets a reflection in stage 1. The metal material has none, and the
  // second reflection texture is not even loaded.
  env.manager->CreateBuiltIns(960);
  EXPECT_TRUE(env.manager->IsInitialized());
  EXPECT_EQ(env.manager->GetMaterialCount(), 39);
  EXPECT_EQ(env.manager->GetMaterialAt(0)->GetName(), "SYSTEM/a_conveyor_01");  // byte order
  EXPECT_EQ(env.manager->FindMaterial("SYSTEM/a_metal_01")->GetStageTexture(1), nullptr);
  cMaterial* crystal = env.manager->FindMaterial("SYSTEM/n_crystal_01");
  cTexture* reflection = crystal->GetStageTexture(1);
  ASSERT_NE(reflection, nullptr);
  EXPECT_EQ(reflection->GetName(), "glass_reflection_01");
  EXPECT_EQ(crystal->GetStage(1)->texCoordIndex, 0x10000);
  EXPECT_EQ(env.manager->FindTexture("glass_reflection_02"), nullptr);
  EXPECT_TRUE(env.manager->FindMaterial("SYSTEM/blendedgui")->IsGui());
  EXPECT_EQ(env.manager->FindMaterial("SYSTEM/blendedgui")->GetRenderStates()->alphaRef, 4);
  EXPECT_EQ(env.manager->FindMaterial("SYSTEM/blendedlightedambient")->GetColors()->diffuse, 0xFF020202u);
  EXPECT_EQ(env.manager->FindMaterial("SYSTEM/yblendednotexture")->GetStage(0)->alphaArg2, 3);

  // Splash textures: the missing second one is simply absent.
  cTexture* logo1 = env.manager->FindTexture("brandlogo1");
  ASSERT_NE(logo1, nullptr);
  EXPECT_EQ(env.manager->FindTexture("brandlogo2"), nullptr);
  ASSERT_NE(env.manager->FindTexture("brandlogo3"), nullptr);
  // Splash textures can be found by name but are neither managed nor children of the manager.
  EXPECT_FALSE(logo1->IsManaged());
  EXPECT_EQ(env.manager->FindChild("brandlogo1"), nullptr);
  EXPECT_EQ(logo1->GetImageWidth(), 32);

  // A second call changes nothing and says nothing.
  env.log.Clear();
  env.manager->CreateBuiltIns(960);
  EXPECT_TRUE(env.log.Messages().empty());
  EXPECT_EQ(env.manager->GetMaterialCount(), 39);

  // A panel holding a splash texture keeps it through the purge; the unheld one goes. The
  // built-ins survive without allocations.
  env.manager->AllocateTexture(logo1, FakeModel(1), 0, 0);
  env.manager->PurgeUnused();
  EXPECT_EQ(env.manager->FindTexture("brandlogo1"), logo1);
  EXPECT_EQ(env.manager->FindTexture("brandlogo3"), nullptr);
  EXPECT_EQ(env.manager->GetMaterialCount(), 39);
  env.manager->ReleaseTexture(logo1, FakeModel(1), 0, 0);
  env.manager->PurgeUnused();
  EXPECT_EQ(env.manager->FindTexture("brandlogo1"), nullptr);
}

TEST_F(BuiltInsTest, WideOrUnsetWidthGivesAllElevenReflections) {
  // A width of 0 means that none is set and must behave like a wide window, not like a narrow one.
  for (int width : {0, 1024}) {
    ResourceEnv env;
    env.manager->CreateBuiltIns(width);
    int withReflection = 0;
    for (int i = 0; i < env.manager->GetMaterialCount(); ++i)
      withReflection += env.manager->GetMaterialAt(i)->GetStageTexture(1) ? 1 : 0;
    EXPECT_EQ(withReflection, 11) << width;
    cTexture* glass = env.manager->FindTexture("glass_reflection_02");
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->GetUsers().count, 5) << width;
  }
}

// The job thread loads, allocates and destroys while the main thread walks the materials under
// the resource lock, as the frame does. Run under the sanitizers, a missing lock shows as a crash
// or a report.
TEST(cResourceManagerTest, JobThreadAndFrameShareTheTables) {
  ResourceEnv env;
  env.manager->CreateBuiltIns(0);
  std::atomic<bool> done{false};
  std::thread job([&] {
    for (int i = 0; i < 300; ++i) {
      // The seven names come round every seventh pass, but the purge runs every fifth. A name left
      // in the table, such as job1 from pass 1, is cleared in pass 5 before pass 8 asks for it
      // again.
      const cString name = cString("job") + cString::FromInt(i % 7);
      cMaterial* m;
      {
        // One guard covers lookup, creation and allocation, so the walking thread sees them as a
        // single step.
        cResourceGuard guard;
        m = env.manager->GetMaterial(name, false);
        if (!m) m = env.manager->CreateMaterial(name);
        env.manager->AllocateMaterial(m, FakeModel(i), 0);
      }
      cTexture* t = env.manager->CreateTexture(name, 4, 4, cTexture::kFormatArgb32, cTexture::kKindNormal, true);
      {
        cResourceGuard guard;
        // The texture is fetched again by name under the lock, so the stage gets what the table
        // holds at that moment.
        t = env.manager->FindTexture(name);
        m->SetStageTexture(t, 0);
      }
      // The material is still allocated here, so every third pass retires it and the release on
      // the next line frees it. The order matters: after that release m may be gone.
      if (i % 3 == 0) env.manager->DeleteMaterial(m, true);
      env.manager->ReleaseMaterial(m, FakeModel(i), 0);
      if (i % 5 == 0) env.manager->PurgeUnused();
    }
    done = true;
  });
  int walks = 0;
  // The second condition forces at least one walk, even if the job finishes before this loop
  // starts. The lock lives for one round only, so the job can get in between walks.
  while (!done || walks == 0) {
    platform::ScopedLock lock(cResourceManager::GetLock());
    for (int i = 0; i < env.manager->GetMaterialCount(); ++i) {
      cMaterial* m = env.manager->GetMaterialAt(i);
      m->Update(0.0f);
      for (int a = 0; a < m->GetAllocations().count; ++a) ASSERT_NE(m->GetAllocations().items[a].owner, nullptr);
    }
    ++walks;
  }
  // The job must have ended before the final purge, or it could add or retire resources while the
  // counts are read. Zero on both shows that no forced deletion left an object behind.
  job.join();
  env.manager->PurgeUnused();
  EXPECT_EQ(env.manager->GetRetiredMaterialCount(), 0);
  EXPECT_EQ(env.manager->GetRetiredTextureCount(), 0);
}

}  // namespace
