// The layers' draw lists: frames drawn from them send the recording device exactly what frames
// drawn by the whole walk over every material's records send, on a mixed scene and through the
// changes that can make a list wrong. The same scenario runs twice, from a fresh renderer each
// time: once with the lists, once without; every frame of the two runs must match.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/render/FrameTestSupport.h"

using frametest::QuadModel;
using platform::RecOp;

namespace {

struct FrameSeen {
  std::vector<std::string> calls;
  int layersFromLists = 0;
};

class DrawListTest : public frametest::RecordingRendererTest {
 protected:
  // Bodies delete their descendants and models; the models give their materials back first.
  static void Delete(cBody* body) {
    std::function<void(cModule*)> release = [&](cModule* m) {
      if (auto* b = dynamic_cast<cBody*>(m)) {
        for (int32_t i = 0; i < b->GetModelCount(); ++i) b->GetModel(i)->Clear();
      }
      for (int32_t i = 0; i < m->GetChildCount(); ++i) release(m->GetChildAt(i));
    };
    release(body);
    delete body;
  }

  cMaterial* Material(const char* name, int blend) {
    cMaterial* m = renderer->GetResourceManager()->CreateMaterial(name);
    EXPECT_NE(m, nullptr) << name;
    if (m) m->RenderStates().alphaBlendEnable = blend;
    return m;
  }

  // A body holding one quad at a place of its own (its vertices tell the draws apart).
  cBody* Body(cMaterial* material, cModule* parent = nullptr) {
    const float x = static_cast<float>(++quads);
    auto* quad = new QuadModel(x, 0, x + 1, 1, 0, 0xFF000000u | static_cast<uint32_t>(quads));
    if (material) quad->SetMaterial(0, material);
    auto* body = new cBody();
    body->AddModel(quad);
    if (parent) body->AttachTo(parent, "child");
    return body;
  }

  // One frame as the device saw it, one line per call; objects are numbered in the order the
  // run first used them, so that two runs compare.
  FrameSeen Frame() {
    device->ClearRecords();
    renderer->RenderFrame(0.02f);
    FrameSeen seen;
    seen.layersFromLists = renderer->GetLayersDrawnFromLists();
    for (const platform::Record& r : device->Records()) {
      const int object = r.object ? objects.emplace(r.object, objects.size() + 1).first->second : 0;
      char line[96];
      std::snprintf(line, sizeof line, "%d %d %u %u #%d", static_cast<int>(r.op), r.index, r.state,
                    r.value, object);
      std::string text = line;
      if (r.op == RecOp::Transform) {
        for (float f : r.matrix) text += " " + std::to_string(f);
      }
      if (r.op == RecOp::DrawUP && r.vertices.size() >= 16) {
        float x;
        std::memcpy(&x, r.vertices.data(), 4);
        text += " quad " + std::to_string(x);
      }
      seen.calls.push_back(text);
    }
    return seen;
  }

