#include "render/cDrawList.h"

#include <atomic>

#include "platform/threads.h"
#include "render/cResourceManager.h"
#include "scene/cModel.h"

namespace {

std::atomic<uint32_t> gNextTag{1};

// The marking context (main thread).
cDrawList* gList = nullptr;     // the material-mode layer updating now
uint32_t gSerial = 0;           // the hierarchy-mode layer updating or drawing now (0: none)
uint32_t gNextSerial = 0;
int32_t gMarked = 0;            // models its update marked
int32_t gDrawn = 0;             // of those, the ones its draw drew
std::atomic<bool> gStray{true};  // nothing is known before the first whole walk

}  // namespace

cDrawList::cDrawList() : tag(gNextTag.fetch_add(1)) {
  entries.grow = 256;
  segments[0].grow = 32;
  segments[1].grow = 32;
}

cDrawList::~cDrawList() {
  entries.Free();
  segments[0].Free();
  segments[1].Free();
}

int32_t cDrawList::PassOf(const cMaterial* material) {
  if (!material || material->IsGui()) return -1;
  const int32_t blend = material->GetRenderStates()->alphaBlendEnable;
  return blend == 0 || blend == 1 ? blend : -1;
}

void cDrawList::Build(cResourceManager& manager, uint64_t version) {
  entries.SetSize(0);
  segments[0].SetSize(0);
  segments[1].SetSize(0);
  for (int32_t i = 0; i < manager.GetMaterialCount(); ++i) {
    cMaterial* material = manager.GetMaterialAt(i);
    const int32_t pass = PassOf(material);
    if (pass < 0) continue;
    const cArray<cMaterialAllocation>& records = material->GetAllocations();
    const int32_t first = entries.GetCount();
    for (int32_t k = 0; k < records.GetCount(); ++k) {
      const cMaterialAllocation& a = records[k];
      if (a.owner && a.owner->GetDrawListTag() == tag) entries.Add(a);
    }
    if (entries.GetCount() > first) {
      segments[pass].Add(Segment{material, first, entries.GetCount() - first});
    }
  }
  builtVersion = version;
  dirty = false;
}

void cDrawMarks::BeginLayerUpdate(cDrawList* list) {
  gList = list;
  gSerial = 0;
}

void cDrawMarks::BeginHierarchyUpdate() {
  gList = nullptr;
  if (++gNextSerial == 0) gNextSerial = 1;
  gSerial = gNextSerial;
  gMarked = 0;
  gDrawn = 0;
}

void cDrawMarks::EndUpdate() { gList = nullptr; }

void cDrawMarks::NoteHierarchyDraw(cModel* model) {
  if (gSerial == 0 || !model || model->markSerial != gSerial) return;
  model->markSerial = 0;
  ++gDrawn;
}

void cDrawMarks::EndHierarchyDraw() {
  // A model the update marked and the draw did not reach keeps its marks for the next walk.
  if (gDrawn != gMarked) SetStray();
  gSerial = 0;
}

void cDrawMarks::NoteMark(cModel* model) {
  if (!platform::IsMainThread()) {
    SetStray();
    return;
  }
  if (gList) {
    // The list is rebuilt before the layer draws, so it then holds the newcomer's records.
    if (model->drawListTag == gList->GetTag()) return;
    model->drawListTag = gList->GetTag();
    gList->MarkDirty();
    return;
  }
  if (gSerial != 0) {
    if (model->markSerial != gSerial) {
      model->markSerial = gSerial;
      ++gMarked;
    }
    return;
  }
  SetStray();
}

bool cDrawMarks::TakeStray() { return gStray.exchange(false); }

void cDrawMarks::SetStray() { gStray.store(true, std::memory_order_relaxed); }
