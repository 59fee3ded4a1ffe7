// Props, particle holders and foliage controls: "Model" writes that clear and load, "Animation"
// before and after "Model", the last pose of EndAnimation, commits to prototypes, the stored
// numbers that survive a save, and the group memberships.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/entities/ceAnimated.h"
#include "game/entities/ceFoliageControl.h"
#include "game/entities/ceParticleHolder.h"
#include "game/entities/ceStatic.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace {

using entitytest::BoardEnv;

constexpr float kStep = cGameWorld::kPhysicsStep;

// Binary mode keeps the file's bytes as they are, line ends included. A file that cannot be opened
// gives an empty string and no error, so a wrong path shows up only later, as missing nodes.
std::string Fixture(const std::string& relative) {
  std::ifstream in(std::string(QV_FIXTURES) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The two-bone model as "props/twobones", with two animations for it: "props/walk" moves the lower
// bone in three keys, "props/twobones" (named like the model) in two.
class PropsEnv : public BoardEnv {
 public:
  // The files are written before a test can spawn anything, because a "Model" or "Animation" write
  // looks them up by name at that moment.
  PropsEnv() {
    folder.Write("Models/props/twobones.z3dt", Fixture("scene/twobones.z3dt"));
    WriteModel("props/slab");
    // The positions run from (-1, 2, 3) at 0 over (0, 4, 0) at 15 to (5, 0, 0) at 30. First and
    // last differ, so the bone's place tells which end of the animation it shows.
    folder.Write("Models/props/walk.zant",
                 "*BONE lower\r\n*LOCALPOS 0 -1 2 3\r\n*LOCALROT 0 0 90 0\r\n*LOCALPOS 15 0 4 0\r\n"
                 "*LOCALROT 15 0 0 0\r\n*LOCALPOS 30 5 0 0\r\n*LOCALROT 30 0 0 0\r\n");
    // Two keys here against three in "props/walk": the key count alone tells which file filled a
    // track.
    folder.Write("Models/props/twobones.zant", "*BONE lower\r\n*LOCALPOS 0 -7 0 0\r\n*LOCALPOS 15 0 0 7\r\n");
  }

  // The cast is unchecked, so Prop has to be the class that className spawns, or a base of it.
  template <class Prop>
  Prop* Spawn(const char* className) {
    return static_cast<Prop*>(world->SpawnEntity("prop", className));
  }
};

// Names are collected in node order, so one vector comparison checks count, names and order. An
// object without a loaded model gives an empty vector.
std::vector<std::string> NodeNames(ceStatic* prop) {
  std::vector<std::string> out;
  cAnimatedObject* object = prop->GetAnimatedObject();
  for (int32_t i = 0; i < object->GetNodeCount(); ++i) out.push_back(object->GetNode(i)->name.CStr());
  return out;
}

TEST(PropsTest, ModelWritesClearTheObjectAndLoadTheNamedFile) {
  struct Case {
    std::vector<const char*> writes;
    std::vector<std::string> nodes;
  };
  const Case cases[] = {
      {{"0"}, {}},
      {{""}, {}},
      {{"props/slab", "0"}, {}},
      {{"0", "props/slab"}, {"slab"}},
      {{"props/slab", "props/twobones"}, {"upper", "lower", "leg"}},
  };
  // A fresh world per case keeps the nodes left by one series of writes out of the next.
  for (const Case& c : cases) {
    PropsEnv env;
    auto* prop = env.Spawn<ceStatic>("STATIC");
    ASSERT_NE(prop->GetAnimatedObject(), nullptr);
    EXPECT_EQ(prop->GetAnimatedObject()->GetParent(), prop);
    std::string trace;
    for (const char* model : c.writes) {
      prop->SetStringProperty("Model", model);
      trace += std::string("\"") + model + "\" ";
    }
    EXPECT_EQ(NodeNames(prop), c.nodes) << trace;
    // The property reads back the last text written even when that text loads nothing: after
    // "props/slab" and then "0" it is "0".
    EXPECT_EQ(prop->GetStringProperty("Model"), c.writes.back()) << trace;
    // Only the animated object hangs under the prop.
    EXPECT_EQ(prop->GetChildCount(), 1) << trace;
  }
}

// The lower bone after one update: its translation and the keys of its tracks.
struct Pose {
  cVector3 at;
  cVector3 first;  // key 0 of animation 0
  cVector3 last;   // the last key of animation 0
  int32_t loopKeys;  // keys of animation 1
};

// The world moves on by one kStep before the bone is read, so calling this twice also lets time
// pass. The model must have a "lower" bone with two tracks, as neither lookup is checked. The
// positions are copied, so a Pose stays valid when the prop changes later.
Pose PoseOf(BoardEnv& env, ceAnimated* prop) {
  env.Step(kStep);
  cBone* lower = prop->GetAnimatedObject()->FindNode("lower");
  cAnimationTrack* shown = lower->GetTrack(0);
  cAnimationTrack* looped = lower->GetTrack(1);
  return Pose{lower->GetLocalMatrix().GetTranslation(), shown->GetKey(0).position,
              shown->GetKey(shown->GetKeyCount() - 1).position, looped->GetKeyCount()};
}

TEST(PropsTest, AnAnimatedPropStandsAtTheFirstPoseWhicheverPropertyComesFirst) {
  struct Case {
    bool animationFirst;
    int32_t loopKeys;  // the model-named file (2 keys) or "Animation" again (3)
  };
  for (const Case c : {Case{true, 2}, Case{false, 3}}) {
    SCOPED_TRACE(c.animationFirst ? "Animation, then Model" : "Model, then Animation");
    PropsEnv env;
    auto* prop = env.Spawn<ceAnimated>("ANIMATED");
    if (c.animationFirst) {
      prop->Execute("sp \"Animation\" \"props/walk\"");
      // "Animation" alone brings no nodes. Its name has to be remembered until "Model" supplies
      // the bones its tracks belong to.
      EXPECT_EQ(prop->GetAnimatedObject()->GetNodeCount(), 0);
      prop->Execute("sp \"Model\" \"props/twobones\"");
    } else {
      prop->Execute("sp \"Model\" \"props/twobones\"");
      prop->Execute("sp \"Animation\" \"props/walk\"");
    }
    const Pose pose = PoseOf(env, prop);
    EXPECT_EQ(pose.at, pose.first);
    EXPECT_EQ(pose.loopKeys, c.loopKeys);
    EXPECT_FALSE(prop->GetAnimatedObject()->IsAnimationPlaying());
    // Nothing plays by itself.
    env.Step(1.0f);
    EXPECT_EQ(PoseOf(env, prop).at, pose.first);

    prop->EndAnimation();
    const Pose ended = PoseOf(env, prop);
    EXPECT_EQ(ended.at, ended.last);
    // Guards the check above: if both end keys were equal, it would pass even with an EndAnimation
    // that does nothing.
    EXPECT_NE(ended.last, ended.first);
  }
}

TEST(PropsTest, AModelWithoutItsNamedAnimationLogsTheLoadersWarning) {
  PropsEnv env;
  auto* prop = env.Spawn<ceAnimated>("ANIMATED");
  prop->Execute("sp \"Animation\" \"props/walk\"");
  prop->Execute("sp \"Model\" \"props/slab\"");
  // The loader looks for an animation named like the model, and "props/slab" has none. The count
  // of 1 also rules out a second try that logs again.
  EXPECT_EQ(env.log.Count("Cannot find animation 'props/slab'."), 1);
  // A model without tracks: EndAnimation moves nothing.
  prop->EndAnimation();
  env.Step(kStep);
  EXPECT_EQ(NodeNames(prop), std::vector<std::string>{"slab"});
}

TEST(PropsTest, PrototypesOnlyStoreTheirModelAndAnimation) {
  PropsEnv env;
  for (const char* className : {"STATIC", "ANIMATED"}) {
    cBody* prototype = env.world->GetPrototype(className);
    prototype->Execute("sp \"Model\" \"props/twobones\"");
    // STATIC has no "Animation" property, so the write is made only where the prototype knows it.
    if (prototype->HasStringProperty("Animation")) prototype->Execute("sp \"Animation\" \"props/walk\"");
    // A spawned prop has one child, its animated object. A prototype has none, so the model name
    // is stored here without being loaded.
    EXPECT_EQ(prototype->GetChildCount(), 0) << className;
    EXPECT_EQ(prototype->GetModelCount(), 0) << className;
    EXPECT_EQ(prototype->GetStringProperty("Model"), "props/twobones") << className;
  }
}

TEST(PropsTest, StoredNumbersSurviveASaveAndAReload) {
  PropsEnv env;
  struct Case {
    const char* className;
    std::vector<std::pair<const char*, float>> values;
  };
  // The values differ from the defaults checked elsewhere, such as 1 for the play speeds and 100
  // for "Count". A copy that ignored the script would therefore fail.
  const Case cases[] = {
      {"ANIMATED", {{"MinPlaySpeed", 0.25f}, {"MaxPlaySpeed", 3.5f}}},
      {"FOLIAGECONTROL", {{"FunctionParam0", 7.0f}, {"FunctionParam1", -2.0f}, {"FunctionParam2", 0.5f}, {"Count", 12.0f}}},
  };
  for (const Case& c : cases) {
    cBody* original = env.world->SpawnEntity("original", c.className);
    for (const auto& [name, value] : c.values) original->SetProperty(name, value, 0);
    const std::string saved = original->SaveScript("", false).CStr();
    cBody* copy = env.world->SpawnEntity("copy", c.className);
    size_t start = 0;
    // Replays the script command by command. For "a\r\nb\r\n" the first hit is at 1 and runs "a";
    // start becomes 3, the next hit at 4 runs "b", and the search from 6 ends the loop. Text after
    // the last line end would not be run.
    for (size_t at = saved.find("\r\n"); at != std::string::npos; at = saved.find("\r\n", start)) {
      copy->Execute(saved.substr(start, at - start).c_str());
      start = at + 2;
    }
    // Exact comparison works because numbers such as 0.25 and 3.5 have short decimal forms and are
    // exact as floats, so the trip through text loses nothing.
    for (const auto& [name, value] : c.values) EXPECT_EQ(copy->GetProperty(name, 0), value) << name;
  }
}

TEST(PropsTest, AFoliageControlStartsWithItsDefaultsAndOnlyStoresWrites) {
  PropsEnv env;
  cBody* control = env.world->SpawnEntity("grass", "FOLIAGECONTROL");
  EXPECT_TRUE(control->IsInGroup("FoliageControls"));
  // Only spawned controls join the group; a prototype in it would be counted as foliage of the
  // level.
  EXPECT_FALSE(env.world->GetPrototype("FOLIAGECONTROL")->IsInGroup("FoliageControls"));
  struct Number {
    const char* name;
    int32_t id;
    float value;
  };
  const Number numbers[] = {{"Shape", 23, 0},        {"Count", 24, 100},        {"ShapeParam0", 25, 0},
                            {"ShapeParam1", 26, 0},  {"MinSize", 27, 5},        {"MaxSize", 28, 10},
                            {"Function", 30, 0},     {"FunctionParam0", 31, 0}, {"FunctionParam2", 33, 0},
                            {"Slot", 34, 0}};
  for (const Number& n : numbers) {
    EXPECT_EQ(control->GetProperty(n.name, 0), n.value) << n.name;
    EXPECT_EQ(control->FindProperty(n.name)->GetId(), n.id) << n.name;
  }
  EXPECT_EQ(control->GetStringProperty("Color"), "FFFFFFFF");
  // "zz" is no colour, yet it is kept as written: the property stores text and does not check it.
  control->Execute("sp \"Color\" \"zz\"");
  control->Execute("sp \"Shape\" 7");
  EXPECT_EQ(control->GetStringProperty("Color"), "zz");
  EXPECT_EQ(control->GetProperty("Shape", 0), 7.0f);
  EXPECT_EQ(control->GetModelCount(), 0);
  env.world->DeleteBody(control);
  // The control is gone by now, so the check goes through the group, which can still be fetched
  // when it is empty.
  cGroup* group = env.interpreter->GetGroup("FoliageControls");
  EXPECT_EQ(group->GetMemberCount(), 0);
}

TEST(PropsTest, ParticleHoldersAreMembersFromSpawnAndGiveTheWorldTheirSystem) {
  PropsEnv env;
  EXPECT_FALSE(env.world->GetPrototype("PARTICLEHOLDER")->IsInGroup("ParticleHolders"));
  auto* holder = static_cast<ceParticleHolder*>(env.world->SpawnEntity("ps_sparkle", "PARTICLEHOLDER"));
  EXPECT_TRUE(holder->IsInGroup("ParticleHolders"));
  // The holder's name alone is not enough: the lookup gives null until a system has been set.
  EXPECT_EQ(env.world->FindParticleSystem("ps_sparkle"), nullptr);
  auto* flow = new cpsFlow;
  holder->SetParticleSystem(flow);
  EXPECT_EQ(env.world->FindParticleSystem("ps_sparkle"), flow);
  EXPECT_EQ(holder->GetModelCount(), 1);
  // The systems given by name stay found when no holder bears the name.
  EXPECT_NE(env.world->FindParticleSystem("ps_smoke"), nullptr);
  env.world->DeleteBody(holder);
  EXPECT_EQ(env.interpreter->GetGroup("ParticleHolders")->GetMemberCount(), 0);
  // Deleting the holder must also end the lookup by its name, or callers would get a pointer to a
  // system whose holder is gone.
  EXPECT_EQ(env.world->FindParticleSystem("ps_sparkle"), nullptr);
}

}  // namespace
