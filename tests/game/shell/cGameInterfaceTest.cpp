// The in-game interface on the recording device with a silent sound device, over the built demo
// data (its pictures, fonts and token kinds) and a language table whose texts are mostly their
// own ids: its widget tree at two screen widths, its modes, and the story and effect operations
// stepped in 0.1 s frames of the widget update.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/MemoryManager.h"
#include "core/cCommand.h"
#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceTextHolder.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/cButton.h"
#include "gui/cInterface.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/gpu_recording.h"
#include "platform/window.h"
#include "render/cFont.h"
#include "render/cLayer.h"
#include "render/cMaterial.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"
#include "scene/cParticleSystem.h"
#include "scene/cSprite.h"
#include "tests/core/ScriptTestSupport.h"
#include "tests/game/shell/HudEnv.h"
#include "tests/game/shell/HudTestSupport.h"
#include "tests/tools/DataBuild.h"

namespace {

using hudtest::Clock;
using hudtest::HudEnv;
using hudtest::ReadyEnemy;


// The name of the texture in the first slot of the model. A null model or an empty slot gives "",
// so a missing picture shows up in a check as a differing string and not as a crash.
std::string TextureName(cModel* model) {
  cTexture* t = model ? model->GetTexture(0, 0) : nullptr;
  return t ? t->GetName().CStr() : "";
}
// The same for the model's first material: "" stands for no model and for no material.
std::string MaterialName(cModel* model) {
  cMaterial* m = model ? model->GetMaterial(0) : nullptr;
  return m ? m->GetName().CStr() : "";
}
// The sprite that carries a widget's picture, found by the widget's dynamic type: a panel's own
// sprite or a button's image. Other widgets, the texts among them, give null, which the name
// helpers above accept.
cSprite* SpriteOf(cInterfaceObject* widget) {
  if (auto* panel = dynamic_cast<ciImagePanel*>(widget)) return panel->GetSprite();
  if (auto* button = dynamic_cast<cButton*>(widget)) return button->GetImage();
  return nullptr;
}
// Goes through SpriteOf, so it is null both for a widget without a sprite and for a sprite without
// a texture. The tree test asserts that it is not null before it reads a picture's name or size.
cTexture* TextureOf(cInterfaceObject* widget) {
  cSprite* sprite = SpriteOf(widget);
  return sprite ? sprite->GetTexture(0, 0) : nullptr;
}

// A widget of the tree as built. x and y are functions of W; a size of -1 is the picture's.
struct Row {
  // Null where the test does not check the name, as for the numbered widgets (story images, orbs,
  // crystals). Such a row is matched by its place in the table alone.
  const char* name;
  // Compared as a prefix of the parent's name, so "vials" fits vials0 and vials1. The index is
  // then checked apart.
  const char* parent;  // "" for the interface itself
  // Both null and "" skip the picture check: the texts use null, the fade overlay "".
  const char* picture;
  // Functions of the screen's width in units, because one table serves both widths. An empty
  // function leaves the coordinate unchecked. The values are relative to the parent widget.
  std::function<float(int32_t)> x, y;
  // Besides -1 there is -2, the whole screen and one unit more: W + 1 as a width, 1201 as a
  // height.
  float width, height;
  // Compared for image panels alone. In the rows of texts and buttons the 0 is a filler that is
  // not read.
  ARGB colour;
  bool hidden;
  // Null leaves the material unchecked.
  const char* material = nullptr;
};

// A coordinate that does not depend on the width.
std::function<float(int32_t)> At(float v) {
  return [v](int32_t) { return v; };
}
// A distance from the right edge, usually negative: FromW(-352) is 1568 at W = 1920 and 1781 at W
// = 2133.
std::function<float(int32_t)> FromW(float v) {
  return [v](int32_t w) { return static_cast<float>(w) + v; };
}
// The division is an integer one, so an odd width loses its half unit: at W = 2133, FromHalf(-128)
// is 1066 - 128 = 938.
std::function<float(int32_t)> FromHalf(float v) {  // W div 2 + v
  return [v](int32_t w) { return static_cast<float>(w / 2) + v; };
}
// Keeps the half unit that FromHalf drops: at W = 2133, FromExactHalf(-448) is 1066.5 - 448 =
// 618.5. The two must not be swapped, as the checks at the odd width would then fail by 0.5.
std::function<float(int32_t)> FromExactHalf(float v) {  // W x 0.5 + v
  return [v](int32_t w) { return static_cast<float>(w) * 0.5f + v; };
}
// The left edge of the story pictures, laid out for a width of 2133 and shifted by half of any
// difference: 595.3125 at W = 2133, and 595.3125 - 106.5 = 488.8125 at W = 1920.
std::function<float(int32_t)> StoryLeft() {
  return [](int32_t w) { return (static_cast<float>(w) - 2133.0f) * 0.5f + 595.3125f; };
}
// An empty function, which tests as false and so skips the check. It serves widgets that get their
// place later, such as the orbs and the target cursor.
std::function<float(int32_t)> Any() { return nullptr; }

// Compared with == when the size is worked out, so it must stay exactly -1. A row that uses it
// needs a picture, because the size is read from the texture.
constexpr float P = -1.0f;  // the picture's size

// The rows stand in the order in which the probe lists the widgets, and the test pairs the two
// lists by index. A widget added to the interface needs its row at the same position, or the rows
// behind it are compared with the wrong widgets.
std::vector<Row> WidgetTable() {
  std::vector<Row> rows = {
      {"fadeOverlay", "", "", At(0), At(0), -2, -2, 0x00000000u, false},
      {"cinemaBarTop", "", "gui/main/maingui_black", At(0), At(-144), -2, 136, 0x00000000u, false},
      {"cinemaBarBottom", "", "gui/main/maingui_black", At(0), At(1264), -2, 136, 0x00000000u, false},
      {"storyImages0", "", "gui/story/story_empty", StoryLeft(), At(214.453125f), 705.46875f, 705.46875f, 0x00FFFFFFu,
       false},
  };
  // Story images 1 to 7. They start with the transparent picture and are a little smaller than
  // image 0: 703.125 against 705.46875 units.
  for (int i = 1; i < 8; ++i) {
    rows.push_back({nullptr, "", "gui/main/maingui_transparent", StoryLeft(), At(214.453125f), 703.125f, 703.125f,
                    0x00FFFFFFu, false});
  }
  // The skip button and the two mana gauges. The gauges are children of the bottom bar, so y =
  // -128 puts them above its upper edge, and they travel with the bar when it slides in or out.
  const std::vector<Row> rest = {
      {"skipButton", "cinemaBarBottom", "gui/menu/menu_popup_button_dir", FromW(-384), At(144), P, P, 0, false},
      {"bottomBar", "", "gui/main/bottom_bar", At(0), At(1416), -2, 128, 0xFFFFFFFFu, false, "SYSTEM/blendedguiwrap"},
      {"manaFlashBar", "bottomBar", "gui/main/mana_bar", At(16), At(-128), 768, 256, 0x00FF0000u, false},
      {"manaBar", "bottomBar", "gui/main/mana_bar", At(16), At(-128), 768, 256, 0xFF9000FFu, false},
      {"manaFrame", "bottomBar", "gui/main/mana_a", At(16), At(-128), P, P, 0xFFFFFFFFu, false},
      {"manaFrozenFrame", "bottomBar", "gui/main/mana_a_frozen", At(16), At(-128), P, P, 0x00FFFFFFu, false},
      {"lowManaText", "manaFrame", nullptr, At(76), At(164), 512, 128, 0, false},
      {"manaText", "manaFrame", nullptr, At(76), At(-8), 512, 128, 0, false},
      {"enemyManaFlashBar", "bottomBar", "gui/main/mana_bar", FromW(-774), At(-128), 768, 256, 0x00FF0000u, false},
      {"enemyManaBar", "bottomBar", "gui/main/mana_bar", FromW(-774), At(-128), 768, 256, 0xFF9000FFu, false},
      {"enemySpellBar", "bottomBar", "gui/main/mana_b_bar", FromW(-220), At(-90), P, P, 0xC0FFFFFFu, false},
      {"enemyManaFrame", "bottomBar", "gui/main/mana_b", FromW(-676), At(-128), P, P, 0xFFFFFFFFu, false},
      {"enemySpellGlow", "bottomBar", "gui/main/mana_b_glow", FromW(-283), At(-127), P, P, 0xFFFFFFFFu, false,
       "SYSTEM/zadditivegui"},
  };
  rows.insert(rows.end(), rest.begin(), rest.end());
  // The 16 orbs that fly to the vials. They are hidden, and their places go unchecked, because a
  // launch sets them.
  for (int i = 0; i < 16; ++i) {
    rows.push_back({nullptr, "", "particles/prtcl_sphere_a", Any(), Any(), 80, 80, 0xFFFF0000u, true,
                    "SYSTEM/zadditivegui"});
  }
  // Both vials in turn, four widgets for each: bar, glass, label and text. The bar comes before
  // the glass because a later sibling is drawn over an earlier one.
  for (int k = 0; k < 2; ++k) {
    // Vial 0 stands at W - 352 and vial 1 another 256 units to the left, at W - 608.
    const float dx = -352.0f - 256.0f * static_cast<float>(k);
    rows.push_back({nullptr, "bottomBar", "gui/main/vial_a_bar", FromW(dx), At(-256), P, P, 0xFFFF6000u, true});
    rows.push_back({nullptr, "bottomBar", "gui/main/vial_a", FromW(dx), At(-256), P, P, 0xFFFFFFFFu, true});
    // The label and the text hang on the glass, so their places count from its corner and are the
    // same for both vials.
    rows.push_back({nullptr, "vials", "gui/main/vial_a_label_dragon", At(216), At(133), P, P, 0xFFFFFFFFu, true});
    rows.push_back({nullptr, "vials", nullptr, At(88), At(334), 256, 128, 0, true});
  }
  const std::vector<Row> more = {
      {"scorePanel", "bottomBar", "gui/main/score_a", FromW(-352), At(0), P, P, 0xFFFFFFFFu, true},
      {"scoreText", "scorePanel", nullptr, At(0), At(48), 368, 64, 0, true},
      {"challengeText", "bottomBar", nullptr, FromHalf(-128), At(32), 256, 64, 0, true},
      {"scrollPanel", "bottomBar", "gui/main/scroll_a", FromW(-352), At(-256), P, P, 0xFFFFFFFFu, true},
      {"scrollBar", "bottomBar", "gui/main/scroll_a_bar", FromW(-352), At(-256), P, P, 0xFFFFFFFFu, true},
      {"scrollText", "scrollPanel", nullptr, At(12), At(334), 256, 128, 0, true},
  };
  rows.insert(rows.end(), more.begin(), more.end());
  // The eight crystal icons that fly to the scroll display, placed by their launch like the orbs.
  for (int i = 0; i < 8; ++i) rows.push_back({nullptr, "", "tokens/scroll_brick", Any(), Any(), 64, 64, 0x80FFFFFFu, true});
  const std::vector<Row> middle = {
      {"talkPanel", "", "gui/main/queen_text", FromExactHalf(-448), At(0), P, P, 0x00FFFFFFu, false},
      {"talkText", "talkPanel", nullptr, At(0), At(8), 896, 384, 0, false},
      {"lowManaWarning", "", nullptr, FromExactHalf(-512), At(900), 1024, 384, 0, false},
      {"trophyPanel", "", "gui/main/trophy_01_c", FromHalf(-128), At(750), P, P, 0x00FFFFFFu, false},
      {"progressBar", "", "gui/main/progress_bar", FromHalf(-256), At(500), P, P, 0x00000000u, false},
      {"progressCenter", "progressBar", "gui/main/progress_center_01", At(181), At(205), P, P, 0x00FFFFFFu, false},
  };
  rows.insert(rows.end(), middle.begin(), middle.end());
  // Twenty crystals on the progress bar, one for each level number of a chapter. ShowProgressBar
  // gives them their places, so these stay unchecked.
  for (int i = 0; i < 20; ++i) {
    rows.push_back({nullptr, "progressBar", "gui/main/progress_crystal_a_01", Any(), Any(), P, P, 0x00FFFFFFu, true});
  }
  // The glow uses a crystal's picture with an additive material. It stands behind the crystals in
  // the table and is therefore drawn over them.
  rows.push_back({"progressCrystalGlow", "progressBar", "gui/main/progress_crystal_a_01", Any(), Any(), P, P, 0x00FFFFFFu,
                  true, "SYSTEM/zadditivegui"});
  rows.push_back({"effectsPanel", "", "gui/main/maingui_transparent", At(0), At(0), P, P, 0x00FFFFFFu, false});
  // The places of the three power-up buttons. The middle one sits 4 units lower than its
  // neighbours.
  const float slotX[] = {173, 285, 396}, slotY[] = {986, 990, 986};
  // For each slot first the picture that flies to it, then the button itself. The two alternate in
  // the probe's list, so they cannot be written as two separate loops.
  for (int k = 0; k < 3; ++k) {
    rows.push_back({nullptr, "", "tokens/pu_fireball_01", Any(), Any(), P, P, 0x00FFFFFFu, true});
    rows.push_back({nullptr, "", "tokens/pu_fireball_01", At(slotX[k]), At(slotY[k]), P, P, 0, false});
  }
  const std::vector<Row> last = {
      {"targetCursor", "", "tokens/pu_fireball_01", Any(), Any(), P, P, 0xFFFFFFFFu, true},
      {"targetArrow", "", "tokens/token_arrow", Any(), Any(), P, P, 0xFFFF4040u, true},
      {"statsText", "", nullptr, FromW(-512), At(128), 512, 900, 0, true},
      {"hintTitleText", "", nullptr, At(0), At(0), 512, 512, 0, false},
      {"hintBodyText", "", nullptr, At(0), At(0), 512, 768, 0, false},
  };
  rows.insert(rows.end(), last.begin(), last.end());
  return rows;
}

// The text widgets: font, text, glyph size, alignment and colours.
struct TextRow {
  // The name under which the probe hands out the text. Unlike in the widget table it is required
  // here, because the texts are looked up by name and not by position.
  const char* name;
  const char* font;
  // The text as it comes from the language table. The table returns most ids unchanged, so
  // GUI_LOWMANAW is expected as it stands.
  const char* text;
  float glyphWidth, glyphHeight;
  int32_t alignment;
  // The two colours passed to the text's SetColors. An alpha of 0, as with talkText, means that
  // the text starts out invisible without being hidden.
  ARGB colour, colour2;
};
// One row for each text widget of the table above: the widget table holds their places and sizes,
// this one what is particular to texts.
const TextRow kTexts[] = {
    {"lowManaText", "menufont_02", "GUI_LOWMANAW", 56, 48, 1, 0x00400080u, 0x006030C0u},
    {"manaText", "menufont_01", " ", 56, 56, 1, 0xFFFFFFFFu, 0xC0FFFFC0u},
    {"vialTexts0", "menufont_02", "0%", 36, 36, 1, 0xFF000000u, 0xFF605000u},
    {"vialTexts1", "menufont_02", "0%", 36, 36, 1, 0xFF000000u, 0xFF605000u},
    {"scoreText", "menufont_02", "0", 48, 56, 1, 0xFF000000u, 0xFF605000u},
    {"challengeText", "menufont_01", " ", 64, 64, 1, 0xFFFFFFFFu, 0xFF808080u},
    {"scrollText", "menufont_02", "0/0", 36, 36, 1, 0xFF000000u, 0xFFC08000u},
    {"talkText", "menufont_01", "", 72, 64, 1, 0x00FFFFC0u, 0x00FFC080u},
    {"lowManaWarning", "menufont_01", "GUI_LOWMANAW", 96, 96, 1, 0x00FFFFC0u, 0x00FFC080u},
    {"statsText", "menufont_01", "", 28, 28, 0, 0xFFFFFFFFu, 0xFFFFFFFFu},
    {"hintTitleText", "menufont_01", "", 56, 56, 0, 0xFFFFFFC0u, 0xFFFFC080u},
    {"hintBodyText", "menufont_01", "", 40, 40, 0, 0xFFFFFFC0u, 0xFFFFC080u},
};

// The screen is 1200 units high whatever the window, so the width follows from the window's shape:
// 960 * 1200 / 600 = 1920, and 1280 * 1200 / 720 = 2133.3, cut to 2133. The second width is odd,
// which brings out the difference between the two ways of halving.
TEST(cGameInterfaceTest, BuildsEveryWidgetWithItsPictureParentPlaceSizeAndColourAtEitherWidth) {
  // 960 x 600 is 1920 units wide; 1280 x 720 is 2133 (W div 2 = 1066, W x 0.5 = 1066.5).
  for (const auto& [pw, ph, w] : std::vector<std::tuple<int, int, int32_t>>{{960, 600, 1920}, {1280, 720, 2133}}) {
    SCOPED_TRACE(w);
    // A new environment for each width, so the interface is built for that width and is not
    // carried over from the round before.
    HudEnv env(pw, ph);
    // Fatal, because every expected x below is worked out from w.
    ASSERT_EQ(env.W(), w);
    cGameInterface* hud = env.hud();
    EXPECT_EQ(std::string(hud->GetType().CStr()), "GAMEINTERFACE");
    EXPECT_EQ(std::string(hud->GetName().CStr()), "GameInterface");
    EXPECT_EQ(std::string(hud->GetKind().CStr()), "GameInterface");
    EXPECT_EQ(hud->GetKey(), 10);
    EXPECT_FALSE(hud->IsIgnoringHits());
    EXPECT_FLOAT_EQ(hud->GetWidth(), static_cast<float>(w));
    EXPECT_FLOAT_EQ(hud->GetHeight(), 1200.0f);
    EXPECT_EQ(hud->GetTargetPosition(), cVector3(0, 0, 0));
    // A press on the board lands on the interface, which passes it to the world as widget 0.
    EXPECT_EQ(hud->HitTest(static_cast<float>(w) * 0.5f, 600), hud);
    // The last whole unit before the right and lower edges still belongs to the interface.
    EXPECT_EQ(hud->HitTest(static_cast<float>(w) - 1, 1199), hud);
    EXPECT_EQ(hud->GetHandler(), static_cast<cEventHandler*>(env.world));
    EXPECT_EQ(hud->GetUserId(), 0);

    const auto widgets = env.probe().Widgets();
    const std::vector<Row> rows = WidgetTable();
    // Fatal, because the loop indexes both lists with one i. A widget missing or added is reported
    // here and not as a long run of mismatches.
    ASSERT_EQ(widgets.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& row = rows[i];
      const auto& [name, widget] = widgets[i];
      SCOPED_TRACE(name);
      ASSERT_NE(widget, nullptr);
      if (row.name) {
        EXPECT_EQ(name, row.name);
      }
      // The parent's name without its index: "vials" for vials[k].
      const cModule* parent = widget->GetParent();
      // An empty parent string stands for the interface itself, which is not in the probe's list
      // and so has to be compared by pointer.
      if (*row.parent == 0) {
        EXPECT_EQ(parent, hud);
      } else {
        std::string parentName;
        // The parent is known as a pointer alone, and its name is found by searching the same
        // list. If it is not there, the name stays empty and the prefix check fails.
        for (const auto& [n, wd] : widgets) {
          if (wd == parent) parentName = n;
        }
        EXPECT_EQ(parentName.substr(0, std::string(row.parent).size()), row.parent);
        // Label and text must hang on the vial with their own index: vialLabels1 on vials1. The
        // last character is enough, since there are two vials.
        if (std::string(row.parent) == "vials") {
          EXPECT_EQ(parentName.back(), name.back());
        }
      }
      if (row.x) {
        EXPECT_FLOAT_EQ(widget->GetX(), row.x(w));
      }
      if (row.y) {
        EXPECT_FLOAT_EQ(widget->GetY(), row.y(w));
      }
      cTexture* texture = TextureOf(widget);
      if (row.picture && *row.picture) {
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(std::string(texture->GetName().CStr()), row.picture);
        // A texture object can exist under the right name without an image behind it, so a width
        // above 0 is asked for as well.
        EXPECT_GT(texture->GetImageWidth(), 0) << "no file for " << row.picture;
      }
      // Resolves the two marks: -2 is the screen's width plus 1, -1 the picture's own width,
      // anything else stands as written. The texture is touched for -1 alone, so the texts, which
      // have none, pass through safely.
      const float width = row.width == -2 ? static_cast<float>(w) + 1.0f : row.width == P ? static_cast<float>(texture->GetImageWidth()) : row.width;
      const float height = row.height == -2 ? 1201.0f : row.height == P ? static_cast<float>(texture->GetImageHeight()) : row.height;
      EXPECT_FLOAT_EQ(widget->GetWidth(), width);
      EXPECT_FLOAT_EQ(widget->GetHeight(), height);
      if (auto* panel = dynamic_cast<ciImagePanel*>(widget)) {
        EXPECT_EQ(panel->GetColor(), row.colour);
      }
      EXPECT_EQ(widget->IsHidden(), row.hidden);
      if (row.material) {
        EXPECT_EQ(MaterialName(SpriteOf(widget)), row.material);
      }
    }
    // The texts get a second pass by name, since the widget table does not hold their font,
    // wording, glyph size and colours.
    cGameInterfaceProbe probe = env.probe();
    for (const TextRow& row : kTexts) {
      SCOPED_TRACE(row.name);
      cText* text = probe.Text(row.name);
      ASSERT_NE(text, nullptr);
      ASSERT_NE(text->GetFont(), nullptr);
      EXPECT_EQ(std::string(text->GetFont()->name.CStr()), row.font);
      EXPECT_EQ(std::string(text->GetText().CStr()), row.text);
      EXPECT_FLOAT_EQ(text->GetGlyphWidth(), row.glyphWidth);
      EXPECT_FLOAT_EQ(text->GetGlyphHeight(), row.glyphHeight);
      EXPECT_EQ(text->GetAlignment(), row.alignment);
      EXPECT_EQ(text->GetColor(), row.colour);
      EXPECT_EQ(text->GetColor2(), row.colour2);
    }

    // The buttons: the skip button answers to the interface; the slots start invisible and off.
    cButton* skip = probe.Button("skipButton");
    EXPECT_EQ(std::string(skip->GetLabel().CStr()), "GUI_SKIP");
    EXPECT_EQ(skip->GetHandler(), static_cast<cEventHandler*>(hud));
    // An empty slot is a button with alpha 0 that is disabled, not one that is hidden. This agrees
    // with the widget table, where the buttons' hidden flag is false.
    for (int k = 0; k < 3; ++k) {
      cButton* slot = probe.Button("powerUpButtons" + std::to_string(k));
      EXPECT_EQ(slot->GetImageColor(), 0x00FFFFFFu);
      EXPECT_FALSE(slot->IsEnabled());
      EXPECT_EQ(slot->GetHandler(), static_cast<cEventHandler*>(hud));
    }
    // The bottom bar's picture repeats every 128 units across W + 1; the enemy's bars are mirrored.
    EXPECT_EQ(env.W() + 1, static_cast<int32_t>(probe.Panel("bottomBar")->GetWidth()));
    // The arrow turned by 3 pi / 4 about the axis to the viewer.
    const cMatrix4& arrow = probe.Panel("targetArrow")->GetSprite()->GetLocalMatrix();
    // For 3 pi / 4 the cosine is -0.7071 and the sine 0.7071. The plus sign in the first row and
    // the minus sign in the second fix the direction of the turn as well as its angle.
    EXPECT_NEAR(arrow.m[0][0], std::cos(2.3561945f), 1e-6);
    EXPECT_NEAR(arrow.m[0][1], std::sin(2.3561945f), 1e-6);
    EXPECT_NEAR(arrow.m[1][0], -std::sin(2.3561945f), 1e-6);

    // The emitters stand where the screen's right edge puts them.
    EXPECT_EQ(probe.SteamEmitter(1).GetPosition(), cVector3(static_cast<float>(w) - 384, 872, 0));
    EXPECT_EQ(probe.StarsEmitter(0).GetPosition(), cVector3(static_cast<float>(w) - 136, 896, 0));
    EXPECT_EQ(probe.BubbleEmitter(1).GetPosition(), cVector3(static_cast<float>(w) - 416, 1072, 0));
    EXPECT_EQ(probe.ScrollGlowEmitter().GetStartColour(), 0x80FFC080u);
  }
}

// The window is 960 x 600 both times. What differs is the configured width given as third
// argument, and 800 halves the bubbles' rate from 20 to 10.
TEST(cGameInterfaceTest, ParticleSystemsRideTheirWidgetsAndBubblesHalveOnSmallScreens) {
  for (const auto& [configured, rate] : std::vector<std::pair<int32_t, float>>{{1280, 20.0f}, {800, 10.0f}}) {
    SCOPED_TRACE(configured);
    HudEnv env(960, 600, configured);
    cGameInterfaceProbe probe = env.probe();
    EXPECT_FLOAT_EQ(probe.BubbleEmitter(0).GetRate(), rate);
    EXPECT_FLOAT_EQ(probe.BubbleEmitter(1).GetRate(), rate);
    EXPECT_FLOAT_EQ(probe.SteamEmitter(0).GetRate(), 0.0f);
    // A divisor for the capacities: 1 at the configured width of 1280, 2 at 800. The orb system
    // then holds 400 or 200 particles, a bubble system 150 or 75.
    const int32_t full = configured == 800 ? 2 : 1;
    EXPECT_EQ(probe.OrbFlow()->GetCapacity(), 400 / full);
    EXPECT_EQ(probe.BubbleFlow(0)->GetCapacity(), 150 / full);
    // Each system is a model of the widget that carries it and goes with it.
    auto carries = [](cInterfaceObject* widget, cModel* model) {
      for (int32_t i = 0; i < widget->GetModelCount(); ++i) {
        if (widget->GetModel(i) == model) return true;
      }
      return false;
    };
    EXPECT_TRUE(carries(probe.Panel("effectsPanel"), probe.OrbFlow()));
    EXPECT_TRUE(carries(probe.Panel("effectsPanel"), probe.StarsFlow()));
    EXPECT_TRUE(carries(probe.Panel("scrollBar"), probe.ScrollGlowFlow()));
    EXPECT_TRUE(carries(probe.Panel("vialBars1"), probe.BubbleFlow(1)));
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(carries(probe.Panel("effectsPanel"), probe.Glow(i).sprite));
    // The last of the 16 orb emitters feeds the same system as the others are meant to share, so
    // the orbs have one pool of particles between them.
    EXPECT_EQ(probe.OrbEmitter(15).GetSystem(0), probe.OrbFlow());
    EXPECT_EQ(probe.StarsFlow()->GetFramesPerRow(), 2);
    EXPECT_EQ(MaterialName(probe.SteamFlow()), "SYSTEM/blendedgui");
    EXPECT_EQ(TextureName(probe.StarsFlow()), "particles/sprites_stars");
    EXPECT_TRUE(probe.OrbFlow()->IsYDown());
  }
}

// A widget's children are drawn in the order of their names: the HUD's come in the order it
// builds them (the overlay beneath everything, each gauge's glass over its bar, the arrow over the
// cursor), and a text holder's screen text, attached later, over all of them.
TEST(cGameInterfaceTest, DrawsItsWidgetsInTheOrderItBuildsThemAndTextHoldersAboveThem) {
  HudEnv env;
  auto place = [](const cModule* w) {
    const cModule* parent = w->GetParent();
    for (int32_t i = 0; i < parent->GetChildCount(); ++i) {
      if (parent->GetChildAt(i) == w) return i;
    }
    return -1;
  };
  // Both maps are keyed by the parent, because a place says something about the drawing order
  // among siblings only.
  std::map<const cModule*, int32_t> lastPlace;
  std::map<const cModule*, std::string> lastName;
  for (const auto& [name, widget] : env.probe().Widgets()) {
    const cModule* parent = widget->GetParent();
    ASSERT_NE(parent, nullptr) << name;
    // The first child seen of a parent has nothing to be compared with. The lookup has to come
    // before the [] below, which would enter a place of 0 for it.
    if (lastPlace.count(parent)) {
      // Strictly greater: the place must rise from one listed sibling to the next. Children that
      // the probe does not list may stand between them.
      EXPECT_GT(place(widget), lastPlace[parent]) << name << " drawn before " << lastName[parent];
    }
    lastPlace[parent] = place(widget);
    lastName[parent] = name;
  }
  cGameInterface* hud = env.hud();
  EXPECT_EQ(place(env.probe().Panel("fadeOverlay")), 0);

  // The cast relies on the class name TEXTHOLDER. A null result stays null through it, so the
  // assertion that follows still catches a failed spawn.
  auto* holder = static_cast<ceTextHolder*>(env.world->SpawnEntity("Text", "TEXTHOLDER"));
  ASSERT_NE(holder, nullptr);
  holder->SetText(false, 6, 1.0f, 3.0f, 2.0f, cVector3(160, 364, 0), "Defeat", 128, 0xCFFF4040u, 0xFFFF0000u);
  ASSERT_EQ(holder->GetText()->GetParent(), hud);
  // The holder's text is the interface's last child, so it is drawn over the widgets built before
  // it.
  EXPECT_EQ(place(holder->GetText()), hud->GetChildCount() - 1);
}

// The environment keeps its own interface throughout. The ones built here exist beside it for a
// moment, so resources that both use stay loaded.
TEST(cGameInterfaceTest, BuildingAndDeletingTheInterfaceLeavesTheBlocksInUseAsBefore) {
  HudEnv env;
  cResourceManager* resources = env.renderer->GetResourceManager();
  // A first one loads what every later one shares.
  delete new cGameInterface;
  // Drops what nobody uses any more before the blocks are counted. Without it, resources waiting
  // to be purged would count as blocks in use.
  resources->PurgeUnused();
  const int32_t blocks = MemoryBlocksUsed();
  // Two rounds against the same base, so that a loss repeated with every interface shows as a
  // growing number.
  for (int i = 0; i < 2; ++i) {
    delete new cGameInterface;
    resources->PurgeUnused();
    EXPECT_EQ(MemoryBlocksUsed(), blocks) << i;
  }
}

// A token kind's colour, parsed from the hexadecimal text of its Color property. Six digits leave
// the alpha at 0, eight set it. The kind has to exist, since the pointer is used unchecked.
ARGB KindColour(HudEnv& env, int32_t kind) {
  return static_cast<ARGB>(cArgument::ReadHex(env.game->GetTokenKind(kind)->GetStringProperty("Color").CStr()));
}

struct ModeCase {
  const char* name;
  // The mode before and after the switch. The first is written straight into the interface's
  // state, so none of that mode's own set-up has run.
  int32_t from, to;
  bool cinematic;
  const char* type;
  // The level's SpecialTaskParam0 and 1. On a potion level they name the token kinds of vial 0 and
  // vial 1, and -1 leaves a vial unused.
  float param0, param1;
  const char* wand;  // the ready enemy's wand colour; null without one
  float timer;       // modeTimer after the switch
  int32_t next;      // nextMode after the switch
  // The world is running before the switch, so true means that the switch itself has paused it.
  bool paused;
  // What is particular to the mode. It runs last and may step frames, which change the timer and
  // the positions.
  std::function<void(HudEnv&)> check;
};

bool Shown(cInterfaceObject* w) { return !w->IsHidden(); }

// Each row gets an environment of its own, filled with values a mode might have to clear: slots,
// selection, story, hint, won flag, emitter rates and music. The checks can then tell what a mode
// resets from what it leaves alone.
TEST(cGameInterfaceTest, EachModeSetsItselfUpByItsTable) {
  // The state before the switch has 7.0 as timer and 3 as next mode. A row that expects 7.0 and 3
  // therefore says that the mode leaves the two untouched, while 2.0 and 2 at the level's start
  // are values set by the switch.
  const std::vector<ModeCase> cases = {
      {"level start", 0, 1, false, "battle", -1, -1, nullptr, 2.0f, 2, false,
       [](HudEnv& env) {
         // The slots held kinds 0, 1 and 2 before, so -1 shows that starting a level empties them.
         for (int k = 0; k < 3; ++k) EXPECT_EQ(env.hud()->GetPowerUpSlot(k), -1);
         EXPECT_EQ(env.hud()->GetSelectedPowerUpSlot(), -1);
         EXPECT_EQ(env.hud()->GetHintTitle(), "");
         EXPECT_EQ(env.probe().ShownTrophyLevel(8), -1);
         // The story back to none.
         EXPECT_EQ(env.hud()->GetStoryImage(3)->GetImageName(), "gui/main/maingui_transparent");
       }},
      {"intro", 1, 2, false, "battle", -1, -1, nullptr, 1.0f, 5, false, [](HudEnv&) {}},
      {"battle with an enemy", 2, 5, false, "battle", -1, -1, "ff102030", 7.0f, 3, false,
       [](HudEnv& env) {
         cGameInterfaceProbe p = env.probe();
         cInterfaceObject* bar = p.Widget("bottomBar");
         // The bar has been started on its way but not yet moved. Ten frames of 0.1 s take it from
         // 1416 to 1075.
         EXPECT_TRUE(bar->IsMoving());
         EXPECT_TRUE(Shown(bar));
         // Before the frames, whose enemy display moves the shown mana and fades the glow out.
         EXPECT_FLOAT_EQ(p.DisplayedEnemyMana(), 2.0f);
         for (const char* w : {"enemyManaFlashBar", "enemyManaBar", "enemyManaFrame", "enemySpellBar", "enemySpellGlow"}) {
           EXPECT_TRUE(Shown(p.Widget(w))) << w;
         }
         env.Frames(10);
         EXPECT_FLOAT_EQ(bar->GetY(), 1075.0f);
         for (const char* w : {"vials0", "vialBars1", "scrollPanel", "scorePanel", "challengeText"}) {
           EXPECT_FALSE(Shown(p.Widget(w))) << w;
         }
         // The wand's colour one step less opaque.
         EXPECT_EQ(p.Panel("enemySpellBar")->GetColor(), 0xFE102030u);
         EXPECT_FALSE(env.hud()->IsLevelWon());
       }},
      {"battle without an enemy keeps the gauge's colour", 2, 5, false, "battle", -1, -1, nullptr, 7.0f, 3, false,
       [](HudEnv& env) {
         EXPECT_TRUE(Shown(env.probe().Widget("enemySpellBar")));
         // The colour is the one from the widget table, as there is no ready enemy whose wand
         // could replace it.
         EXPECT_EQ(env.probe().Panel("enemySpellBar")->GetColor(), 0xC0FFFFFFu);
       }},
      {"play during a cinematic leaves the bar where it is", 2, 5, true, "battle", -1, -1, nullptr, 7.0f, 3, false,
       [](HudEnv& env) {
         cInterfaceObject* bar = env.probe().Widget("bottomBar");
         EXPECT_FLOAT_EQ(bar->GetY(), 1416.0f);
         // Accepts a move under way as long as the bar still stands at 1416. The ten frames below
         // then show that it goes nowhere.
         EXPECT_FALSE(bar->IsMoving() && bar->GetY() != 1416.0f);
         env.Frames(10);
         EXPECT_FLOAT_EQ(bar->GetY(), 1416.0f);
       }},
      {"timed", 2, 5, false, "timed", -1, -1, nullptr, 7.0f, 3, false,
       [](HudEnv& env) {
         cGameInterfaceProbe p = env.probe();
         EXPECT_FLOAT_EQ(p.Widget("scorePanel")->GetX(), static_cast<float>(env.W()) - 352);
         EXPECT_FLOAT_EQ(p.Widget("challengeText")->GetX(), static_cast<float>(env.W() / 2 - 128));
         EXPECT_FLOAT_EQ(p.Widget("challengeText")->GetY(), 32.0f);
         for (const char* w : {"scorePanel", "scoreText", "challengeText"}) EXPECT_TRUE(Shown(p.Widget(w))) << w;
         EXPECT_FALSE(Shown(p.Widget("enemyManaBar")));
       }},
      {"survival", 2, 5, false, "survival", -1, -1, "ff102030", 7.0f, 3, false,
       [](HudEnv& env) {
         cGameInterfaceProbe p = env.probe();
         // Survival puts the score in the middle and the challenge text at the right, the reverse
         // of a timed level.
         EXPECT_FLOAT_EQ(p.Widget("scorePanel")->GetX(), static_cast<float>(env.W() / 2 - 168));
         EXPECT_FLOAT_EQ(p.Widget("challengeText")->GetX(), static_cast<float>(env.W()) - 288);
         EXPECT_FLOAT_EQ(p.Widget("challengeText")->GetY(), -160.0f);
         EXPECT_FLOAT_EQ(p.Widget("challengeText")->GetHeight(), 64.0f);
         EXPECT_TRUE(Shown(p.Widget("scoreText")));
         EXPECT_TRUE(Shown(p.Widget("enemyManaBar")));
       }},
      {"potion with only vial 1", 2, 5, false, "potion", -1, 2, nullptr, 7.0f, 3, false,
       [](HudEnv& env) {
         cGameInterfaceProbe p = env.probe();
         // Vial 0's parameter is -1, so all four of its widgets stay hidden although vial 1 is in
         // use.
         for (const char* w : {"vialTexts0", "vialBars0", "vials0", "vialLabels0"}) EXPECT_FALSE(Shown(p.Widget(w))) << w;
         for (const char* w : {"vialTexts1", "vialBars1", "vials1", "vialLabels1"}) EXPECT_TRUE(Shown(p.Widget(w))) << w;
         const ARGB c = KindColour(env, 2);
         // Six-digit colours have alpha 0: taking 0x40 off wraps.
         EXPECT_EQ(p.Panel("vialBars1")->GetColor(), c + 0xC0000000u);
         EXPECT_EQ(p.Text("vialTexts1")->GetColor(), 0xFF000000u);
         EXPECT_EQ(p.Text("vialTexts1")->GetColor2(), AddBrightness(c, -128));
         // The particles take the kind's colour brightened by 128, with half the alpha range taken
         // off. The subtraction is unsigned and wraps just as it does for the bar.
         EXPECT_EQ(p.SteamEmitter(1).GetStartColour(), AddBrightness(c, 128) - 0x80000000u);
         EXPECT_EQ(p.StarsEmitter(1).GetStartColour(), AddBrightness(c, 128) - 0x80000000u);
         // The unused vial's emitter has not been given a colour.
         EXPECT_EQ(p.SteamEmitter(0).GetStartColour(), 0u);
         const std::string label = env.game->GetTokenKind(2)->GetStringProperty("VialLabel").CStr();
         EXPECT_EQ(std::string(p.Panel("vialLabels1")->GetImageName().CStr()), "GUI/main/" + label);
       }},
      {"potion whose colour has alpha 0x30", 2, 5, false, "potion", 0, 9, nullptr, 7.0f, 3, false,
       [](HudEnv& env) {
         cGameInterfaceProbe p = env.probe();
         // Kind 0 has the colour 30112233 in this test. Taking 0x40 off its alpha of 0x30 wraps
         // round: 0x30112233 - 0x40000000 = 0xF0112233.
         EXPECT_EQ(p.Panel("vialBars0")->GetColor(), 0xF0112233u);
         EXPECT_EQ(p.SteamEmitter(0).GetStartColour(), AddBrightness(0x30112233u, 128) - 0x80000000u);
         EXPECT_EQ(p.StarsEmitter(0).GetPosition(), cVector3(static_cast<float>(env.W()) - 136, 896, 0));
         // Kind 9 is none of the game's: vial 1 stays hidden.
         EXPECT_FALSE(Shown(p.Widget("vials1")));
       }},
      {"scroll", 2, 5, false, "scroll", -1, -1, nullptr, 7.0f, 3, false,
       [](HudEnv& env) {
         cGameInterfaceProbe p = env.probe();
         for (const char* w : {"scrollPanel", "scrollText", "scrollBar"}) EXPECT_TRUE(Shown(p.Widget(w))) << w;
       }},
      {"the same mode again does nothing", 5, 5, false, "scroll", -1, -1, nullptr, 7.0f, 3, false,
       [](HudEnv& env) {
         // The type is "scroll", yet the scroll panel stays hidden and the won flag set: asking
         // for the current mode returns before any set-up.
         EXPECT_FALSE(env.probe().Widget("bottomBar")->IsMoving());
         EXPECT_FALSE(Shown(env.probe().Widget("scrollPanel")));
         EXPECT_TRUE(env.hud()->IsLevelWon());
       }},
      {"3 only changes the mode", 5, 3, false, "battle", -1, -1, nullptr, 7.0f, 3, false,
       [](HudEnv& env) { EXPECT_FALSE(env.probe().Widget("bottomBar")->IsMoving()); }},
      {"-1 only changes the mode", 5, -1, false, "battle", -1, -1, nullptr, 7.0f, 3, false, [](HudEnv&) {}},
      {"10 only changes the mode", 5, 10, false, "battle", -1, -1, nullptr, 7.0f, 3, false, [](HudEnv&) {}},
      {"level end", 5, 9, false, "battle", -1, -1, nullptr, 6.5f, 8, false,
       [](HudEnv& env) {
         // Slot 1 was selected before. The level's end lets go of the selection.
         EXPECT_EQ(env.hud()->GetSelectedPowerUpSlot(), -1);
         cSoundChannel* music = env.sound->GetMusicChannel();
         // The music was on its way to 0.5 at a rate of 9. The level's end replaces both numbers.
         EXPECT_FLOAT_EQ(music->GetTargetVolume(), 0.2f);
         EXPECT_FLOAT_EQ(music->GetFadeRate(), 2.0f);
       }},
      {"off", 5, 0, false, "battle", -1, -1, nullptr, 0.0f, 5, true,
       [](HudEnv& env) {
         cGameInterfaceProbe p = env.probe();
         cInterfaceObject* bar = p.Widget("bottomBar");
         EXPECT_TRUE(bar->IsMoving());
         // Eleven frames, one more than the second the other cases give the bar, so that the move
         // has ended and the hiding at its end has taken place.
         env.Frames(11);
         EXPECT_FLOAT_EQ(bar->GetY(), 1416.0f);
         EXPECT_TRUE(bar->IsHidden());
         for (int k = 0; k < 2; ++k) {
           EXPECT_FLOAT_EQ(p.SteamEmitter(k).GetRate(), 0.0f);
           EXPECT_FLOAT_EQ(p.BubbleEmitter(k).GetRate(), 0.0f);
           // The stars keep the 7.0 set by hand, while steam and bubbles are stopped.
           EXPECT_FLOAT_EQ(p.StarsEmitter(k).GetRate(), 7.0f);
         }
         cSoundChannel* music = env.sound->GetMusicChannel();
         EXPECT_FLOAT_EQ(music->GetTargetVolume(), 1.0f);
         // One third per second, with full volume as the target, in place of the 9 set before the
         // switch.
         EXPECT_FLOAT_EQ(music->GetFadeRate(), 0.3333333f);
         EXPECT_EQ(env.hud()->GetHintTitle(), "");
         // The flag stays for the menu to read.
         EXPECT_TRUE(env.hud()->IsLevelWon());
       }},
      {"after the level end", 9, 8, false, "battle", -1, -1, nullptr, 0.0f, 9, true, [](HudEnv&) {}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    HudEnv env;
    cGameInterface* hud = env.hud();
    cGameInterfaceProbe p = env.probe();
    // Type and parameters have to be in place before SetMode, which chooses the widgets to show by
    // them.
    env.level->SetStringProperty("Type", c.type);
    env.level->SetProperty("SpecialTaskParam0", c.param0, 0);
    env.level->SetProperty("SpecialTaskParam1", c.param1, 0);
    // A colour with an alpha of its own for kind 0, needed by the potion case with alpha 0x30.
    env.game->GetTokenKind(0)->SetStringProperty("Color", "30112233");
    if (c.wand) ReadyEnemy(env, c.wand);
    // The state the switch starts from, made by hand: a mode of its own without its set-up.
    p.SetModeState(c.from, 7.0f, 3);
    // Gives the story something to lose: a lit glow and a picture. The level start case looks for
    // their removal.
    hud->SetStoryGlow(0, 2, 0, 0, 10, 1, 0xFFFFFFFFu, 0, "default");
    hud->GetStoryImage(3)->SetImage("gui/story/story_empty");
    for (int k = 0; k < 3; ++k) hud->SetPowerUpSlot(k, k);
    hud->SetSelectedPowerUpSlot(1);
    hud->SetHintTitle("title");
    hud->SetLevelWon(true);
    if (c.cinematic) hud->SetCinematicMode(true, true);
    // Both rates are set in the one loop body by the comma. 7.0 differs from what the modes set,
    // so an untouched emitter can be recognised.
    for (int k = 0; k < 2; ++k) p.StarsEmitter(k).SetRate(7.0f), p.SteamEmitter(k).SetRate(7.0f);
    env.world->SetPaused(false);
    // A running fade with numbers of its own, so that a mode which changes the music is told from
    // one that does not.
    env.sound->GetMusicChannel()->FadeTowards(0.5f, 9.0f);

    hud->SetMode(c.to);
    EXPECT_EQ(hud->GetMode(), c.to);
    // Timer, next mode and pause are read before the case's own check, whose frames would run the
    // timer down.
    EXPECT_FLOAT_EQ(p.ModeTimer(), c.timer);
    EXPECT_EQ(p.NextMode(), c.next);
    EXPECT_EQ(env.world->IsPaused(), c.paused);
    c.check(env);
  }
}

// With frames of 0.1 s the level start's 2.0 s last 20 frames, so after 19 the mode is still 1.
// The intro's 1.0 s takes 10 more and leads into play, whose timer stands at 0.
TEST(cGameInterfaceTest, TimedModesMoveOnInTheFramesAndWaitWhileTheWorldIsPaused) {
  HudEnv env;
  cGameInterface* hud = env.hud();
  hud->SetMode(cGameInterface::kModeLevelStart);
  env.Frames(19);
  EXPECT_EQ(hud->GetMode(), 1);
  env.Frames(1);
  EXPECT_EQ(hud->GetMode(), 2);
  env.Frames(10);
  EXPECT_EQ(hud->GetMode(), 5);
  EXPECT_FLOAT_EQ(env.probe().ModeTimer(), 0.0f);
  hud->SetMode(cGameInterface::kModeLevelEnd);
  env.world->SetPaused(true);
  // Ten seconds, well over the 6.5 s of the level's end. The mode stays, since the timer waits
  // while the world is paused.
  env.Frames(100);
  EXPECT_EQ(hud->GetMode(), 9);
  env.world->SetPaused(false);
  // 6.4 s, just short of the end. The two frames after it reach 6.6 s, which leaves room for
  // rounding when 0.1 is summed up.
  env.Frames(64);
  EXPECT_EQ(hud->GetMode(), 9);
  env.Frames(2);  // 6.5 s, give or take the float steps
  EXPECT_EQ(hud->GetMode(), 8);
  // Off pauses the world.
  EXPECT_TRUE(env.world->IsPaused());
}


struct CinemaCase {
  const char* name;
  // Whether the cinematic is switched on or off, and whether the bars jump to their places or
  // slide there.
  bool on, instant;
  // Play (5) or the level's end (9). The bottom bar and the skip button follow the cinematic in
  // play and are left alone at the end.
  int32_t mode;
  // Top bar's y and colour, the skip button's place, at 1, 2, 2.5 and 4.5 s (NAN: on its way).
  float barY[4];
  // The value 1 is a mark and not a colour: it asks for a fade under way at that time.
  ARGB barColour[4];  // 1: still fading
  float skipX[4], skipY[4];  // skipX relative to W
  // Whether the bottom bar has gone by 1 s, which happens when a cinematic starts during play.
  bool bottomBarHiddenAt1;
};

// Samples one run of the cinematic at four times. Each case lists the bars, their colour and the
// skip button at those times, so that the order of the movements is checked as well as their ends.
TEST(cGameInterfaceTest, CinematicBarsAndTheSkipButtonComeAndGoByModeAndSpeed) {
  // NaN cannot be mistaken for a coordinate, but it is unequal even to itself, so the loop has to
  // test for it with isnan.
  const float N = NAN;
  const ARGB F = 1;
  // When the cinematic starts in play, the skip button comes last: it waits at y = 144, below the
  // screen's edge, and stands at 16 by 4.5 s. Without the slide it is already moving at 2.5 s.
  const std::vector<CinemaCase> cases = {
      {"on, in play", true, false, 5, {N, -8, -8, -8}, {F, 0xAF000000u, 0xAF000000u, 0xAF000000u},
       {-384, -384, -384, -384}, {144, 144, 144, 16}, true},
      {"on at once", true, true, 5, {-8, -8, -8, -8}, {0xAF000000u, 0xAF000000u, 0xAF000000u, 0xAF000000u},
       {-384, -384, -384, -384}, {144, 144, N, 16}, true},
      {"on at the level's end: the skip button stays", true, false, 9, {N, -8, -8, -8},
       {F, 0xAF000000u, 0xAF000000u, 0xAF000000u}, {-384, -384, -384, -384}, {144, 144, 144, 144}, false},
      {"off, from on", false, false, 5, {-8, N, N, -144}, {F, F, F, 0x00000000u}, {0, 0, 0, 0}, {16, 16, 16, 16},
       false},
      {"off at once", false, true, 5, {-144, -144, -144, -144}, {0, 0, 0, 0}, {0, 0, 0, 0}, {16, 16, 16, 16}, false},
      {"off at the level's end", false, false, 9, {-8, N, N, -144}, {F, F, F, 0}, {-384, -384, -384, -384},
       {16, 16, 16, 16}, false},
  };
  for (const CinemaCase& c : cases) {
    SCOPED_TRACE(c.name);
    HudEnv env;
    cGameInterface* hud = env.hud();
    cGameInterfaceProbe p = env.probe();
    const float W = static_cast<float>(env.W());
    // In play with the bottom bar in; "off" starts from the bars in and the skip button shown.
    p.SetModeState(c.mode, 0, 0);
    // The place the bar has during play, put there directly because no mode set-up has run.
    p.Widget("bottomBar")->SetIPosition(0, 1075);
    // The "off" cases need a cinematic to leave: bars in at once, and the skip button moved to its
    // shown place without waiting for its delay.
    if (!c.on) {
      hud->SetCinematicMode(true, true);
      p.Widget("skipButton")->MoveTo(false, 0, 0, W - 384, 16, 0);
    }
    hud->SetCinematicMode(c.on, c.instant);
    EXPECT_EQ(hud->IsCinematic(), c.on);
    ciImagePanel* top = p.Panel("cinemaBarTop");
    cInterfaceObject* bottom = p.Widget("cinemaBarBottom");
    cInterfaceObject* skip = p.Widget("skipButton");
    // Made after the switch, so the times below count from it.
    Clock clock(env);
    const float times[] = {1.0f, 2.0f, 2.5f, 4.5f};
    for (int i = 0; i < 4; ++i) {
      clock.To(times[i]);
      SCOPED_TRACE(times[i]);
      // On its way: movement is asked for and not a position, since the value within an eased
      // slide is of no interest.
      if (std::isnan(c.barY[i])) {
        EXPECT_TRUE(top->IsMoving());
      } else {
        EXPECT_FLOAT_EQ(top->GetY(), c.barY[i]);
        // The bottom bar mirrors the top one: 1072 in, 1216 out.
        EXPECT_FLOAT_EQ(bottom->GetY(), c.barY[i] == -8 ? 1072.0f : 1216.0f);
      }
      if (c.barColour[i] == F) {
        EXPECT_TRUE(top->IsFading());
      } else {
        EXPECT_EQ(top->GetColor(), c.barColour[i]);
      }
      // Checked exactly at all four times, because x does not slide: after "off" in play it is
      // already at W, outside the screen, after 1 s. The slide runs along y.
      EXPECT_FLOAT_EQ(skip->GetX(), W + c.skipX[i]);
      if (std::isnan(c.skipY[i])) {
        EXPECT_TRUE(skip->IsMoving());
      } else {
        EXPECT_NEAR(skip->GetY(), c.skipY[i], 0.5f);  // 0.1 s steps of an eased move
      }
      if (i == 0) {
        // In play the bottom bar makes way for the cinematic, and comes back after it.
        cInterfaceObject* bar = p.Widget("bottomBar");
        EXPECT_EQ(bar->IsHidden(), c.bottomBarHiddenAt1);
        // 1416 is the place below the screen, 1075 the one in play. In the case "off, from on" the
        // bar was sent away and called back, and is home again by 1 s.
        EXPECT_FLOAT_EQ(bar->GetY(), c.mode == 5 && c.on ? 1416.0f : 1075.0f);
      }
    }
    // The button leaves by its position and is not hidden, in any of the cases.
    EXPECT_FALSE(skip->IsHidden());
  }
}

// A second talk during the fade replaces the waiting text but keeps the fade's remaining time.
// Requests in quick succession therefore cannot put off the change for ever.
TEST(cGameInterfaceTest, TheLastTalkAskedForWinsWithoutRestartingItsTime) {
  HudEnv env;
  cGameInterfaceProbe p = env.probe();
  // The text is built with alpha 0. Opaque colours make it visible, so that the fade-out has
  // something to do.
  p.Text("talkText")->SetColors(0xFFFFFFC0u, 0xFFFFC080u);
  env.hud()->ShowTalk("TASK_A");
  EXPECT_EQ(p.TalkTextId(), "TASK_A");
  EXPECT_FLOAT_EQ(p.TalkFadeTimer(), 1.0f);
  EXPECT_FLOAT_EQ(p.TalkTimer(), 5.5f);
  EXPECT_TRUE(p.Text("talkText")->IsFading());
  // Half of the one-second fade. The second request must find 0.5 s left and not set it back to
  // 1.0.
  env.Frames(5);
  env.hud()->ShowTalk("TASK_B");
  EXPECT_EQ(p.TalkTextId(), "TASK_B");
  EXPECT_NEAR(p.TalkFadeTimer(), 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(p.TalkTimer(), 5.5f);
  // The old text faded out; once its time is up the frame update puts the new one in.
  env.Frames(6);
  // Six frames are 0.6 s against the 0.5 s left. The timer stops at exactly 0 and does not go
  // below it.
  EXPECT_EQ(p.TalkFadeTimer(), 0.0f);
  EXPECT_EQ(std::string(p.Text("talkText")->GetText().CStr()), cInterpreter::GetText("TASK_B").CStr());
}

// One glow is taken through three requests and a fade-out, each starting from the state the last
// one left. The order of the steps therefore matters to the expected values.
TEST(cGameInterfaceTest, StoryGlowsSetAtOnceFadeOrPickUpARunningFade) {
  HudEnv env;
  cGameInterface* hud = env.hud();
  cGameInterfaceProbe p = env.probe();
  // The left edge of the story pictures, the same sum as in StoryLeft. Glow positions are given
  // relative to it and to the top at 214.453125.
  const float S = (static_cast<float>(env.W()) - 2133.0f) * 0.5f + 595.3125f;
  // At once: the sprite takes colour, size and place relative to the story frame.
  hud->SetStoryGlow(3, 2, 10, 20, 64, 1.5f, 0xFF0000FFu, 0, "default");
  // A reference to the live glow, so the checks further down read the state after the latest call.
  const cGameInterface::StoryGlow& g = p.Glow(3);
  EXPECT_EQ(g.kind, 2);
  EXPECT_EQ(g.fromColour, 0xFF0000FFu);
  EXPECT_EQ(g.colour, 0xFF0000FFu);
  EXPECT_FLOAT_EQ(g.fromSize, 64.0f);
  EXPECT_FLOAT_EQ(g.speed, 1.5f);
  EXPECT_FLOAT_EQ(g.fadeTime, 0.0f);
  EXPECT_EQ(g.sprite->GetColor(), 0xFF0000FFu);
  EXPECT_FLOAT_EQ(g.sprite->GetWidth(), 64.0f);
  EXPECT_EQ(g.sprite->GetLocalMatrix().GetTranslation(), cVector3(S + 10, 214.453125f + 20, 0));
  EXPECT_EQ(TextureName(g.sprite), "particles/glow_a");
  EXPECT_EQ(MaterialName(g.sprite), "SYSTEM/zadditivegui");
  EXPECT_TRUE(g.sprite->IsVisible());
  // A fade from the glow's colour: nothing moves, the sprite changes only in the frames.
  hud->SetStoryGlow(3, 0, 500, 500, 128, 1, 0xFFFF0000u, 2.0f, "particles/glow_star_01");
  // The fade starts from the blue that the first call set, and from its size of 64. The new
  // position 500, 500 does not reach the sprite yet.
  EXPECT_EQ(g.fromColour, 0xFF0000FFu);
  EXPECT_EQ(g.colour, 0xFFFF0000u);
  EXPECT_EQ(g.kind, 0);
  EXPECT_FLOAT_EQ(g.fromSize, 64.0f);
  EXPECT_FLOAT_EQ(g.size, 128.0f);
  EXPECT_FLOAT_EQ(g.fadeTime, 2.0f);
  EXPECT_EQ(g.sprite->GetLocalMatrix().GetTranslation(), cVector3(S + 10, 214.453125f + 20, 0));
  // Still the old colour, although the texture below has already changed: the picture is swapped
  // at once, colour and place are not.
  EXPECT_EQ(g.sprite->GetColor(), 0xFF0000FFu);
  EXPECT_EQ(TextureName(g.sprite), "particles/glow_star_01");
  // Half way through that fade, the next one (to green) starts half way between the old target
  // (red) and the new one.
  p.Glow(3).fadeElapsed = 1.0f;
  hud->SetStoryGlow(3, 0, 0, 0, 256, 1, 0xFF00FF00u, 1.0f, "default");
  // 1.0 s of the old 2.0 s had passed, hence the 0.5. The size follows the same rule: half way
  // between 128 and 256 is 192.
  EXPECT_EQ(g.fromColour, LerpColor(0xFF00FF00u, 0xFFFF0000u, 0.5f));
  // The literal pins the rounding of LerpColor: two alphas of FF give FE, and the halves of red
  // and green come out as 7F and 7E.
  EXPECT_EQ(g.fromColour, 0xFE7F7E00u);
  EXPECT_FLOAT_EQ(g.fromSize, 192.0f);
  EXPECT_EQ(g.colour, 0xFF00FF00u);
  EXPECT_FLOAT_EQ(g.fadeElapsed, 0.0f);
  EXPECT_EQ(TextureName(g.sprite), "particles/blob_01");
  // Fading out keeps the sizes.
  hud->FadeOutStoryGlow(3);
  // The last request's green becomes the start of the fade-out, with a target of 0 reached in half
  // a second.
  EXPECT_EQ(g.fromColour, 0xFF00FF00u);
  EXPECT_EQ(g.colour, 0u);
  EXPECT_FLOAT_EQ(g.fadeTime, 0.5f);
  EXPECT_FLOAT_EQ(g.size, 256.0f);
  // Outside 0-9 nothing happens.
  hud->SetStoryGlow(10, 2, 0, 0, 1, 1, 0xFFFFFFFFu, 0, "default");
  hud->SetStoryGlow(-1, 2, 0, 0, 1, 1, 0xFFFFFFFFu, 0, "default");
  // Index 10 is the first one past the end. The fade-out needs the same range check as the two
  // calls above.
  hud->FadeOutStoryGlow(10);
}

// A flow is an emitter tied to a story picture by an offset and the picture's index. The name
// picks the particle system it feeds: "glitter" the stars, "steam" the steam.
TEST(cGameInterfaceTest, StoryFlowsTakeGlitterOrSteamAndResetStoryClearsThem) {
  HudEnv env;
  cGameInterface* hud = env.hud();
  cGameInterfaceProbe p = env.probe();
  hud->SetStoryParticleFlow(1, "glitter", 30, 5, 6, 0xFF00FF00u, 2);
  hud->SetStoryParticleFlow(2, "steam", 20, 7, 8, 0xFF0000FFu, 7);
  EXPECT_EQ(p.Flow(1).GetSystem(0), p.StarsFlow());
  EXPECT_EQ(p.Flow(2).GetSystem(0), p.SteamFlow());
  EXPECT_FLOAT_EQ(p.Flow(1).GetRate(), 30.0f);
  EXPECT_EQ(p.Flow(2).GetStartColour(), 0xFF0000FFu);
  EXPECT_EQ(p.FlowOffset(2), cVector3(7, 8, 0));
  EXPECT_EQ(p.FlowImage(2), 7);
  // A second call swaps the system.
  hud->SetStoryParticleFlow(2, "glitter", 20, 7, 8, 0xFF0000FFu, 7);
  // A count of 1 shows that the steam system was taken off before the stars were added. With both
  // attached the flow would feed two systems.
  ASSERT_EQ(p.Flow(2).GetSystemCount(), 1);
  EXPECT_EQ(p.Flow(2).GetSystem(0), p.StarsFlow());
  // "rain", a flow outside 0-9 and a picture outside 0-7 change nothing, not even the offset.
  hud->SetStoryParticleFlow(1, "rain", 99, 50, 50, 0, 3);
  hud->SetStoryParticleFlow(1, "steam", 99, 50, 50, 0, 8);
  hud->SetStoryParticleFlow(1, "steam", 99, 50, 50, 0, -1);
  hud->SetStoryParticleFlow(10, "steam", 99, 50, 50, 0, 0);
  // The four refused calls all asked for 50, 50 and a rate of 99. The old values show that a
  // request is checked in full before any of it is stored.
  EXPECT_EQ(p.FlowOffset(1), cVector3(5, 6, 0));
  EXPECT_EQ(p.FlowImage(1), 2);
  EXPECT_FLOAT_EQ(p.Flow(1).GetRate(), 30.0f);
  EXPECT_EQ(p.Flow(1).GetSystem(0), p.StarsFlow());

  // The story back to none.
  for (int i = 0; i < 8; ++i) hud->GetStoryImage(i)->SetImage("gui/main/maingui_black");
  // A scrolling picture and, below, a lit glow, so that the reset meets a story in full use.
  hud->GetStoryImage(4)->SetScroll(ciImagePanel::kScrollHorizontal, 0.5f);
  env.Frames(3);
  hud->SetStoryGlow(5, 1, 0, 0, 10, 1, 0xFFFFFFFFu, 0, "default");
  p.StarsEmitter(0).AddSystem(p.StarsFlow());
  // One second at a rate of 30 puts particles into the stars' system by way of flow 1.
  p.Flow(1).Apply(1.0f);
  int live = 0;
  for (int i = 0; i < p.StarsFlow()->GetCapacity(); ++i) live += p.StarsFlow()->IsAlive(i) ? 1 : 0;
  // Without a live particle here, the check at the end that none are alive would prove nothing.
  ASSERT_GT(live, 0);
  hud->ResetStory();
  // Image 0 keeps its picture through the reset. The transparent one goes to images 1 to 7.
  EXPECT_EQ(std::string(hud->GetStoryImage(0)->GetImageName().CStr()), "gui/main/maingui_black");
  for (int i = 1; i < 8; ++i) {
    EXPECT_EQ(std::string(hud->GetStoryImage(i)->GetImageName().CStr()), "gui/main/maingui_transparent");
  }
  for (int k = 0; k < 10; ++k) {
    // All ten flows are looked at, including those this test did not use: no system attached, and
    // neither a rate nor a leftover fraction of a particle to emit.
    EXPECT_EQ(p.Flow(k).GetSystemCount(), 0);
    EXPECT_FLOAT_EQ(p.Flow(k).GetRate(), 0.0f);
    EXPECT_FLOAT_EQ(p.Flow(k).GetAccumulator(), 0.0f);
    EXPECT_EQ(p.FlowOffset(k), cVector3());
    EXPECT_EQ(p.FlowImage(k), 0);
    EXPECT_EQ(p.Glow(k).kind, -1);
    EXPECT_FALSE(p.Glow(k).sprite->IsVisible());
  }
  // The particles already in flight go as well. The whole capacity is searched, because a live one
  // may sit in any place of the pool.
  for (int i = 0; i < p.StarsFlow()->GetCapacity(); ++i) EXPECT_FALSE(p.StarsFlow()->IsAlive(i));
}

// Chapter 2's levels 1-4 and 6 in the catalogue, each with its crystal's picture and place; the
// current level is level_2_05 of the given type.
void ChapterTwo(HudEnv& env, const char* type) {
  // Level 5 is left out, since it is the current level and gets its values directly below. Level 6
  // is there to show that a later level's crystal stays hidden.
  for (int i : {1, 2, 3, 4, 6}) {
    const std::string n = std::to_string(i);
    // The values follow from the number: level 1 gets picture 1 + 1 % 4 = 2 at (10, 20), level 4
    // picture 1 at (40, 80), level 6 picture 3 at (60, 120).
    env.folder.Write("Scripts/levels/level_2_0" + n + ".zsc",
                     "sp \"CrystalImage\" \"progress_crystal_a_0" + std::to_string(1 + i % 4) + "\"\r\nsp \"CrystalX\" " +
                         std::to_string(10 * i) + "\r\nsp \"CrystalY\" " + std::to_string(20 * i) + "\r\n");
  }
  // After the files are written, because the catalogue is read from them.
  env.game->LoadLevelCatalogue();
  // The name carries chapter and number: 2 and 05 lead to the chapter's centre picture and to the
  // crystal with index 4.
  env.level->SetLevelName("level_2_05");
  env.level->SetStringProperty("Type", type);
  env.level->SetStringProperty("CrystalImage", "progress_crystal_a_02");
  env.level->SetProperty("CrystalX", 150.0f, 0);
  env.level->SetProperty("CrystalY", 160.0f, 0);
}

// Follows one showing of the bar along the clock: the earlier levels' crystals fade in at their
// places, the current one flies in from the corner, and then all of it leaves.
TEST(cGameInterfaceTest, TheProgressBarShowsTheChaptersCrystalsAndFliesTheCurrentOneIn) {
  HudEnv env;
  ChapterTwo(env, "potion");
  cGameInterface* hud = env.hud();
  cGameInterfaceProbe p = env.probe();
  ciImagePanel* bar = p.Panel("progressBar");
  hud->ShowProgressBar(true);
  EXPECT_FLOAT_EQ(p.CrystalFlashTimer(), 5.0f);
  EXPECT_EQ(std::string(bar->GetImageName().CStr()), "gui/main/progress_bar");
  EXPECT_EQ(std::string(p.Panel("progressCenter")->GetImageName().CStr()), "gui/main/progress_center_02");
  EXPECT_FLOAT_EQ(p.Widget("progressCenter")->GetX(), 181.0f);
  // The current crystal starts with its centre at (W - 128, 900) of the screen.
  ciImagePanel* current = p.Crystal(4);
  // A crystal's place counts from the bar's corner, so the bar's own is added to get the screen's,
  // and half the width leads from the edge to the centre.
  EXPECT_FLOAT_EQ(current->GetX() + bar->GetX() + current->GetWidth() * 0.5f, static_cast<float>(env.W()) - 128);
  EXPECT_FLOAT_EQ(current->GetY() + bar->GetY() + current->GetHeight() * 0.5f, 900.0f);
  EXPECT_EQ(p.CrystalFlashIndex(), 4);
  EXPECT_FALSE(p.Panel("progressCrystalGlow")->IsHidden());
  // The glow waits at the current crystal's final place, CrystalX = 150, while the crystal itself
  // is still in the corner.
  EXPECT_FLOAT_EQ(p.Widget("progressCrystalGlow")->GetX(), 150.0f);
  EXPECT_EQ(p.Panel("progressCrystalGlow")->GetColor(), 0x00FFFFFFu);
  Clock clock(env);
  // One second is enough for the bar and the finished levels' crystals to reach full opacity.
  clock.To(1.0f);
  EXPECT_EQ(bar->GetColor(), 0xFFFFFFFFu);
  // Index i belongs to level i + 1. For i = 0 that is level 1: place (10, 20) and picture 02.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ciImagePanel* crystal = p.Crystal(i);
    EXPECT_FALSE(crystal->IsHidden());
    EXPECT_EQ(crystal->GetColor(), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(crystal->GetX(), 10.0f * static_cast<float>(i + 1));
    EXPECT_FLOAT_EQ(crystal->GetY(), 20.0f * static_cast<float>(i + 1));
    EXPECT_EQ(std::string(crystal->GetImageName().CStr()), "gui/main/progress_crystal_a_0" + std::to_string(1 + (i + 1) % 4));
  }
  // The current crystal takes longer than the others: still on its way at 1 s, it is home by 2.5
  // s.
  EXPECT_TRUE(current->IsMoving());
  // Crystals 6-20 stay hidden, even the one whose level is catalogued.
  for (int i = 5; i < 20; ++i) EXPECT_TRUE(p.Crystal(i)->IsHidden()) << i;
  clock.To(2.5f);
  // A tolerance in place of equality, because the crystal gets here by a move made in many steps.
  EXPECT_NEAR(current->GetX(), 150.0f, 1e-3);
  EXPECT_NEAR(current->GetY(), 160.0f, 1e-3);
  EXPECT_EQ(current->GetColor(), 0xFFFFFFFFu);
  EXPECT_EQ(std::string(current->GetImageName().CStr()), "gui/main/progress_crystal_a_02");

  // Away again: everything fades out, and what fades to alpha 0 hides.
  hud->ShowProgressBar(false);
  clock.To(4.5f);
  // The bar hides at the end of its fade, and everything on it with it.
  EXPECT_TRUE(bar->IsHidden());
  EXPECT_EQ(bar->GetColor(), 0u);
  // Judged by the colour it is heading for and not by the one it has, since its bar is already
  // hidden at this time.
  EXPECT_EQ(p.Crystal(0)->GetFadeTarget(), 0x00FFFFFFu);
  // The glow blinks until the flash ends at 5 s, and is sent out then (it fades while the bar shows).
  clock.To(5.2f);
  EXPECT_EQ(p.Panel("progressCrystalGlow")->GetFadeTarget(), 0x00FFFFFFu);

  // A second showing starts from hidden crystals again.
  hud->ShowProgressBar(true);
  // Alpha 0 again right after the call: the new showing fades the crystal in from the start.
  EXPECT_EQ(p.Crystal(0)->GetColor(), 0x00FFFFFFu);
}

// Two separate tables: how the level's name picks the pictures of the bar, and where the current
// crystal's flight begins.
TEST(cGameInterfaceTest, ProgressChaptersGoByTheNamesBytesAndTheCurrentCrystalFliesFromItsSource) {
  struct Case {
    const char* name;
    const char* level;
    const char* bar;
    const char* centre;
    float centreX;
  };
  // The chapter is found by comparing names byte by byte. "level_5" sorts behind "level_4" and so
  // gets chapter 4's pictures. "LEVEL_4_01" begins with a byte smaller than 'l', sorts before them
  // all and gets chapter 1's.
  const Case chapters[] = {
      {"chapter 1", "level_1_20", "gui/main/progress_bar", "gui/main/progress_center_01", 181},
      {"chapter 3", "level_3_01", "gui/main/progress_bar", "gui/main/progress_center_03", 181},
      {"chapter 4", "level_4_01", "gui/main/progress_bar_02", "gui/main/progress_center_04", 129},
      {"after chapter 4 by the bytes", "level_5", "gui/main/progress_bar_02", "gui/main/progress_center_04", 129},
      {"upper case sorts first", "LEVEL_4_01", "gui/main/progress_bar", "gui/main/progress_center_01", 181},
  };
  for (const Case& c : chapters) {
    SCOPED_TRACE(c.name);
    HudEnv env;
    env.level->SetLevelName(c.level);
    env.hud()->ShowProgressBar(true);
    cGameInterfaceProbe p = env.probe();
    EXPECT_EQ(std::string(p.Panel("progressBar")->GetImageName().CStr()), c.bar);
    EXPECT_EQ(std::string(p.Panel("progressCenter")->GetImageName().CStr()), c.centre);
    EXPECT_FLOAT_EQ(p.Widget("progressCenter")->GetX(), c.centreX);
    // The two centre layouts go in pairs: x = 129 with y = 130 on the second bar, x = 181 with y =
    // 205 on the first.
    EXPECT_FLOAT_EQ(p.Widget("progressCenter")->GetY(), c.centreX == 129 ? 130.0f : 205.0f);
  }

  // On a battle the crystal comes from the enemy (5 below its position), unless the enemy is at or
  // behind the eye; on a scroll level from its way point.
  struct Source {
    const char* name;
    const char* type;
    // The eye's place on the z axis, looking towards smaller z. The enemy's point ends up at z =
    // 0, so 100 is in front of it, 0 on it and -100 beyond it.
    float eyeZ;
    float x, y;  // W-relative x when from the corner
    // True when the flight starts from the fixed corner. x is then added to W, otherwise to half
    // of W.
    bool corner;
  };
  // The distance at which one unit of the world is one unit of the screen: half the height of 1200
  // over the tangent of half a 45 degree view, about 1448.5.
  const float focal = 600.0f / std::tan(kPi / 8.0f);
  // The enemy at y = 2, seen from 100 away, lies 1448.5 * 0.02 = 29 units above the middle, at
  // about y = 571. The way point at x = 3 lies about 43.5 units to the right of it.
  const Source sources[] = {
      {"battle: the enemy", "battle", 100, 0, 600 - focal * (2.0f / 100.0f), false},
      {"battle: the enemy behind the eye", "battle", -100, -128, 900, true},
      {"battle: the enemy at the eye", "battle", 0, -128, 900, true},
      {"scroll: the way point", "scroll", 100, focal * (3.0f / 100.0f), 600, false},
      {"timed: the corner", "timed", 100, -128, 900, true},
  };
  for (const Source& c : sources) {
    SCOPED_TRACE(c.name);
    HudEnv env;
    ChapterTwo(env, c.type);
    // Its z of 5 cancels the 5 by which the flight starts below the enemy, which leaves the eye's
    // z as the distance.
    ReadyEnemy(env, "ff102030")->SetPositionXYZ(0, 2, 5);
    // The level names its way point by this property, so the text has to match the name of the
    // entity spawned on the next line.
    env.level->SetStringProperty("CrystalWP", "wp_crystal");
    env.world->SpawnEntity("wp_crystal", "WAYPOINT")->SetPositionXYZ(3, 0, 0);
    // Runs after both entities have been placed and before ShowProgressBar reads where they are.
    env.world->Transform(cMatrix4(), false);
    env.world->GetLayer()->GetView().SetTranslation(cVector3(0, 0, c.eyeZ));
    env.hud()->ShowProgressBar(true);
    cGameInterfaceProbe p = env.probe();
    ciImagePanel* crystal = p.Crystal(4);
    ciImagePanel* bar = p.Panel("progressBar");
    const float W = static_cast<float>(env.W());
    // The projected point counts from the integer half of W, the corner from W itself.
    const float expectX = c.corner ? W + c.x : static_cast<float>(env.W() / 2) + c.x;
    EXPECT_NEAR(crystal->GetX() + bar->GetX() + crystal->GetWidth() * 0.5f, expectX, 1e-2);
    EXPECT_NEAR(crystal->GetY() + bar->GetY() + crystal->GetHeight() * 0.5f, c.y, 1e-2);
  }
}

TEST(cGameInterfaceTest, OrbsAndIconsFlyToTheirDisplaysAndTheSurplusIsDropped) {
  HudEnv env;
  cGameInterface* hud = env.hud();
  cGameInterfaceProbe p = env.probe();
  const float W = static_cast<float>(env.W());
  // The last argument is a delay: this orb leaves at once, the next one after a second. The vial's
  // index is the argument before it.
  hud->LaunchVialOrb(500, 600, 0x00123456u, 0, 0);
  hud->LaunchVialOrb(500, 600, 0x00123456u, 1, 1.0f);
  // The colour came in with alpha 0 and is made opaque. The place is the given point less half the
  // orb's size: 500 - 40 = 460 and 600 - 40 = 560.
  EXPECT_EQ(p.Orb(0)->GetColor(), 0xFF123456u);
  EXPECT_FLOAT_EQ(p.Orb(0)->GetX(), 460.0f);
  EXPECT_FLOAT_EQ(p.Orb(0)->GetY(), 560.0f);
  // Fills the other 14 orbs. Their delay of 3 s keeps them in flight past the end of the test, so
  // the orb reused at the end can be no other than one that has landed.
  for (int i = 2; i < 16; ++i) hud->LaunchVialOrb(100, 100, 0x00FF0000u, 0, 3.0f);
  EXPECT_EQ(OrbsInFlight(hud), 16u);
  // No orb is free, so the launch has no effect. Its blue differs from the colours in use, which
  // lets the loop below look for it.
  hud->LaunchVialOrb(1, 1, 0x000000FFu, 0, 0);  // the 17th
  for (int i = 0; i < 16; ++i) EXPECT_NE(p.Orb(i)->GetColor(), 0xFF0000FFu) << i;

  // All eight icons at once. They are 64 units wide, so 300, 400 becomes 268, 368.
  for (int i = 0; i < 8; ++i) hud->LaunchCrystalIcon(300, 400);
  EXPECT_FLOAT_EQ(p.Icon(7)->GetX(), 268.0f);
  EXPECT_FLOAT_EQ(p.Icon(7)->GetY(), 368.0f);
  EXPECT_EQ(p.Icon(7)->GetColor(), 0x80FFFFFFu);
  hud->LaunchCrystalIcon(1, 1);  // the 9th
  EXPECT_EQ(IconsInFlight(hud), 8u);
  // The first icon is still where it was launched: the ninth launch did not take it over.
  EXPECT_FLOAT_EQ(p.Icon(0)->GetX(), 268.0f);

  Clock clock(env);
  clock.To(1.0f);
  // Vial 0's orb has landed; vial 1's lands 256 units further left a second later.
  EXPECT_TRUE(p.Orb(0)->IsHidden());
  // Vial 0's target is its centre less half an orb. Vial 1's, checked a second later, is 168 + 256
  // = 424 from the edge.
  EXPECT_FLOAT_EQ(p.Orb(0)->GetX(), W - 168);
  EXPECT_FLOAT_EQ(p.Orb(0)->GetY(), 944.0f);
  EXPECT_FALSE(p.Orb(1)->IsHidden());
  EXPECT_FALSE(p.Icon(0)->IsHidden());
  clock.To(2.0f);
  EXPECT_TRUE(p.Orb(1)->IsHidden());
  EXPECT_FLOAT_EQ(p.Orb(1)->GetX(), W - 424);
  // The icons reach the scroll display after 1.5 s.
  EXPECT_TRUE(p.Icon(0)->IsHidden());
  EXPECT_FLOAT_EQ(p.Icon(0)->GetX(), W - 176);
  EXPECT_FLOAT_EQ(p.Icon(0)->GetY(), 1008.0f);
  // A landed orb is free again.
  hud->LaunchVialOrb(10, 10, 0x000000FFu, 0, 0);
  // The search for a free orb begins at the front, so the landed orb 0 is taken although orb 1 is
  // free too.
  EXPECT_EQ(p.Orb(0)->GetColor(), 0xFF0000FFu);
}

// Texts spawned by the announcements: the world's text holders.
std::vector<ceTextHolder*> Holders(HudEnv& env) {
  // Looks through the world's direct children and picks the text holders by type, in the order of
  // the children.
  std::vector<ceTextHolder*> out;
  for (int32_t i = 0; i < env.world->GetChildCount(); ++i) {
    if (auto* t = dynamic_cast<ceTextHolder*>(env.world->GetChildAt(i))) out.push_back(t);
  }
  return out;
}

// An announcement has two parts: the text, held back for 4 s after the last one, and the sound,
// the flight and the slot, which come each time a slot can be filled.
TEST(cGameInterfaceTest, PowerUpsAnnouncedWithin4SecondsShowOneTextButEachSoundsAndTakesASlot) {
  HudEnv env;
  cGameInterface* hud = env.hud();
  cGameInterfaceProbe p = env.probe();
  // Reading the list of started sounds also empties it. This call throws away what building the
  // environment has started, so the later ones hold new sounds alone.
  env.Started();
  // Returns the slot the power-up took. The second argument is its grade and chooses the picture:
  // 2 leads to pu_fireball_02.
  EXPECT_EQ(hud->AnnouncePowerUp(0, 2, 400, 500), 0);
  ASSERT_EQ(Holders(env).size(), 1u);
  EXPECT_EQ(std::string(Holders(env)[0]->GetText()->GetText().CStr()),
            "At 100% you found PU_FIREBALL, a power-up of a name long enough to outgrow any fixed buffer of old! "
            "TASK_SPELL");
  EXPECT_FLOAT_EQ(hud->GetAnnounceCooldown(), 4.0f);
  EXPECT_EQ(env.Started(), std::vector<std::string>{"sfx/announcer_powerup"});
  ciImagePanel* fly = p.Panel("powerUpFlyImages0");
  EXPECT_EQ(std::string(fly->GetImageName().CStr()), "tokens/pu_fireball_02");
  // The flight starts centred on the given point: 400 - 32 = 368 and 500 - 32 = 468.
  EXPECT_FLOAT_EQ(fly->GetX(), 368.0f);
  EXPECT_FLOAT_EQ(fly->GetY(), 468.0f);
  EXPECT_EQ(TextureName(p.Button("powerUpButtons0")->GetImage()), "tokens/pu_fireball_02");
  EXPECT_EQ(hud->GetPowerUpSlot(0), 0);

  Clock clock(env);
  clock.To(1.0f);
  // One second in, with 3 s of the pause left. The number of text holders stays 1, yet the sound
  // is played again and slot 1 is filled.
  EXPECT_EQ(hud->AnnouncePowerUp(1, 1, 400, 500), 1);
  EXPECT_EQ(Holders(env).size(), 1u);
  EXPECT_EQ(env.Started(), std::vector<std::string>{"sfx/announcer_powerup"});
  EXPECT_EQ(hud->GetPowerUpSlot(1), 1);
  EXPECT_EQ(std::string(p.Panel("powerUpFlyImages1")->GetImageName().CStr()), "tokens/pu_blizzard_01");
  clock.To(2.0f);
  // The first flight has reached its slot's button and hidden; its colour faded in.
  EXPECT_TRUE(fly->IsHidden());
  EXPECT_FLOAT_EQ(fly->GetX(), 173.0f);
  // The end of the flight is the place of the first slot's button, as listed in the widget table.
  EXPECT_FLOAT_EQ(fly->GetY(), 986.0f);
  EXPECT_EQ(fly->GetColor(), 0xFFC0C0C0u);
  // A kind the game has none of takes no slot.
  EXPECT_EQ(hud->AnnouncePowerUp(7, 1, 0, 0), -1);
  EXPECT_EQ(hud->AnnouncePowerUp(-1, 1, 0, 0), -1);
  // Only the first slot's button, ready as its power-up arrived.
  EXPECT_EQ(env.Started(), std::vector<std::string>{"sfx/powerup_slot"});
  // Takes the last free slot. The same call again finds none and returns -1.
  EXPECT_EQ(hud->AnnouncePowerUp(2, 1, 0, 0), 2);
  EXPECT_EQ(hud->AnnouncePowerUp(2, 1, 0, 0), -1);
  EXPECT_EQ(env.Started().size(), 1u);  // the fourth is not announced at all
  clock.To(4.5f);
  // Half a second past the 4 s: the cooldown has stopped at 0, and the announcements made in
  // between did not start it anew.
  EXPECT_FLOAT_EQ(hud->GetAnnounceCooldown(), 0.0f);
}

TEST(cGameInterfaceTest, PowerUpSlotsShowTheProfilesGradeAndEmptyOnesHide) {
  HudEnv env;
  cGameInterface* hud = env.hud();
  cGameInterfaceProbe p = env.probe();
  // The profile keeps the grade of kind 2 under TokenLevel2. A 3 there makes the slot show
  // pu_lightning_03.
  env.profile->SetProperty("TokenLevel2", 3.0f, 0);
  hud->SetPowerUpSlot(1, 2);
  cButton* button = p.Button("powerUpButtons1");
  EXPECT_EQ(hud->GetPowerUpSlot(1), 2);
  EXPECT_EQ(TextureName(button->GetImage()), "tokens/pu_lightning_03");
  EXPECT_EQ(button->GetImageColor(), 0u);
  EXPECT_TRUE(button->IsEnabled());
  // Empty, or a kind the game does not have: invisible and off.
  for (int32_t kind : {-1, 7, -5}) {
    SCOPED_TRACE(kind);
    // Filled again in every round, so that each value is seen to empty a slot in use and not one
    // that was empty already.
    hud->SetPowerUpSlot(1, 2);
    hud->SetPowerUpSlot(1, kind);
    EXPECT_EQ(hud->GetPowerUpSlot(1), -1);
    EXPECT_EQ(button->GetImageColor(), 0x00FFFFFFu);
    EXPECT_FALSE(button->IsEnabled());
  }
  // Without a profile the picture stays as it was.
  env.game->SetProfile(nullptr);
  hud->SetPowerUpSlot(1, 0);
  // The slot now holds kind 0 but still shows kind 2's picture, because the grade that picks the
  // picture comes from the profile.
  EXPECT_EQ(TextureName(button->GetImage()), "tokens/pu_lightning_03");
  EXPECT_TRUE(button->IsEnabled());
  // Slots outside 0-2 are nobody's.
  hud->SetPowerUpSlot(3, 0);
  hud->SetPowerUpSlot(-1, 0);
  // Reading outside 0-2 gives -1, the same as an empty slot, so callers need no range check of
  // their own.
  EXPECT_EQ(hud->GetPowerUpSlot(3), -1);

  // Consuming empties the selected slot; cancelling only lets go of the selection.
  hud->SetSelectedPowerUpSlot(1);
  // Empties the slot that is selected and then drops the selection, so a second call would find
  // nothing to consume.
  hud->ConsumeSelectedPowerUp();
  EXPECT_EQ(hud->GetPowerUpSlot(1), -1);
  EXPECT_EQ(hud->GetSelectedPowerUpSlot(), -1);
  hud->SetPowerUpSlot(2, 3);
  hud->SetSelectedPowerUpSlot(2);
  // Targeting under way with power-up kind 3, the kind in the selected slot. Cancelling has to
  // clear the level's side as well as the interface's selection.
  env.level->SetTargetMode(1, 3);
  hud->CancelTargeting();
  EXPECT_EQ(hud->GetSelectedPowerUpSlot(), -1);
  // The power-up stays in its slot and can be chosen again. This is what sets cancelling apart
  // from consuming.
  EXPECT_EQ(hud->GetPowerUpSlot(2), 3);
  EXPECT_EQ(env.level->GetTargetMode(), 0);
  EXPECT_EQ(env.level->GetPowerUpKind(), 0);
}

}  // namespace
