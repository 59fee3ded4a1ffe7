// Actors: the class change at once and through the job thread, the properties of a class script
// and of a saved actor, the action rules with their blends, start times and sounds, the end of
// an action at fixed steps, the idle draw, and the level's state as each class shows it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "core/cJobHandler.h"
#include "core/cProperty.h"
#include "game/entities/ceCollectible.h"
#include "game/entities/ceLight.h"
#include "game/shell/cMenuInterface.h"
#include "platform/clock.h"
#include "tests/game/entities/ActorTestSupport.h"

namespace {

using entitytest::ActorEnv;
using entitytest::ColourOf;
using entitytest::PartMaterial;
using entitytest::Played;
using entitytest::SpineTrack;
using entitytest::TextureOf;

// A body's saved lines run against another body of its class.
void RunLines(cBody* body, const std::string& text) {
  // Blank pieces of the split text are skipped, so Execute is not handed an empty line. The lines
  // run in their saved order, which matters because a scale has to be set before the model it
  // applies to.
  for (const std::string& line : scripttest::SplitCrLf(text)) {
    if (!line.empty()) body->Execute(line.c_str());
  }
}

// False also when the figure has no skin, so a true result proves both that a skin exists and that
// it is fading.
bool FigureFading(ceActor* actor) {
  cSkin* skin = entitytest::FigureSkin(actor);
  return skin && skin->IsFading();
}

// Counts messages, not occurrences: a message that holds the text twice adds one.
int Mentions(const ActorEnv& env, const std::string& text) {
  int n = 0;
  for (const std::string& message : env.log.Messages()) n += message.find(text) != std::string::npos ? 1 : 0;
  return n;
}

// Flattens the sounds into one string, such as "sfx/actor_rival_hurt 1.000 1.00 0.5;", so that a
// single comparison covers names, order and number. The rounding to three, two and one decimals
// serves as the tolerance. No sounds give an empty string, which is how a row demands silence.
std::string Sounds(const std::vector<Played>& played) {
  std::string out;
  for (const Played& p : played) {
    char text[160];
    std::snprintf(text, sizeof text, "%s %.3f %.2f %.1f;", p.sound.c_str(), p.volume, p.pitch, p.pan);
    out += text;
  }
  return out;
}

// --- class change ---

TEST(ceActorTest, AClassChangeLoadsTheScriptAndStandsTheActorReady) {
  ActorEnv env;
  ceActor* actor = env.SpawnActor("enemy", "rival");
  // The text after << is evaluated just when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(env.log.Messages().empty()) << env.log.Messages().front();
  ASSERT_TRUE(actor->IsReady());
  EXPECT_FALSE(actor->IsHidden());
  EXPECT_EQ(actor->GetClassName(), "rival");
  cAnimatedObject* figure = actor->GetAnimatedObject();
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->GetParent(), actor);
  EXPECT_EQ(figure->GetNodeCount(), 7);
  // Standing, at the class's offsets, with the shadow three radii wide.
  EXPECT_EQ(figure->GetCurrentAnimation(), ceActor::kStand);
  EXPECT_EQ(figure->GetPosition(), cVector3(0.0f, 1.5f, -0.5f));
  EXPECT_FLOAT_EQ(actor->GetRadius(), 3.0f);
  EXPECT_FLOAT_EQ(actor->GetShadow()->GetWidth(), 9.0f);
  EXPECT_TRUE(actor->GetShadow()->IsVisible());
  // Every slot but the idle ("0" loads nothing); the token animations twice; only slot 0 loops.
  for (int32_t slot = 0; slot < ceActor::kSlotCount; ++slot) {
    SCOPED_TRACE(slot);
    cAnimationTrack* track = SpineTrack(actor, slot);
    if (slot == ceActor::kIdle) {
      EXPECT_EQ(track, nullptr);
      // The idle slot has no track, and going on would fail the null check below and end the test.
      continue;
    }
    // ASSERT rather than EXPECT, because the next line dereferences the track.
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->IsLooping(), slot == 0);
  }
  // 2 s of keys over each slot's divisor.
  const struct {
    int32_t slot;
    float length;
  } lengths[] = {{0, 1.3333f}, {4, 1.3333f}, {5, 1.0f}, {7, 2.0f}, {10, 1.0f}, {11, 0.6061f}, {14, 1.0f}, {17, 0.6061f}};
  // The expected lengths follow from divisors of 1.5, 2, 1 and 3.3: 2 / 1.5 = 1.3333, 2 / 2 = 1, 2
  // / 1 = 2 and 2 / 3.3 = 0.6061. The tolerance covers their four decimals.
  for (const auto& l : lengths) EXPECT_NEAR(SpineTrack(actor, l.slot)->GetLength(), l.length, 1e-3f) << l.slot;
  // The values the level reads stay in the store.
  EXPECT_FLOAT_EQ(actor->GetProperty("MaxMana"), 150.0f);
  EXPECT_FLOAT_EQ(actor->GetProperty("ChanceGood"), 25.0f);
  EXPECT_EQ(actor->GetStringProperty("NameText"), "ACTOR_RIVAL");
}

