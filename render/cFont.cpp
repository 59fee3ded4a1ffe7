/*
 * Loading a font takes its glyph texture from the resource manager under the resource guard,
 * records the font as a user of it, and then lets go of the texture of an earlier load. The widths
 * are filled afterwards whether or not the texture was found, so text can still be laid out when
 * the glyph image is missing. The destructor gives the texture back through the same release path.
 */
#include "render/cFont.h"

#include "core/cConsole.h"
#include "core/cFileSystem.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"

cFont::cFont() {
  for (float& w : widths) w = 1.0f;
}

cFont::~cFont() { ReleaseTexture(); }

void cFont::ReleaseTexture() {
  cTexture* held = texture;
  texture = nullptr;
  // Without a manager the texture went with it.
  if (held && cResourceManager::Instance())
    cResourceManager::RemoveTextureUser(held, this, cResourceManager::kAnyStage);
}

void cFont::ReadMetrics(const uint8_t* data, size_t size, float* widths) {
  for (int32_t i = 0; i < kGlyphCount; ++i) widths[i] = 1.0f;
  if (!data) return;
  const size_t used = size < kMetricsBytes ? size : kMetricsBytes;
  // Two bytes make one width, so an odd last byte is dropped: 5 bytes fill glyphs 0 and 1. The
  // bytes 0x20 0x00 give 32, which is a width of 0.5.
  const size_t complete = used / 2;
  for (size_t i = 0; i < complete; ++i) {
    const uint32_t value = static_cast<uint32_t>(data[i * 2]) | (static_cast<uint32_t>(data[i * 2 + 1]) << 8);
    widths[i] = value / 64.0f;
  }
}

bool cFont::Load(const cString& fontName) {
  name = fontName;
  bool textureFound = false;
  const cString textureName = cString("Fonts/") + fontName;
  if (cResourceManager* manager = cResourceManager::Instance()) {
    cResourceGuard guard;
    cTexture* loaded = manager->LoadTexture(textureName, textureName, cTexture::kKindMipmapped, false);
    if (loaded) {
      loaded->SetKeep(true);
      cResourceManager::AddTextureUser(loaded, this, -1);
      // A texture file that loaded has a size; a missing one leaves the empty texture.
      textureFound = loaded->GetWidth() > 0;
    }
    // The texture of an earlier load, replaced above, goes once nothing else holds it.
    ReleaseTexture();
    texture = loaded;
  }
  // Without this reset, a second load that finds no metrics file would keep the previous font's
  // widths.
  for (float& w : widths) w = 1.0f;
  if (cFileSystem* fs = cFileSystem::GetInstance()) {
    cFS_File* file = fs->Open(cString("FontMetrics/") + fontName + ".zfm");
    if (file && file->Exists() && file->IsLoaded())
      ReadMetrics(file->GetData(), static_cast<size_t>(file->GetSize()), widths);
    if (file) fs->Close(file);
  }
  if (!textureFound) {
    Log(cString("Font '") + fontName + "': glyph texture 'Textures/" + textureName + ".ztx' not found.",
        2);
    return false;
  }
  return true;
}
