/*
 * Keeps a model's vertex and index storage, its materials and textures, its colour fade and its
 * per-frame transform. Storage lies in memory blocks or in device buffers; with device buffers the
 * data pointers are set only between lock and unlock. Sizes follow from the current formats, so
 * these have to be set before anything is reserved, and counts are cut to the capacity.
 * SetMaterial and SetTexture pair each allocation in the resource manager with a release, and
 * Clear goes through them as well. Transform rebuilds a dirty model before it marks the sub-meshes
 * for drawing.
 */
#include "scene/cModel.h"

#include <cstring>

#include "base/MemoryManager.h"
#include "platform/gpu.h"
#include "render/cDrawList.h"
#include "render/cMaterial.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"

namespace {

// Vertex-format codes by format number. Only 0, 1 and 4 are built by the program's models; the
// others take the layout their code names.
constexpr uint32_t kFormatCodes[cModel::kVertexFormatCount] = {0x042, 0x142, 0x112, 0x052,
                                                               0x152, 0x212, 0x242, 0x252};

const char kDefaultMaterial[] = "SYSTEM/default";

// Moves a memory block to a new capacity, keeping the bytes both sizes hold; a capacity of 0 frees
// it. Out of memory answers false and leaves the block as it was. `line` tags the allocation in
// the memory manager's reports.
bool ResizeBlock(uint8_t*& data, int32_t oldCapacity, int32_t capacity, int32_t line) {
  uint8_t* block = nullptr;
  if (capacity > 0) {
    block = static_cast<uint8_t*>(MemoryAlloc(static_cast<std::size_t>(capacity), "cModel", line));
    if (!block) return false;
    const int32_t keep = capacity < oldCapacity ? capacity : oldCapacity;
    if (data && keep > 0) std::memcpy(block, data, static_cast<std::size_t>(keep));
  }
  MemoryFree(data);
  data = block;
  return true;
}

}  // namespace

uint32_t cModel::FormatCode(int32_t format) {
  if (format < 0 || format >= kVertexFormatCount) return 0;
  return kFormatCodes[format];
}

int32_t cModel::FormatVertexSize(int32_t format) {
  if (format < 0 || format >= kVertexFormatCount) return 0;
  return platform::VertexSize(kFormatCodes[format]);
}

cModel::cModel() {
  subMeshes.grow = 16;
  // Sub-mesh 0 exists from the start, so the setters that loop over all sub-meshes have one to act
  // on.
  EnsureSubMeshes(1);
}

cModel::~cModel() {
  // Runs while the object is whole, since the releases hand this model to the resource manager.
  Clear();
  subMeshes.Free();
}

// An override has to clear dirty itself, as cLine does, or Transform would rebuild at each call.
void cModel::Build() { dirty = 0; }

// ---------------------------------------------------------------------------------------------
// Storage

void cModel::ReserveVertices(int32_t count) {
  // The capacity becomes exactly count vertices, so this shrinks as well as grows. A memory block
  // keeps its contents; a device buffer is replaced by a new one and its contents are not carried
  // over, so it has to be filled again.
  const int32_t size = GetVertexSize();
  if (count < 0) count = 0;
  // In 32 bits 100 million vertices of 36 bytes, 3.6 billion, would wrap to a negative size.
  const int64_t wanted = static_cast<int64_t>(count) * size;
  if (wanted > kMemoryLargestBlock) return;  // no model needs that much; refuse rather than wrap
  const int32_t capacity = static_cast<int32_t>(wanted);
  if (capacity == vertexCapacity) return;
  if (deviceBuffers) {
    platform::Device* device = GetDevice();
    if (!device) return;
    // The lock goes before the buffer does, which also clears vertexData, so that it cannot point
    // into a released buffer.
    UnlockVertices();
    if (vertexBuffer) vertexBuffer->Release();
    vertexBuffer = nullptr;
    // Zero until the new buffer exists: a failed creation leaves an empty model, not one that
    // claims room it lacks.
    vertexCapacity = 0;
    if (capacity > 0) {
      platform::VertexBuffer* buffer = nullptr;
      if (device->CreateVertexBuffer(capacity, 0, GetFVF(), platform::kPoolManaged, &buffer) !=
              platform::kOk ||
          !buffer) {
        vertexBytes = 0;
        return;
      }
      vertexBuffer = buffer;
      vertexCapacity = capacity;
    }
  } else {
    if (!ResizeBlock(vertexData, vertexCapacity, capacity, __LINE__)) return;
    vertexCapacity = capacity;
  }
  if (vertexBytes > vertexCapacity) vertexBytes = vertexCapacity;
}

