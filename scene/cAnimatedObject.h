// An animated model as entities hold it: the root bone of a tree read from a model file, with the
// flat list of its nodes in file order, the scale it was loaded with, and operations that colour
// and dress all its skins at once. It is a bone itself, so playing, blending and timing an
// animation on it reaches every node.
//
//   object->LoadModel(1.0f, 0xFFFFFFFF, "props/break_brick_00");  // nodes, skins, bind pose
//   cAnimatedObject::LoadAnimation(object, 0, true, 1.0f, "props/break_brick_00_idle");
//   object->PlayAnimation(0);
//
// Model and animation files live in "Models/" of the data folder in two forms: the exporter's text
// (.z3dt, .zant) and the program's binary (.z3d, .zan). The first load of a text form converts
// it: the binary is written beside it (atomically) and, once it reads back sound, the text is
// deleted. Later loads read the binary. A damaged file is refused whole, with one warning.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"
#include "base/cString.h"
#include "scene/cBone.h"

class cMaterial;
class cSkin;

class cAnimatedObject : public cBone {
 public:
  QV_POOLED("cAnimatedObject")

  cAnimatedObject();
  ~cAnimatedObject() override;

  // Roots of the skeleton first, then the mesh nodes hanging directly under the object; the first
  // call also fixes the object's own inverse bind.
  void Transform(const cMatrix4& parentMatrix, bool draw) override;

  // Reads "Models/" + name (".z3dt" converted, else ".z3d") into this object, which takes the name
  // with "/" and "\" turned into ".". An object that holds a model is cleared by the caller first.
  void LoadModel(float scale, ARGB colour, const cString& name);
  // Reads "Models/" + name (".zant" converted, else ".zan") into animation index slot of the
  // object's nodes. Key times are divided by timeDivisor and key positions scaled by the object's
  // load scale; loop sets the filled tracks' loop flags.
  static void LoadAnimation(cAnimatedObject* object, int32_t slot, bool loop, float timeDivisor,
                            const cString& name);
  // What a load does once the nodes are read: the scale and the colour tint, the turn that stands
  // the model's z axis up in the world, two transforms (bind pose, then the first skinning) and
  // one update.
  void FinishLoad(float scale, ARGB colour);

  // Deletes the subtree and the object's own models; the node list is emptied.
  void Clear();
  // Nodes in file order. The tree owns them; the list only points to them.
  int32_t GetNodeCount() const { return nodes.GetCount(); }
  cBone* GetNode(int32_t index) const { return nodes[index]; }
  int32_t IndexOfNode(const cBone* node) const;
  // The first node of exactly this name (case counts), or null.
  cBone* FindNode(const cString& nodeName) const;
  // The first model of the first node that has one, or null.
  cSkin* GetFirstSkin() const;
  float GetLoadScale() const { return loadScale; }
  // For the file readers: appends a node they created; deletes the listed nodes from index first
  // on, whether or not they are in the tree yet (a refused file).
  bool AddNode(cBone* node) { return nodes.Add(node) >= 0; }
  void DeleteNodes(int32_t first);

  // These act on the first model of every node.
  void FadeSkinsToColor(float time, ARGB colour);
  void SetSkinsColor(ARGB colour);
  void ForceSkinUpdate();
  void SetMaterialAll(cMaterial* material);
  // A name the resource manager neither has nor can load clears the materials.
  void SetMaterialByName(const cString& materialName);
  void SetPartMaterial(const cString& partName, const cString& materialName);

 private:
  friend class cModelFile;
  friend class cAnimationFile;

  // Writes image to "Models/" + fileName atomically and reads it back; true when it came back
  // whole and passed check.
  bool WriteAndVerify(const cString& fileName, const cArray<uint8_t>& image,
                      bool (*check)(const uint8_t*, int32_t, int32_t), int32_t nodeCount);

  float loadScale = 1.0f;
  cArray<cBone*> nodes;
};