TEST(ceActorTest, AMissingClassScriptStillMakesTheActorReadyWithoutAFigure) {
  ActorEnv env;
  ceActor* actor = env.SpawnActor("enemy", "nobody");
  EXPECT_TRUE(actor->IsReady());
  EXPECT_EQ(actor->GetClassName(), "nobody");
  // The figure object itself exists and merely has no nodes, unlike an actor outside a world,
  // whose figure pointer is null.
  EXPECT_EQ(actor->GetAnimatedObject()->GetNodeCount(), 0);
  EXPECT_EQ(env.log.Count("File 'scripts/actors/nobody.zsc' not found."), 1);
  // It updates without a figure: actions end at once, a death removes it.
  actor->SetAction(ceActor::kDie);
  // One short step is enough here because there is no track whose remaining time has to run down.
  // With a model loaded, the same death keeps the actor for over 0.9 s.
  env.Step(0.05f);
  EXPECT_EQ(env.world->FindBody("enemy"), nullptr);
}

TEST(ceActorTest, ADeferredClassChangeRunsOnTheJobThreadWhileTheActorStaysHiddenAndStill) {
  ActorEnv env;
  // Declared after env and therefore destroyed before it, so the job handler is gone before the
  // world and the actors its jobs work on.
  cJobHandler jobs;
  auto* actor = static_cast<ceActor*>(env.world->SpawnEntity("enemy", "ACTOR"));
  // With false the class is in place when the call returns. The rival is the known starting state
  // that the queued change further down has to leave alone until it runs.
  ceActor::SetActorClass(actor, "rival", false);
  // Puts an action other than standing in force and lets the glow move, so that a refused action
  // and a halted glow can both be told from a fresh actor's values.
  actor->SetAction(ceActor::kHurtWeak);
  env.Step(0.1f);
  ceActor::SetActorClass(actor, "quillaven", true);
  // Queued, hidden and still at once, though the rival's model is in place.
  EXPECT_FALSE(actor->IsReady());
  EXPECT_TRUE(actor->IsHidden());
  EXPECT_EQ(actor->GetPendingJobs(), 1);
  EXPECT_EQ(actor->GetClassName(), "rival");
  // Nor does it take actions while the job thread rebuilds its figure.
  EXPECT_EQ(actor->SetAction(ceActor::kWin), ceActor::kHurtWeak);
  // Taken after the change was queued. The comparison in the loop is exact, since a value that
  // nobody writes stays identical to the last bit.
  const float glow = actor->GetGlow();
  // Frames go on meanwhile; the actor's glow stays as it was until the class is in place (a frame
  // after which the actor is still not ready cannot have updated it).
  for (int frames = 0; frames < 1000 && !actor->IsReady(); ++frames) {
    env.Step(0.01f);
    if (!actor->IsReady()) {
      EXPECT_EQ(actor->GetGlow(), glow);
    }
    // World time advances by the step above, but the job thread needs real time. A thousand rounds
    // of 5 ms give it at least 5 s before the ready check below fails.
    platform::SleepMs(5);
  }
  ASSERT_TRUE(actor->IsReady());
  EXPECT_EQ(actor->GetPendingJobs(), 0);
  EXPECT_EQ(actor->GetClassName(), "quillaven");
  EXPECT_FALSE(actor->IsHidden());
  // The hurt action from before the change is dropped and the new figure starts out standing.
  EXPECT_EQ(actor->GetAction(), ceActor::kStand);
  // The 1.2 is the ScaleFactor of the quillaven class, which shows that the new script ran before
  // its model was loaded.
  EXPECT_FLOAT_EQ(actor->GetAnimatedObject()->GetLoadScale(), 1.2f);
  EXPECT_EQ(actor->GetAnimatedObject()->GetNodeCount(), 7);
  // Once ready it updates again.
  env.Step(0.02f);
  EXPECT_NE(actor->GetGlow(), glow);
}

// Holds the job thread until released, so that jobs queue up behind it.
class cBlockingWorker : public cWorker {
 public:
  void DoJob(cJob*) override {
    // Tells the test that the job thread is inside this job. From then on nothing queued behind it
    // can start until released is set.
    running = true;
    while (!released) platform::SleepMs(1);
  }
  // Both flags are atomic because one thread writes them while the other polls them: the job
  // thread sets running and the test sets released.
  std::atomic<bool> running{false};
  std::atomic<bool> released{false};
};

TEST(ceActorTest, AnActorDeletedWithItsClassChangeQueuedIsNeverReachedByIt) {
  ActorEnv env;
  cJobHandler jobs;
  cBlockingWorker blocker;
  jobs.AddJob(&blocker, 0, "hold");
  // Waits at least 2 s at most for the job thread to be held. Without this, a class change could
  // already be running when its actor is deleted, and the test would no longer be about a queued
  // one.
  for (int i = 0; i < 2000 && !blocker.running; ++i) platform::SleepMs(1);
  ASSERT_TRUE(blocker.running);
  auto* doomed = static_cast<ceActor*>(env.world->SpawnEntity("enemy", "ACTOR"));
  auto* kept = static_cast<ceActor*>(env.world->SpawnEntity("player", "ACTOR"));
  ceActor::SetActorClass(doomed, "rival", true);
  ceActor::SetActorClass(kept, "quillaven", true);
  // The job in progress counts as well: the hold and the two class changes make 3.
  EXPECT_EQ(jobs.GetJobCount(), 3);
  env.world->DeleteBody(doomed);
  // The count drops as part of the deletion, while the job thread is still held, so the doomed
  // actor's job is withdrawn from the queue rather than skipped when its turn comes.
  EXPECT_EQ(jobs.GetJobCount(), 2);
  blocker.released = true;
  // No frame is stepped in this loop, so it is the job itself that makes the actor ready. The kept
  // actor was queued behind the doomed one, so its turn comes after the place where the withdrawn
  // job stood.
  for (int i = 0; i < 3000 && !kept->IsReady(); ++i) platform::SleepMs(1);
  EXPECT_TRUE(kept->IsReady());
  // An actor can be ready a moment before its job leaves the count, hence a second wait. It also
  // ensures that the job thread has finished with blocker, which is destroyed before jobs.
  for (int i = 0; i < 1000 && jobs.GetJobCount() > 0; ++i) platform::SleepMs(1);
  EXPECT_EQ(jobs.GetJobCount(), 0);
}

