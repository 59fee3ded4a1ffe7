#include "game/shell/cGameInterface.h"

void cGameInterface::OnEvent(cInterfaceObject* sender, int32_t event, int32_t userId, float a, float b, void* c) {
  events.Add({event, userId, a, b});
}
