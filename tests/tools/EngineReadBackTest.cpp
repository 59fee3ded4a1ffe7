// The built data read back the way the game reads it: every model and animation through the
// scene's loaders (the text form converted, then the binary form read again to the same bytes),
// every texture and font through the renderer's loaders, every sound through the sound layer on a
// silent device. The tool-level readers of ModelText.h give what each file should hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "platform/audio.h"
#include "render/cFont.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"
#include "scene/cAnimatedObject.h"
#include "scene/cAnimationFile.h"
#include "scene/cAnimationTrack.h"
#include "scene/cModelFile.h"
#include "scene/cSkin.h"
#include "tests/core/ScriptTestSupport.h"
#include "tests/render/RecordingRenderer.h"
#include "tests/tools/DataBuild.h"
#include "tests/tools/ModelText.h"

namespace {

namespace fs = std::filesystem;

// A working folder with a copy of the built data's folders, the file system and interpreter, a
// renderer on the recording device (skins need its buffers) and a sound manager on a silent device.
class ReadBackEnv : public recordingtest::EngineServices {
 public:
  explicit ReadBackEnv(std::initializer_list<const char*> dataFolders) {
    const fs::path built = datatest::BuiltRun() / "Data";
    for (const char* folder : dataFolders) {
      fs::copy(built / folder, fs::current_path() / "Data" / folder,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    StartServices();
    log.Clear();
  }

  // Every line logged since the last call fails the test.
  void ExpectQuiet(const std::string& what) {
    for (const std::string& m : log.Messages()) ADD_FAILURE() << what << ": " << m;
    log.Clear();
  }
};

// A description's files as the loaders name them ("props/field"): the model, then its animations.
struct Described {
  std::string model;
  std::vector<std::string> animations;
};

std::string LoaderName(const std::string& output) {
  const std::string prefix = "Data/Models/";
  std::string name = output.substr(prefix.size());
  return name.substr(0, name.rfind('.'));
}

std::vector<Described> DescribedModels() {
  std::vector<Described> out;
  for (const datatest::Description& desc : datatest::Expanded("models")) {
    Described d;
    for (const std::string& path : datatest::All(desc.lines, "output")) {
      if (d.model.empty()) {
        d.model = LoaderName(path);
      } else {
        d.animations.push_back(LoaderName(path));
      }
    }
    out.push_back(d);
  }
  return out;
}

modeltext::Model TextModel(const std::string& name) {
  return modeltext::ReadModel(modeltext::ReadFile((datatest::BuiltRun() / "Data/Models" / (name + ".z3dt")).string()));
}

std::vector<uint8_t> ModelBytes(cAnimatedObject& object) {
  cArray<uint8_t> image;
  EXPECT_TRUE(cModelFile::WriteBinary(object, image));
  return std::vector<uint8_t>(image.items, image.items + image.GetCount());
}

std::vector<uint8_t> AnimationBytes(cAnimatedObject& object, int32_t slot) {
  cArray<uint8_t> image;
  EXPECT_TRUE(cAnimationFile::WriteBinary(object, slot, image));
  return std::vector<uint8_t>(image.items, image.items + image.GetCount());
}

cSkin* SkinOf(cBone* node) {
  return node && node->GetModelCount() > 0 ? dynamic_cast<cSkin*>(node->GetModel(0)) : nullptr;
}

// The loaded object holds what the text says: its nodes in file order under their parents, each
// mesh's clusters as named sub-meshes with their textures loaded, its vertices and its bones.
void ExpectLikeText(cAnimatedObject& object, const modeltext::Model& text) {
  ASSERT_EQ(object.GetNodeCount(), static_cast<int32_t>(text.nodes.size()));
  for (int32_t i = 0; i < object.GetNodeCount(); ++i) {
    cBone* node = object.GetNode(i);
    const modeltext::Node& t = text.nodes[size_t(i)];
    SCOPED_TRACE(t.name);
    ASSERT_EQ(std::string(node->name.CStr()), t.name);
    cModule* parent = node->GetParent();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent == &object ? std::string("Scene_Root") : std::string(parent->name.CStr()), t.parent);
    cSkin* skin = SkinOf(node);
    ASSERT_EQ(skin != nullptr, t.mesh);
    if (!skin) continue;
    EXPECT_EQ(skin->GetVertexCount(), static_cast<int32_t>(t.vertices.size()));
    ASSERT_EQ(skin->GetSubMeshCount(), static_cast<int32_t>(t.clusters.size()));
    for (int32_t s = 0; s < skin->GetSubMeshCount(); ++s) {
      const modeltext::Cluster& c = t.clusters[size_t(s)];
      EXPECT_EQ(std::string(skin->GetSubMeshName(s).CStr()), c.name);
      EXPECT_EQ(skin->GetIndexCount(s), static_cast<int32_t>(c.triangles.size() * 3)) << c.name;
      cTexture* texture = skin->GetTexture(s, 0);
      ASSERT_NE(texture, nullptr) << c.name;
      EXPECT_EQ("Textures/" + std::string(texture->GetName().CStr()) + ".ztx", c.texture) << c.name;
      EXPECT_GT(texture->GetWidth(), 0) << c.name << ": " << c.texture << " is empty";
    }
    ASSERT_EQ(skin->IsSkinned(), !t.deformers.empty());
    ASSERT_EQ(skin->GetDeformerCount(), static_cast<int32_t>(t.deformers.size()));
    for (int32_t d = 0; d < skin->GetDeformerCount(); ++d) {
      ASSERT_NE(skin->GetDeformer(d), nullptr) << t.deformers[size_t(d)];
      EXPECT_EQ(std::string(skin->GetDeformer(d)->name.CStr()), t.deformers[size_t(d)]);
    }
    if (skin->IsSkinned()) {
      EXPECT_EQ(skin->GetWeightRecordCount(), skin->GetVertexCount());
    }
  }
}

TEST(EngineReadBackTest, EveryModelConvertsQuietlyAndItsBinaryFormReadsBackTheSame) {
  ReadBackEnv env({"Models", "Textures"});
  const std::vector<Described> models = DescribedModels();
  ASSERT_GE(models.size(), 9u);
  for (const Described& d : models) {
    SCOPED_TRACE(d.model);
    const modeltext::Model text = TextModel(d.model);
    ASSERT_TRUE(text.problems.empty()) << text.problems[0];
    cAnimatedObject converted;
    converted.LoadModel(1.0f, 0xFFFFFFFFu, d.model.c_str());
    env.ExpectQuiet("converting " + d.model);
    // The text form is gone once its binary form is on disk.
    EXPECT_FALSE(fs::exists("Data/Models/" + d.model + ".z3dt"));
    ASSERT_TRUE(fs::exists("Data/Models/" + d.model + ".z3d"));
    ExpectLikeText(converted, text);
    cAnimatedObject reread;
    reread.LoadModel(1.0f, 0xFFFFFFFFu, d.model.c_str());
    env.ExpectQuiet("reading " + d.model + ".z3d");
    ExpectLikeText(reread, text);
    // Nodes, matrices, vertices, sub-meshes and weights byte for byte.
    EXPECT_EQ(ModelBytes(reread), ModelBytes(converted));
  }
}

TEST(EngineReadBackTest, EveryAnimationKeysEveryNodeOfItsModelForItsLength) {
  ReadBackEnv env({"Models", "Textures"});
  int animations = 0;
  for (const Described& d : DescribedModels()) {
    SCOPED_TRACE(d.model);
    cAnimatedObject converted, reread;
    converted.LoadModel(1.0f, 0xFFFFFFFFu, d.model.c_str());
    reread.LoadModel(1.0f, 0xFFFFFFFFu, d.model.c_str());
    env.ExpectQuiet("loading " + d.model);
    ASSERT_GT(converted.GetNodeCount(), 0);
    for (size_t a = 0; a < d.animations.size(); ++a) {
      const std::string& name = d.animations[a];
      SCOPED_TRACE(name);
      const modeltext::Animation text = modeltext::ReadAnimation(
          modeltext::ReadFile((datatest::BuiltRun() / "Data/Models" / (name + ".zant")).string()));
      ASSERT_TRUE(text.problems.empty()) << text.problems[0];
      const int32_t slot = static_cast<int32_t>(a);
      cAnimatedObject::LoadAnimation(&converted, slot, true, 1.0f, name.c_str());
      env.ExpectQuiet("converting " + name);
      EXPECT_FALSE(fs::exists("Data/Models/" + name + ".zant"));
      // 15 frames a second; a key at every frame of every node.
      const float length = static_cast<float>(text.lastFrame) / 15.0f;
      for (int32_t i = 0; i < converted.GetNodeCount(); ++i) {
        cAnimationTrack* track = converted.GetNode(i)->FindTrack(slot);
        ASSERT_NE(track, nullptr) << converted.GetNode(i)->name.CStr();
        EXPECT_EQ(track->GetKeyCount(), text.lastFrame + 1) << converted.GetNode(i)->name.CStr();
        EXPECT_NEAR(track->GetLength(), length, 1e-4f) << converted.GetNode(i)->name.CStr();
        EXPECT_TRUE(track->IsLooping());
      }
      cAnimatedObject::LoadAnimation(&reread, slot, true, 1.0f, name.c_str());
      env.ExpectQuiet("reading " + name + ".zan");
      EXPECT_EQ(AnimationBytes(reread, slot), AnimationBytes(converted, slot));
      ++animations;
    }
  }
  EXPECT_GE(animations, 30);
}

// The texture file's header: texture width and height, then the picture's.
std::vector<uint32_t> ZtxHeader(const fs::path& file) {
  const std::string b = modeltext::ReadFile(file.string());
  std::vector<uint32_t> out;
  for (size_t at = 0; at + 4 <= b.size() && out.size() < 4; at += 4) {
    out.push_back(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24);
  }
  return out;
}

TEST(EngineReadBackTest, EveryTextureLoadsAtItsSizeAndEveryFontWithItsWidths) {
  ReadBackEnv env({"Textures", "FontMetrics"});
  const fs::path textures = fs::current_path() / "Data/Textures";
  int count = 0;
  for (const auto& e : fs::recursive_directory_iterator(textures)) {
    if (e.path().extension() != ".ztx") continue;
    std::string name = fs::relative(e.path(), textures).replace_extension().string();
    SCOPED_TRACE(name);
    const std::vector<uint32_t> header = ZtxHeader(e.path());
    ASSERT_EQ(header.size(), 4u);
    cTexture texture;
    ASSERT_TRUE(texture.LoadFile(name.c_str(), cTexture::kKindMipmapped, false));
    EXPECT_EQ(static_cast<uint32_t>(texture.GetWidth()), header[0]);
    EXPECT_EQ(static_cast<uint32_t>(texture.GetHeight()), header[1]);
    EXPECT_EQ(static_cast<uint32_t>(texture.GetImageWidth()), header[2]);
    EXPECT_EQ(static_cast<uint32_t>(texture.GetImageHeight()), header[3]);
    ++count;
  }
  EXPECT_GE(count, 200);
  env.ExpectQuiet("textures");
  int fonts = 0;
  for (const auto& e : fs::directory_iterator(fs::current_path() / "Data/FontMetrics")) {
    const std::string name = e.path().stem().string();
    SCOPED_TRACE(name);
    cFont font;
    ASSERT_TRUE(font.Load(name.c_str()));
    ASSERT_NE(font.texture, nullptr);
    EXPECT_GT(font.texture->GetWidth(), 0);
    // The metrics were read (a glyph without them keeps the whole cell), and every printable
    // glyph fits its cell.
    bool narrower = false;
    for (int c = 33; c < 127; ++c) {
      EXPECT_GT(font.widths[c], 0.0f) << c;
      EXPECT_LE(font.widths[c], 1.0f) << c;
      narrower = narrower || font.widths[c] < 1.0f;
    }
    EXPECT_TRUE(narrower);
    ++fonts;
  }
  EXPECT_GE(fonts, 3);
  env.ExpectQuiet("fonts");
}

TEST(EngineReadBackTest, EveryEffectLoadsAsMonoAtItsLengthAndEveryMusicStreams) {
  ReadBackEnv env({"Audio"});
  ASSERT_FALSE(env.sound->HasNoDevice());
  int effects = 0, music = 0;
  for (const datatest::Description& desc : datatest::Expanded("sounds")) {
    auto keys = datatest::Keys(desc.lines);
    const std::string output = keys["output"];
    const std::string name = output.substr(std::string("Data/Audio/").size(), output.size() - 15);
    SCOPED_TRACE(name);
    const int64_t frames = std::llround(std::atof(keys["length"].c_str()) * platform::kAudioRate);
    if (keys["channels"] == "1") {
      cSoundData* data = env.sound->GetSound(name.c_str());
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(data->byteSize, frames * 2);
      ++effects;
    } else {
      // Music streams from the file: stereo, a buffer's first half written at once.
      env.sound->PlayMusic(name.c_str(), 1.0f, cSoundChannel::kNoTransition, 0.0f, 0);
      EXPECT_TRUE(env.sound->GetMusicChannel()->IsPlaying());
      ++music;
    }
    env.ExpectQuiet(name);
  }
  EXPECT_GE(effects, 60);
  EXPECT_GE(music, 1);
}

}  // namespace
