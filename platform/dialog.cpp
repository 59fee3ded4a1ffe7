/*
 * Reports a fatal message on standard error first, then through the hook if one is set, otherwise
 * in an SDL box when the environment allows it.
 */
#include "platform/dialog.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

static std::atomic<FatalMessageHook> gHook{nullptr};

void SetFatalMessageHook(FatalMessageHook hook) { gHook.store(hook); }

bool EnvFlag(const char* name) {
  const char* v = std::getenv(name);
  // Unset, empty and "0" count as off; other text, even "false", counts as on.
  return v && *v && std::strcmp(v, "0") != 0;
}

void ShowFatalMessage(const char* text, const char* caption) {
  if (!caption) caption = kFatalCaption;
  std::fprintf(stderr, "%s: %s\n", caption, text);
  if (FatalMessageHook hook = gHook.load()) {
    hook(caption, text);
    return;
  }
  if (EnvFlag("QUILLAVEN_NO_DIALOGS")) return;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable set to nothing counts as no display.
  if ((!display || !*display) && (!wayland || !*wayland)) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

}  // namespace platform
