// Drawable geometry: one vertex array in one of the vertex formats below, a list of sub-meshes
// (each an index array with a material, eight texture stages and a name), a local and a world
// matrix, a visible flag, a colour with a timed fade, and the flags the renderer honours
// (billboard, line list, clip rectangle, y down). Subclasses differ only in how Build fills the
// arrays. A body owns its models; the renderer draws the sub-meshes that Transform marked.
//
//   model->SetMaterialName(0, "SYSTEM/blended");  // allocates the material for (model, 0)
//   model->Transform(parentWorld, true);           // world matrix, rebuild when dirty, mark
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"
#include "base/cString.h"

class cBody;
class cMaterial;
class cTexture;
namespace platform {
class VertexBuffer;
class IndexBuffer;
}  // namespace platform

// One sub-mesh: its indices, material, stage textures and name. Copied bytewise by the array.
struct cSubMesh {
  static constexpr int kStageCount = 8;

  uint8_t* indexData;   // system memory, or the locked index buffer of a device model
  int32_t indexBytes;
  int32_t indexCapacity;
  cMaterial* material;  // null: the sub-mesh is not drawn
  cTexture* textures[kStageCount];
  uint8_t drawThisFrame;  // set through cModel::MarkForDrawing only (the renderer's lists see it)
  cString* name;        // heap string, created empty with the record
  platform::IndexBuffer* indexBuffer;
};

class cModel {
 public:
  QV_POOLED("cModel")

  static constexpr int32_t kVertexFormatCount = 8;
  static constexpr int32_t kStageCount = cSubMesh::kStageCount;

  cModel();
  virtual ~cModel();
  cModel(const cModel&) = delete;
  cModel& operator=(const cModel&) = delete;

  // Rebuilds the geometry; the base only clears dirty.
  virtual void Build();
  // Advances the colour fade.
  virtual void Update(float frameDt);
  // World matrix = local x parent; rebuilds when dirty; with draw, marks every sub-mesh.
  virtual void Transform(const cMatrix4& parentMatrix, bool draw);
  // Marks every sub-mesh for this frame's drawing. Every mark goes through here: the renderer's
  // per-layer draw lists rely on seeing each one (render/cDrawList.h).
  void MarkForDrawing();
  // The draw list that holds this model's allocation records (0: none).
  uint32_t GetDrawListTag() const { return drawListTag; }

  // The vertex-format code of a format number, and the bytes of one vertex of it (0 outside the
  // table).
  static uint32_t FormatCode(int32_t vertexFormat);
  static int32_t FormatVertexSize(int32_t vertexFormat);
  static int32_t IndexSize(int32_t indexFormat) { return indexFormat == 1 ? 4 : 2; }

  // Storage. Counts are kept in bytes; the reserve operations never keep more than the capacity.
  void ReserveVertices(int32_t count);
  void SetVertexCount(int32_t count, bool grow);
  int32_t GetVertexCount() const;
  int32_t GetVertexSize() const { return FormatVertexSize(vertexFormat); }
  uint8_t* GetVertexData() const { return vertexData; }
  int32_t GetVertexBytes() const { return vertexBytes; }
  int32_t GetVertexCapacity() const { return vertexCapacity; }
  int32_t GetVertexFormat() const { return vertexFormat; }
  void SetVertexFormat(int32_t format) { vertexFormat = format; }
  uint32_t GetFVF() const { return FormatCode(vertexFormat); }
  int32_t GetIndexFormat() const { return indexFormat; }
  void SetIndexFormat(int32_t format) { indexFormat = format; }

  // Grows the sub-mesh array to at least count records (zeroed, each with an empty name).
  bool EnsureSubMeshes(int32_t count);
  void ReserveIndices(int32_t subMesh, int32_t count);
  void SetIndexCount(int32_t subMesh, int32_t count, bool grow);
  int32_t GetIndexCount(int32_t subMesh);
  uint8_t* GetIndexData(int32_t subMesh);
  int32_t GetSubMeshCount() const { return subMeshes.GetCount(); }
  cSubMesh* GetSubMesh(int32_t subMesh);  // ensures it exists
  // The sub-mesh when it exists; never grows the list.
  cSubMesh* FindSubMeshAt(int32_t subMesh) {
    return subMesh >= 0 && subMesh < subMeshes.GetCount() ? &subMeshes.items[subMesh] : nullptr;
  }
  cMaterial* GetMaterial(int32_t subMesh);
  cTexture* GetTexture(int32_t subMesh, int32_t stage);
  const cString& GetSubMeshName(int32_t subMesh);
  void SetSubMeshName(int32_t subMesh, const cString& text);
  int32_t FindSubMesh(const cString& name) const;

