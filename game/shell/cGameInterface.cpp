/*
 * Builds the in-game HUD and switches it between the modes of a level: gauges, score and task
 * displays, power-up slots, story pictures and particle effects. The constructor makes the widgets
 * and particle flows once, mostly hidden, transparent or off screen; later code only moves,
 * recolours and reveals them. SetMode is the hub: it prepares the mode being entered, notes its
 * successor and delay, and leaves the start of play to LayOutPlay and the shutdown to SetUpOff.
 * LayOutPlay chooses the widgets from the current level's "Type". World, level and token kinds are
 * fetched through cGame at each use and may be null. Positions are in interface units, 1200 high
 * and InterfaceWidth wide, with y growing downwards.
 */
#include "game/shell/cGameInterface.h"

#include <cmath>

#include "core/cCommand.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceToken.h"
#include "game/shell/FormatGroupedNumber.h"
#include "game/shell/cGame.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/cButton.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"
#include "platform/clock.h"
#include "render/cLayer.h"
#include "render/cRenderer.h"
#include "scene/cParticleSystem.h"
#include "scene/cSprite.h"

namespace {

constexpr int32_t kSortKey = 10;
constexpr const char* kBlack = "gui/main/maingui_black";
constexpr const char* kTransparent = "gui/main/maingui_transparent";
constexpr const char* kManaBar = "gui/main/mana_bar";
// A placeholder for the slot buttons, the flying pictures and the target cursor. They are made
// transparent or hidden, so it is not seen until a power-up is shown there.
constexpr const char* kSlotPicture = "tokens/pu_fireball_01";
constexpr const char* kAdditive = "SYSTEM/zadditivegui";
constexpr const char* kBlended = "SYSTEM/blendedgui";
constexpr const char* kFont1 = "menufont_01";
constexpr const char* kFont2 = "menufont_02";

// Glyph width x height, spacing, alignment, colour 1, colour 2, line spacing.
constexpr cTextFormat kFormatA = {56, 48, 0, cText::kAlignCentre, 0x00400080u, 0x006030C0u, -0.3f};
constexpr cTextFormat kFormatB = {56, 56, 0, cText::kAlignCentre, 0xFFFFFFFFu, 0xC0FFFFC0u, -0.3f};
constexpr cTextFormat kFormatC = {36, 36, 0, cText::kAlignCentre, 0xFF000000u, 0xFF605000u, -0.3f};
constexpr cTextFormat kFormatD = {48, 56, 0, cText::kAlignCentre, 0xFF000000u, 0xFF605000u, -0.3f};
constexpr cTextFormat kFormatE = {64, 64, 0, cText::kAlignCentre, 0xFFFFFFFFu, 0xFF808080u, -0.3f};
constexpr cTextFormat kFormatF = {36, 36, 0, cText::kAlignCentre, 0xFF000000u, 0xFFC08000u, -0.3f};
// These two colours, with alpha 0, are the ones SetMode and SetUpOff fade talkText back to. Change
// them here and the fades must change too, or the text will not return to its starting look.
constexpr cTextFormat kFormatG = {72, 64, -0.015f, cText::kAlignCentre, 0x00FFFFC0u, 0x00FFC080u, -0.2f};
constexpr cTextFormat kFormatH = {96, 96, -0.015f, cText::kAlignCentre, 0x00FFFFC0u, 0x00FFC080u, -0.2f};
constexpr cTextFormat kFormatI = {28, 28, -0.02f, cText::kAlignLeft, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};
constexpr cTextFormat kFormatJ = {56, 56, -0.02f, cText::kAlignLeft, 0xFFFFFFC0u, 0xFFFFC080u, 0};
constexpr cTextFormat kFormatK = {40, 40, 0.01f, cText::kAlignLeft, 0xFFFFFFC0u, 0xFFFFC080u, -0.3f};

// Where the widgets go when no size is given: the picture's.
constexpr float kPictureSize = -1.0f;

// The interface draws a widget's children in the order of their names, so each name starts
// with the child's place among its parent's children: the HUD draws in the order it is built
// (the overlay beneath everything, a gauge's glass over its bar), and the texts that text
// holders attach later come after all of them.
cString OrderedName(const cInterfaceObject* parent, const char* name) {
  // The child count has to be read before the new child is attached, so the first child gets
  // "00_", the second "01_" and the thirteenth "12_". Two digits keep the order for up to 100
  // children of one parent; the place wraps to "00_" after that. A null parent counts as having no
  // children.
  const int32_t place = parent ? parent->GetChildCount() : 0;
  const char prefix[4] = {static_cast<char>('0' + place / 10 % 10), static_cast<char>('0' + place % 10), '_', 0};
  return cString(prefix) + name;
}

// Makes a panel as the last child of its parent so far. The material replaces only that of the
// sprite's first slot, and a null picture or material leaves the panel's own. With w at
// kPictureSize the size is not touched and h is ignored, which is why such calls pass 0 for h.
// Answers null when no panel could be made, so the rest of the class tests a widget before using
// it.
ciImagePanel* MakePanel(cInterfaceObject* parent, const char* name, const char* picture, const char* material,
                        float x, float y, float w, float h, ARGB colour, bool hidden) {
  auto* panel = new ciImagePanel;
  if (!panel) return nullptr;
  panel->AttachTo(parent, OrderedName(parent, name));
  if (picture) panel->SetImage(picture);
  if (material && panel->GetSprite()) panel->GetSprite()->SetMaterialName(0, material);
  panel->SetIPosition(x, y);
  if (w != kPictureSize) panel->SetSize(w, h);
  panel->SetColor(colour);
  panel->SetHidden(hidden);
  return panel;
}

// The text counterpart of MakePanel: the same naming by place and the same null answer, but the
// rectangle is always set, since a text has no picture to take a size from.
cText* MakeText(cInterfaceObject* parent, const char* name, const char* font, const cString& text,
                const cTextFormat& format, float x, float y, float w, float h, bool hidden) {
  auto* t = new cText;
  if (!t) return nullptr;
  t->AttachTo(parent, OrderedName(parent, name));
  t->SetFont(font);
  t->SetText(text);
  t->SetFormat(format);
  t->SetRect(x, y, w, h);
  t->SetHidden(hidden);
  return t;
}

// Makes one particle flow and hangs it on the carrier, if there is one. The sizes are pairs of a
// point in the particle's life (0 birth, 1 death) and a size: with {0, 40} and {1, 72} and a life
// of 0.5, a particle starts at 40 and ends at 72 half a second later. Emitters are attached
// separately, so several can feed one flow.
cpsFlow* MakeFlow(cInterfaceObject* carrier, int32_t capacity, const char* texture, const char* material,
                  std::initializer_list<std::pair<float, float>> sizes, float fadeIn, float fadeOut, float life,
                  float spin) {
  auto* flow = new cpsFlow;
  if (!flow) return nullptr;
  flow->Resize(capacity);
  flow->SetTextureNameAll(texture, 0);
  flow->SetMaterialNameAll(material);
  cCharacteristic& curve = flow->GetSizeCurve();
  // Cleared first, so that the curve holds the given points and none the flow started with.
  curve.Clear();
  for (const auto& [at, size] : sizes) curve.AddValue(at, size);
  flow->SetFadeTimes(fadeIn, fadeOut);
  flow->GetDynamicsTemplate().life = life;
  flow->GetDynamicsTemplate().spin = spin;
  flow->SetOrientation(cVector3(0, 0, 1), cVector3(0, -1, 0));
  // Matches the interface's y axis, so a velocity with a negative y moves particles up the screen.
  flow->SetYDown(true);
  if (carrier) carrier->AddModel(flow);
  return flow;
}

}  // namespace