void cModel::SetVertexCount(int32_t count, bool grow) {
  // Without grow, or when growing fails, the count is cut to the capacity: with room for 10
  // vertices a request for 12 gives 10. Callers that write vertices have to ask GetVertexCount
  // afterwards.
  const int32_t size = GetVertexSize();
  if (count < 0) count = 0;
  int64_t bytes = static_cast<int64_t>(count) * size;
  if (grow && bytes > vertexCapacity) ReserveVertices(count);
  if (bytes > vertexCapacity) bytes = vertexCapacity;
  vertexBytes = static_cast<int32_t>(bytes);
}

int32_t cModel::GetVertexCount() const {
  const int32_t size = GetVertexSize();
  return size > 0 ? vertexBytes / size : 0;
}

// Records already there stay as they are. On failure the ones added so far remain.
bool cModel::EnsureSubMeshes(int32_t count) {
  while (subMeshes.GetCount() < count) {
    cSubMesh record;
    std::memset(&record, 0, sizeof(record));
    record.name = new cString();
    // The array takes over the name with the record; if the record is not added, the name has to
    // be freed here.
    if (subMeshes.Add(record) < 0) {
      cString::Delete(record.name);
      return false;
    }
  }
  return true;
}

// Asking for a missing sub-mesh creates it and all before it, also through the getters below.
// Growing can move the records, so a pointer from here must not be kept across a call that may
// grow the list.
cSubMesh* cModel::GetSubMesh(int32_t subMesh) {
  if (subMesh < 0 || !EnsureSubMeshes(subMesh + 1)) return nullptr;
  return &subMeshes[subMesh];
}

void cModel::ReserveIndices(int32_t subMesh, int32_t count) {
  cSubMesh* s = GetSubMesh(subMesh);
  if (!s) return;
  // Follows ReserveVertices, per sub-mesh: exact capacity, contents kept only for memory blocks.
  // The byte size rests on the index format, 2 or 4 bytes an index.
  const int32_t size = IndexSize(indexFormat);
  if (count < 0) count = 0;
  const int64_t wanted = static_cast<int64_t>(count) * size;
  if (wanted > kMemoryLargestBlock) return;
  const int32_t capacity = static_cast<int32_t>(wanted);
  if (capacity == s->indexCapacity) return;
  if (deviceBuffers) {
    platform::Device* device = GetDevice();
    if (!device) return;
    UnlockIndices(subMesh);
    if (s->indexBuffer) s->indexBuffer->Release();
    s->indexBuffer = nullptr;
    s->indexCapacity = 0;
    if (capacity > 0) {
      platform::IndexBuffer* buffer = nullptr;
      const platform::Format format =
          indexFormat == 1 ? platform::kFormatIndex32 : platform::kFormatIndex16;
      if (device->CreateIndexBuffer(capacity, 0, format, platform::kPoolManaged, &buffer) !=
              platform::kOk ||
          !buffer) {
        s->indexBytes = 0;
        return;
      }
      s->indexBuffer = buffer;
      s->indexCapacity = capacity;
    }
  } else {
    if (!ResizeBlock(s->indexData, s->indexCapacity, capacity, __LINE__)) return;
    s->indexCapacity = capacity;
  }
  if (s->indexBytes > s->indexCapacity) s->indexBytes = s->indexCapacity;
}

void cModel::SetIndexCount(int32_t subMesh, int32_t count, bool grow) {
  cSubMesh* s = GetSubMesh(subMesh);
  if (!s) return;
  if (count < 0) count = 0;
  int64_t bytes = static_cast<int64_t>(count) * IndexSize(indexFormat);
  if (grow && bytes > s->indexCapacity) {
    ReserveIndices(subMesh, count);
    // Fetched again, because ReserveIndices goes through GetSubMesh.
    s = &subMeshes[subMesh];
  }
  if (bytes > s->indexCapacity) bytes = s->indexCapacity;
  s->indexBytes = static_cast<int32_t>(bytes);
}

int32_t cModel::GetIndexCount(int32_t subMesh) {
  cSubMesh* s = GetSubMesh(subMesh);
  return s ? s->indexBytes / IndexSize(indexFormat) : 0;
}

uint8_t* cModel::GetIndexData(int32_t subMesh) {
  cSubMesh* s = GetSubMesh(subMesh);
  return s ? s->indexData : nullptr;
}

platform::IndexBuffer* cModel::GetIndexBuffer(int32_t subMesh) {
  cSubMesh* s = GetSubMesh(subMesh);
  return s ? s->indexBuffer : nullptr;
}

cMaterial* cModel::GetMaterial(int32_t subMesh) {
  cSubMesh* s = GetSubMesh(subMesh);
  return s ? s->material : nullptr;
}

