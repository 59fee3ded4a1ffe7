// Editor objects: the marker's shape, colours and pick radius by kind and display state, the
// label, and the arrows that follow the entity and its connections.
#include <cmath>
#include <memory>

#include "scene/ModelVertices.h"
#include "scene/cRadialPoly.h"
#include "tests/game/editor/EditorTestSupport.h"

namespace {

using editortest::EditorEnv;

struct KindCase {
  const char* name;
  const char* className;
  const char* type;  // set over the spawned class id; "" keeps it
  float radius;      // pick radius in every state
  int32_t points;
  ARGB colour;
  float scale;
};

TEST(cEditorObjectTest, KindsAndDisplayStatesGiveTheirMarkersLabelsAndPickRadii) {
  EditorEnv env;
  const KindCase kinds[] = {
      {"way", "WAYPOINT", "", 1.5f, 3, 0xFF8000u, 0.5f},
      {"grid", "GRID", "", 2.5f, 4, 0x0000FFu, 1.0f},
      {"rock", "STATIC", "", 4.0f, 6, 0x80FF80u, 1.0f},
      {"anim", "STATIC", "ANIMATEDOBJECT", 2.0f, 6, 0xFF40FFu, 0.5f},
      {"bone", "STATIC", "BONE", 0.4f, 6, 0xC000C0u, 0.1f},
  };
  struct StateCase {
    int32_t state;
    bool ring0Coloured;  // C80, 0x80FFFF80 or clear
    float glyph;         // label glyph width / s
  };
  for (const KindCase& k : kinds) {
    SCOPED_TRACE(k.name);
    cBody* entity = env.world->SpawnEntity(k.name, k.className);
    if (*k.type) entity->SetType(k.type);
    cEditorObject object(entity);
    cRadialPoly* marker = object.GetMarker();
    EXPECT_EQ(object.GetDisplayState(), 1);
    EXPECT_FLOAT_EQ(object.GetRadius(), k.radius);
    EXPECT_EQ(marker->GetPointCount(), k.points);
    const ARGB c80 = 0x80000000u | k.colour, cFF = 0xFF000000u | k.colour;
    const struct {
      int32_t state;
      ARGB ring0, ring1, label;
      float glyphWidth;
    } states[] = {
        {1, 0x00000000u, c80, c80, 3.0f},
        {2, c80, cFF, cFF, 4.0f},
        {3, 0x00000000u, 0xFFFFFF80u, 0xFFFFFF80u, 3.0f},
        {6, 0x80FFFF80u, 0xFFFFFF80u, 0xFFFFFF80u, 4.0f},
    };
    const float r = k.radius / k.scale;
    for (const auto& s : states) {
      SCOPED_TRACE(s.state);
      object.SetDisplayState(s.state);
      // Repeated changes reset the radius before scaling it: it never shrinks further.
      EXPECT_FLOAT_EQ(object.GetRadius(), k.radius);
      cArray<cRadialRing>& rings = marker->GetRings();
      EXPECT_FLOAT_EQ(rings[0].radiusStep, (r - 1.0f) * k.scale);
      EXPECT_EQ(rings[0].color, s.ring0);
      EXPECT_FLOAT_EQ(rings[1].radiusStep, 0.5f * k.scale);
      EXPECT_EQ(rings[1].color, s.ring1);
      EXPECT_EQ(rings[2].color, 0x00000000u);
      EXPECT_EQ(object.GetLabel().GetColor(), s.label);
      EXPECT_EQ(object.GetLabel().GetColor2(), s.label);
      EXPECT_FLOAT_EQ(object.GetLabel().GetGlyphWidth(), s.glyphWidth * k.scale);
      EXPECT_FLOAT_EQ(object.GetLabel().GetHeight(), 8.0f * k.scale);
      // The kind's colour stays on the direction arrow in every state.
      EXPECT_EQ(object.GetDirectionArrow()->GetRings()[0].color, cFF);
    }
    // 4 and 5 keep the rings as they are, but still scale the radius.
    object.SetDisplayState(4);
    EXPECT_EQ(marker->GetRings()[0].color, 0x80FFFF80u);
    EXPECT_FLOAT_EQ(object.GetRadius(), k.radius);
    env.world->DeleteBody(entity);
  }
}

TEST(cEditorObjectTest, LabelNamesTheEntityAndFollowsARename) {
  EditorEnv env;
  cBody* door = env.world->SpawnEntity("Door", "STATIC");
  cEditorObject object(door);
  EXPECT_EQ(object.GetLabel().GetText(), cString("Door[STATIC]"));
  EXPECT_EQ(object.GetVelocityArrow(), nullptr);
  door->SetName("Gate");
  object.Update(0.01f, 0.01f);
  EXPECT_EQ(object.GetLabel().GetText(), cString("Gate[STATIC]"));
  EXPECT_FLOAT_EQ(object.GetLabel().GetOffset().y, -4.0f);
}

TEST(cEditorObjectTest, ConnectionArrowsPointAtTheirTargetsAndFollowTheConnections) {
  EditorEnv env;
  cBody* from = env.world->SpawnEntity("from", "WAYPOINT");
  from->SetPositionXYZ(10.0f, 10.0f, 5.0f);
  cBody* targets[3] = {env.world->SpawnEntity("t1", "WAYPOINT"), env.world->SpawnEntity("t2", "WAYPOINT"),
                       env.world->SpawnEntity("t3", "WAYPOINT")};
  targets[0]->SetPositionXYZ(13.0f, 14.0f, 5.0f);  // 5 away in the plane
  targets[1]->SetPositionXYZ(10.0f, 10.0f, -7.0f);  // straight above
  // The third is the child of a moved parent: its arrow ends where it is seen.
  cBody* parent = env.world->SpawnEntity("parent", "WAYPOINT");
  targets[2]->AttachTo(parent, "t3");
  targets[2]->SetPositionXYZ(0.0f, 6.0f, 0.0f);
  parent->SetPositionXYZ(10.0f, 4.0f, 5.0f);
  for (cBody* t : targets) from->ConnectTo(t, false);
  env.world->Transform(cMatrix4(), true);

  cEditorObject object(from);
  object.Update(0.01f, 0.01f);
  ASSERT_EQ(object.GetConnectionArrowCount(), 3);
  // Tip (0, L, dz) turned about z: the arrow's model maps it onto the target's offset.
  for (int32_t i = 0; i < 3; ++i) {
    cBody* target = from->GetConnection(i);
    const cVector3 d = target->GetWorldPosition() - from->GetWorldPosition();
    cRadialPoly* arrow = object.GetConnectionArrow(i);
    EXPECT_EQ(arrow->GetRings()[0].color, 0xFFFF0000u);
    ASSERT_TRUE(arrow->UsesDirections());
    SCOPED_TRACE(target->name.CStr());
    // Vertex 6 is the tip: ring 1, point 0. Turned by the arrow's matrix it lies on the target.
    ASSERT_GE(arrow->GetVertexCount(), 7);
    const auto* v = reinterpret_cast<const cColorVertex*>(arrow->GetVertexData());
    const cVector3 tip = arrow->GetLocalMatrix().TransformDirection(cVector3(v[6].x, v[6].y, v[6].z));
    EXPECT_NEAR(tip.x, d.x, 1e-4);
    EXPECT_NEAR(tip.y, d.y, 1e-4);
    EXPECT_NEAR(tip.z, d.z, 1e-4);
  }
  // Straight above: no horizontal length, the tip at the height difference.
  EXPECT_EQ(from->GetConnection(1), targets[1]);
  from->DisconnectFrom(targets[0], false);
  object.Update(0.01f, 0.01f);
  EXPECT_EQ(object.GetConnectionArrowCount(), 2);
}

TEST(cEditorObjectTest, WithoutAnEntityUpdateDoesNothing) {
  EditorEnv env;
  cEditorObject object(nullptr);
  object.SetPositionXYZ(1.0f, 2.0f, 3.0f);
  object.Update(0.01f, 0.01f);
  EXPECT_EQ(object.GetPosition().x, 1.0f);
  EXPECT_EQ(object.GetConnectionArrowCount(), 0);
}

}  // namespace