// --- construction and destruction

cGameInterface::cGameInterface() {
  SetName("GameInterface");
  SetType("GAMEINTERFACE");
  kind = "GameInterface";
  SetKey(kSortKey);
  SetIgnoreHits(false);
  random.Seed(platform::RandomSeed());
  // The HUD covers the screen, so that a click on the board reaches the world through it.
  SetSize(static_cast<float>(InterfaceWidth()), 1200.0f);
  // Must come before BuildWidgets, which reaches BuildParticles and stores a sprite in each glow;
  // resetting the glows afterwards would lose those pointers.
  for (StoryGlow& glow : storyGlows) glow = StoryGlow();
  BuildWidgets();
}

// Switches the mode off first, while the widgets still exist for SetUpOff to use; when the mode is
// off already, that call does nothing. Then the emitters let go of their flows in the destructor's
// body, before the base class is destroyed. The story flow emitters are cleared as well, although
// BuildParticles gives them no flow.
cGameInterface::~cGameInterface() {
  SetMode(kModeOff);
  auto letGo = [](cParticleEffector& effector) { effector.ClearSystems(); };
  for (cpeSimplePointEmitter& e : orbEmitters) letGo(e);
  for (cpeSimplePointEmitter& e : steamEmitters) letGo(e);
  for (cpeSimplePointEmitter& e : starsEmitters) letGo(e);
  letGo(scrollGlowEmitter);
  for (cpeSimplePointEmitter& e : bubbleEmitters) letGo(e);
  for (cpeSimplePointEmitter& e : storyFlowEmitters) letGo(e);
  letGo(starsField);
  talkTextId = cString();
}

// The width of the interface in units, against a fixed height of 1200. Without a renderer it is
// 1920, so the layout can still be computed.
int32_t cGameInterface::InterfaceWidth() {
  const cRenderer* renderer = GetRenderer();
  return renderer ? renderer->GetVirtualWidth() : 1920;
}

// The left edge of the story pictures: the story frame is centred across the screen and the
// pictures start kStoryFrameLeft units inside it. It depends on the width, so it moves with the
// screen's shape.
float cGameInterface::StoryLeft() {
  return (static_cast<float>(InterfaceWidth()) - kStoryFrameWidth) * 0.5f + kStoryFrameLeft;
}

