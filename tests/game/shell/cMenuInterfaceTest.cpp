// The menu's widget tree, its player rows, and the grouped numbers it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/shell/FormatGroupedNumber.h"
#include "gui/cFader.h"
#include "gui/cInterface.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"
#include "scene/cSprite.h"
#include "tests/game/shell/MenuTestSupport.h"

namespace {

using menutest::Clickable;
using menutest::MenuApp;
using menutest::Shown;

// Gives the place of a child in its parent's list, which is also its place in the drawing order: a
// higher index is drawn later and so on top. A module that is not a child gives -1.
int32_t ChildIndex(cModule* parent, cModule* child) {
  for (int32_t i = 0; i < parent->GetChildCount(); ++i) {
    if (parent->GetChildAt(i) == child) return i;
  }
  return -1;
}

TEST(cMenuInterfaceTest, TheTreeStandsWhereTheScreensExpectIt) {
  MenuApp env;
  env.Start();
  cMenuInterface* menu = env.menu;
  // Places tied to the middle or the right edge are worked out from this width, so it must be
  // known, and above zero, before the table below is built.
  const float vw = static_cast<float>(GetRenderer()->GetVirtualWidth());
  ASSERT_GT(vw, 0.0f);
  EXPECT_EQ(menu->GetKey(), 3010);
  EXPECT_EQ(menu->GetType(), "MENUINTERFACE");
  EXPECT_EQ(menu->GetKind(), "MenuInterface");
  EXPECT_FALSE(menu->IsIgnoringHits());
  // The menu is its own event handler; the cast compares the pointers as the base type that
  // GetHandler is checked against.
  EXPECT_EQ(menu->GetHandler(), static_cast<cEventHandler*>(menu));

  // Drawing order of the menu's own children: the backdrop under the fader, the logos and the
  // legal line over it, the side panel over the backdrop.
  const int32_t fader = ChildIndex(menu, menu->GetMenuFader());
  EXPECT_LT(ChildIndex(menu, menu->GetBackdrop()), fader);
  // The casts bring the different widget types to the one type a braced list needs.
  for (cModule* over : {static_cast<cModule*>(menu->GetCompanyLogo()), static_cast<cModule*>(menu->GetLegalText()),
                        static_cast<cModule*>(menu->GetBrandLogo(0)), static_cast<cModule*>(menu->GetBrandLogo(2))}) {
    EXPECT_GT(ChildIndex(menu, over), fader);
  }
  EXPECT_GT(ChildIndex(menu, menu->GetSidePanel()), ChildIndex(menu, menu->GetBackdrop()));
  // Opaque black and active: the menu starts out dark.
  EXPECT_EQ(menu->GetMenuFader()->GetColor(), 0xFF000000u);
  EXPECT_TRUE(menu->GetMenuFader()->IsActive());

  // One expected place: x and y are relative to the parent, so the same numbers mean different
  // screen points under the menu, the side panel or a popup.
  struct Place {
    const char* what;
    cInterfaceObject* widget;
    float x, y;
    cModule* parent;
  };
  cInterfaceObject* side = menu->GetSidePanel();
  // A y of -900 or -128 keeps a widget above the screen until it is wanted, and the side panel at
  // vw - 112 shows only 112 of its 1200 units. Trophies stand in a grid of three columns, 352
  // apart from x = 144, and rows 264 apart from y = 64. Cell 3 is thus the first column of the
  // second row, (144, 328), and a trophy's number need not be its cell's.
  const Place places[] = {
      {"legal", menu->GetLegalText(), 0, 1152, menu},
      {"backdrop", menu->GetBackdrop(), (vw - 2133) / 2, 0, menu},
      {"wand", menu->GetWand(), 442.96875f, 0, menu->GetBackdrop()},
      {"eyes", menu->GetEyes(), 357.421875f, 241.40625f, menu->GetBackdrop()},
      {"side panel out", side, vw - 112, 0, menu},
      {"company logo", menu->GetCompanyLogo(), vw / 2 - 256, 344, menu},
      {"brand logo", menu->GetBrandLogo(1), vw / 2 - 800, 0, menu},
      {"play story", menu->GetMainButton(0), 148, 384, side},
      {"challenge 1", menu->GetMainButton(1), 148, 480, side},
      {"change player", menu->GetMainButton(5), 164, 104, side},
      {"continue", menu->GetMainButton(7), 148, 288, side},
      {"popup", menu->GetPopupPanel(), vw / 2 - 512, -900, menu},
      {"popup no", menu->GetPopupNo(), 512, 320, menu->GetPopupPanel()},
      {"pause", menu->GetPausePanel(), vw / 2 - 400, -900, menu},
      {"save and quit", menu->GetPauseButton(2), 176, 560, menu->GetPausePanel()},
      {"pause music bar", menu->GetPauseBar(1).bar, 304, 304, menu->GetPausePanel()},
      {"option sfx frame", menu->GetOptionBar(0).frame, 304, 144, side},
      {"custom cursors", menu->GetCustomCursorCheck(), 180, 468, side},
      {"menu button", menu->GetMenuButton(), 32, -128, menu},
      {"briefing 3", menu->GetBriefingText(3), 124, 560, side},
      {"skip", menu->GetSkipButton(), 240, 1012, side},
      {"trophy 0 in cell 3", menu->GetTrophy(0), 144, 328, side},
      {"trophy 1 in cell 0", menu->GetTrophy(1), 144, 64, side},
      {"trophy 3 in cell 1", menu->GetTrophy(3), 496, 64, side},
      {"trophy 8", menu->GetTrophy(8), 848, 592, side},
      {"upgrade 1", menu->GetUpgradeColumn(1).button, 660, 192, side},
      {"vial 1", menu->GetUpgradeColumn(1).vial, 664, 748, side},
      {"very hard", menu->GetDifficultyButton(2), 148, 384, side},
      {"high-score values", menu->GetHighScoreValues(), 92, 192, side},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.what);
    // Fatal, since the lines after it follow the pointer; the trace above names the row that
    // failed.
    ASSERT_NE(p.widget, nullptr);
    EXPECT_FLOAT_EQ(p.widget->GetX(), p.x);
    EXPECT_FLOAT_EQ(p.widget->GetY(), p.y);
    EXPECT_EQ(p.widget->GetParent(), p.parent);
  }
  EXPECT_FLOAT_EQ(menu->GetBackdrop()->GetWidth(), 2133);
  EXPECT_FLOAT_EQ(menu->GetSidePanel()->GetWidth(), 1200);
  EXPECT_FLOAT_EQ(menu->GetPauseBar(0).frame->GetWidth(), 288);

