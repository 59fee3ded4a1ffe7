/*
 * Loads a model and its animations, and applies colours and materials to all its nodes. LoadModel
 * picks the text or binary form, lets cModelFile fill the node list, and passes the result to
 * FinishLoad, which scales, tints and poses it. LoadAnimation comes after that, because it fills
 * the tracks of those nodes and uses the stored load scale. The list holds bare pointers to nodes
 * that the tree owns, so whatever deletes nodes must also shorten the list.
 */
#include "scene/cAnimatedObject.h"

#include "core/cFileSystem.h"
#include "render/cResourceManager.h"
#include "scene/FileImage.h"
#include "scene/ModelVertices.h"
#include "scene/cAnimationFile.h"
#include "scene/cModelFile.h"
#include "scene/cSkin.h"

namespace {

const char kModelFolder[] = "Models/";
// Rx(-pi/2): the model's z axis, up in the exporter, becomes the world's up.
constexpr float kStandUpAngle = -1.5707964f;

// Looks at the first model alone, and gives null when there is none or when it is not a cSkin.
cSkin* SkinOf(const cBone* node) {
  return node->GetModelCount() > 0 ? dynamic_cast<cSkin*>(node->GetModel(0)) : nullptr;
}

// "props/brick" becomes "props.brick". Only the module name changes; file paths are still built
// from the name as given.
cString ModuleNameOf(const cString& modelName) {
  cString out = modelName;
  for (int32_t i = 0; i < out.GetLength(); ++i) {
    if (out[i] == '/' || out[i] == '\\') out[i] = '.';
  }
  return out;
}

// Gives the model check the three-parameter form that WriteAndVerify calls. The node count is left
// unused, since it matters to animations only.
bool CheckModel(const uint8_t* data, int32_t size, int32_t) { return cModelFile::CheckBinary(data, size); }

}  // namespace

cAnimatedObject::cAnimatedObject() {
  SetType("ANIMATEDOBJECT");
  SetSaved(false);
  nodes.grow = 16;
}

cAnimatedObject::~cAnimatedObject() {
  SetSaved(false);
  // The nodes go through the tree that owns them; the list afterwards has only its own storage to
  // give back.
  DeleteChildren();
  nodes.Free();
}

// A removed or hidden object returns before anything is computed, so its matrices and those of its
// children stay as they were.
void cAnimatedObject::Transform(const cMatrix4& parentMatrix, bool draw) {
  if (removed || hidden) return;
  cMatrix4::Multiply(worldMatrix, localMatrix, parentMatrix);
  // The roots of the skeleton first: every mesh node may be deformed by any bone.
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    auto* child = dynamic_cast<cBone*>(GetChildAt(i));
    // A direct child bone without a model counts as a skeleton root. The second loop takes the
    // remaining bodies, including those that are not bones, so each child is handled by one loop
    // only.
    if (child && child->GetModelCount() == 0) child->TransformAsRoot(worldMatrix, draw);
  }
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    auto* child = dynamic_cast<cBody*>(GetChildAt(i));
    if (!child) continue;
    auto* bone = dynamic_cast<cBone*>(child);
    if (!bone || bone->GetModelCount() > 0) child->Transform(worldMatrix, draw);
  }
  if (active) {
    for (int32_t i = 0; i < models.GetCount(); ++i) models[i]->Transform(worldMatrix, draw);
  }
  // Done once, after the world matrix has been set. An object hidden until now gets here on its
  // first visible transform.
  if (!inverseBindValid) ComputeInverseBind();
}

// Compares pointers, not names. A bone that is in the tree but not in the list also gives -1,
// which the animation reader uses to tell the two apart.
int32_t cAnimatedObject::IndexOfNode(const cBone* node) const {
  for (int32_t i = 0; i < nodes.GetCount(); ++i) {
    if (nodes[i] == node) return i;
  }
  return -1;
}

cBone* cAnimatedObject::FindNode(const cString& nodeName) const {
  for (cBone* node : nodes) {
    if (node->GetName() == nodeName) return node;
  }
  return nullptr;
}

// The search ends at the first node that has a model, even if that model is not a cSkin; the
// answer is then null and later nodes are not tried.
cSkin* cAnimatedObject::GetFirstSkin() const {
  for (const cBone* node : nodes) {
    if (node->GetModelCount() > 0) return dynamic_cast<cSkin*>(node->GetModel(0));
  }
  return nullptr;
}

void cAnimatedObject::Clear() {
  SetSaved(false);
  DeleteChildren();
  nodes.SetSize(0);
}

// With five nodes and first = 3, nodes 3 and 4 go and 0 to 2 stay. A node not yet hung in the tree
// has no parent to leave and is simply deleted in the second loop.
void cAnimatedObject::DeleteNodes(int32_t first) {
  if (first < 0) first = 0;
  // Out of the tree first, so that deleting one node never deletes another through its subtree.
  for (int32_t i = first; i < nodes.GetCount(); ++i) {
    if (cModule* parent = nodes[i]->GetParent()) parent->RemoveChild(nodes[i]);
  }
  for (int32_t i = first; i < nodes.GetCount(); ++i) delete nodes[i];
  nodes.SetSize(first);
}

