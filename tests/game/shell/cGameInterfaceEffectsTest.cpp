// The in-game interface's effects on a world, in frames of 0.1 s (recording device, silent sound,
// fixed tick seed): the frozen mana frame, the crystal flash, the talk text's arrival and pulse,
// the story glows and streams, the vial orbs' drops and trails, the crystal icons on the shared
// emitters, the task blink and the steam's spin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/Maths.h"
#include "core/cInterpreter.h"
#include "scene/cParticleSystem.h"
#include "scene/cSprite.h"
#include "tests/game/shell/GameInterfaceFrameProbe.h"
#include "tests/game/shell/HudEnv.h"

namespace {

using hudtest::HudEnv;

struct Sound {
  std::string name;
  float volume;
  float pitch;
};

// The sounds started since the last call, with their volume and pitch.
std::vector<Sound> Sounds(HudEnv& env) {
  std::vector<Sound> out;
  for (int32_t i = 1; i < 32; ++i) {
    cSoundChannel* channel = env.sound->GetChannel(i);
    if (!channel || !channel->IsPlaying() || !channel->GetSound()) continue;
    out.push_back({channel->GetSound()->name.CStr(), channel->GetVolume(), channel->GetPitch()});
    channel->Stop();
  }
  return out;
}

// A particle system nothing updates: what an emitter puts into it stays, to be counted.
struct Sink {
  Sink() { system->Resize(2000); }
  int32_t Alive() const {
    int32_t n = 0;
    for (int32_t i = 0; i < system->GetCapacity(); ++i) n += system->IsAlive(i) ? 1 : 0;
    return n;
  }
  std::vector<cParticle> Particles() const {
    std::vector<cParticle> out;
    for (int32_t i = 0; i < system->GetCapacity(); ++i) {
      if (system->IsAlive(i)) out.push_back(system->GetParticle(i));
    }
    return out;
  }
  std::unique_ptr<cpsDynamic> system = std::make_unique<cpsDynamic>();
};

// A panel's centre on the screen, through its parent.
cVector3 CentreOn(const ciImagePanel* panel, const cInterfaceObject* parent) {
  return cVector3(panel->GetX() + parent->GetX() + panel->GetWidth() * 0.5f,
                  panel->GetY() + parent->GetY() + panel->GetHeight() * 0.5f, 0.0f);
}

ARGB Alpha(int32_t a) { return (static_cast<ARGB>(a) << 24) | 0x00FFFFFFu; }

TEST(cGameInterfaceEffectsTest, TheFrozenFrameShowsWhileTheEnemyIsHeld) {
  HudEnv env;
  cGameInterfaceFrameProbe frame{env.hud()};
  ciImagePanel* frozen = env.probe().Panel("manaFrozenFrame");
  env.level->SetEnemyFreezeTimer(3.0f);
  env.Frames(1);
  EXPECT_TRUE(frame.frozen());
  EXPECT_EQ(frozen->GetFadeTarget(), 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(frozen->GetFadeDuration(), 1.0f);
  env.Frames(10);
  EXPECT_EQ(frozen->GetColor(), 0xFFFFFFFFu);

  env.level->SetEnemyFreezeTimer(0.0f);
  env.Frames(1);
  EXPECT_FALSE(frame.frozen());
  EXPECT_EQ(frozen->GetFadeTarget(), 0x00FFFFFFu);
  EXPECT_FLOAT_EQ(frozen->GetFadeDuration(), 2.0f);
  env.Frames(20);
  EXPECT_TRUE(frozen->IsHidden());
}

// The level_1_03 crystal (the third) flies in from the bottom right while the bar shows.
TEST(cGameInterfaceEffectsTest, ACrystalFlashSparklesBurstsOnceBlinksAndHidesTheBarAtFiveSeconds) {
  struct Row {
    const char* name;
    int32_t configuredWidth;
    float rate;
    int32_t burst;
  };
  const Row rows[] = {{"full quality", 0, 100.0f, 300}, {"small screen: halved", 800, 50.0f, 150}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Sink sink;
    HudEnv env(960, 600, row.configuredWidth);
    cGameInterfaceProbe p = env.probe();
    cpeSimplePointEmitter& stars = p.StarsEmitter(0);
    stars.AddSystem(sink.system.get());
    env.level->SetLevelName("level_1_03");
    env.level->SetStringProperty("CrystalImage", "progress_crystal_a_02");
    env.level->SetProperty("CrystalX", 150.0f, 0);
    env.level->SetProperty("CrystalY", 160.0f, 0);
    env.hud()->ShowProgressBar(true);
    ASSERT_EQ(p.CrystalFlashIndex(), 2);
    ciImagePanel* bar = p.Panel("progressBar");
    ciImagePanel* glow = p.Panel("progressCrystalGlow");
    Sounds(env);

    int frames = 0, bursts = 0;
    while (p.CrystalFlashTimer() != 0.0f && frames < 60) {
      const float before = p.CrystalFlashTimer();
      const cVector3 centre = CentreOn(p.Crystal(2), bar);
      const int32_t alive = sink.Alive();
      env.Frames(1);
      ++frames;
      const float t = p.CrystalFlashTimer() == 0.0f ? before - 0.1f : p.CrystalFlashTimer();
      const int32_t born = sink.Alive() - alive;
      const std::vector<Sound> sounds = Sounds(env);
      if (t > 2.5f) {
        // Rising sparkles at the crystal's centre as it flies.
        EXPECT_FLOAT_EQ(stars.GetRate(), row.rate);
        EXPECT_EQ(born, static_cast<int32_t>(row.rate / 10.0f));
        EXPECT_NEAR(stars.GetPosition().x, centre.x, 1e-3f);
        EXPECT_NEAR(stars.GetPosition().y, centre.y, 1e-3f);
        EXPECT_TRUE(sounds.empty());
        continue;
      }
      EXPECT_FLOAT_EQ(stars.GetRate(), 0.0f);
      if (before > 2.5f) {
        ++bursts;
        EXPECT_EQ(born, row.burst);
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].name, "sfx/field_chainwarning");
        EXPECT_FLOAT_EQ(sounds[0].volume, 0.45f);
        EXPECT_FLOAT_EQ(sounds[0].pitch, 0.7f);
      } else {
        EXPECT_EQ(born, 0);
        EXPECT_TRUE(sounds.empty());
      }
      // Blinking four times a second until the end, where the glow starts fading out.
      if (p.CrystalFlashTimer() != 0.0f) {
        EXPECT_EQ(glow->GetColor(), Alpha(TruncToInt(std::sin((5.0f - t) * 8.0f * kPi) * 96.0f + 128.0f)));
      }
    }
    EXPECT_EQ(bursts, 1);
    EXPECT_GE(frames, 50);
    EXPECT_LE(frames, 51);
    // At 5 s the bar goes away.
    EXPECT_EQ(bar->GetFadeTarget(), 0x00000000u);
    EXPECT_TRUE(bar->IsFading());
    env.Frames(20);
    EXPECT_TRUE(bar->IsHidden());
    EXPECT_EQ(glow->GetColor() >> 24, 0u);
    stars.ClearSystems();
  }
}

