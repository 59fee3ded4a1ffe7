// The program's entry point: constructs the game application, starts it, and then alternates
// between handling every queued window message and running one frame until the application asks
// to end; then shuts it down.
#include "core/cZarvo.h"
#include "game/shell/cGame.h"
#include "platform/events.h"
#include "platform/threads.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  platform::MarkMainThread();
  new cGame();
  cZarvo* app = cZarvo::GetInstance();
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