void cAnimatedObject::FadeSkinsToColor(float time, ARGB colour) {
  for (cBone* node : nodes) {
    if (node->GetModelCount() > 0) node->GetModel(0)->FadeToColor(colour, time);
  }
}

void cAnimatedObject::SetSkinsColor(ARGB colour) {
  for (cBone* node : nodes) {
    if (node->GetModelCount() > 0) node->GetModel(0)->SetColor(colour);
  }
}

void cAnimatedObject::ForceSkinUpdate() {
  for (cBone* node : nodes) {
    if (cSkin* skin = SkinOf(node)) skin->ForceUpdate();
  }
}

void cAnimatedObject::SetMaterialAll(cMaterial* material) {
  for (cBone* node : nodes) {
    if (node->GetModelCount() > 0) node->GetModel(0)->SetMaterialAll(material);
  }
}

void cAnimatedObject::SetMaterialByName(const cString& materialName) {
  cResourceManager* manager = cResourceManager::Instance();
  SetMaterialAll(manager ? manager->GetMaterial(materialName, true) : nullptr);
}

void cAnimatedObject::SetPartMaterial(const cString& partName, const cString& materialName) {
  for (cBone* node : nodes) {
    if (node->GetModelCount() > 0) node->GetModel(0)->SetMaterialByMeshName(partName, materialName);
  }
}

// ---------------------------------------------------------------------------------------------
// Loading

bool cAnimatedObject::WriteAndVerify(const cString& fileName, const cArray<uint8_t>& image,
                                     bool (*check)(const uint8_t*, int32_t, int32_t), int32_t nodeCount) {
  // Both callers already hold a text file opened through this same instance, so it is known to
  // exist here.
  cFileSystem* fs = cFileSystem::GetInstance();
  cFS_File* out = fs->Open(kModelFolder + fileName);
  // A new content from the first byte: an older, longer file leaves no tail behind.
  out->FreeData();
  const bool written = out->Write(image.GetCount(), image.items);
  // Close is called before the write result is looked at, so the file is closed even after a
  // failed write.
  if (!fs->Close(out) || !written) return false;
  cFS_File* back = fs->Open(kModelFolder + fileName);
  // The length is compared before the content is checked, so a file cut short fails without being
  // parsed.
  const bool sound = back->Exists() && back->GetSize() == image.GetCount() &&
                     check(back->GetData(), back->GetSize(), nodeCount);
  fs->Close(back);
  return sound;
}

void cAnimatedObject::LoadModel(float scale, ARGB colour, const cString& name) {
  SetName(ModuleNameOf(name));
  SetSaved(true);
  loadScale = scale;
  // This forgets the old nodes without deleting them, which is why the caller has to clear a used
  // object first.
  nodes.SetSize(0);
  cFileSystem* fs = cFileSystem::GetInstance();
  cFS_File* text = fs ? fs->Open(kModelFolder + name + ".z3dt") : nullptr;
  // An existing text form wins over the binary. If it cannot be read, the load fails without
  // falling back to a binary of the same name.
  if (text && text->Exists()) {
    const uint8_t* data = text->GetData();
    const int32_t size = text->GetSize();
    if (fileimage::HasLoneLineFeed(data, size) || !cModelFile::ReadText(*this, data, size)) {
      Log("Cannot read model '" + name + "'.", 3);
    } else {
      cArray<uint8_t> image;
      // The text goes only once its binary form is safely on disk; an empty model is no
      // conversion.
      const bool converted = nodes.GetCount() > 0 && cModelFile::WriteBinary(*this, image) &&
                             WriteAndVerify(name + ".z3d", image, &CheckModel, 0) && text->Remove();
      if (!converted) Log("Cannot convert model '" + name + "'.", 3);
    }
    fs->Close(text);
  } else {
    if (fs) fs->Close(text);
    cFS_File* binary = fs ? fs->Open(kModelFolder + name + ".z3d") : nullptr;
    if (!binary || !binary->Exists()) {
      Log("Cannot find model '" + name + "'.", 3);
      // Only a missing file takes the saved flag back; a damaged one leaves it set.
      SetSaved(false);
    } else if (!cModelFile::ReadBinary(*this, binary->GetData(), binary->GetSize())) {
      Log("Cannot read model '" + name + "'.", 3);
    }
    if (binary) fs->Close(binary);
  }
  // Runs after a failed read too, so that even an object without nodes gets its turn and its
  // transforms.
  FinishLoad(scale, colour);
}