// Projects a world point to interface units through the view of the world's layer. False without a
// world or layer, for a point at or behind the eye, or when the result is not finite; x and y hold
// a usable position only when the answer is true.
bool cGameInterface::ScreenPointOf(const cVector3& p, float& x, float& y) {
  cGameWorld* world = cGame::CurrentWorld();
  cLayer* layer = world ? world->GetLayer() : nullptr;
  if (!layer) return false;
  const cVector3 eye = layer->GetView().TransformPoint(p);
  // Written as a negated comparison so that a NaN depth is refused too, and the divisions below
  // never see a zero depth.
  if (!(eye.z > 0.0f)) return false;
  // The focal length at which half the screen's height, 600 units, spans 22.5 degrees: 600 /
  // 0.41421 is about 1448.5. A point 1 up and 10 away then lies about 144.9 units above the
  // centre, at y = 455.1. The same length serves both axes, so the picture is not stretched.
  const float focal = 600.0f / std::tan(kPi / 8.0f);
  x = static_cast<float>(InterfaceWidth() / 2) + focal * (eye.x / eye.z);
  y = 600.0f - focal * (eye.y / eye.z);
  return std::isfinite(x) && std::isfinite(y);
}

// Null without a game as well as for an index outside the token list; LayOutPlay relies on this to
// skip a vial with no valid kind.
ceToken* cGameInterface::TokenKind(int32_t kind) {
  cGame* game = cGame::GetGame();
  return game ? game->GetTokenKind(kind) : nullptr;
}

// Joins "tokens/", the token's "PowerUp" property in lower case, "_" and the formatted grade.
// Lower case makes the name independent of how the script spells the property. A null token gives
// a name with nothing between "tokens/" and the underscore.
cString cGameInterface::PowerUpPicture(const ceToken* token, int32_t grade) {
  cString name = token ? const_cast<ceToken*>(token)->GetStringProperty("PowerUp") : cString();
  name.ToLower();
  return cString("tokens/") + name + "_" + cString::FromInt(grade, -2);
}

