// fuzz-links: qv_core
// Corrupted Ogg files through the sound manager's loading paths: decoding an effect whole, playing
// it with refills, and streaming it as music.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/cSoundManager.h"
#include "platform/audio.h"

namespace {

cSoundManager* gManager = nullptr;
unsigned gCounter = 0;

std::string gFolder;

// The working folder stays as it is: the fuzzer names its corpus folders relative to it.
void Prepare() {
  if (!gFolder.empty()) return;
  gFolder = (std::filesystem::temp_directory_path() / "qv-fuzz-ogg").string();
  std::filesystem::create_directories(gFolder);
  cSoundManager::SetAudioFolder(gFolder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Prepare();
  // Decoded sounds stay cached for the manager's life; start afresh now and then.
  if (!gManager || gManager->GetCachedCount() > 16) {
    delete gManager;
    gManager = new cSoundManager(platform::OpenSilentAudioDevice());
    gManager->SetSFXVolume(1);
    gManager->SetMusicVolume(1);
  }
  const std::string name = "f" + std::to_string(gCounter++ % 2);
  FILE* f = std::fopen((gFolder + "/" + name + ".ogg").c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  const cString effect = cString(("x" + std::to_string(gCounter)).c_str());
  std::filesystem::copy_file(gFolder + "/" + name + ".ogg", gFolder + "/" + effect.CStr() + ".ogg",
                             std::filesystem::copy_options::overwrite_existing);
  if (cSoundChannel* c = gManager->PlaySound(effect, 1.0f, 0.3f, 1.5f, (size & 1) != 0)) {
    platform::AudioDevice* device = gManager->GetDevice();
    for (int i = 0; i < 4; ++i) {
      device->Render(nullptr, 70000);
      gManager->Update(0.5f);
    }
    c->Stop();
  }
  std::filesystem::remove(gFolder + "/" + effect.CStr() + ".ogg");

  gManager->PlayMusic(cString(name.c_str()), 1.0f, 0, 0, int32_t(size % 4096) * 4);
  platform::AudioDevice* device = gManager->GetDevice();
  for (int i = 0; i < 4; ++i) {
    device->Render(nullptr, 140000);
    gManager->Update(0.5f);
  }
  return 0;
}