  // Texts are looked up once; buttons carry their styles.
  EXPECT_EQ(menu->GetLegalText()->GetText(), "GAME_LEGAL");
  // White with a zero alpha byte: the legal line is there but cannot be seen yet.
  EXPECT_EQ(menu->GetLegalText()->GetColor(), 0x00FFFFFFu);
  EXPECT_EQ(menu->GetMainButton(4)->GetLabel(), "GUI_QUIT");
  // Two texts joined by an empty line, the challenge's name over the heading.
  EXPECT_EQ(menu->GetHighScoreTitle()->GetText(), "GUI_CHALLENGE_01\n\nGUI_HIGHSCORES");
  EXPECT_EQ(menu->GetWelcomeText()->GetText(), "GUI_WELCOME");
  // Trophies are indexed from 0 but their images are numbered from 1, so index 4 shows trophy_05.
  EXPECT_EQ(menu->GetTrophy(4)->GetImageName(), "gui/main/trophy_05_a");
  EXPECT_EQ(menu->GetTrophy(4)->GetColor(), 0xA0000000u);
  EXPECT_EQ(menu->GetPopupPanel()->GetColor(), 0xE0FFFFFFu);
  EXPECT_FALSE(menu->GetNameWarning()->IsActive());
  for (int32_t i = 0; i < cMenuInterface::kMainButtonCount; ++i) {
    EXPECT_FALSE(Clickable(menu->GetMainButton(i))) << i;
    // Enabled and clickable are separate matters: at the start no main button can be clicked, yet
    // all but 1 and 6 are enabled.
    EXPECT_EQ(menu->GetMainButton(i)->IsEnabled(), i != 1 && i != 6) << i;
  }
  EXPECT_FALSE(menu->GetDifficultyButton(2)->IsEnabled());
  EXPECT_EQ(menu->GetFullScreenCheck()->GetBehaviour(), cButton::kToggle);
  EXPECT_FLOAT_EQ(menu->GetFullScreenCheck()->GetWidth(), 64);
  // A bar has to name the menu as its handler and also accept hits; with either missing, dragging
  // it would not reach the menu.
  EXPECT_TRUE(menu->GetPauseBar(0).bar->GetHandler() == menu && !menu->GetPauseBar(0).bar->IsIgnoringHits());
  EXPECT_TRUE(menu->GetTrophy(2)->IsHidden());
  EXPECT_FALSE(Clickable(menu->GetUpgradeColumn(0).token));
}