// Creates the widget tree; called once, from the constructor. The order of the calls is the
// drawing order among siblings, so moving a line changes what covers what. Two ways of being
// unseen are used: alpha 0 for widgets that are faded in, and the hidden flag for those switched
// on as a whole, such as the ones of a level type. Some widgets have both.
void cGameInterface::BuildWidgets() {
  const int32_t w = InterfaceWidth();
  const float W = static_cast<float>(w);
  const float half = static_cast<float>(w / 2);  // W div 2
  const float S = StoryLeft();

  fadeOverlay = MakePanel(this, "fadeOverlay", nullptr, nullptr, 0, 0, W + 1, 1201, 0x00000000u, false);
  // Both cinema bars start just off the screen: the upper one ends at -144 + 136 = -8 and the
  // lower one begins at 1264, past the bottom edge at 1200.
  cinemaBarTop = MakePanel(this, "cinemaBarTop", kBlack, nullptr, 0, -144, W + 1, 136, 0x00000000u, false);
  cinemaBarBottom = MakePanel(this, "cinemaBarBottom", kBlack, nullptr, 0, 1264, W + 1, 136, 0x00000000u, false);
  storyImages[0] = MakePanel(this, "storyImage", "gui/story/story_empty", nullptr, S, kStoryTop, 705.46875f,
                             705.46875f, 0x00FFFFFFu, false);
  // The other story pictures lie over the first from the same corner and are 2.34375 units smaller
  // each way. All start with alpha 0.
  for (int32_t i = 1; i < kStoryImageCount; ++i) {
    storyImages[i] = MakePanel(this, "storyImage", kTransparent, nullptr, S, kStoryTop, 703.125f, 703.125f,
                               0x00FFFFFFu, false);
  }

  skipButton = new cButton;
  if (skipButton) {
    skipButton->AttachTo(cinemaBarBottom, OrderedName(cinemaBarBottom, "skipButton"));
    skipButton->Setup(cInterpreter::GetText("GUI_SKIP"), kFont1, 48, cButton::kLookImage, cButton::kPush,
                      0xFFFFFFFFu, 0xFF404040u, 0);
    skipButton->SetImage("gui/menu/menu_popup_button_dir");
    skipButton->SetTextOffset(cVector3(-16, -6, 0));
    skipButton->SetIPosition(W - 384, 144);
    skipButton->SetHandler(this);
  }

  // Starts below the screen at y = 1416; LayOutPlay slides it up and SetUpOff sends it back to
  // this same place. At a width of 1920 the bar is 1921 units wide, so its texture runs to 1921 /
  // 128, about 15 repeats, which needs a material that wraps.
  bottomBar = MakePanel(this, "bottomBar", "gui/main/bottom_bar", "SYSTEM/blendedguiwrap", 0, 1416, W + 1, 128,
                        0xFFFFFFFFu, false);
  // The bar's picture repeats every 128 units.
  if (bottomBar && bottomBar->GetSprite()) bottomBar->GetSprite()->SetTextureRect(0, 0.05f, (W + 1) / 128.0f, 1);
  // The flash bar has the place and size of the mana bar and is drawn before it, so it shows only
  // where the bar above does not cover it. The frozen frame likewise lies exactly over the normal
  // one, with alpha 0, so raising its alpha is enough to change the look.
  manaFlashBar = MakePanel(bottomBar, "manaFlashBar", kManaBar, nullptr, 16, -128, 768, 256, 0x00FF0000u, false);
  manaBar = MakePanel(bottomBar, "manaBar", kManaBar, nullptr, 16, -128, 768, 256, 0xFF9000FFu, false);
  manaFrame = MakePanel(bottomBar, "manaFrame", "gui/main/mana_a", nullptr, 16, -128, kPictureSize, 0, 0xFFFFFFFFu,
                        false);
  manaFrozenFrame = MakePanel(bottomBar, "manaFrozenFrame", "gui/main/mana_a_frozen", nullptr, 16, -128, kPictureSize,
                              0, 0x00FFFFFFu, false);
  lowManaText = MakeText(manaFrame, "lowManaText", kFont2, cInterpreter::GetText("GUI_LOWMANAW"), kFormatA, 76, 164,
                         512, 128, false);
  manaText = MakeText(manaFrame, "manaText", kFont1, " ", kFormatB, 76, -8, 512, 128, false);
  // The enemy's bars are the player's mirrored, so that they fill from the right edge.
  enemyManaFlashBar = MakePanel(bottomBar, "enemyManaFlashBar", kManaBar, nullptr, W - 774, -128, 768, 256,
                                0x00FF0000u, false);
  if (enemyManaFlashBar && enemyManaFlashBar->GetSprite()) enemyManaFlashBar->GetSprite()->SetTextureRect(1, 0, 0, 1);
  enemyManaBar = MakePanel(bottomBar, "enemyManaBar", kManaBar, nullptr, W - 774, -128, 768, 256, 0xFF9000FFu, false);
  if (enemyManaBar && enemyManaBar->GetSprite()) enemyManaBar->GetSprite()->SetTextureRect(1, 0, 0, 1);
  enemySpellBar = MakePanel(bottomBar, "enemySpellBar", "gui/main/mana_b_bar", nullptr, W - 220, -90, kPictureSize, 0,
                            0xC0FFFFFFu, false);
  enemyManaFrame = MakePanel(bottomBar, "enemyManaFrame", "gui/main/mana_b", nullptr, W - 676, -128, kPictureSize, 0,
                             0xFFFFFFFFu, false);
  enemySpellGlow = MakePanel(bottomBar, "enemySpellGlow", "gui/main/mana_b_glow", kAdditive, W - 283, -127,
                             kPictureSize, 0, 0xFFFFFFFFu, false);

  for (ciImagePanel*& orb : vialOrbs) {
    orb = MakePanel(this, "vialOrb", "particles/prtcl_sphere_a", kAdditive, 0, 0, 80, 80, 0xFFFF0000u, true);
  }
  for (int32_t k = 0; k < kVialCount; ++k) {
    // The vials are laid out from the right: at a width of 1920 the first stands at x = 1568 and
    // the next at 1312. BuildParticles places the steam, stars and bubbles with the same step of
    // 256, so the numbers have to be changed together.
    const float x = W - 352 - 256.0f * static_cast<float>(k);
    vialBars[k] = MakePanel(bottomBar, "vialBar", "gui/main/vial_a_bar", nullptr, x, -256, kPictureSize, 0,
                            0xFFFF6000u, true);
    vials[k] = MakePanel(bottomBar, "vial", "gui/main/vial_a", nullptr, x, -256, kPictureSize, 0, 0xFFFFFFFFu, true);
    vialLabels[k] = MakePanel(vials[k], "vialLabel", "gui/main/vial_a_label_dragon", nullptr, 216, 133, kPictureSize,
                              0, 0xFFFFFFFFu, true);
    vialTexts[k] = MakeText(vials[k], "vialText", kFont2, "0%", kFormatC, 88, 334, 256, 128, true);
  }
  scorePanel = MakePanel(bottomBar, "scorePanel", "gui/main/score_a", nullptr, W - 352, 0, kPictureSize, 0,
                         0xFFFFFFFFu, true);
  scoreText = MakeText(scorePanel, "scoreText", kFont2, "0", kFormatD, 0, 48, 368, 64, true);
  challengeText = MakeText(bottomBar, "challengeText", kFont1, " ", kFormatE, half - 128, 32, 256, 64, true);
  // The scroll shares x = W - 352 with the score panel and the first vial. They do not collide
  // because LayOutPlay hides all of them and then shows those of one level type. Unlike a vial's,
  // the scroll's bar is made after its panel and so is drawn over it.
  scrollPanel = MakePanel(bottomBar, "scrollPanel", "gui/main/scroll_a", nullptr, W - 352, -256, kPictureSize, 0,
                          0xFFFFFFFFu, true);
  scrollBar = MakePanel(bottomBar, "scrollBar", "gui/main/scroll_a_bar", nullptr, W - 352, -256, kPictureSize, 0,
                        0xFFFFFFFFu, true);
  scrollText = MakeText(scrollPanel, "scrollText", kFont2, "0/0", kFormatF, 12, 334, 256, 128, true);
  for (ciImagePanel*& icon : crystalIcons) {
    icon = MakePanel(this, "crystalIcon", "tokens/scroll_brick", nullptr, 0, 0, 64, 64, 0x80FFFFFFu, true);
  }
  talkPanel = MakePanel(this, "talkPanel", "gui/main/queen_text", nullptr, W * 0.5f - 448, 0, kPictureSize, 0,
                        0x00FFFFFFu, false);
  talkText = MakeText(talkPanel, "talkText", kFont1, "", kFormatG, 0, 8, 896, 384, false);
  lowManaWarning = MakeText(this, "lowManaWarning", kFont1, cInterpreter::GetText("GUI_LOWMANAW"), kFormatH,
                            W * 0.5f - 512, 900, 1024, 384, false);
  trophyPanel = MakePanel(this, "trophyPanel", "gui/main/trophy_01_c", nullptr, half - 128, 750, kPictureSize, 0,
                          0x00FFFFFFu, false);
  progressBar = MakePanel(this, "progressBar", "gui/main/progress_bar", nullptr, half - 256, 500, kPictureSize, 0,
                          0x00000000u, false);
  progressCenter = MakePanel(progressBar, "progressCenter", "gui/main/progress_center_01", nullptr, 181, 205,
                             kPictureSize, 0, 0x00FFFFFFu, false);
  for (ciImagePanel*& crystal : progressCrystals) {
    crystal = MakePanel(progressBar, "progressCrystal", "gui/main/progress_crystal_a_01", nullptr, 0, 0, kPictureSize,
                        0, 0x00FFFFFFu, true);
  }
  progressCrystalGlow = MakePanel(progressBar, "progressCrystalGlow", "gui/main/progress_crystal_a_01", kAdditive, 0,
                                  0, kPictureSize, 0, 0x00FFFFFFu, true);
  effectsPanel = MakePanel(this, "effectsPanel", kTransparent, nullptr, 0, 0, kPictureSize, 0, 0x00FFFFFFu, false);

  // Has to run here: the flows are hung on effectsPanel, scrollBar and the vial bars, which must
  // exist by now, and MakeFlow would leave a flow without a carrier unattached. The power-up
  // widgets made below come later in the order and are drawn over the effects panel.
  BuildParticles();

  for (int32_t k = 0; k < kPowerUpSlotCount; ++k) {
    powerUpFlyImages[k] = MakePanel(this, "powerUpFlyImage", kSlotPicture, nullptr, 0, 0, kPictureSize, 0,
                                    0x00FFFFFFu, true);
    // The button index is the slot index in powerUpSlots, where -1 means empty. A button starts
    // disabled, so an empty slot cannot be pressed.
    cButton* button = new cButton;
    powerUpButtons[k] = button;
    if (!button) continue;
    button->AttachTo(this, OrderedName(this, "powerUpButton"));
    button->Setup(" ", kFont1, 48, cButton::kLookImage, cButton::kPush, 0xFFFFFFFFu, 0xFFFFFFFFu, 0);
    button->SetImage(kSlotPicture);
    button->SetIPosition(kSlotX[k], kSlotY[k]);
    button->SetImageTint(4);
    button->SetEnabled(false);
    // Invisible until a power-up fills the slot.
    button->SetImageColor(0x00FFFFFFu);
    button->SetHandler(this);
  }
  targetCursor = MakePanel(this, "targetCursor", kSlotPicture, nullptr, 0, 0, kPictureSize, 0, 0xFFFFFFFFu, true);
  targetArrow = MakePanel(this, "targetArrow", "tokens/token_arrow", nullptr, 0, 0, kPictureSize, 0, 0xFFFF4040u, true);
  if (targetArrow && targetArrow->GetSprite()) {
    // A quarter and a half turn about the axis towards the viewer.
    const float angle = 2.3561945f;
    cMatrix4 turn;
    turn.m[0][0] = std::cos(angle);
    turn.m[0][1] = std::sin(angle);
    turn.m[1][0] = -std::sin(angle);
    turn.m[1][1] = std::cos(angle);
    cMatrix4& local = targetArrow->GetSprite()->GetLocalMatrix();
    // The destination is also the left operand, so a copy of it is multiplied; otherwise elements
    // already overwritten could be read again during the product.
    cMatrix4::Multiply(local, cMatrix4(local), turn);
  }
  statsText = MakeText(this, "statsText", kFont1, "", kFormatI, W - 512, 128, 512, 900, true);
  hintTitleText = MakeText(this, "hintTitleText", kFont1, "", kFormatJ, 0, 0, 512, 512, false);
  hintBodyText = MakeText(this, "hintBodyText", kFont1, "", kFormatK, 0, 0, 512, 768, false);
}