TEST(cGameInterfaceEffectsTest, TheTalkShowsTheLastIdWhenItsFadeEndsThenPulses) {
  HudEnv env;
  cGameInterfaceProbe p = env.probe();
  cText* text = p.Text("talkText");
  env.hud()->ShowTalk("TASK_SPELL");
  env.Frames(3);
  env.hud()->ShowTalk("GUI_SKIP");  // the fade's time is kept
  int frames = 3;
  while (p.TalkFadeTimer() != 0.0f && frames < 20) {
    env.Frames(1);
    ++frames;
    // Nothing else while the old text fades out.
    EXPECT_FLOAT_EQ(p.TalkTimer(), 5.5f);
  }
  EXPECT_GE(frames, 10);
  EXPECT_LE(frames, 11);
  EXPECT_EQ(std::string(text->GetText().CStr()), cInterpreter::GetText("GUI_SKIP").CStr());
  // It fades in over half a second, not pulsing yet.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(text->IsFading()) << i;
    env.Frames(1);
  }
  EXPECT_TRUE(text->IsFading());
  env.Frames(2);
  EXPECT_EQ(text->GetColor(), 0xFFFFFFFFu);
  EXPECT_EQ(text->GetColor2(), 0xFFFFFFFFu);
  EXPECT_NEAR(p.TalkTimer(), 5.0f, 1e-4f);

  // From 5 s left: twice a second between half and full opacity, full at the end.
  int32_t faintest = 255;
  while (p.TalkTimer() != 0.0f && frames < 100) {
    env.Frames(1);
    ++frames;
    const ARGB c = Alpha(TruncToInt((std::cos(4.0f * kPi * p.TalkTimer()) * 0.25f + 0.75f) * 255.0f));
    EXPECT_EQ(text->GetColor(), c) << p.TalkTimer();
    EXPECT_EQ(text->GetColor2(), c);
    faintest = std::min(faintest, static_cast<int32_t>(text->GetColor() >> 24));
  }
  EXPECT_LE(faintest, 140);
  EXPECT_EQ(text->GetColor(), 0xFFFFFFFFu);
  env.Frames(3);
  EXPECT_EQ(p.TalkTimer(), 0.0f);
  EXPECT_EQ(text->GetColor(), 0xFFFFFFFFu);
}

