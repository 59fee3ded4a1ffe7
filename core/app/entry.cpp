// The program's entry point: constructs the application through the program's own factory (the
// game's, so that the engine never names the game), starts it, and then alternates between
// handling every queued window message and running one frame until the application asks to end;
// then shuts it down.
#include "core/app/cZarvo.h"
#include "platform/events.h"
#include "platform/threads.h"
#include "platform/window.h"

int RunProgram(cZarvo* (*createApplication)()) {
  platform::MarkMainThread();
  platform::InstallTerminationHandlers();
  createApplication();
  cZarvo* app = cZarvo::GetInstance();
  if (!app) return 1;
  // A refused second start has set the quit flag: the first frame ends the loop.
  app->Init();

  platform::Message message;
  for (;;) {
    platform::PumpEvents();
    while (platform::NextMessage(message)) WindowProc(message);
    if (app->FrameStep()) break;
  }

  app->Shutdown();
  delete app;
  platform::ClipCursor(nullptr);
  return 0;
}
