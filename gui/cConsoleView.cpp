/*
 * Draws the console's newest lines, and the prompt while it is open, as textured quads in one
 * model. CreateModels makes the model, UpdateLayout reserves its storage for the largest text, and
 * Update refills it on each step once that storage exists. Update also runs the console's pending
 * lines and copies its open state to the view's active state.
 */
#include "gui/cConsoleView.h"

#include <cmath>

#include "core/cCommand.h"
#include "core/cConsole.h"
#include "core/cInterpreter.h"
#include "scene/ModelVertices.h"
#include "scene/cModel.h"

namespace {

constexpr const char* kMaterial = "SYSTEM/blendedgui";
constexpr const char* kFontTexture = "fonts/system";
// The font texture is a grid of 16 x 16 cells, indexed by character code.
constexpr float kCell = 1.0f / 16.0f;
// More periods than this in one step are taken by division rather than one at a time.
constexpr int32_t kBlinkSteps = 64;

using GlyphVertex = cTexturedVertex;

}  // namespace

cConsoleView::cConsoleView() {
  SetType("CONSOLEVIEW");
  SetName("ConsoleView");
  kind = "ConsoleView";
  SetKey(kSortKey);
  ignoreHits = true;
  // Hidden until Update finds the console open.
  SetActive(false);
}

void cConsoleView::RegisterCommands() {
  cInterpreter* in = GetInterpreter();
  // Commands belong to the type, so a second view finds them registered and adds nothing.
  if (!in || in->IsTypeRegistered("CONSOLEVIEW")) return;
  // Each string holds as many arguments as ExecuteCommand reads for that id: two, two and one.
  in->AddCommand(this, kCmdFontSize, "fontsize 16 24");
  in->AddCommand(this, kCmdColors, "colors 00808080 FFFFFFFF");
  in->AddCommand(this, kCmdBlinkDelay, "blinkdelay 0.5");
}

void cConsoleView::ExecuteCommand(cCommand* command) {
  switch (command->GetId()) {
    case kCmdFontSize:
      glyphWidth = command->GetArgument(0)->GetFloat();
      glyphHeight = command->GetArgument(1)->GetFloat();
      break;
    case kCmdColors:
      color = static_cast<ARGB>(command->GetArgument(0)->GetInt());
      color2 = static_cast<ARGB>(command->GetArgument(1)->GetInt());
      break;
    case kCmdBlinkDelay: {
      const float d = command->GetArgument(0)->GetFloat();
      // A period of 0 (or not a number) would never let the blink clock come round.
      blinkDelay = d >= kMinBlinkDelay ? d : kMinBlinkDelay;
      break;
    }
    // An unknown id changes nothing, so it returns without raising `dirty`.
    default: return;
  }
  dirty = true;
}

void cConsoleView::CreateModels() {
  if (modelsCreated) return;
  RegisterCommands();
  glyphModel = new cModel();
  if (glyphModel) {
    glyphModel->SetVertexFormat(1);
    glyphModel->SetMaterialName(0, kMaterial);
    glyphModel->SetTextureName(kFontTexture, 0, 0);
    AddModel(glyphModel);
  }
  cInterfaceObject::CreateModels();
  dirty = true;
}

void cConsoleView::UpdateLayout() {
  if (glyphModel) {
    // Reserving the maximum here lets DrawRow write through raw pointers without growing the
    // buffers.
    glyphModel->SetVertexFormat(1);
    glyphModel->ReserveVertices(kMaxCharacters * 4);
    glyphModel->ReserveIndices(0, kMaxCharacters * 6);
  }
  cInterfaceObject::UpdateLayout();
}