  // Device models only (otherwise nothing): the locked pointer becomes the data pointer.
  void LockVertices();
  void UnlockVertices();
  void LockIndices(int32_t subMesh);
  void UnlockIndices(int32_t subMesh);
  bool UsesDeviceBuffers() const { return deviceBuffers != 0; }
  void SetDeviceBuffers(bool on) { deviceBuffers = on ? 1 : 0; }
  platform::VertexBuffer* GetVertexBuffer() const { return vertexBuffer; }
  platform::IndexBuffer* GetIndexBuffer(int32_t subMesh);

  // Placement and drawing flags.
  void SetPosition(float x, float y, float z);
  cMatrix4& GetLocalMatrix() { return localMatrix; }
  cMatrix4& GetWorldMatrix() { return worldMatrix; }
  void SetVisible(bool flag) { visible = flag ? 1 : 0; }
  bool IsVisible() const { return visible != 0; }
  void SetClipSize(float width, float height) {
    clipWidth = width;
    clipHeight = height;
  }
  float GetClipWidth() const { return clipWidth; }
  float GetClipHeight() const { return clipHeight; }
  void SetBillboard(bool flag) { billboard = flag ? 1 : 0; }
  bool IsBillboard() const { return billboard != 0; }
  void RotateBillboard(float delta) { billboardAngle += delta; }
  float GetBillboardAngle() const { return billboardAngle; }
  void SetYDown(bool flag) { yDown = flag ? 1 : 0; }
  bool IsYDown() const { return yDown != 0; }
  void SetLineList(bool flag) { lineList = flag ? 1 : 0; }
  bool IsLineList() const { return lineList != 0; }
  void MarkDirty() { dirty = 1; }
  bool IsDirty() const { return dirty != 0; }
  void SetOwner(cBody* body) { owner = body; }
  cBody* GetOwner() const { return owner; }

  // Colour and fades. A fade target of 0 is taken as 0x01000000 so that 0 never stands for one.
  void SetColor(ARGB colour);
  ARGB GetColor() const { return color; }
  void FadeToColor(ARGB colour, float time);
  ARGB GetFadeTarget() const { return fadeTo; }
  float GetFadeTime() const { return fadeTime; }
  bool IsFading() const { return fadeTime != 0.0f; }

  // Materials and textures, counted by the resource manager per (model, sub-mesh[, stage]).
  void SetMaterial(int32_t subMesh, cMaterial* material);
  void ClearMaterial(int32_t subMesh) { SetMaterial(subMesh, nullptr); }
  void SetMaterialAll(cMaterial* material);
  void SetMaterialName(int32_t subMesh, const cString& name);
  void SetMaterialNameAll(const cString& name);
  void SetMaterialByMeshName(const cString& meshName, const cString& materialName);
  void SetTexture(int32_t subMesh, cTexture* texture, int32_t stage);
  void ClearTexture(int32_t subMesh, int32_t stage) { SetTexture(subMesh, nullptr, stage); }
  void SetTextureAll(cTexture* texture);
  void SetTextureName(const cString& name, int32_t subMesh, int32_t stage);
  void SetTextureNameAll(const cString& name, int32_t stage);

  // Releases every allocation and all storage; one empty sub-mesh array remains (count 0).
  void Clear();

 protected:
  uint8_t* vertexData = nullptr;
  cArray<cSubMesh> subMeshes;
  int32_t vertexBytes = 0;
  int32_t vertexCapacity = 0;
  int32_t vertexFormat = 0;
  int32_t indexFormat = 0;
  uint8_t visible = 1;
  cMatrix4 localMatrix;
  cMatrix4 worldMatrix;
  cBody* owner = nullptr;
  platform::VertexBuffer* vertexBuffer = nullptr;
  uint8_t deviceBuffers = 0;
  float clipWidth = 0.0f, clipHeight = 0.0f;
  uint8_t dirty = 0;
  uint8_t yDown = 0;
  uint8_t lineList = 0;
  uint8_t billboard = 0;
  float billboardAngle = 0.0f;
  ARGB color = 0;
  ARGB fadeFrom = 0, fadeTo = 0;
  float fadeTime = 0.0f;
  float fadeElapsed = 0.0f;

 private:
  friend class cDrawMarks;
  void EndFade();

  uint32_t drawListTag = 0;
  uint32_t markSerial = 0;  // the hierarchy-layer update that marked it last
};
