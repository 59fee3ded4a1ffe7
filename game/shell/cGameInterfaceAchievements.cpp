// The in-game interface's achievement announcements: each rise of a trophy level while a level is
// played shows a text and the trophy's picture, one achievement at a time, 5 s each.
#include "base/Maths.h"
#include "core/cInterpreter.h"
#include "game/entities/ceTextHolder.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/ciImagePanel.h"

namespace {

constexpr float kAnnouncementTime = 5.0f;
// The picture fades out over the announcement's last 2 s.
constexpr float kPictureFadeOut = 2.0f;

// The text of achievement i at trophy level L for the counter's value v.
cString AnnouncementText(int32_t i, int32_t level, int32_t v) {
  const cString number = cString::FromInt(i + 1);
  if (i == 0) return cInterpreter::GetText(cString("ACHIEVEMENT_MAIN_01_") + cString::FromInt(level));
  if (i >= 2 && i <= 6 && v == 1) return cInterpreter::GetText(cString("ACHIEVEMENT_MAIN_0") + number + "_1");
  const cString format = cInterpreter::GetText(cString("ACHIEVEMENT_MAIN_0") + number);
  // The language's format with the value in place of its first conversion, however long; a text
  // without one is shown as it is.
  if (i == 2) return cLevel::SubstituteFirstConversion(format, cString::FromInt(v / 5 * 5));
  if (i >= 1 && i <= 5) v = v / 10 * 10;
  return cLevel::SubstituteFirstConversion(format, cGameInterface::FormatGroupedNumber(v));
}

}  // namespace

void cGameInterface::AnnounceAchievements(float dt) {
  if (trophyTimer != 0.0f) {
    const float before = trophyTimer;
    trophyTimer -= dt;
    if (trophyTimer < kPictureFadeOut && before >= kPictureFadeOut && trophyPanel) {
      trophyPanel->FadeTo(0x00FFFFFFu, kPictureFadeOut);
    }
    if (trophyTimer <= 0.0f) trophyTimer = 0.0f;
    return;
  }
  cProfile* profile = cGame::CurrentProfile();
  if (!profile) return;
  // Levels reached before the level's set-up (-1) are taken silently; after an announcement the
  // later achievements wait for the next one's turn.
  for (int32_t i = 0; i < kAchievementCount && trophyTimer == 0.0f; ++i) {
    const int32_t level = profile->GetTrophyLevel(i);
    if (shownTrophyLevels[i] != -1 && level > shownTrophyLevels[i]) {
      const int32_t v = TruncToInt(profile->GetProperty(cString("TrophyValue") + cString::FromInt(i), 0));
      const cString text = AnnouncementText(i, level, v);
      // Without a text holder the picture and the timer still run.
      cGameWorld* world = cGame::CurrentWorld();
      if (auto* holder = world ? dynamic_cast<ceTextHolder*>(world->SpawnEntity("Text", "TEXTHOLDER")) : nullptr) {
        holder->SetText(false, 1, 1.0f, 3.0f, 2.0f, cVector3(static_cast<float>(InterfaceWidth() / 2 - 800), 700.0f, 0.0f),
                        text, 72.0f, 0xFFFFFFC0u, 0xCFFFC080u);
      }
      if (trophyPanel) {
        static const char* const kGrades[] = {"_a", "_b", "_c"};
        const int32_t shown = profile->GetTrophyLevel(i);
        if (shown >= 1 && shown <= 3) {
          trophyPanel->SetImage(cString("gui/main/trophy_0") + cString::FromInt(i + 1) + kGrades[shown - 1]);
        }
        trophyPanel->FadeTo(0xFFFFFFFFu, 1.0f);
      }
      trophyTimer = kAnnouncementTime;
    }
    shownTrophyLevels[i] = level;
  }
}
