// The fatal message box: a message with a caption ("Fatal Error!" unless a reader names its own)
// and only an OK button; the program goes on after it. Always printed to standard error; shown as
// a dialog only when a display exists and QUILLAVEN_NO_DIALOGS is not set, so tests never block.
#pragma once

namespace platform {

constexpr const char* kFatalCaption = "Fatal Error!";

void ShowFatalMessage(const char* text, const char* caption = kFatalCaption);

// Tests observe fatal messages through a hook; while one is set no dialog is shown.
using FatalMessageHook = void (*)(const char* caption, const char* text);
void SetFatalMessageHook(FatalMessageHook hook);

// Environment settings shared by the layer.
bool EnvFlag(const char* name);

}  // namespace platform
