// What a material-mode layer draws, kept from frame to frame, so that the frame does not walk
// every allocation record of every material once for each layer.
//
// The frame's walk (cRenderer) draws, for a material-mode layer, every marked sub-mesh that an
// allocation record names: opaque materials, then blended ones, each pass in the resource
// manager's name order, the records of a material in allocation order. A layer's list holds the
// allocation records of the models its own update marks, in exactly that order, so drawing the
// marked ones among them gives the same draws as the walk as long as no marked record lies
// outside the list. The marks tell when that may not hold (cDrawMarks):
// - a mark made while the layer updates on a model the list does not hold: the model joins the
//   list (it is stamped with the list's tag) and the list is rebuilt before the layer draws;
// - a mark made anywhere else (outside every layer's update, or left behind by a hierarchy-mode
//   layer that did not draw everything its update marked), an allocation made or released, or a
//   change of the material table or of a material's pass: the next material-mode layer goes
//   through the whole walk once, which draws every marked record there is, so that afterwards no
//   marked record lies outside the lists again.
//
//   renderer: cDrawMarks::BeginLayerUpdate(&layer->GetDrawList()); layer->Update(dt);
//             cDrawMarks::EndUpdate(); ...; if (cDrawMarks::TakeStray()) whole walk; else list.
#pragma once
#include <cstdint>

#include "base/cArray.h"
#include "render/cMaterial.h"

class cModel;
class cResourceManager;

class cDrawList {
 public:
  QV_POOLED("cDrawList")

  // The records of one material, entries [first, first + count).
  struct Segment {
    cMaterial* material;
    int32_t first;
    int32_t count;
  };

  cDrawList();  // takes a tag of its own
  ~cDrawList();
  cDrawList(const cDrawList&) = delete;
  cDrawList& operator=(const cDrawList&) = delete;

  uint32_t GetTag() const { return tag; }
  // Built for this version of the renderer's tables, and no model joined since.
  bool IsCurrent(uint64_t version) const { return !dirty && builtVersion == version; }
  void MarkDirty() { dirty = true; }
  // Collects the records of the models stamped with this list's tag, in the walk's order. The
  // caller holds the resource lock.
  void Build(cResourceManager& manager, uint64_t version);

  // Pass 0: opaque materials, pass 1: blended ones.
  int32_t GetSegmentCount(int32_t pass) const { return segments[pass].GetCount(); }
  const Segment& GetSegment(int32_t pass, int32_t index) const { return segments[pass][index]; }
  const cMaterialAllocation* GetEntries() const { return entries.items; }

  // The pass a material draws in during material mode, -1 for none.
  static int32_t PassOf(const cMaterial* material);

 private:
  uint32_t tag;
  bool dirty = true;
  uint64_t builtVersion = 0;
  cArray<cMaterialAllocation> entries;
  cArray<Segment> segments[2];
};

// Who marks sub-meshes for drawing, as the renderer names it, and whether a mark went where no
// draw list looks. Main thread, except that a mark on any other thread only counts as stray.
class cDrawMarks {
 public:
  // A material-mode layer's update: its marks stamp the models with the list's tag.
  static void BeginLayerUpdate(cDrawList* list);
  // A hierarchy-mode layer's update: its marks are counted, and so are the models its hierarchy
  // draw then draws (NoteHierarchyDraw); EndHierarchyDraw compares the two.
  static void BeginHierarchyUpdate();
  // The update is over (a hierarchy layer's draw still counts until EndHierarchyDraw).
  static void EndUpdate();
  // A model drawn whole by the hierarchy draw: no mark of it is left.
  static void NoteHierarchyDraw(cModel* model);
  static void EndHierarchyDraw();

  // From cModel::MarkForDrawing.
  static void NoteMark(cModel* model);

  // A mark may lie outside every list: answers it and forgets it (the caller then walks all).
  static bool TakeStray();
  static void SetStray();
};