TEST(ceActorTest, OnlyCodeNamesTheClassWithoutRunningItsScript) {
  ActorEnv env;
  auto* actor = static_cast<ceActor*>(env.world->SpawnEntity("enemy", "ACTOR"));
  cCommand command;
  // The command carries the whole line, and the class name is taken from its second word: "x
  // rival" gives "rival".
  command.Set(false, "ACTOR", ceActor::kCmdSetClassName, "x rival");
  actor->ExecuteCommand(&command);
  EXPECT_TRUE(actor->IsReady());
  EXPECT_EQ(actor->GetClassName(), "rival");
  // The rival's script would have loaded a figure of 7 nodes, so 0 shows that the name was set
  // without it.
  EXPECT_EQ(actor->GetAnimatedObject()->GetNodeCount(), 0);
  // No script line names it.
  env.log.Clear();
  // The very text that worked as a command is refused as a script line, with one message in the
  // log cleared just before.
  actor->Execute("x rival");
  EXPECT_EQ(Mentions(env, "is not available"), 1);
}

// --- properties ---

TEST(ceActorTest, ASavedActorReadsBackIntoAFreshSpawnScaleFirst) {
  ActorEnv env;
  ceActor* actor = env.SpawnActor("enemy", "quillaven");
  actor->Execute("sp \"Position\" 3 4 0");
  // Copied into a string of its own, because the actor it came from is deleted before the text is
  // replayed.
  const std::string saved = actor->SaveScript("", false).CStr();
  // rfind with start 0 matches at the beginning alone, so this checks the first two lines and
  // their order. The scale must precede the model, since a model takes the scale in force when it
  // loads. 1.2000000477 is the float nearest to 1.2, written with ten decimals.
  EXPECT_EQ(saved.rfind("sp \"ScaleFactor\" 1.2000000477\r\nsp \"Model\" \"actors/duellist\"\r\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("sp \"WandColor\" \"40a0ff\""), std::string::npos);
  EXPECT_NE(saved.find("sp \"FavToken\" 0.0000000000"), std::string::npos);
  // No block for the figure: the model comes back from "Model".
  EXPECT_EQ(actor->SaveScript("", true).CStr(), saved);
  env.world->DeleteBody(actor);

  auto* copy = static_cast<ceActor*>(env.world->SpawnEntity("enemy", "ACTOR"));
  // The copy was spawned without a class, so everything checked below comes from the saved lines
  // and not from a class script.
  RunLines(copy, saved);
  // Saving again and comparing the whole text catches a property that is written but not read
  // back, without naming each one.
  EXPECT_EQ(copy->SaveScript("", false).CStr(), saved);
  EXPECT_TRUE(env.log.Messages().empty()) << env.log.Messages().front();
  cAnimatedObject* figure = copy->GetAnimatedObject();
  EXPECT_EQ(figure->name, "actors.duellist");
  EXPECT_EQ(figure->GetNodeCount(), 7);
  EXPECT_FLOAT_EQ(figure->GetLoadScale(), 1.2f);
  // A track in a high slot shows that the animations were restored along with the model.
  EXPECT_NE(SpineTrack(copy, 17), nullptr);
  EXPECT_EQ(copy->GetPosition(), cVector3(3, 4, 0));
}

TEST(ceActorTest, TheScaleAppliesToAModelLoadedAfterIt) {
  ActorEnv env;
  env.folder.Write("Scripts/actors/late.zsc", "sp \"Model\" \"actors/duellist\"\r\nsp \"ScaleFactor\" 2\r\n");
  ceActor* late = env.SpawnActor("enemy", "late");
  // The script names the model first, so it loads at 1, and the 2 that follows is stored without
  // rescaling it.
  EXPECT_FLOAT_EQ(late->GetAnimatedObject()->GetLoadScale(), 1.0f);
  EXPECT_FLOAT_EQ(late->GetProperty("ScaleFactor"), 2.0f);
  // A second model replaces the first: the figure's nodes are the new model's alone.
  env.WriteModel("actors/plain");
  late->Execute("sp \"Model\" \"actors/plain\"");
  cAnimatedObject* figure = late->GetAnimatedObject();
  EXPECT_FLOAT_EQ(figure->GetLoadScale(), 2.0f);
  // The first model had 7 nodes. A leftover from it would show here, in the search for "spine" or
  // in the child count.
  EXPECT_EQ(figure->GetNodeCount(), 1);
  EXPECT_EQ(figure->FindNode("spine"), nullptr);
  EXPECT_EQ(figure->GetChildCount(), 1);
  EXPECT_EQ(figure->name, "actors.plain");
}

