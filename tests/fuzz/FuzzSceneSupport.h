// Shared by the model and animation fuzz targets: once per process, a renderer on the recording
// device (skins need its buffers and the built-in materials) and a file system; nothing is logged.
// Each input runs in an empty working folder, so that texture names from it find no files, and
// the fuzzer's own relative paths (it reads its corpus lazily) keep working between inputs.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "core/cConsole.h"
#include "core/cFileSystem.h"
#include "platform/dialog.h"
#include "scene/cAnimatedObject.h"
#include "scene/cModelFile.h"
#include "tests/render/RecordingRenderer.h"

namespace fuzzscene {

inline void Quiet(const char*, const char*) {}

inline std::string& Folder() {
  static std::string folder;
  return folder;
}
inline void RemoveFolder() { rmdir(Folder().c_str()); }

// A data file a target writes once into the scope's folder (its working folder), by a path
// relative to it; RemoveData takes them all away again, before the folder itself goes.
inline void Put(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
inline void RemoveData() {
  std::error_code ignored;
  std::filesystem::remove_all(Folder() + "/Data", ignored);
}

// Set up once, then inside the empty folder until destroyed.
class Scope {
 public:
  Scope() {
    static const bool ready = [] {
      platform::SetFatalMessageHook(&Quiet);
      SetLogConsole(nullptr);
      Folder() = "/tmp/qv-fuzz-scene-XXXXXX";
      if (!mkdtemp(Folder().data())) std::abort();
      std::atexit(&RemoveFolder);
      if (!recordingtest::MakeRecordingRenderer(64, 64)) std::abort();
      (new cFileSystem)->Init();
      return true;
    }();
    (void)ready;
    if (!getcwd(previous_, sizeof previous_) || chdir(Folder().c_str()) != 0) std::abort();
  }
  ~Scope() {
    if (chdir(previous_) != 0) std::abort();
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  char previous_[4096];
};

// Three nodes: a root bone, a bone below it, and a skinned quad under the object.
inline const char* ThreeNodeModel() {
  return "*BONE hip\r\n*PARENT Scene_Root\r\n*NEUTRALPOS 0 0 2\r\n"
         "*BONE knee\r\n*PARENT hip\r\n*NEUTRALPOS 0 0 -1\r\n*NEUTRALROT 10 20 30\r\n"
         "*MESH skin\r\n*PARENT Scene_Root\r\n*VERTICES 4\r\n1 0 2\r\n-1 0 2\r\n1 0 0\r\n-1 0 0\r\n"
         "*INDICES 2\r\n0 1 2\r\n1 3 2\r\n*DEFORMERS\r\nhip\r\nknee\r\n*WEIGHTS\r\n1 0\r\n1 0\r\n0.5 0.5\r\n0 1\r\n";
}

inline cAnimatedObject* NewThreeNodeObject() {
  auto* object = new cAnimatedObject();
  const char* text = ThreeNodeModel();
  if (!cModelFile::ReadText(*object, reinterpret_cast<const uint8_t*>(text), static_cast<int32_t>(std::strlen(text))) ||
      object->GetNodeCount() != 3) {
    std::abort();
  }
  object->FinishLoad(1.0f, 0xFFFFFFFFu);
  return object;
}

// A few frames of play and a blend, drawn.
inline void Play(cAnimatedObject& object, int32_t slot) {
  const cMatrix4 identity;
  object.PlayAnimation(slot);
  for (int frame = 0; frame < 4; ++frame) {
    object.Update(0.01f, 0.37f);
    object.Transform(identity, true);
  }
  object.BlendToAnimation(slot + 1, 0.2f);
  object.Update(0.01f, 0.1f);
  object.BlendToAnimation(slot, 0.0f);
  object.Update(0.01f, 0.1f);
  object.Transform(identity, true);
  (void)object.GetAnimationTimeLeft();
}

}  // namespace fuzzscene