cTexture* cModel::GetTexture(int32_t subMesh, int32_t stage) {
  cSubMesh* s = GetSubMesh(subMesh);
  if (!s || stage < 0 || stage >= kStageCount) return nullptr;
  return s->textures[stage];
}

const cString& cModel::GetSubMeshName(int32_t subMesh) {
  // Static, because a reference is returned.
  static const cString kEmpty;
  cSubMesh* s = GetSubMesh(subMesh);
  return s && s->name ? *s->name : kEmpty;
}

void cModel::SetSubMeshName(int32_t subMesh, const cString& text) {
  cSubMesh* s = GetSubMesh(subMesh);
  if (s && s->name) *s->name = text;
}

// The first of equal names wins; -1 when none matches.
int32_t cModel::FindSubMesh(const cString& name) const {
  for (int32_t i = 0; i < subMeshes.GetCount(); ++i) {
    const cString* n = subMeshes[i].name;
    if (n && *n == name) return i;
  }
  return -1;
}

// Locks only the bytes in use, so the vertex count has to be set first. Locks do not nest: a
// second call changes nothing and one unlock ends them all.
void cModel::LockVertices() {
  if (!deviceBuffers || vertexData || !vertexBuffer) return;
  vertexData = static_cast<uint8_t*>(vertexBuffer->Lock(0, vertexBytes));
}

void cModel::UnlockVertices() {
  if (!deviceBuffers || !vertexData) return;
  if (vertexBuffer) vertexBuffer->Unlock();
  vertexData = nullptr;
}

void cModel::LockIndices(int32_t subMesh) {
  cSubMesh* s = GetSubMesh(subMesh);
  if (!deviceBuffers || !s || s->indexData || !s->indexBuffer) return;
  s->indexData = static_cast<uint8_t*>(s->indexBuffer->Lock(0, s->indexBytes));
}