// Makes the flows, sets the emitters' places and speeds, and connects the two. An emitter holds
// where and how particles start, a flow how they look and age, so all orb emitters share one flow
// and so do the stars emitters and the stars field. Upward motion has a negative y.
void cGameInterface::BuildParticles() {
  const float W = static_cast<float>(InterfaceWidth());
  const int32_t inBall = cpeSimplePointEmitter::kInBall;

  orbFlow = MakeFlow(effectsPanel, 400, "particles/prtcl_steam_a", kAdditive, {{0.0f, 40.0f}, {1.0f, 72.0f}}, 0.1f,
                     0.3f, 0.5f, -kPi / 4.0f);
  for (cpeSimplePointEmitter& e : orbEmitters) e.AddSystem(orbFlow);

  steamFlow = MakeFlow(effectsPanel, 200, "particles/prtcl_steam_a", kBlended,
                       {{0.0f, 48.0f}, {0.2f, 80.0f}, {0.6f, 80.0f}, {1.0f, 128.0f}}, 0.5f, 1.0f, 2.5f, -kPi / 2.0f);
  for (int32_t k = 0; k < 2; ++k) {
    steamEmitters[k].AddSystem(steamFlow);
    steamEmitters[k].SetPosition(cVector3(W - 128 - 256.0f * static_cast<float>(k), 872, 0), 5, inBall);
    steamEmitters[k].SetVelocity(cVector3(1, -70, 0), 55, inBall);
  }

  scrollGlowFlow = MakeFlow(scrollBar, 200, "particles/glow_a", kAdditive, {{0.0f, 32.0f}, {0.8f, 64.0f}, {1.0f, 2.0f}},
                            0.2f, 1.0f, 1.5f, 0.0f);
  scrollGlowEmitter.AddSystem(scrollGlowFlow);
  scrollGlowEmitter.SetPosition(cVector3(W - 136, 896, 0), 2, inBall);
  scrollGlowEmitter.SetVelocity(cVector3(-100, 0, 0), 3, inBall);
  scrollGlowEmitter.SetStartColour(0x80FFC080u);

  starsFlow = MakeFlow(effectsPanel, 200, "particles/sprites_stars", kAdditive,
                       {{0.0f, 24.0f}, {0.2f, 40.0f}, {0.6f, 40.0f}, {1.0f, 80.0f}}, 0.2f, 1.0f, 1.5f, kPi / 8.0f);
  if (starsFlow) {
    starsFlow->SetFramesPerRow(2);
    starsFlow->SetFrame(0);
  }
  for (int32_t k = 0; k < 2; ++k) {
    starsEmitters[k].AddSystem(starsFlow);
    starsEmitters[k].SetPosition(cVector3(W - 136 - 256.0f * static_cast<float>(k), 896, 0), 2, inBall);
    starsEmitters[k].SetVelocity(cVector3(0, k == 0 ? -200.0f : -300.0f, 0), 200, inBall);
    starsEmitters[k].SetFrameRange(0, 3);
  }
  starsField.AddSystem(starsFlow);
  starsField.SetAcceleration(cVector3(0, 250, 0));
  starsField.SetTarget(cVector3(0, 0, 0), 0.1f);

  for (int32_t k = 0; k < kVialCount; ++k) {
    // The fade below is centred on the same point and has the same radius, 128, as the ball in
    // which bubbles are born; move one and the other must follow.
    const cVector3 centre(W - 160 - 256.0f * static_cast<float>(k), 1072, 0);
    bubbleFlows[k] = MakeFlow(vialBars[k], 150, "particles/prtcl_bubble_a", kAdditive,
                              {{0.0f, 10.0f}, {0.5f, 24.0f}, {0.9f, 24.0f}, {1.0f, 36.0f}}, 0.2f, 0.2f, 1.6f, 0.0f);
    if (bubbleFlows[k]) {
      bubbleFlows[k]->SetDistanceFade(centre, 128.0f);
      bubbleFlows[k]->SetFadeMode(1);
      bubbleFlows[k]->SetFadeInner(0.5f);
    }
    bubbleEmitters[k].AddSystem(bubbleFlows[k]);
    bubbleEmitters[k].SetPosition(centre, 128, inBall);
    bubbleEmitters[k].SetVelocity(cVector3(0, -100, 0), 50, inBall);
    bubbleEmitters[k].SetStartColour(0x20FFFFFFu);
    // Halved by the emitter itself on small screens.
    bubbleEmitters[k].SetRate(20.0f);
  }

  // The glows are given their sprites here but stay invisible: alpha 0 and no size until a story
  // uses them.
  for (StoryGlow& glow : storyGlows) {
    auto* sprite = new cSprite;
    glow.sprite = sprite;
    if (!sprite) continue;
    sprite->SetYDown(true);
    sprite->SetTextureNameAll(kTransparent, 0);
    sprite->SetMaterialNameAll(kBlended);
    sprite->SetColor(0x00000000u);
    sprite->SetSize(0, 0);
    if (effectsPanel) effectsPanel->AddModel(sprite);
  }
}