TEST(cGameInterfaceEffectsTest, StoryGlowsPulseByKind) {
  constexpr ARGB kColour = 0xFF806040u;
  constexpr float kSize = 200.0f;
  HudEnv env;
  cGameInterfaceProbe p = env.probe();
  for (int32_t kind : {0, 1, 2, 3}) {
    SCOPED_TRACE(kind);
    env.hud()->SetStoryGlow(kind, kind, 100, 100, kSize, 0.5f, kColour, 0.0f, "default");
  }
  env.Frames(1);
  for (int32_t kind : {0, 1, 2, 3}) {
    SCOPED_TRACE(kind);
    const cGameInterface::StoryGlow& g = p.Glow(kind);
    EXPECT_NEAR(g.phase, 0.05f, 1e-6f);
    const float s = std::sin(kPi * g.phase);
    float k = 1.0f, w = kSize, h = kSize;
    ARGB colour = kColour;
    if (kind == 0 || kind == 1) {
      k = kind == 0 ? s * 0.1f + 0.9f : s * 0.2f + 0.8f;
      w = h = k * kSize;
      colour = LerpColor(kColour, 0, k);
    } else if (kind == 2) {
      colour = LerpColor(kColour, 0, s * 0.1f + 0.9f);
      w = (std::sin(2.0f * kPi * g.phase) * 0.25f + 0.75f) * kSize;
      h = (std::cos(2.0f * kPi * g.phase) * 0.25f + 0.75f) * kSize;
    }
    EXPECT_EQ(g.sprite->GetColor(), colour);
    EXPECT_NEAR(g.sprite->GetWidth(), w, 1e-3f);
    EXPECT_NEAR(g.sprite->GetHeight(), h, 1e-3f);
  }

  // Kind 2 at speed 0 keeps its phase and so its uneven shape.
  env.hud()->SetStoryGlow(5, 2, 100, 100, kSize, 0.0f, kColour, 0.0f, "default");
  p.Glow(5).phase = 0.25f;
  env.Frames(10);
  EXPECT_FLOAT_EQ(p.Glow(5).phase, 0.25f);
  EXPECT_NEAR(p.Glow(5).sprite->GetWidth(), kSize, 1e-3f);
  EXPECT_NEAR(p.Glow(5).sprite->GetHeight(), 0.75f * kSize, 1e-3f);
}

TEST(cGameInterfaceEffectsTest, AFadingGlowMovesToItsTargetsAndStaysThere) {
  HudEnv env;
  cGameInterfaceProbe p = env.probe();
  // Speed 0, phase 0: a blob shows at 0.9 of its colour and size.
  env.hud()->SetStoryGlow(0, 0, 0, 0, 200.0f, 0.0f, 0xFF000000u, 0.0f, "default");
  env.hud()->SetStoryGlow(0, 0, 0, 0, 100.0f, 0.0f, 0xFFFFFFFFu, 1.0f, "default");
  env.Frames(5);
  EXPECT_EQ(p.Glow(0).sprite->GetColor(), LerpColor(LerpColor(0xFFFFFFFFu, 0xFF000000u, 0.5f), 0, 0.9f));
  EXPECT_NEAR(p.Glow(0).sprite->GetWidth(), 150.0f * 0.9f, 1e-2f);
  // The fade's last frame comes nearly to the target; the next one shows the target itself.
  env.Frames(7);
  EXPECT_EQ(p.Glow(0).fadeTime, 0.0f);
  EXPECT_EQ(p.Glow(0).sprite->GetColor(), LerpColor(0xFFFFFFFFu, 0, 0.9f));
  EXPECT_NEAR(p.Glow(0).sprite->GetWidth(), 90.0f, 1e-3f);
}

