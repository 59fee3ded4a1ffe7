// The editing mode as the game application uses it so far: a module named "Editor" (class id
// "EDITOR") that knows the world, and counts what the game asks of it (building its helpers,
// clearing its selection before a world is rebuilt, its update in every frame in the world)
// until the editor itself is built.
#pragma once
#include <cstdint>

#include "core/cModule.h"

class cGameWorld;

class cEditor : public cModule {
 public:
  QV_POOLED("cEditor")

  cEditor();

  void SetWorld(cGameWorld* gameWorld) { world = gameWorld; }
  cGameWorld* GetWorld() const { return world; }
  void BuildHelpers() { ++helperBuilds; }
  // Also counts the clears made while a frame might still see the selection: outside the load
  // screen, inside the game's update or inside the renderer's frame.
  void ClearSelection();
  void Update(float dt) {
    ++updates;
    updatedTime += dt;
  }

  int32_t GetHelperBuildCount() const { return helperBuilds; }
  int32_t GetSelectionClearCount() const { return selectionClears; }
  int32_t GetUnsafeSelectionClearCount() const { return unsafeSelectionClears; }
  int32_t GetUpdateCount() const { return updates; }
  float GetUpdatedTime() const { return updatedTime; }

 private:
  cGameWorld* world = nullptr;
  int32_t helperBuilds = 0;
  int32_t selectionClears = 0;
  int32_t unsafeSelectionClears = 0;
  int32_t updates = 0;
  float updatedTime = 0.0f;
};