// --- modes

void cGameInterface::SetMode(int32_t newMode) {
  // Asking for the current mode changes nothing, so repeated requests restart neither a timer nor
  // a fade.
  if (newMode == mode) return;
  // A level runs through start (2 seconds), intro (1 second), play, end (6.5 seconds) and
  // after-end. The timed modes only note their successor in nextMode and the delay in modeTimer.
  // Play notes neither, as its length is not fixed.
  switch (newMode) {
    case kModeLevelStart:
      // -1 is an empty slot, no selection and, for the trophies, no level shown yet. Power-ups
      // left from the level before are dropped here.
      for (int32_t& slot : powerUpSlots) slot = -1;
      selectedPowerUpSlot = -1;
      crystalFlashTimer = 0.0f;
      for (int32_t& level : shownTrophyLevels) level = -1;
      trophyTimer = 0.0f;
      ResetStory();
      SetHintTitle(cString());
      nextMode = kModeIntro;
      modeTimer = 2.0f;
      break;
    case kModeIntro:
      nextMode = kModePlaying;
      modeTimer = 1.0f;
      break;
    case kModePlaying:
      LayOutPlay();
      break;
    case kModeLevelEnd:
      if (talkPanel) talkPanel->FadeTo(0x00FFFFFFu, 1.0f);
      if (talkText) talkText->FadeColors(0x00FFFFC0u, 0x00FFC080u, 1.0f);
      nextMode = kModeAfterEnd;
      modeTimer = 6.5f;
      selectedPowerUpSlot = -1;
      // Lowers the music to 0.2 for the end of the level. Of the modes set up here, only those
      // going through SetUpOff bring it back to 1.
      if (cSoundManager* sound = cSoundManager::GetInstance(); sound && !sound->HasNoDevice()) {
        if (cSoundChannel* music = sound->GetMusicChannel()) music->FadeTowards(0.2f, 2.0f);
      }
      break;
    case kModeOff:
    case kModeAfterEnd:
      SetUpOff(mode);
      break;
    default:
      break;
  }
  // Assigned last, because SetUpOff is given the mode being left, which is still in this field
  // until here.
  mode = newMode;
}

