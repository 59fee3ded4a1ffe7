// Materials: the complete fixed-function drawing state of a sub-mesh. Eight texture stages with
// their textures, the fifteen render and sampler states, the material colours, and a few flags.
// The resource manager owns and names materials; models put them on their sub-meshes and the
// renderer sets one material's state once for every sub-mesh that draws with it.
//
// A material may own local textures, named after it: "<material>/<local name>". Material scripts
// ("Materials/<name>.zsc") run with the material as the current module and use its two commands:
//   AssignLocalToStage rt 0      // the local texture "<material>/rt" on stage 0
//   ClearStage 0
//
// Every texture a material puts on a stage carries a (material, stage) record among its users;
// the material takes its records back when the stage changes and when it is deleted, so a purge
// sees exactly who still holds a texture.
#pragma once
#include <cstdint>

#include "base/cArray.h"
#include "base/cSearchableArray.h"
#include "base/cString.h"
#include "core/cModule.h"
#include "render/cRenderStates.h"

class cModel;
class cTexture;

// A model that draws one of its sub-meshes with the material.
struct cMaterialAllocation {
  cModel* owner;
  int32_t slot;  // sub-mesh index
};

class cMaterial : public cModule {
 public:
  QV_POOLED("cMaterial")

  static constexpr int32_t kStageCount = 8;
  enum { kCmdAssignLocalToStage = 0, kCmdClearStage = 1 };

  cMaterial();
  ~cMaterial() override;

  void ExecuteCommand(cCommand* command) override;
  // Once a frame, before drawing: stage textures whose channel maps changed reach the device.
  virtual void Update(float dt);

  void RegisterCommands();
  // Stages outside 0-7 and unknown local names do nothing.
  void AssignLocalToStage(const cString& localName, int32_t stage);
  void ClearStage(int32_t stage);
  void SetStageTexture(cTexture* texture, int32_t stage);
  // A 128 x 128 "argb32" texture in the resource manager named "<material>/<localName>".
  cTexture* CreateLocalTexture(const cString& localName, int32_t kind);
  // The resource manager's texture of that full name (which need not be one of ours).
  cTexture* FindLocalTexture(const cString& localName);

  void SetTransparent(bool twoSided);
  void SetGui() { gui_ = true; }

  bool IsManaged() const { return managed_; }
  void SetManaged(bool managed) { managed_ = managed; }
  bool IsRetired() const { return retired_; }
  void SetRetired(bool retired) { retired_ = retired; }
  bool IsGui() const { return gui_; }
  bool IsTwoSided() const { return twoSided_; }
  void SetTwoSided(bool twoSided) { twoSided_ = twoSided; }

  const cTextureStage* GetStage(int32_t stage) const;
  cTextureStage* GetStageForUpdate(int32_t stage);
  cTexture* GetStageTexture(int32_t stage) const;
  const cRenderStates* GetRenderStates() const { return &states_; }
  cRenderStates& RenderStates() { return states_; }
  const cMaterialColors* GetColors() const { return &colors_; }
  cMaterialColors& Colors() { return colors_; }
  cArray<cMaterialAllocation>& GetAllocations() { return allocations_; }
  const cArray<cMaterialAllocation>& GetAllocations() const { return allocations_; }
  cSearchableArray& GetLocalTextures() { return localTextures_; }

 private:
  cString LocalName(const cString& localName) const;
  // Takes this material's (material, stage) records off the texture on the stage.
  void DropStageTexture(int32_t stage);

  bool managed_ = false;
  bool retired_ = false;
  bool gui_ = false;
  cTextureStage stages_[kStageCount];
  cTexture* stageTextures_[kStageCount] = {};
  bool twoSided_ = false;
  cArray<cMaterialAllocation> allocations_;
  cRenderStates states_;
  cMaterialColors colors_;
  cSearchableArray localTextures_;
};
