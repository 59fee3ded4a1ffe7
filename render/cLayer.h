// Drawing layers and light records. A layer is one pass of a frame: a projection and a view, the
// bodies whose models it draws, a clear colour, fog, an optional list of lights and an optional
// target texture that receives a copy of what the layer drew. The renderer keeps its layers in
// ascending order of their sort keys (the module's integer key, 1000 by default) and updates each
// visible one just before drawing it, so a paused or hidden layer stops its objects.
//
//   layer->SetOrthographic(renderer->GetVirtualWidth());   // interface units, y down
//   layer->AddObject(body); layer->EnableObjectUpdates(true);
//   renderer->AddLayer(layer);
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"
#include "core/cModule.h"
#include "render/cDrawList.h"

class cBody;
class cModel;
class cTexture;

// A light as the world and the light entities keep it; layers only point to them, and the
// renderer uses at most the first eight of a layer's list.
class cLightRecord {
 public:
  QV_POOLED("cLayer")

  enum Type : int32_t { kNone = 0, kDirectional = 1, kPoint = 2 };

  void SetPoint(float x, float y, float z, ARGB colour, float intensity, float range);
  // The direction is normalised unless its length is 0.
  void SetDirectional(float dx, float dy, float dz, ARGB colour, float intensity);
  // Directional: max(0, dot(direction, normal) x intensity); every other light: 1.
  float GetLightFactor(const cVector3& position, const cVector3& normal) const;

  int32_t type = kNone;
  cVector3 position;
  cVector3 direction;
  float range = 0.0f;  // attenuation of point lights
  ARGB colour = 0;
  float intensity = 0.0f;
};

class cLayer : public cModule {
 public:
  QV_POOLED("cLayer")

  static constexpr int32_t kDefaultSortKey = 1000;
  static constexpr int32_t kMaxLights = 8;
  enum FogMode : int32_t { kFogNone = 0, kFogLinear = 1, kFogExponential = 2 };
  enum ProjectionMode : int32_t { kProjectionOrthographic = 1, kProjectionPerspective = 3 };

  cLayer();
  ~cLayer() override;

  // Refreshes a perspective projection from the screen's aspect, then updates and transforms the
  // objects (with a time step of 0 while paused) when object updates are on.
  virtual void Update(float dt);

  // Projection over width x 1200 units, (0, 0) the top-left corner, y down, z from -1000 to 1000.
  void SetOrthographic(float width);
  static cMatrix4 PerspectiveProjection(float halfAngle, float aspect, float nearZ, float farZ);

  // The layer is a recorded user of its target, which therefore outlives a script's destruction
  // of it for as long as the layer keeps it.
  void SetTarget(cTexture* texture);
  cTexture* GetTarget() const { return target; }
  bool IsCopyToTarget() const { return copyToTarget; }

  void SetVisible(bool flag) { visible = flag; }
  bool IsVisible() const { return visible; }
  void SetPaused(bool flag) { paused = flag; }
  bool IsPaused() const { return paused; }
  void EnableObjectUpdates(bool flag) { updateObjects = flag; }
  bool IsUpdatingObjects() const { return updateObjects; }
  void SetHierarchyMode(bool flag) { hierarchyMode = flag; }
  bool IsHierarchyMode() const { return hierarchyMode; }

  void SetLinearFog(float start, float end, ARGB colour);
  void DisableFog() { fogMode = kFogNone; }
  int32_t GetFogMode() const { return fogMode; }
  float GetFogStart() const { return fogStart; }
  float GetFogEnd() const { return fogEnd; }
  float GetFogDensity() const { return fogDensity; }
  ARGB GetFogColor() const { return fogColor; }

  void SetClearColor(ARGB colour) { clearColor = colour; }
  ARGB GetClearColor() const { return clearColor; }

  // The list stays the caller's.
  void SetLights(cArray<cLightRecord*>* list) { lights = list; }
  cArray<cLightRecord*>* GetLights() const { return lights; }

  cMatrix4& GetProjection() { return projection; }
  cMatrix4& GetView() { return view; }
  int32_t GetProjectionMode() const { return projectionMode; }

  void AddObject(cBody* body) { objects.Add(body); }
  // Every occurrence.
  void RemoveObject(cBody* body) { objects.RemoveValue(body); }
  int32_t GetObjectCount() const { return objects.GetCount(); }
  cBody* GetObject(int32_t index) const { return objects[index]; }
  void ClearObjects() { objects.count = 0; }

  // Wraps the model in a new holder body, which the layer lists; answers the body.
  cBody* AddModel(cModel* model);
  // Removes and deletes every holder body whose first model is this one (the model survives).
  void RemoveModel(cModel* model);

  // What the renderer draws for this layer in material mode, kept between frames.
  cDrawList& GetDrawList() { return drawList; }

 protected:
  cTexture* target = nullptr;
  bool copyToTarget = false;
  cMatrix4 projection;
  cMatrix4 view;
  cArray<cBody*> objects;
  bool hierarchyMode = false;
  cArray<cLightRecord*>* lights = nullptr;
  float fogDensity = 0.0f;
  float fogStart = 0.0f;
  float fogEnd = 0.0f;
  ARGB fogColor = 0xFFFFFFFFu;
  ARGB clearColor = 0;
  int32_t fogMode = kFogNone;
  bool visible = true;
  bool paused = false;
  int32_t projectionMode = kProjectionPerspective;
  bool updateObjects = false;
  cDrawList drawList;
};