TEST(ceActorTest, WandColoursReadBackAsLowerCaseHexadecimalAlsoBeforeSpawning) {
  ActorEnv env;
  cBody* prototype = env.world->GetPrototype("ACTOR");
  const struct {
    const char* written;
    const char* read;
    // The text is parsed to a number and written back from it, so leading zeros are lost: "00c0e8"
    // becomes 0xC0E8 and reads back as "c0e8".
    ARGB value;
  } rows[] = {{"ff8030", "ff8030", 0xFF8030u}, {"FF8030", "ff8030", 0xFF8030u}, {"00c0e8", "c0e8", 0xC0E8u}, {"", "0", 0u}};
  ceActor* spawned = env.SpawnActor("enemy", "rival");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.written);
    // The prototype stands for an actor outside a world, the other for one inside it. The colours
    // must behave alike in both, as they need no figure.
    for (ceActor* actor : {static_cast<ceActor*>(prototype), spawned}) {
      actor->SetStringProperty("WandColor", row.written);
      actor->SetStringProperty("WandColorBright", row.written);
      EXPECT_EQ(actor->GetStringProperty("WandColor"), row.read);
      EXPECT_EQ(actor->GetStringProperty("WandColorBright"), row.read);
      EXPECT_EQ(actor->GetWandColor(), row.value);
      EXPECT_EQ(actor->GetWandColorBright(), row.value);
    }
  }
  // The rest waits for the world: an actor outside one has no figure to load into.
  prototype->Execute("sp \"Model\" \"actors/duellist\"");
  EXPECT_EQ(static_cast<ceActor*>(prototype)->GetAnimatedObject(), nullptr);
  EXPECT_TRUE(env.log.Messages().empty()) << env.log.Messages().front();
}

TEST(ceActorTest, TheFavouriteTokenDressesTheGlitterAndAnUnknownKindCountsAsNone) {
  ActorEnv env;
  ceActor* actor = env.SpawnActor("enemy", "rival");
  cSprite* glitter = actor->GetFavouriteGlitter();
  EXPECT_EQ(TextureOf(glitter), "tokens/token_c_leaf_glitter");
  // The top byte is the alpha, 0x40 or about a quarter, and the lower three carry the token's
  // colour.
  EXPECT_EQ(glitter->GetColor(), 0x4060E040u);
  for (float none : {-1.0f, 7.0f, 99.0f}) {
    SCOPED_TRACE(none);
    // A real kind is set first in each round. Otherwise the transparent picture of the previous
    // round would still be there, and a setter that ignored unknown values would pass.
    actor->SetProperty("FavToken", 2.0f, 0);
    actor->SetProperty("FavToken", none, 0);
    EXPECT_EQ(TextureOf(glitter), "gui/main/maingui_transparent");
  }
  // Kind 0 is a real token, not a marker for none, and it also shows that the glitter recovers
  // after an unknown kind.
  actor->SetProperty("FavToken", 0.0f, 0);
  EXPECT_EQ(TextureOf(glitter), "tokens/token_a_fire_glitter");
  EXPECT_EQ(glitter->GetColor(), 0x40FF5020u);
}

TEST(ceActorTest, TheClassMaterialsDressTheirPartsWithTheClothesByClass) {
  ActorEnv env;
  const std::string m0 = "SYSTEM/lighted", m1 = "SYSTEM/blendedlighted", m2 = "SYSTEM/lightedbright";
  const struct {
    const char* actorClass;
    std::string clothes;
  } rows[] = {{"quillaven", m2}, {"witch", m2}, {"wingeddemon", m0}, {"wingeddemon_chief", m1}, {"rival", m1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.actorClass);
    // The quillaven class has a script of its own. The others get one modelled on the rival's, so
    // a difference in their clothes comes from the class name. "wingeddemon" and
    // "wingeddemon_chief" expect different materials, so sharing the beginning of a name is not
    // enough.
    if (std::string(row.actorClass) != "quillaven") env.WriteClassLikeRival(row.actorClass);
    ceActor* actor = env.SpawnActor(row.actorClass, row.actorClass);
    EXPECT_EQ(PartMaterial(actor, "clothes"), row.clothes);
    EXPECT_EQ(PartMaterial(actor, "hair"), m1);
    EXPECT_EQ(PartMaterial(actor, "eyes"), m2);
    EXPECT_EQ(PartMaterial(actor, "wand_a_crystal"), "SYSTEM/n_crystal_01");
    EXPECT_EQ(PartMaterial(actor, "skin"), m0);
  }
}

// --- actions ---

struct Sound {
  std::string name;
  float volume;
  float pitch;
  // Negative is left: the heroine's sounds sit at -0.5 and the other classes' at 0.5.
  float pan;
};