// The logo files are written before Start, which settles the first screen. Screens 1 to 3 are the
// brand logos and 4 is the company logo, the one that needs no splash file.
TEST(cMenuInterfaceTest, TheFirstScreenIsTheFirstBrandLogoThatExists) {
  struct Row {
    const char* what;
    std::vector<int> splashes;
    int32_t first;
  };
  const Row rows[] = {
      {"no logo: the company logo", {}, 4},
      {"only the second", {2}, 2},
      {"all three", {1, 2, 3}, 1},
      {"the third", {3}, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new application for each row, so that the screen choice starts over.
    MenuApp env;
    for (int n : row.splashes) {
      std::filesystem::create_directories("branding");
      std::ofstream("branding/splash" + std::to_string(n) + ".jpg", std::ios::binary)
          << restest::EncodeJpeg(16, 16, 3, [](int, int, int) { return 128; });
    }
    env.Start();
    // Right after the start no screen is up; the chosen one is only waiting as the next.
    EXPECT_EQ(env.menu->GetScreen(), 0);
    EXPECT_EQ(env.menu->GetNextScreen(), row.first);
    // Brand logo screens count from 1 and the widgets from 0, hence the -1. The 16 pixel wide
    // picture is still shown 1600 units wide. Screen 4 has no brand logo to look at.
    if (row.first < 4) {
      EXPECT_FLOAT_EQ(env.menu->GetBrandLogo(row.first - 1)->GetWidth(), 1600);
    }
    // The first screen 0.1 s later, then the next logo three seconds after that.
    env.Frames(3);
    EXPECT_EQ(env.menu->GetScreen(), row.first);
    // With only the second splash there, screen 3 is passed over and the company logo follows
    // directly.
    if (row.first == 2) {
      EXPECT_EQ(env.menu->GetNextScreen(), 4);
    }
  }
}

// The width of exactly 1024 is the edge case: it still gets the small picture, and of the three
// sizes only 1280 gets the large one.
TEST(cMenuInterfaceTest, TheLargeBackdropOnlyOnScreensWiderThan1024Pixels) {
  struct Row {
    const char* config;
    const char* image;
  };
  const Row rows[] = {
      {"screensize 960 600\r\nfullscreen 0\r\n", "gui/menu/menu_bg_lowres"},
      {"screensize 1024 640\r\nfullscreen 0\r\n", "gui/menu/menu_bg_lowres"},
      {"screensize 1280 800\r\nfullscreen 0\r\n", "gui/menu/menu_bg"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.config);
    MenuApp env({}, row.config);
    env.Start();
    EXPECT_STREQ(env.menu->GetBackdrop()->GetImageName().CStr(), row.image) << GetRenderer()->GetScreenWidth();
    // The panel's place hangs on the virtual width, not on the pixel size or the backdrop chosen.
    EXPECT_FLOAT_EQ(env.menu->GetSidePanel()->GetX(), static_cast<float>(GetRenderer()->GetVirtualWidth() - 112));
  }
}

// The list has eight places. Seven profiles leave the last one for the new-player row; eight fill
// the list and leave no room for it.
TEST(cMenuInterfaceTest, RowsFollowTheProfilesAndTheNewPlayerRowTheLast) {
  for (int count : {7, 8}) {
    SCOPED_TRACE(count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("P" + std::to_string(i));
    MenuApp env(names);
    env.Start();
    cMenuInterface* menu = env.menu;
    // Only profiles are counted: with seven of them the count is 7, though the new-player row
    // stands at index 7.
    ASSERT_EQ(menu->GetProfileRowCount(), count);
    for (int i = 0; i < count; ++i) {
      cButton* row = menu->GetProfileButton(i);
      EXPECT_FLOAT_EQ(row->GetX(), 148);
      // Rows are 72 units apart from y = 128, so the eighth stands at 128 + 7 * 72 = 632.
      EXPECT_FLOAT_EQ(row->GetY(), 128.0f + 72.0f * static_cast<float>(i));
      EXPECT_EQ(row->GetLabel(), cString(names[i].c_str()));
      ASSERT_NE(menu->GetDeleteButton(i), nullptr);
      // The delete button is a child of its row, so its x of 384 is measured from the row and it
      // goes when the row goes.
      EXPECT_EQ(menu->GetDeleteButton(i)->GetParent(), row);
      EXPECT_FLOAT_EQ(menu->GetDeleteButton(i)->GetX(), 384);
      EXPECT_FALSE(Clickable(row));
    }
    if (count == 7) {
      cButton* fresh = menu->GetProfileButton(7);
      ASSERT_NE(fresh, nullptr);
      EXPECT_EQ(fresh->GetLabel(), "GUI_NEWPLAYER");
      // The new-player row is set apart from the eighth profile place, 16 units to the right and
      // 36 lower: 148 + 16 = 164 and 632 + 36 = 668.
      EXPECT_FLOAT_EQ(fresh->GetX(), 164);
      EXPECT_FLOAT_EQ(fresh->GetY(), 668);
      // There is no profile behind this row, so it has nothing to delete.
      EXPECT_EQ(menu->GetDeleteButton(7), nullptr);
      // A ninth row has no place.
      menu->AddProfileButton(nullptr);
      EXPECT_EQ(menu->GetProfileRowCount(), 7);
    } else {
      EXPECT_EQ(menu->GetProfileButton(7)->GetLabel(), "P7");
      menu->AddProfileButton(nullptr);
      EXPECT_EQ(menu->GetProfileRowCount(), 8);
    }
    // Exactly one refusal in both cases: it comes from the extra row asked for above, so building
    // the list at the start must not log one, not even with eight profiles.
    EXPECT_EQ(shelltest::GameApp<>::LinesWith("Cannot add a row to the player list. It holds 8 rows.").size(), 1u);
    // Clearing takes every row, the new-player row too, and their delete buttons with them.
    const int32_t children = menu->GetSidePanel()->GetChildCount();
    menu->ClearProfileButtons();
    EXPECT_EQ(menu->GetProfileRowCount(), 0);
    EXPECT_EQ(menu->GetProfileButton(0), nullptr);
    // Seven profiles and the new-player row, or eight profiles: either way the panel loses eight
    // direct children. The delete buttons hang under the rows and are not in this count.
    EXPECT_EQ(menu->GetSidePanel()->GetChildCount(), children - 8);
  }
}

// The first group is written as it is and each later one filled with zeros to three digits: 1005
// splits into 1 and 5 and gives "1,005", not "1,5".
TEST(cMenuInterfaceTest, GroupedNumbersHaveUnpaddedLeadingGroups) {
  MenuApp env;
  env.Start();
  // The rows cover zero, both sides of the first comma, groups that are all zeros and the largest
  // 32-bit signed value.
  const std::pair<int32_t, const char*> rows[] = {
      {0, "0"},         {999, "999"},           {1000, "1,000"},           {1005, "1,005"},
      {25000, "25,000"}, {1234567, "1,234,567"}, {1000000000, "1,000,000,000"}, {2147483647, "2,147,483,647"},
  };
  for (const auto& [value, text] : rows) EXPECT_EQ(FormatGroupedNumber(value), text) << value;
}

}  // namespace