void cModel::UnlockIndices(int32_t subMesh) {
  cSubMesh* s = GetSubMesh(subMesh);
  if (!deviceBuffers || !s || !s->indexData) return;
  if (s->indexBuffer) s->indexBuffer->Unlock();
  s->indexData = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Placement, update, transform

void cModel::SetPosition(float x, float y, float z) { localMatrix.SetTranslation(cVector3(x, y, z)); }

void cModel::EndFade() {
  fadeFrom = 0;
  fadeTo = 0;
  fadeTime = 0.0f;
  fadeElapsed = 0.0f;
}

void cModel::SetColor(ARGB colour) {
  // A set colour replaces a running fade. The model turns dirty only when the value changes, so
  // repeating a colour costs no rebuild.
  EndFade();
  if (colour != color) {
    color = colour;
    dirty = 1;
  }
}

void cModel::FadeToColor(ARGB colour, float time) {
  if (colour == 0) colour = 0x01000000u;
  // With 0.5 of 2 seconds gone, a new time of 1 moves fadeElapsed to 1, so 1 second is left; a
  // time of 3 changes nothing.
  if (fadeTime != 0.0f && colour == fadeTo) {
    // The running fade keeps going; a shorter time only brings its end forward.
    if (fadeTime - fadeElapsed > time) fadeElapsed = fadeTime - time;
    return;
  }
  fadeFrom = color == 0 ? 0x01000000u : color;
  fadeTo = colour;
  fadeTime = time;
  fadeElapsed = 0.0f;
}

void cModel::Update(float frameDt) {
  if (fadeTime == 0.0f) return;
  fadeElapsed += frameDt;
  ARGB next;
  if (fadeElapsed >= fadeTime) {
    // Read before EndFade, which zeroes fadeTo; the fade ends on the exact target.
    next = fadeTo;
    EndFade();
  } else {
    // LerpColor weighs its first colour by t: the target must come first so that the colour
    // moves from the start towards the target.
    next = LerpColor(fadeTo, fadeFrom, fadeElapsed / fadeTime);
  }
  if (next != color) {
    color = next;
    dirty = 1;
  }
}

void cModel::Transform(const cMatrix4& parentMatrix, bool draw) {
  // A hidden model keeps its old world matrix and stays dirty until it is shown.
  if (!visible) return;
  cMatrix4::Multiply(worldMatrix, localMatrix, parentMatrix);
  if (dirty) Build();
  if (draw) MarkForDrawing();
}

void cModel::MarkForDrawing() {
  for (int32_t i = 0; i < subMeshes.GetCount(); ++i) subMeshes[i].drawThisFrame = 1;
  cDrawMarks::NoteMark(this);
}

// ---------------------------------------------------------------------------------------------
// Materials and textures

void cModel::SetMaterial(int32_t subMesh, cMaterial* material) {
  cSubMesh* s = GetSubMesh(subMesh);
  if (!s) return;
  cResourceManager* manager = cResourceManager::Instance();
  // Set again, the material is released and allocated anew, which moves the sub-mesh to the end
  // of its draw list; one lock over both, so that no purge falls between them.
  cResourceGuard guard;
  cMaterial* old = s->material;
  // A destroyed material this sub-mesh may be the last to hold would go with its release.
  if (old == material && material && material->IsRetired()) return;
  if (old) {
    // The pointer goes before the release, which may destroy the material.
    s->material = nullptr;
    if (manager) manager->ReleaseMaterial(old, this, subMesh);
  }
  s = &subMeshes[subMesh];
  s->material = material;
  if (manager && cResourceManager::CountsHolders(material)) manager->AllocateMaterial(material, this, subMesh);
}

void cModel::SetMaterialAll(cMaterial* material) {
  for (int32_t i = 0; i < subMeshes.GetCount(); ++i) SetMaterial(i, material);
}

void cModel::SetMaterialName(int32_t subMesh, const cString& name) {
  cResourceManager* manager = cResourceManager::Instance();
  if (!manager) return;
  cMaterial* material = manager->GetMaterial(name, true);
  // Falls back to the default material, without asking twice when that was the name. If neither is
  // found, the sub-mesh keeps the material it has.
  if (!material && name != kDefaultMaterial) material = manager->GetMaterial(kDefaultMaterial, true);
  if (material) SetMaterial(subMesh, material);
}

void cModel::SetMaterialNameAll(const cString& name) {
  for (int32_t i = 0; i < subMeshes.GetCount(); ++i) SetMaterialName(i, name);
}

void cModel::SetMaterialByMeshName(const cString& meshName, const cString& materialName) {
  const int32_t index = FindSubMesh(meshName);
  if (index >= 0) SetMaterialName(index, materialName);
}

void cModel::SetTexture(int32_t subMesh, cTexture* texture, int32_t stage) {
  if (stage < 0 || stage >= kStageCount) return;
  cSubMesh* s = GetSubMesh(subMesh);
  if (!s) return;
  cResourceManager* manager = cResourceManager::Instance();
  cTexture* old = s->textures[stage];
  // Unlike a material, a texture set again keeps its allocation.
  if (old == texture && texture) return;
  if (old) {
    s->textures[stage] = nullptr;
    if (manager) manager->ReleaseTexture(old, this, subMesh, stage);
  }
  s = &subMeshes[subMesh];
  s->textures[stage] = texture;
  if (manager && cResourceManager::CountsHolders(texture)) manager->AllocateTexture(texture, this, subMesh, stage);
}

void cModel::SetTextureAll(cTexture* texture) {
  for (int32_t i = 0; i < subMeshes.GetCount(); ++i) SetTexture(i, texture, 0);
}

void cModel::SetTextureName(const cString& name, int32_t subMesh, int32_t stage) {
  cResourceManager* manager = cResourceManager::Instance();
  if (!manager) return;
  cTexture* texture = manager->GetTexture(name, true);
  // No fallback here: a texture that is not found leaves the stage as it is.
  if (texture) SetTexture(subMesh, texture, stage);
}

void cModel::SetTextureNameAll(const cString& name, int32_t stage) {
  for (int32_t i = 0; i < subMeshes.GetCount(); ++i) SetTextureName(name, i, stage);
}

// ---------------------------------------------------------------------------------------------
// Life

void cModel::Clear() {
  UnlockVertices();
  for (int32_t i = 0; i < subMeshes.GetCount(); ++i) {
    // Materials and textures go first, since ClearMaterial and ClearTexture look the record up by
    // index.
    if (subMeshes[i].material) ClearMaterial(i);
    // Texture stages are released too: the manager's owner records must never name a model
    // that no longer exists.
    for (int32_t stage = 0; stage < kStageCount; ++stage) {
      if (subMeshes[i].textures[stage]) ClearTexture(i, stage);
    }
    UnlockIndices(i);
    cSubMesh& s = subMeshes[i];
    if (s.indexBuffer) s.indexBuffer->Release();
    s.indexBuffer = nullptr;
    // Only memory blocks are freed; for a device model the pointer belonged to the buffer.
    // deviceBuffers therefore must not change while the model holds storage.
    if (!deviceBuffers) MemoryFree(s.indexData);
    s.indexData = nullptr;
    s.indexCapacity = 0;
    s.indexBytes = 0;
    cString::Delete(s.name);
    s.name = nullptr;
  }
  if (vertexBuffer) vertexBuffer->Release();
  vertexBuffer = nullptr;
  if (!deviceBuffers) MemoryFree(vertexData);
  vertexData = nullptr;
  vertexCapacity = 0;
  vertexBytes = 0;
  // The count drops to 0; the next GetSubMesh creates fresh records.
  subMeshes.Free();
}