TEST(cGameInterfaceEffectsTest, AStoryStreamFollowsItsMovingPicture) {
  HudEnv env;
  cGameInterfaceProbe p = env.probe();
  env.hud()->SetStoryParticleFlow(1, "glitter", 100.0f, 30.0f, 40.0f, 0xFFFFFFFFu, 2);
  ciImagePanel* picture = p.Story(2);
  const float startX = picture->GetX();
  picture->MoveTo(false, 1.0f, 0.0f, 500.0f, 600.0f, cInterfaceObject::kTweenLinear);
  for (int i = 0; i < 4; ++i) {
    const float x = picture->GetX(), y = picture->GetY();
    env.Frames(1);
    EXPECT_NEAR(p.Flow(1).GetPosition().x, x + 30.0f, 1e-3f);
    EXPECT_NEAR(p.Flow(1).GetPosition().y, y + 40.0f, 1e-3f);
  }
  EXPECT_NE(picture->GetX(), startX);
}

TEST(cGameInterfaceEffectsTest, EachOrbOfAVialsColourDropsWithItsOwnSoundOnArrival) {
  HudEnv env;
  cGameInterfaceProbe p = env.probe();
  cGameInterfaceFrameProbe frame{env.hud()};
  p.Panel("vialBars0")->SetColor(0xBF2080FFu);
  p.Panel("vialBars1")->SetColor(0xBFFF4020u);
  frame.vialFill()[0] = 0.5f;
  frame.vialFill()[1] = 0.9f;
  // Two of the first vial's colour, one of the second's, one of neither, all arriving together.
  for (ARGB colour : {0x002080FFu, 0x002080FFu, 0x00FF4020u, 0x00123456u}) {
    env.hud()->LaunchVialOrb(400, 500, colour, 0, 0.0f);
  }
  Sounds(env);
  std::vector<std::vector<float>> drops;  // the pitches of each frame that had drops
  for (int i = 0; i < 15; ++i) {
    env.Frames(1);
    std::vector<float> pitches;
    for (const Sound& s : Sounds(env)) {
      EXPECT_EQ(s.name, "sfx/potion_drop");
      EXPECT_FLOAT_EQ(s.volume, 0.3f);
      pitches.push_back(s.pitch);
    }
    if (!pitches.empty()) drops.push_back(pitches);
  }
  ASSERT_EQ(drops.size(), 1u);
  std::sort(drops[0].begin(), drops[0].end());
  ASSERT_EQ(drops[0].size(), 3u);
  EXPECT_FLOAT_EQ(drops[0][0], 0.5f);
  EXPECT_FLOAT_EQ(drops[0][1], 0.5f);
  EXPECT_FLOAT_EQ(drops[0][2], 0.7f);  // the fuller vial drops higher
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_TRUE(p.Orb(k)->IsHidden()) << k;
    EXPECT_EQ(p.Orb(k)->GetColor(), 0u) << k;
    EXPECT_FLOAT_EQ(p.OrbEmitter(k).GetRate(), 0.0f) << k;
  }
}