TEST(ceActorTest, ActionsFollowTheirRulesWithTheirBlendsStartTimesAndSounds) {
  const struct {
    const char* what;
    const char* actorClass;
    int32_t before;   // -1: none
    int32_t request;
    int32_t action;   // in force afterwards
    float startTime;  // of the blended slot's track; -1: not looked at
    // The order counts, because the lists are compared as joined text. An empty list means that
    // the request must stay silent.
    std::vector<Sound> sounds;
    bool frozen = false;
    bool menuOpen = false;
  } rows[] = {
      {"weak hit", "rival", -1, 5, 5, 0.0f, {{"sfx/actor_rival_hurt", 1.0f, 1.0f, 0.5f}}},
      {"a second weak hit is hard", "rival", 5, 5, 6, 0.0f, {{"sfx/actor_rival_hurthard", 1.0f, 1.0f, 0.5f}}},
      {"a hit on a frozen side is quiet", "rival", -1, 5, 5, 0.0f, {}, true},
      {"near push", "rival", -1, 10, 10, 0.6f, {{"sfx/actor_rival_push2", 1.0f, 1.0f, 0.5f}}},
      {"a repeated near push plays the copy", "rival", 10, 10, 14, 0.6f, {{"sfx/actor_rival_push2", 1.0f, 1.0f, 0.5f}}},
      {"a repeated far push plays the copy", "rival", 13, 13, 17, 0.2f, {{"sfx/actor_rival_push", 1.0f, 1.0f, 0.5f}}},
      {"the same idle twice", "rival", 1, 1, 1, -1.0f, {}},
      {"a win is final", "rival", 3, 5, 3, -1.0f, {}},
      {"a death is final", "rival", 4, 3, 4, -1.0f, {}},
      {"a power-up holds against a hit", "rival", 7, 5, 7, -1.0f, {}},
      {"a power-up holds against a push", "rival", 8, 10, 8, -1.0f, {}},
      {"a win ends a power-up", "rival", 9, 3, 3, 0.0f, {{"sfx/actor_rival_roar", 1.0f, 1.0f, 0.5f}}},
      {"a death ends a power-up", "rival", 7, 4, 4, 0.0f, {{"sfx/actor_rival_die", 1.0f, 1.0f, 0.5f}}},
      {"power-up", "rival", -1, 8, 8, 0.0f, {{"sfx/actor_rival_attack", 1.0f, 1.0f, 0.5f}}},
      {"the heroine on the left", "quillaven", -1, 6, 6, 0.0f, {{"sfx/actor_quillaven_hurthard", 1.0f, 1.0f, -0.5f}}},
      {"winged hit", "wingeddemon_med", -1, 5, 5, 0.0f,
       {{"sfx/actor_wingeddemon_med_hurt", 1.0f, 1.0f, 0.5f}, {"sfx/actor_wingeddemon_push", 0.5f, 0.7f, 0.5f}}},
      {"winged push", "wingeddemon_med", -1, 11, 11, 0.2f, {{"sfx/actor_wingeddemon_med_push", 0.5f, 1.0f, 0.5f}}},
      {"winged idle", "wingeddemon_med", -1, 1, 1, -1.0f, {{"sfx/actor_wingeddemon_wings_idle", 0.5f, 1.0f, 0.5f}}},
      {"winged idle under the menu", "wingeddemon_med", -1, 1, 1, -1.0f, {}, false, true},
      {"winged power-up", "wingeddemon_med", -1, 9, 9, 0.0f,
       {{"sfx/actor_wingeddemon_med_attack", 1.0f, 1.0f, 0.5f}, {"sfx/actor_wingeddemon_wings_idle", 0.5f, 0.7f, 0.5f}}},
  };
  ActorEnv env;
  cMenuInterface menu;
  env.game->SetMenu(&menu);
  // Clearing matters because each row below expects an empty log.
  env.log.Clear();  // the menu's own texts and pictures are missing here
  env.WriteClassLikeRival("wingeddemon_med");
  for (const char* actorClass : {"rival", "quillaven", "wingeddemon_med"}) env.WriteClassSounds(actorClass);
  env.WriteSound("sfx/actor_wingeddemon_push");
  env.WriteSound("sfx/actor_wingeddemon_wings_idle");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Set in every row, not just where the menu is open, so that one row's backdrop does not carry
    // over into the next.
    menu.SetBackdrop(row.menuOpen ? 1.0f : 0.0f, 0.0f);
    ceActor* actor = env.SpawnActor("actor", row.actorClass);
    // Brings the actor into the earlier action by the same call that is under test, and before the
    // freeze timer is set, so the freeze bears on the request alone.
    if (row.before >= 0) actor->SetAction(row.before);
    // Silences what the spawn and the earlier action started, leaving just the request's sounds to
    // be compared.
    env.StopSounds();
    env.level->SetPlayerFreezeTimer(row.frozen ? 1.0f : 0.0f);
    // SetAction returns the action in force, which need not be the one asked for: a weak hit (5)
    // during a weak hit gives 6, a near push (10) repeated gives 14, and a hit after a win leaves
    // 3.
    EXPECT_EQ(actor->SetAction(row.request), row.action);
    EXPECT_EQ(actor->GetAction(), row.action);
    if (row.startTime >= 0.0f) {
      // Looked at just in rows where a new animation starts. A refused request has no start time
      // to check.
      EXPECT_EQ(actor->GetAnimatedObject()->GetAnimation(), row.action);
      ASSERT_NE(SpineTrack(actor, row.action), nullptr);
      EXPECT_NEAR(SpineTrack(actor, row.action)->GetTime(), row.startTime, 1e-6f);
    }
    std::string wanted;
    // The expected sounds pass through the same formatter as the played ones, so both sides are
    // rounded alike.
    for (const Sound& s : row.sounds) wanted += Sounds({{s.name, s.volume, s.pitch, s.pan}});
    EXPECT_EQ(Sounds(env.Playing()), wanted);
    if (row.action == ceActor::kHurtHard) {
      EXPECT_FLOAT_EQ(actor->GetHurtSoundHold(), 1.0f);
    }
    EXPECT_TRUE(env.log.Messages().empty()) << env.log.Messages().front();
    // Each row needs a fresh actor, since a win or a death would refuse the next row's request.
    env.world->DeleteBody(actor);
  }
  // The menu is declared after env and destroyed before it, so the game must let go of the pointer
  // while it is still valid.
  env.game->SetMenu(nullptr);
}