  // The scenario: a step changes the scene, then three frames are drawn (`each` runs before every
  // one of them). Answers every frame.
  std::vector<FrameSeen> Run(bool lists) {
    MakeReadyRenderer();
    renderer->SetDrawListsEnabled(lists);
    objects.clear();
    quads = 0;
    std::vector<FrameSeen> frames;
    auto draw = [&](const std::function<void()>& each = {}) {
      for (int i = 0; i < 3; ++i) {
        if (each) each();
        frames.push_back(Frame());
      }
    };

    cMaterial* opaque = Material("b/opaque", 0);
    cMaterial* blended = Material("a/blended", 1);
    cMaterial* twoSided = Material("c/twosided", 0);
    twoSided->SetTwoSided(true);
    cMaterial* billboards = Material("d/billboards", 1);
    cMaterial* otherPass = Material("e/otherpass", 2);
    cMaterial* gui = Material("f/gui", 0);
    gui->SetGui();
    cLayer first, second, widgets;
    for (cLayer* layer : {&first, &second, &widgets}) layer->EnableObjectUpdates(true);
    first.SetKey(300);
    second.SetKey(100);
    widgets.SetKey(200);
    widgets.SetHierarchyMode(true);
    std::vector<cBody*> loose;

    // The records of the two material-mode layers interleave within each material.
    cBody* plain = Body(opaque);
    first.AddObject(plain);
    second.AddObject(Body(opaque));
    first.AddObject(Body(opaque));
    cBody* parent = Body(blended);
    first.AddObject(parent);
    Body(opaque, parent)->SetHidden(true);
    Body(twoSided, parent);
    second.AddObject(Body(blended));
    cBody* removed = Body(opaque);
    removed->MarkRemoved();
    first.AddObject(removed);
    second.AddObject(Body(twoSided));
    cBody* billboard = Body(billboards);
    billboard->GetModel(0)->SetBillboard(true);
    billboard->GetModel(0)->RotateBillboard(0.5f);
    first.AddObject(billboard);
    cBody* notDrawn = Body(otherPass);
    Body(gui, notDrawn);
    second.AddObject(notDrawn);
    // A passive widget root still marks its children, which its hierarchy draw does not reach:
    // the next material-mode walk draws them.
    cBody* passive = Body(gui);
    passive->SetActive(false);
    Body(opaque, passive);
    widgets.AddObject(passive);
    widgets.AddObject(Body(gui));
    for (cLayer* layer : {&first, &second, &widgets}) renderer->AddLayer(layer);
    draw();

    passive->SetActive(true);
    draw();
    // Flags alone: the marks decide.
    plain->SetHidden(true);
    draw();
    plain->SetHidden(false);
    parent->MarkRemoved();
    draw();
    // A re-allocated sub-mesh moves behind the other opaque quad of its layer.
    plain->GetModel(0)->ClearMaterial(0);
    plain->GetModel(0)->SetMaterial(0, opaque);
    draw();
    // A body that changes layers; then a new one.
    first.RemoveObject(billboard);
    second.AddObject(billboard);
    draw();
    second.AddObject(Body(blended));
    draw();
    // A material that starts drawing in a pass: its marks count from now on.
    otherPass->RenderStates().alphaBlendEnable = 0;
    draw();
    // A material destroyed by force: its models keep it, but no walk visits it any more. Another
    // one takes its place in the table.
    renderer->GetResourceManager()->DeleteMaterial(twoSided, true);
    Material("c/replacement", 0);
    draw();
    // Another owner transforms a body outside every layer before each frame.
    cBody* outside = Body(blended);
    loose.push_back(outside);
    const cMatrix4 identity;
    draw([&] { outside->Transform(identity, true); });
    // A body marked once, long before its sub-mesh has a material: the walk after the material
    // arrives draws the mark it kept.
    cBody* early = Body(nullptr);
    loose.push_back(early);
    early->Transform(identity, true);
    draw();
    early->GetModel(0)->SetMaterial(0, opaque);
    draw();

    for (cLayer* layer : {&first, &second, &widgets}) {
      while (layer->GetObjectCount() > 0) {
        cBody* b = layer->GetObject(0);
        layer->RemoveObject(b);
        Delete(b);
      }
    }
    for (cBody* b : loose) Delete(b);
    delete renderer;
    renderer = nullptr;
    return frames;
  }

  std::map<const void*, int> objects;
  int quads = 0;
};

TEST_F(DrawListTest, FramesFromTheListsSendWhatTheWholeWalkSends) {
  const std::vector<FrameSeen> fromLists = Run(true);
  const std::vector<FrameSeen> walked = Run(false);
  ASSERT_EQ(fromLists.size(), walked.size());
  for (size_t i = 0; i < walked.size(); ++i) {
    EXPECT_EQ(fromLists[i].calls, walked[i].calls) << "frame " << i;
    EXPECT_EQ(walked[i].layersFromLists, 0) << "frame " << i;
  }
  // Settled (the last frame of each step), both material-mode layers draw from their lists,
  // except while marks lie where no list looks: the passive widget root's children and the body
  // outside every layer send the first walk of each frame through the whole walk.
  std::vector<int> settled;
  for (size_t i = 2; i < fromLists.size(); i += 3) settled.push_back(fromLists[i].layersFromLists);
  EXPECT_EQ(settled, (std::vector<int>{1, 2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 2}));
}

}  // namespace
