// The button: two panels, a text and an image sprite composed into a push, toggle or radio button
// in one of three looks (a panel with a centred label, a check box with a label, an image with a
// label). It plays the menu sounds on hover and press and reports its events like every widget.
// The menus and the in-game interface use the image look.
//
//   cButton* b = new cButton();
//   b->Setup("Play", "menufont_01", 24, cButton::kLookImage, cButton::kPush, 0xFF3060C0, 0xFFFFFFFF, 0);
//   b->SetImage("gui/buttons/wide");   // the button takes the image's size
//   b->SetHandler(menu);
//
// Children (drawn and hit-tested relative to the button): "Panel" and "CheckPanel" (cPanel) and
// "Text" (cText); the image sprite is a model of the button itself.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cString.h"
#include "gui/cInterfaceObject.h"

class cPanel;
class cSprite;
class cText;

class cButton : public cInterfaceObject {
 public:
  QV_POOLED("cButton")

  enum Look : int32_t { kLookPanel = 0, kLookCheckBox = 1, kLookImage = 2 };
  enum Behaviour : int32_t { kPush = 0, kToggle = 1, kRadio = 2 };

  cButton();
  ~cButton() override;

  // The image colour's fade, then the widget's update.
  void Update(float stepDt, float frameDt) override;
  // Panels, label and image for the look and the state, then the widget's layout.
  void UpdateLayout() override;
  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void OnMouseDown(int32_t button) override;
  void OnMouseUp(int32_t button) override;
  void OnClick(int32_t button) override;

  void Setup(const cString& label, const cString& font, float textSize, int32_t look,
             int32_t behaviour, ARGB color, ARGB textColor, float textSpacing);
  // The texture on the image sprite; the button takes the texture's image size.
  void SetImage(const cString& textureName);
  void SetLabel(const cString& text);
  const cString& GetLabel() const { return label; }
  void SetChecked();
  // Unchecks, unless the button is held down.
  void ClearChecked();
  bool IsChecked() const { return checked; }
  bool IsPressed() const { return pressed; }
  bool IsHovered() const { return hover; }
  int32_t GetBehaviour() const { return behaviour; }
  void SetImageTint(int32_t mode);
  // Not 0: the image colour instead of the tint table.
  void SetImageColor(ARGB colour);
  ARGB GetImageColor() const { return imageColor; }
  // Fades the image colour from its current value; with clearAtEnd the tint table takes over at
  // the end. Time 0 or less sets the end at once.
  void FadeImageColor(ARGB colour, float time, bool clearAtEnd);
  void SetTextOffset(const cVector3& v);
  void SetLabelFitWidth(float width);

  cPanel* GetPanel() const { return panel; }
  cPanel* GetCheckPanel() const { return checkPanel; }
  cText* GetLabelText() const { return labelText; }
  cSprite* GetImage() const { return image; }

 private:
  void LayoutLabel(float x, float y, float w, float h, int32_t alignment, ARGB top, ARGB bottom);
  void PlayMenuSound(const char* name, float volume) const;

  int32_t look = kLookPanel;
  int32_t behaviour = kPush;
  cString label;
  cString fontName = "system";
  ARGB color = 0xFF0000FFu;
  ARGB textColor = 0xFFFFFFFFu;
  cPanel* panel = nullptr;
  cPanel* checkPanel = nullptr;
  cText* labelText = nullptr;
  cSprite* image = nullptr;
  float textSize = 16.0f;
  float textSpacing = 0.0f;
  bool pressed = false;
  bool hover = false;
  bool checked = false;
  cVector3 textOffset;
  int32_t imageTint = 0;
  ARGB imageColor = 0;
  ARGB imageFadeFrom = 0, imageFadeTo = 0;
  float imageFadeElapsed = 0.0f, imageFadeDuration = 0.0f;
  bool imageFadeClear = false;
};