TEST(ceActorTest, TheHeroinesPushesSoundAtARandomVolumeAndPowerUpsPlayFastOutsideACinematic) {
  ActorEnv env;
  env.WriteClassSounds("quillaven");
  ceActor* heroine = env.SpawnActor("player", "quillaven");
  // A second generator started from the actor's state yields the draws the actor is about to make,
  // without using them up. It must be taken after the spawn and before the action.
  cRandom replica(heroine->GetRandomState());
  // The volume lies between 0.5 and 1: a draw of 0.4, for instance, gives 0.7.
  const float volume = 0.5f + 0.5f * replica.NextFraction();
  heroine->SetAction(ceActor::kTokenRightClose);
  // ASSERT, because the lines below index the first sound.
  ASSERT_EQ(env.Playing().size(), 1u);
  EXPECT_FLOAT_EQ(env.Playing()[0].volume, volume);
  EXPECT_EQ(env.Playing()[0].sound, "sfx/actor_quillaven_push2");
  EXPECT_FLOAT_EQ(heroine->GetGlowTarget(), 1.3f);
  // A power-up lights the favourite glitter for 4 s and plays at twice its speed...
  heroine->SetAction(ceActor::kPowerUpFront);
  // Exactly 4, as no frame has run since the action began.
  EXPECT_FLOAT_EQ(heroine->GetFavouriteGlowTimer(), 4.0f);
  EXPECT_FLOAT_EQ(SpineTrack(heroine, ceActor::kPowerUpFront)->GetSpeed(), 2.0f);
  // ... or at its own during a cinematic.
  ceActor* rival = env.SpawnActor("enemy", "rival");
  env.world->GetInterface()->SetCinematicMode(true, true);
  rival->SetAction(ceActor::kPowerUpOver);
  EXPECT_FLOAT_EQ(SpineTrack(rival, ceActor::kPowerUpOver)->GetSpeed(), 1.0f);
  // Without a level nothing starts.
  ceActor* idle = env.SpawnActor("third", "rival");
  // The level is taken away after the spawn, so the actor is fully loaded and the refusal comes
  // from the missing level alone.
  env.game->SetLevel(nullptr);
  EXPECT_EQ(idle->SetAction(ceActor::kHurtWeak), 0);
  EXPECT_EQ(idle->GetAnimatedObject()->GetAnimation(), ceActor::kStand);
  EXPECT_FALSE(idle->IsActionRunning());
}

TEST(ceActorTest, AnActionBlendsInEndsNearItsEndAndBlendsBackToStanding) {
  ActorEnv env;
  ceActor* actor = env.SpawnActor("enemy", "rival");
  cAnimatedObject* figure = actor->GetAnimatedObject();
  cBone* spine = figure->FindNode("spine");
  actor->SetAction(ceActor::kHurtWeak);  // 1 s long
  EXPECT_FLOAT_EQ(actor->GetGlowTarget(), 0.9f);
  // The 0.3 s blend in, the end with less than 0.4 s left, the 0.4 s blend back to standing.
  const int blendedIn = env.StepUntil([&] { return !spine->IsBlending(); }, 200);
  // The step count times the 0.01 s step gives the elapsed time. The tolerance allows about one
  // step of rounding either way.
  EXPECT_NEAR(blendedIn * 0.01f, 0.3f, 0.015f);
  EXPECT_EQ(spine->GetCurrentAnimation(), ceActor::kHurtWeak);
  const int ended = blendedIn + env.StepUntil([&] { return !actor->IsActionRunning(); }, 200);
  // The track is 1 s long and starts at 0, so less than 0.4 s is left from 0.6 s on.
  EXPECT_NEAR(ended * 0.01f, 0.6f, 0.025f);
  // The action number outlasts the action. While the figure blends back it still reads as the hit,
  // and it turns to standing when that blend is done, at about 0.6 + 0.4 = 1 s.
  EXPECT_EQ(actor->GetAction(), ceActor::kHurtWeak);
  const int stands = ended + env.StepUntil([&] { return actor->GetAction() == ceActor::kStand; }, 200);
  EXPECT_NEAR((stands - ended) * 0.01f, 0.4f, 0.025f);
  EXPECT_EQ(spine->GetCurrentAnimation(), ceActor::kStand);
  EXPECT_FALSE(spine->IsBlending());
  EXPECT_FLOAT_EQ(actor->GetGlowTarget(), 0.85f);
}