// Shared by kModeOff and kModeAfterEnd: pauses the world, slides the bar away, fades the talk
// panel and its text, stops steam and bubbles and restores the music. The mode being left is kept
// in nextMode with a zero timer, so there nextMode means where the HUD came from, not where it
// goes.
void cGameInterface::SetUpOff(int32_t leaving) {
  modeTimer = 0.0f;
  nextMode = leaving;
  SetHintTitle(cString());
  if (cGameWorld* world = cGame::CurrentWorld()) world->SetPaused(true);
  if (bottomBar) bottomBar->MoveTo(true, 1.0f, 0.0f, 0, 1416, kTweenEaseOut);
  if (talkPanel) talkPanel->FadeTo(0x00FFFFFFu, 1.0f);
  if (talkText) talkText->FadeColors(0x00FFFFC0u, 0x00FFC080u, 1.0f);
  for (cpeSimplePointEmitter& e : steamEmitters) e.SetRate(0.0f);
  for (cpeSimplePointEmitter& e : bubbleEmitters) e.SetRate(0.0f);
  if (cSoundManager* sound = cSoundManager::GetInstance(); sound && !sound->HasNoDevice()) {
    if (cSoundChannel* music = sound->GetMusicChannel()) music->FadeTowards(1.0f, 0.3333333f);
  }
}

