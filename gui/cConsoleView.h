// The console view: the newest log lines over the interface and, while the console is open for
// typing, a prompt row with a blinking cursor, drawn from the fixed-grid font texture
// "fonts/system" (no metrics: every character advances 0.7 of a cell). The application creates
// it with the root interface and deletes it before the interface. Its look is set by three script
// commands: "fontsize w h", "colors top bottom" (hexadecimal), "blinkdelay seconds".
//
// The view follows the console's open flag every frame and stays inactive (not drawn) while it is
// closed; nothing in the program opens it for typing.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "gui/cInterfaceObject.h"

class cConsole;
class cModel;

class cConsoleView : public cInterfaceObject {
 public:
  QV_POOLED("cConsoleView")

  static constexpr int32_t kSortKey = 3500;
  static constexpr int32_t kOpenRows = 17;
  static constexpr int32_t kClosedRows = 4;
  static constexpr int32_t kMaxCharacters = 2048;
  static constexpr int32_t kMaxRowLength = 259;
  static constexpr float kAdvance = 0.7f;  // of the cell width per character
  static constexpr float kMinBlinkDelay = 0.01f;

  enum CommandId : int32_t { kCmdFontSize = 0, kCmdColors = 1, kCmdBlinkDelay = 2 };

  cConsoleView();

  void ExecuteCommand(cCommand* command) override;
  void RegisterCommands() override;
  // The glyph model with the system font texture.
  void CreateModels() override;
  // Vertex storage for kMaxCharacters characters.
  void UpdateLayout() override;
  // Builds the rows from the console, then the widget's update.
  void Update(float stepDt, float frameDt) override;

  void SetConsole(cConsole* c) {
    console = c;
    dirty = true;
  }
  int32_t GetRows() const { return rows; }
  cModel* GetGlyphModel() const { return glyphModel; }
  float GetGlyphWidth() const { return glyphWidth; }
  float GetGlyphHeight() const { return glyphHeight; }
  float GetBlinkDelay() const { return blinkDelay; }
  ARGB GetColor() const { return color; }
  ARGB GetColor2() const { return color2; }

 private:
  // Appends the quads of one row; answers the characters drawn so far.
  int32_t DrawRow(const cString& text, int32_t row, int32_t drawn);

  cModel* glyphModel = nullptr;
  cConsole* console = nullptr;
  int32_t rows = 5;
  float glyphWidth = 16.0f;
  float glyphHeight = 24.0f;
  float blinkTime = 0.0f;
  float blinkDelay = 0.5f;
  ARGB color = 0x00808080u;
  ARGB color2 = 0xFFFFFFFFu;
};
