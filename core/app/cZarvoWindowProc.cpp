// The window procedure: the window's messages as the engine answers them. Mouse input and typed
// characters go to the root interface, activation re-acquires the keyboard (and confines the
// pointer in full screen), the close button asks the game to quit, screen-saver requests are
// refused, and the editor tool's command lines run on the interpreter while no job is queued.
#include <climits>

#include "core/cConsole.h"
#include "core/cInterpreter.h"
#include "core/cJobHandler.h"
#include "core/app/cZarvo.h"
#include "platform/editorlink.h"
#include "platform/events.h"
#include "platform/window.h"
#include "render/cRenderer.h"

namespace {

// True while the pointer is inside the window and its leaving will be reported.
bool gMouseTracked = false;

void HideSystemCursor() {
  while (platform::ShowCursor(false) >= 0) {
  }
}

void ShowSystemCursor() {
  while (platform::ShowCursor(true) < 0) {
  }
}

void ShowAndRaise() {
  if (platform::Window* window = platform::GetMainWindow()) window->Raise();
}

// The wheel's delta travels in 16 bits.
int32_t WheelDelta(int delta) {
  if (delta > SHRT_MAX) return SHRT_MAX;
  if (delta < SHRT_MIN) return SHRT_MIN;
  return delta;
}

}  // namespace

bool WindowProc(const platform::Message& message) {
  using platform::MessageType;
  cZarvo* app = cZarvo::GetInstance();
  cInputReceiver* root = GetRootInterface();

  switch (message.type) {
    case MessageType::Activate:
      if (root) root->AcquireKeyboard();
      if (cRenderer* renderer = GetRenderer(); renderer && !renderer->IsWindowed()) {
        platform::ClipCursor(platform::GetMainWindow());
      }
      Log("System: Activate...", 0);
      return false;

    case MessageType::Close:
      Log("System: Close...", 0);
      if (app) app->RequestQuit();
      return false;

    case MessageType::Show:
      // Another start of the program asks this one to come forward.
      Log("System: Query Open...", 0);
      ShowAndRaise();
      return true;

    case MessageType::Restore:
      Log("System: Restore...", 0);
      ShowAndRaise();
      return true;

    case MessageType::PowerRequest:
      Log("System: Power...", 0);
      return false;

    case MessageType::EditorLine: {
      // A world load on the job thread may be running a script through the same interpreter.
      cJobHandler* jobs = app ? app->GetJobHandler() : nullptr;
      if (jobs && jobs->GetJobCount() > 0) return true;
      cInterpreter* interpreter = GetInterpreter();
      if (!interpreter) return true;
      // A line is text: one holding a NUL or another control character is not the tool's own
      // and runs nothing.
      for (unsigned char c : message.text) {
        if (c == '\0' || (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) {
          Log(cString("Editor line of ") + cString::FromInt(static_cast<int32_t>(message.text.size())) +
                  " bytes refused: it holds a control character.",
              2);
          return true;
        }
      }
      interpreter->Execute(nullptr, cString(message.text.c_str()));
      return true;
    }

    case MessageType::EditorLineSkipped:
      Log(cString("Editor line of ") + message.text.c_str() + " bytes skipped: a line holds at most " +
              cString::FromInt(static_cast<int32_t>(platform::kEditorBufferSize)) + " bytes.",
          2);
      return true;

    case MessageType::Char:
      if (root) root->OnChar(message.ch);
      return false;

    case MessageType::MouseMove:
      if (root) root->SetPointerPixel(message.x, message.y);
      if (!gMouseTracked && platform::GetMainWindow()) {
        if (app && app->HasCustomCursors()) HideSystemCursor();
        gMouseTracked = true;
      }
      return true;

    case MessageType::MouseDown:
      if (root) root->OnMouseDown(message.button);
      return true;

    case MessageType::MouseUp:
      if (root) root->OnMouseUp(message.button);
      return true;

    case MessageType::MouseWheel:
      if (root) root->OnMouseWheel(WheelDelta(message.delta));
      return true;

    case MessageType::MouseLeave:
      // A button released outside the window is never seen: leaving stands for a right release.
      if (root) root->OnMouseUp(2);
      if (app && app->HasCustomCursors()) ShowSystemCursor();
      gMouseTracked = false;
      return true;
  }
  return true;
}