// Prepares the HUD for play in the current level. It first takes everything back to a common
// state, with the type-specific widgets hidden, and then shows what the level's "Type" calls for.
// That order keeps a gauge of the previous level from staying on screen; without a level nothing
// type-specific is shown.
void cGameInterface::LayOutPlay() {
  const int32_t w = InterfaceWidth();
  const float W = static_cast<float>(w);
  const float half = static_cast<float>(w / 2);
  // At y = 1075 the upper 125 of the bar's 128 units are on screen. During a cinematic the bar
  // stays where it is, but the rest of the layout is still done.
  if (!cinematic && bottomBar) bottomBar->MoveTo(false, 1.0f, 0.0f, 0, 1075, kTweenEaseOut);
  displayedMana = displayedEnemyMana = 0.0f;
  vialFill[0] = vialFill[1] = 0.0f;
  displayedScroll = displayedChallengeScore = 0.0f;
  for (int32_t k = 0; k < kVialCount; ++k) {
    for (cInterfaceObject* widget : {static_cast<cInterfaceObject*>(vialTexts[k]), static_cast<cInterfaceObject*>(vialBars[k]),
                                     static_cast<cInterfaceObject*>(vials[k]), static_cast<cInterfaceObject*>(vialLabels[k])}) {
      if (widget) widget->SetHidden(true);
    }
  }
  for (cInterfaceObject* widget :
       {static_cast<cInterfaceObject*>(scrollPanel), static_cast<cInterfaceObject*>(scrollText),
        static_cast<cInterfaceObject*>(scrollBar), static_cast<cInterfaceObject*>(enemyManaFlashBar),
        static_cast<cInterfaceObject*>(enemyManaBar), static_cast<cInterfaceObject*>(enemySpellBar),
        static_cast<cInterfaceObject*>(enemySpellGlow), static_cast<cInterfaceObject*>(enemyManaFrame),
        static_cast<cInterfaceObject*>(scorePanel), static_cast<cInterfaceObject*>(challengeText)}) {
    if (widget) widget->SetHidden(true);
  }

  cLevel* level = cGame::CurrentLevel();
  if (level) {
    const cString type = level->GetStringProperty("Type");
    const bool timed = cString::Equals(type, "timed");
    const bool survival = cString::Equals(type, "survival");
    // In a timed level the score stands at the right and the challenge text in the middle.
    // Survival also shows the enemy's bars, which take W - 774 to W - 6, so its score moves to the
    // middle and the challenge text to the right, above the bar. At a width of 1920 the score
    // panel's x is 1568 or 792.
    if (timed || survival) {
      if (timed) {
        if (scorePanel) scorePanel->SetIPosition(W - 352, 0);
        if (challengeText) challengeText->SetIPosition(half - 128, 32);
      } else {
        if (scorePanel) scorePanel->SetIPosition(half - 168, 0);
        if (challengeText) challengeText->SetIPosition(W - 288, -160);
      }
      if (challengeText) challengeText->SetSize(256, 64);
      for (cInterfaceObject* widget : {static_cast<cInterfaceObject*>(scorePanel), static_cast<cInterfaceObject*>(scoreText),
                                       static_cast<cInterfaceObject*>(challengeText)}) {
        if (widget) widget->SetHidden(false);
      }
    } else if (cString::Equals(type, "potion")) {
      for (int32_t k = 0; k < kVialCount; ++k) {
        const int32_t p = TruncToInt(level->GetProperty(k == 0 ? "SpecialTaskParam0" : "SpecialTaskParam1"));
        ceToken* token = TokenKind(p);
        // A parameter that names no token kind leaves its vial hidden, so a potion level can use
        // fewer vials.
        if (!token) continue;
        const ARGB c = static_cast<ARGB>(cArgument::ReadHex(token->GetStringProperty("Color").CStr()));
        for (cInterfaceObject* widget : {static_cast<cInterfaceObject*>(vialTexts[k]), static_cast<cInterfaceObject*>(vialBars[k]),
                                         static_cast<cInterfaceObject*>(vials[k]), static_cast<cInterfaceObject*>(vialLabels[k])}) {
          if (widget) widget->SetHidden(false);
        }
        if (vialLabels[k]) vialLabels[k]->SetImage(cString("GUI/main/") + token->GetStringProperty("VialLabel"));
        // Plain 32-bit arithmetic: an alpha below the amount wraps.
        if (vialBars[k]) vialBars[k]->SetColor(c - 0x40000000u);
        if (vialTexts[k]) vialTexts[k]->SetColors(0xFF000000u, AddBrightness(c, -128));
        // The subtraction takes 0x80 from the alpha alone: 0xFF becomes 0x7F, about half opaque,
        // and the colour channels are untouched.
        const ARGB particle = AddBrightness(c, 128) - 0x80000000u;
        steamEmitters[k].SetStartColour(particle);
        starsEmitters[k].SetStartColour(particle);
        // Puts the first stars emitter back to the values BuildParticles gave it, so that a place
        // or speed set since then does not carry over into this level. The second one keeps
        // whatever it has.
        if (k == 0) {
          starsEmitters[0].SetPosition(cVector3(W - 136, 896, 0), 2, cpeSimplePointEmitter::kInBall);
          starsEmitters[0].SetVelocity(cVector3(0, -200, 0), 200, cpeSimplePointEmitter::kInBall);
        }
      }
    } else if (cString::Equals(type, "scroll")) {
      for (cInterfaceObject* widget : {static_cast<cInterfaceObject*>(scrollPanel), static_cast<cInterfaceObject*>(scrollText),
                                       static_cast<cInterfaceObject*>(scrollBar)}) {
        if (widget) widget->SetHidden(false);
      }
    }
    // A separate test, not another branch of the chain above, because a survival level needs both
    // its score display and the enemy's bars.
    if (cString::Equals(type, "battle") || survival) {
      for (cInterfaceObject* widget :
           {static_cast<cInterfaceObject*>(enemyManaFlashBar), static_cast<cInterfaceObject*>(enemyManaBar),
            static_cast<cInterfaceObject*>(enemyManaFrame), static_cast<cInterfaceObject*>(enemySpellBar),
            static_cast<cInterfaceObject*>(enemySpellGlow)}) {
        if (widget) widget->SetHidden(false);
      }
      // Without a ready enemy the gauge keeps its colour.
      cGameWorld* world = cGame::CurrentWorld();
      ceActor* enemy = world ? world->GetReadyEnemy(false) : nullptr;
      if (enemy && enemySpellBar) {
        // Lowers the alpha by one step, 0xFF to 0xFE, leaving the wand's colour as it is; an alpha
        // of 0 would wrap to 0xFF.
        enemySpellBar->SetColor(static_cast<ARGB>(cArgument::ReadHex(enemy->GetStringProperty("WandColor").CStr())) -
                                0x01000000u);
      }
      // Replaces the 0 set at the top of the method, so it has to stay after that reset.
      displayedEnemyMana = 2.0f;
    }
  }
  levelWon = false;
}

// ResetStory is called on its own because neither SetUpOff nor a request for a mode that is
// already set clears the story.
void cGameInterface::Reset() {
  SetMode(kModeOff);
  ResetStory();
}

// --- accessors

void cGameInterface::FadeScreen(ARGB colour, float time) {
  // The overlay is the first child and lies beneath the other widgets, so the fade covers what is
  // behind the HUD while the HUD itself stays visible.
  if (fadeOverlay) fadeOverlay->FadeTo(colour, time);
}

// Empties the selected slot and clears the selection; nothing happens when none is selected. An
// index outside the slots is only deselected, so the array is never written out of bounds.
void cGameInterface::ConsumeSelectedPowerUp() {
  if (selectedPowerUpSlot == -1) return;
  if (selectedPowerUpSlot >= 0 && selectedPowerUpSlot < kPowerUpSlotCount) powerUpSlots[selectedPowerUpSlot] = -1;
  selectedPowerUpSlot = -1;
}

// Null outside the list, and also when that picture could not be made, so callers have to test the
// answer.
ciImagePanel* cGameInterface::GetStoryImage(int32_t index) const {
  return index >= 0 && index < kStoryImageCount ? storyImages[index] : nullptr;
}

void cGameInterface::HideFirstStoryPicture() {
  if (storyImages[0]) storyImages[0]->SetHidden(true);
}

// The leading :: is essential: without it the name would find this method itself and the call
// would never end.
cString cGameInterface::FormatGroupedNumber(int32_t value) { return ::FormatGroupedNumber(value); }