TEST(ceActorTest, ADeathRemovesTheActorAndAWinHoldsItsPose) {
  ActorEnv env;
  env.WriteClassSounds("rival");
  ceActor* loser = env.SpawnActor("enemy", "rival");
  ceActor* winner = env.SpawnActor("player", "rival");
  // The first argument is the player and the second the enemy, so the loser is the one
  // GetEnemyActor must forget.
  env.world->SetActors(winner, loser);
  loser->SetAction(ceActor::kDie);  // 1.33 s long
  winner->SetAction(ceActor::kWin);
  // The material changes as soon as the death begins, together with the start of the fade.
  EXPECT_EQ(PartMaterial(loser, "clothes"), "SYSTEM/v_blendedlighted");
  EXPECT_TRUE(FigureFading(loser));
  // Removed (and deleted by the world) once less than 0.4 s of the death is left.
  env.Step(0.9f);
  // At 0.9 s there are 1.3333 - 0.9 = 0.4333 s left, still above the limit. At 0.96 s it is 0.3733
  // and the actor goes. ASSERT guards the next line, which would otherwise use a deleted body.
  ASSERT_EQ(env.world->FindBody("enemy"), loser);
  EXPECT_FALSE(loser->IsRemoved());
  env.Step(0.06f);
  EXPECT_EQ(env.world->FindBody("enemy"), nullptr);
  EXPECT_EQ(env.world->GetEnemyActor(), nullptr);
  env.Step(3.0f);
  // Unlike a hit, a win does not return to standing, and unlike a death, it does not remove the
  // actor. It stays the running action.
  EXPECT_EQ(winner->GetAction(), ceActor::kWin);
  EXPECT_TRUE(winner->IsActionRunning());
  EXPECT_FALSE(winner->IsRemoved());
}

TEST(ceActorTest, IdleActionsComeAtThreeToTenSecondsAndTheHeroineMeditatesAtThirtyFivePercent) {
  int meditations = 0, idles = 0;
  for (uint32_t seed : {4242u, 17u, 99u, 123456u, 7u, 31337u, 2024u, 555u}) {
    SCOPED_TRACE(seed);
    ActorEnv env;
    // Has to come before the spawns, because the actors' generators take their seed from the tick
    // count. Fixing it makes every run repeat the same draws.
    platform::FixTickCount(seed);
    ceActor* heroine = env.SpawnActor("player", "quillaven");
    ceActor* rival = env.SpawnActor("enemy", "rival");
    cRandom replica(heroine->GetRandomState());
    // The first draw sets the wait and the second the kind of idle, and the replica must draw in
    // that order. A first draw of 0.5, for instance, means 6.5 s.
    const float wait = 3.0f + 7.0f * replica.NextFraction();
    const bool meditates = replica.NextFraction() < 0.35f;
    // 1001 steps are 10.01 s, just past the longest possible wait of 10 s.
    const int frames = env.StepUntil([&] { return heroine->GetAction() != ceActor::kStand; }, 1001);
    EXPECT_NEAR(frames * 0.01f, wait, 0.015f);
    EXPECT_EQ(heroine->GetAction(), meditates ? ceActor::kMeditate : ceActor::kIdle);
    EXPECT_FLOAT_EQ(heroine->GetGlowTarget(), meditates ? 1.2f : 0.75f);
    // The same seed, the same wait for the rival, who only ever idles.
    EXPECT_EQ(rival->GetAction(), ceActor::kIdle);
    (meditates ? meditations : idles) += 1;
  }
  // Guards the choice of seeds: unless both outcomes occur, one of the two branches above would go
  // untested.
  EXPECT_GT(meditations, 0);
  EXPECT_GT(idles, 0);
}

// --- the level's state ---

