// Test helpers for animated models: a renderer on the recording device (skins need its buffers and
// the built-in materials), the file system over a temporary working folder, files below
// "Data/Models/", the fixture model, and a text writer for small models and animations.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/cFileSystem.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"
#include "scene/ModelVertices.h"
#include "scene/cAnimatedObject.h"
#include "scene/cSkin.h"
#include "tests/core/ScriptTestSupport.h"
#include "tests/render/FrameTestSupport.h"

namespace animtest {

inline std::string ReadFixture(const std::string& relative) {
  std::ifstream in(std::string(QV_FIXTURES) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines joined with CR LF, each one ended by it.
inline std::string CrLf(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

inline cSkin* SkinOf(cBone* node) {
  return node && node->GetModelCount() > 0 ? dynamic_cast<cSkin*>(node->GetModel(0)) : nullptr;
}

class AnimatedModelTest : public frametest::RecordingRendererTest {
 protected:
  void SetUp() override {
    RecordingRendererTest::SetUp();
    MakeReadyRenderer();
    files = new cFileSystem;
  }
  void TearDown() override {
    objects.clear();  // the skins' buffers go before the device
    delete files;
    RecordingRendererTest::TearDown();
  }

  cAnimatedObject* NewObject() {
    objects.push_back(std::make_unique<cAnimatedObject>());
    return objects.back().get();
  }
  cAnimatedObject* Load(const std::string& name, float scale = 1.0f, ARGB colour = 0xFFFFFFFFu) {
    cAnimatedObject* object = NewObject();
    object->LoadModel(scale, colour, name.c_str());
    return object;
  }

  static std::filesystem::path ModelPath(const std::string& file) {
    return std::filesystem::current_path() / "Data" / "Models" / file;
  }
  void PutModelFile(const std::string& file, const std::string& bytes) { folder.Write("Models/" + file, bytes); }
  static bool ModelFileExists(const std::string& file) { return std::filesystem::exists(ModelPath(file)); }
  static std::string ReadModelFile(const std::string& file) {
    std::ifstream in(ModelPath(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void MakeReadOnly(const std::string& file) { chmod(ModelPath(file).c_str(), 0444); }

  // The fixture under Data/Models/<name>.z3dt, with the texture it names already loaded.
  void PutFixture(const std::string& name) {
    PutModelFile(name + ".z3dt", ReadFixture("scene/twobones.z3dt"));
    if (!cResourceManager::Instance()->FindTexture("duel/skin")) {
      cResourceManager::Instance()->CreateTexture("duel/skin", 4, 4, cTexture::kFormatArgb32,
                                                  cTexture::kKindNormal, false);
    }
  }

  // Display lines that hold the message.
  static int Count(const std::string& message) {
    return static_cast<int>(frametest::LinesWith(message).size());
  }
  static int Warnings() { return static_cast<int>(frametest::LinesWith("Warning: ").size()); }

  scripttest::TempWorkFolder folder;
  cFileSystem* files = nullptr;
  std::vector<std::unique_ptr<cAnimatedObject>> objects;
};

// A skin's vertices through a lock.
inline std::vector<cLitVertex> VerticesOf(cSkin* skin) {
  std::vector<cLitVertex> out;
  if (!skin) return out;
  skin->LockVertices();
  const auto* v = reinterpret_cast<const cLitVertex*>(skin->GetVertexData());
  if (v) out.assign(v, v + skin->GetVertexCount());
  skin->UnlockVertices();
  return out;
}

inline std::vector<int> IndicesOf(cSkin* skin, int32_t subMesh) {
  std::vector<int> out;
  skin->LockIndices(subMesh);
  const auto* p = reinterpret_cast<const uint16_t*>(skin->GetIndexData(subMesh));
  for (int32_t i = 0; p && i < skin->GetIndexCount(subMesh); ++i) out.push_back(p[i]);
  skin->UnlockIndices(subMesh);
  return out;
}

inline void ExpectMatrixNear(const cMatrix4& a, const cMatrix4& b, float tolerance, const std::string& what) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << what << " [" << r << "][" << c << "]";
  }
}

}  // namespace animtest