// Appends one row of quads after the `drawn` glyphs already written and returns the new total,
// which the caller passes on to the next row.
int32_t cConsoleView::DrawRow(const cString& rowText, int32_t row, int32_t drawn) {
  int32_t length = rowText.GetLength();
  if (length > kMaxRowLength) length = kMaxRowLength;
  // A row that does not fit is dropped whole, never cut; a shorter row after it may still fit. The
  // total therefore stays below kMaxCharacters.
  if (drawn + length >= kMaxCharacters) return drawn;
  auto* vertices = reinterpret_cast<GlyphVertex*>(glyphModel->GetVertexData());
  auto* indices = reinterpret_cast<uint16_t*>(glyphModel->GetIndexData(0));
  const float top = glyphHeight * static_cast<float>(row);
  const float bottom = glyphHeight * static_cast<float>(row + 1);
  for (int32_t k = 0; k < length; ++k) {
    // Bytes of 128 and above count as negative: their cells lie outside the texture.
    const int32_t c = static_cast<signed char>(rowText[k]);
    // kAdvance changes the spacing of the quads, not their width.
    const float left = glyphWidth * static_cast<float>(k) * kAdvance;
    const float right = left + glyphWidth;
    // The low four bits pick the column and the rest the row: 'A' is 65, so column 1, row 4,
    // giving u0 = 0.0625 and v0 = 0.25.
    const float u0 = static_cast<float>(c % 16) * kCell, v0 = static_cast<float>(c / 16) * kCell;
    GlyphVertex* v = vertices + drawn * 4;
    v[0] = {left, top, 0.0f, color, u0, v0};
    v[1] = {right, top, 0.0f, color, u0 + kCell, v0};
    v[2] = {left, bottom, 0.0f, color2, u0, v0 + kCell};
    v[3] = {right, bottom, 0.0f, color2, u0 + kCell, v0 + kCell};
    uint16_t* i = indices + drawn * 6;
    // Indices are 16 bits wide, so kMaxCharacters * 4 must not exceed 65536.
    const auto base = static_cast<uint16_t>(drawn * 4);
    // Two triangles with the same winding share the diagonal: the third glyph has base 8 and gets
    // 8, 9, 10 and 11, 10, 9.
    i[0] = base;
    i[1] = static_cast<uint16_t>(base + 1);
    i[2] = static_cast<uint16_t>(base + 2);
    i[3] = static_cast<uint16_t>(base + 3);
    i[4] = static_cast<uint16_t>(base + 2);
    i[5] = static_cast<uint16_t>(base + 1);
    ++drawn;
  }
  return drawn;
}

void cConsoleView::Update(float stepDt, float frameDt) {
  blinkTime += stepDt;
  if (blinkTime > blinkDelay * kBlinkSteps) blinkTime = std::fmod(blinkTime, blinkDelay);
  while (blinkTime > blinkDelay) blinkTime -= blinkDelay;

  // Runs even when there is no storage to draw into. Coming before the open state and the log are
  // read, it lets the lines' effects show in this same step.
  if (console) console->RunPendingLines();

  // Capacities are in bytes: a vertex is five floats and a colour, 24 bytes, and an index is 2.
  // Until UpdateLayout has reserved them, drawing is skipped.
  const bool storage = glyphModel && glyphModel->GetVertexCapacity() >= kMaxCharacters * 4 * 24 &&
                       glyphModel->GetSubMesh(0)->indexCapacity >= kMaxCharacters * 6 * 2;
  if (console && storage) {
    const bool open = console->IsOpen();
    rows = open ? kOpenRows : kClosedRows;
    SetActive(open);
    // While open, the last row is kept for the prompt.
    const int32_t logRows = open ? rows - 1 : rows;
    // Sized for the open console, so kClosedRows must not exceed kOpenRows.
    cString texts[kOpenRows];
    console->CopyNewestLines(logRows, texts);
    if (open) {
      cInterpreter* in = GetInterpreter();
      // A module "main" of type "LEVEL" gives main[LEVEL]> before the typed text; without an
      // interpreter it is []>.
      cString prompt = in ? in->GetCurrentModuleName() : cString();
      prompt += "[";
      if (in) prompt += in->GetCurrentModuleType();
      prompt += "]>";
      prompt += console->GetInputLine();
      // The cursor shows in the first half of each period: with a delay of 0.5, while the clock is
      // below 0.25.
      if (blinkTime < blinkDelay / 2.0f) prompt += "_";
      texts[rows - 1] = prompt;
    }
    int32_t drawn = 0;
    for (int32_t r = 0; r < rows; ++r) drawn = DrawRow(texts[r], r, drawn);
    // The counts limit drawing to this step's glyphs; older quads beyond them stay in the buffer
    // unused. Ten glyphs give 40 vertices and 60 indices.
    glyphModel->SetVertexCount(drawn * 4, false);
    glyphModel->SetIndexCount(0, drawn * 6, false);
  }
  cInterfaceObject::Update(stepDt, frameDt);
}