void cAnimatedObject::FinishLoad(float scale, ARGB colour) {
  loadScale = scale;
  for (cBone* node : nodes) {
    cMatrix4& local = node->GetLocalMatrix();
    // Row 3 holds the translation. The rotation part stays unscaled because the vertices are
    // scaled themselves: at scale 0.5 an offset of 2 becomes 1.
    local.m[3][0] *= scale;
    local.m[3][1] *= scale;
    local.m[3][2] *= scale;
    cSkin* skin = SkinOf(node);
    if (!skin) continue;
    // Scale 1 and a white tint change no vertex: the pass is left out.
    if (scale != 1.0f || (colour & 0x00FFFFFFu) != 0x00FFFFFFu) {
      skin->LockVertices();
      if (auto* v = reinterpret_cast<cLitVertex*>(skin->GetVertexData())) {
        for (int32_t i = 0, n = skin->GetVertexCount(); i < n; ++i) {
          v[i].x *= scale;
          v[i].y *= scale;
          v[i].z *= scale;
          // White vertices take the tint's colour and keep their own alpha.
          if ((v[i].color & 0x00FFFFFFu) == 0x00FFFFFFu) {
            // With the tint 0xFF336699 a vertex of 0x80FFFFFF becomes 0x80336699, while 0xFF00FF00
            // stays as it is. The tint's own alpha is not used.
            v[i].color = (v[i].color & 0xFF000000u) | (colour & 0x00FFFFFFu);
          }
        }
      }
      skin->UnlockVertices();
    }
    if (skin->IsSkinned()) {
      cWeightRecord* records = skin->GetWeightRecords();
      if (scale != 1.0f) {
        // The positions in the weight records have to follow the scale of the bones and vertices,
        // or the skinned shape would not match them.
        for (int32_t i = 0, n = skin->GetWeightRecordCount(); i < n; ++i) records[i].position *= scale;
      }
      // Kept from the first transform, which only fixes the bind pose.
      skin->SetVisible(false);
    }
  }
  cMatrix4::SetRotationEuler(localMatrix, kStandUpAngle, 0.0f, 0.0f);
  const cMatrix4 identity;
  // Must follow the loop above: the bind pose is taken from the scaled offsets, and the object's
  // own inverse bind is not computed again once valid.
  Transform(identity, false);
  for (cBone* node : nodes) {
    cSkin* skin = SkinOf(node);
    if (skin && skin->IsSkinned()) skin->SetVisible(true);
  }
  // Every bone matrix and inverse bind is in place now: the first skinning sees them all.
  Transform(identity, false);
  Update(1.0f, 0.0f);
}

void cAnimatedObject::LoadAnimation(cAnimatedObject* object, int32_t slot, bool loop, float timeDivisor,
                                    const cString& name) {
  if (!object || slot < 0) return;
  cFileSystem* fs = cFileSystem::GetInstance();
  cFS_File* text = fs ? fs->Open(kModelFolder + name + ".zant") : nullptr;
  if (text && text->Exists()) {
    const uint8_t* data = text->GetData();
    const int32_t size = text->GetSize();
    if (fileimage::HasLoneLineFeed(data, size)) {
      object->Log("Cannot read animation '" + name + "'.", 3);
    } else {
      // The count covers keys of listed nodes only, the ones WriteBinary can store. With 0 the
      // text is kept and a warning logged.
      const int32_t keys = cAnimationFile::ReadText(*object, slot, loop, data, size);
      cArray<uint8_t> image;
      // Without a key for a node of the model the binary form would hold nothing of the text.
      const bool converted = keys > 0 && cAnimationFile::WriteBinary(*object, slot, image) &&
                             object->WriteAndVerify(name + ".zan", image, &cAnimationFile::CheckBinary,
                                                    object->GetNodeCount()) &&
                             text->Remove();
      if (!converted) object->Log("Cannot convert animation '" + name + "'.", 3);
    }
    fs->Close(text);
  } else {
    if (fs) fs->Close(text);
    cFS_File* binary = fs ? fs->Open(kModelFolder + name + ".zan") : nullptr;
    if (!binary || !binary->Exists()) {
      object->Log("Cannot find animation '" + name + "'.", 3);
    } else if (!cAnimationFile::ReadBinary(*object, slot, loop, binary->GetData(), binary->GetSize())) {
      object->Log("Cannot read animation '" + name + "'.", 3);
    }
    if (binary) fs->Close(binary);
  }
  // A divisor of 2 moves a key from 1 second to 0.5, so the animation plays twice as fast. The
  // divisor must not be 0.
  const float timeFactor = 1.0f / timeDivisor;
  for (cBone* node : object->nodes) {
    cAnimationTrack* track = node->GetTrack(slot);
    if (!track) continue;
    for (int32_t k = 0; k < track->GetKeyCount(); ++k) {
      cAnimationKey& key = track->GetKey(k);
      key.time *= timeFactor;
      key.position *= object->loadScale;
    }
  }
}