TEST(cGameInterfaceEffectsTest, CrystalIconThreeAndVialOrbThreeBothTrailFromEmitterThree) {
  HudEnv env;
  cGameInterfaceProbe p = env.probe();
  for (int i = 0; i < 4; ++i) {
    env.hud()->LaunchVialOrb(300, 300, 0x0040C0FFu, 0, 0.0f);
    env.hud()->LaunchCrystalIcon(900, 400);
  }
  Sink sink;
  p.OrbEmitter(3).AddSystem(sink.system.get());
  env.Frames(2);
  const cVector3 orbAt(p.Orb(3)->GetX() + 40.0f, p.Orb(3)->GetY() + 40.0f, 0.0f);
  const cVector3 iconAt(p.Icon(3)->GetX() + 32.0f, p.Icon(3)->GetY() + 32.0f, 0.0f);
  const ARGB orbTrail = ScaleAlpha(p.Orb(3)->GetColor(), 32);
  const std::vector<cParticle> before = sink.Particles();
  env.Frames(1);
  int32_t fromOrb = 0, fromIcon = 0;
  for (const cParticle& particle : sink.Particles()) {
    if (particle.startColour == orbTrail && (particle.position - orbAt).Length() <= 20.001f) ++fromOrb;
    if (particle.startColour == 0x3FFFC080u && (particle.position - iconAt).Length() <= 20.001f) ++fromIcon;
  }
  EXPECT_EQ(fromOrb, 10);
  EXPECT_EQ(fromIcon, 10);
  EXPECT_EQ(sink.Particles().size(), before.size() + 20u);
  // The emitters of what does not fly stop.
  EXPECT_FLOAT_EQ(p.OrbEmitter(4).GetRate(), 0.0f);

  // In its last half second an icon fades out to grey.
  while (p.Icon(3)->GetMoveTimeLeft() >= 0.5f) env.Frames(1);
  env.Frames(1);
  EXPECT_EQ(p.Icon(3)->GetFadeTarget(), 0x00808080u);
  env.Frames(6);
  EXPECT_TRUE(p.Icon(3)->IsHidden());
  EXPECT_FLOAT_EQ(p.OrbEmitter(3).GetRate(), 0.0f);
  p.OrbEmitter(3).ClearSystems();
}

TEST(cGameInterfaceEffectsTest, TheTaskBlinksItsWidgetAndABrightPhaseRestoresADimOne) {
  struct Row {
    const char* name;
    const char* task;
    const char* widget;
    ARGB dim;
    const char* type;
    bool cinematic;
    bool restored;  // after the task changes
  };
  const Row rows[] = {
      {"mana", "TASK_MANA", "manaFrame", 0xA0FFFFFFu, "battle", false, true},
      {"mana b", "TASK_MANAB", "manaFrame", 0xA0FFFFFFu, "battle", true, true},
      {"potion", "TASK_POTION_RED", "vials0", 0x80FFFFFFu, "potion", false, true},
      {"potion in a cinematic", "TASK_POTION_RED", "vials0", 0x80FFFFFFu, "potion", true, false},
      {"red task on another level", "TASK_POTION_RED", "vials0", 0x80FFFFFFu, "battle", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HudEnv env;
    ciImagePanel* widget = env.probe().Panel(row.widget);
    env.level->SetStringProperty("Type", row.type);
    if (row.cinematic) env.hud()->SetCinematicMode(true, true);
    env.level->SetTalkTextId(row.task);
    // Dim from the first half second on, bright again a quarter second after each dim start.
    auto dimming = [&] { return widget->IsFading() && widget->GetFadeTarget() == row.dim; };
    int frames = 0;
    while (!dimming() && frames < 8) {
      env.Frames(1);
      ++frames;
    }
    EXPECT_GE(frames, 5);
    EXPECT_LE(frames, 6);
    env.Frames(2);
    EXPECT_EQ(widget->GetColor(), row.dim);
    env.Frames(2);
    EXPECT_EQ(widget->GetColor(), 0xFFFFFFFFu);
    frames = 0;
    while (!dimming() && frames < 8) {
      env.Frames(1);
      ++frames;
    }
    ASSERT_TRUE(dimming());

    // Dim when the talk moves on: within half a second it is bright again, where it may be.
    env.level->SetTalkTextId("TASK_OTHER");
    env.Frames(5);
    EXPECT_EQ(widget->GetColor(), row.restored ? 0xFFFFFFFFu : row.dim);
  }
}

TEST(cGameInterfaceEffectsTest, EachFrameTheSteamTurnsAtANewSpeedUpToAThreeQuarterTurnBackwards) {
  HudEnv env;
  cpsFlow* steam = env.probe().SteamFlow();
  float lowest = 0.0f, highest = -10.0f;
  for (int i = 0; i < 40; ++i) {
    env.Frames(1);
    const float spin = steam->GetDynamicsTemplate().spin;
    EXPECT_GE(spin, -3.0f * kPi / 4.0f);
    EXPECT_LT(spin, 0.0f);
    lowest = std::min(lowest, spin);
    highest = std::max(highest, spin);
  }
  EXPECT_LT(lowest, -1.5f);
  EXPECT_GT(highest, -0.8f);
}

}  // namespace