TEST(ceActorTest, TheLevelsStateDecidesEachClasssEffectAndWhetherItSteers) {
  enum Level { kSpell13, kEnemyFrozenByPowerUp, kEnemyFrozen, kHeroineFrozen, kSpell9, kSpell9Charged, kNothing };
  const struct {
    const char* what;
    Level level;
    bool heroine;
    ceActor::EffectState state;
    bool steers;
    float steam, burst, mist;  // emission rates
  } rows[] = {
      {"spell 13, heroine", kSpell13, true, ceActor::kEffectFireSteam, true, 250, 0, 0},
      {"spell 13, rival", kSpell13, false, ceActor::kEffectSpellBurst13, true, 0, 450, 15},
      {"her power-up freezes the enemy, heroine", kEnemyFrozenByPowerUp, true, ceActor::kEffectPowerUpMist, true, 0, 0, 10},
      {"her power-up freezes the enemy, rival", kEnemyFrozenByPowerUp, false, ceActor::kEffectFrozen, false, 0, 0, 10},
      {"the enemy frozen, heroine", kEnemyFrozen, true, ceActor::kEffectThawing, true, 0, 0, 0},
      {"the heroine frozen, heroine", kHeroineFrozen, true, ceActor::kEffectFrozen, false, 0, 0, 10},
      {"the heroine frozen, rival", kHeroineFrozen, false, ceActor::kEffectThawing, true, 0, 0, 0},
      {"spell 9 charging, heroine", kSpell9, true, ceActor::kEffectThawing, true, 0, 0, 0},
      {"spell 9 charging, rival", kSpell9, false, ceActor::kEffectSpellBurst9, true, 0, 450, 15},
      {"spell 9 charged, rival", kSpell9Charged, false, ceActor::kEffectThawing, true, 0, 0, 0},
      {"nothing, heroine", kNothing, true, ceActor::kEffectThawing, true, 0, 0, 0},
      {"nothing, rival", kNothing, false, ceActor::kEffectThawing, true, 0, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ActorEnv env;
    cLevel& level = *env.level;
    switch (row.level) {
      case kSpell13: level.SetEnemySpell(13, 5.0f); break;
      case kEnemyFrozenByPowerUp:
        level.SetEnemyFreezeTimer(5.0f);
        // The freeze timer is the same as for the plainly frozen enemy. The target mode is what
        // marks the freeze as the work of her power-up and changes the expected effects.
        level.SetTargetMode(2, 0);
        break;
      case kEnemyFrozen: level.SetEnemyFreezeTimer(5.0f); break;
      case kHeroineFrozen: level.SetPlayerFreezeTimer(5.0f); break;
      case kSpell9:
      case kSpell9Charged:
        level.SetEnemySpell(9, 5.0f);
        // 150 is the rival's MaxMana. At 149 the spell is still charging and shows its burst; at
        // 150 it counts as charged and the burst is gone.
        level.SetProperty("Save_EnemyMana", row.level == kSpell9 ? 149.0f : 150.0f, 0);
        break;
      case kNothing: break;
    }
    ceActor* actor = env.SpawnActor("actor", row.heroine ? "quillaven" : "rival");
    // Something to face, off to the side.
    cBody* target = env.world->SpawnEntity("target", "ARROW");
    target->SetPositionXYZ(50.0f, 0.0f, 0.0f);
    actor->SetFaceTarget(target);
    env.Step(0.01f);
    EXPECT_EQ(actor->GetEffectState(), row.state);
    // An actor starts out facing (0, 1, 0), so x stays 0 unless it turns. One step towards the
    // target at x = 50 already takes a free actor past 0.1, while a frozen one does not turn.
    EXPECT_EQ(actor->GetDirection().x > 0.1f, row.steers);
    EXPECT_FLOAT_EQ(actor->GetSteamEmitter().GetRate(), row.steam);
    EXPECT_FLOAT_EQ(actor->GetBurstEmitter().GetRate(), row.burst);
    EXPECT_FLOAT_EQ(actor->GetMistEmitter().GetRate(), row.mist);
  }
  // Without a level no state applies and the actor stays where and as it is, still animated.
  ActorEnv env;
  ceActor* actor = env.SpawnActor("actor", "rival");
  env.game->SetLevel(nullptr);
  // Gives the actor somewhere to turn, so that the unchanged direction below means it did not
  // steer, not that it had no reason to.
  actor->SetTargetDirection(cVector3(1, 0, 0));
  const float time = SpineTrack(actor, 0)->GetTime();
  env.Step(0.1f);
  EXPECT_EQ(actor->GetEffectState(), ceActor::kEffectNone);
  EXPECT_EQ(actor->GetDirection(), cVector3(0, 1, 0));
  // The track still moves on, so the missing level stops the effects and the steering but not the
  // animation.
  EXPECT_NE(SpineTrack(actor, 0)->GetTime(), time);
}

TEST(ceActorTest, TheFaceTargetIsForgottenWhenItsBodyIsDeleted) {
  ActorEnv env;
  ceActor* actor = env.SpawnActor("actor", "rival");
  cBody* target = env.world->SpawnEntity("target", "ARROW");
  actor->SetFaceTarget(target);
  env.world->DeleteBody(target);
  EXPECT_EQ(actor->GetFaceTarget(), nullptr);
  // A frame after the deletion makes the actor update without a target, which would go wrong if it
  // still held the old pointer.
  env.Step(0.02f);
}

}  // namespace

namespace {

TEST(ceActorTest, AProjectileArrivingHurtsTheActorItReachesHarderFromStrengthFour) {
  for (int32_t strength : {2, 4}) {
    SCOPED_TRACE(strength);
    ActorEnv env;
    ceActor* enemy = env.SpawnActor("enemy", "rival");
    env.world->SetActors(nullptr, enemy);
    auto* orb = static_cast<ceCollectible*>(env.world->SpawnEntity("orb", "COLLECTIBLE"));
    orb->SetClassID(ceCollectible::kProjectile);
    // For a projectile the sub-index carries the strength, which decides between the two hurt
    // actions.
    orb->SetSubIndex(strength);
    orb->Launch(cVector3(20, 0, 0), cVector3(), enemy, 0.5f, ceCollectible::kStraight);
    // The step of 0.6 s outlasts the 0.5 given at launch, so the projectile arrives within it. The
    // test does not call SetAction itself: the hit comes from the arrival.
    env.Step(0.6f);
    EXPECT_EQ(enemy->GetAction(), strength >= 4 ? ceActor::kHurtHard : ceActor::kHurtWeak);
  }
}

TEST(ceActorTest, AWinFlashesTheProjectileLight) {
  ActorEnv env;
  // The light is not handed to the winner, which has to reach it through the world, so it must be
  // spawned before the win.
  auto* light = static_cast<ceLight*>(env.world->SpawnEntity("ProjectileLight", "LIGHT"));
  ceActor* winner = env.SpawnActor("player", "rival");
  env.world->SetActors(winner, nullptr);
  // A zero start is needed for the check after the win to prove that the win caused the flash.
  ASSERT_FLOAT_EQ(light->GetFlashLeft(), 0.0f);
  winner->SetAction(ceActor::kWin);
  EXPECT_GT(light->GetFlashLeft(), 0.0f);
}

}  // namespace
