/*
 * A layer's work for a frame happens in its update: it fits a perspective projection to the
 * screen, then runs its bodies in two rounds, one that advances them and one that computes their
 * transforms. Light records only hold values here; the renderer translates them for the device.
 * The target texture is held through the resource manager's user records, so an added user has to
 * be matched by a removed one. Holder bodies made for single models are deleted again when their
 * model is removed.
 */
#include "render/cLayer.h"

#include <cmath>

#include "render/cRenderer.h"
#include "render/cResourceManager.h"
#include "scene/cBody.h"
#include "scene/cModel.h"

// ---------------------------------------------------------------------------------------------
// Light records

void cLightRecord::SetPoint(float x, float y, float z, ARGB c, float i, float r) {
  type = kPoint;
  position = cVector3(x, y, z);
  colour = c;
  intensity = i;
  range = r;
}

void cLightRecord::SetDirectional(float dx, float dy, float dz, ARGB c, float i) {
  type = kDirectional;
  direction = cVector3(dx, dy, dz);
  direction.Normalize();
  colour = c;
  intensity = i;
}

float cLightRecord::GetLightFactor(const cVector3& /*position*/, const cVector3& normal) const {
  if (type != kDirectional) return 1.0f;
  // With an intensity of 2, a dot product of 0.25 gives 0.5. A normal turned the other way gives a
  // negative product, which is cut to 0 so that the light cannot darken.
  const float f = direction.Dot(normal) * intensity;
  return f > 0.0f ? f : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Layers

namespace {
// The constructor's projection: 60 degrees vertically at the aspect of 960 x 600; the first
// update replaces it with the screen's own.
constexpr float kConstructHalfAngle = kPi / 6.0f;
constexpr float kConstructAspect = 1.6f;
constexpr float kFrameHalfAngle = kPi / 8.0f;
constexpr float kNear = 1.0f;
constexpr float kFar = 1000.0f;

void Prefetch(cBody* body) {
  __builtin_prefetch(body);
  __builtin_prefetch(&body->GetLocalMatrix());
  __builtin_prefetch(&body->GetWorldMatrix());
}
}  // namespace

cLayer::cLayer() {
  SetKey(kDefaultSortKey);
  projection = PerspectiveProjection(kConstructHalfAngle, kConstructAspect, kNear, kFar);
}

cLayer::~cLayer() {
  SetTarget(nullptr);
  objects.Free();
}

void cLayer::SetTarget(cTexture* texture) {
  // Setting the same texture again adds no second record. Null drops the target and also switches
  // the copy off below.
  if (texture != target) {
    cResourceManager::AddTextureUser(texture, this, -1);
    cTexture* old = target;
    target = texture;
    // Without a manager the old target went with it.
    if (old && cResourceManager::Instance())
      cResourceManager::RemoveTextureUser(old, this, cResourceManager::kAnyStage);
  }
  copyToTarget = texture != nullptr;
}

cMatrix4 cLayer::PerspectiveProjection(float halfAngle, float aspect, float nearZ, float farZ) {
  // For a half angle of 30 degrees c is about 1.732, and at aspect 1.6 the x scale is about 1.083.
  // With near 1 and far 1000, z = 1 lands on depth 0 and z = 1000 on depth 1 after the division by
  // w, which m[2][3] makes equal to z.
  const float c = std::cos(halfAngle) / std::sin(halfAngle);
  const float q = farZ / (farZ - nearZ);
  cMatrix4 p;
  p.m[0][0] = c / aspect;
  p.m[1][1] = c;
  p.m[2][2] = q;
  p.m[2][3] = 1.0f;
  p.m[3][2] = -q * nearZ;
  p.m[3][3] = 0.0f;
  return p;
}

void cLayer::SetOrthographic(float width) {
  cMatrix4 p;
  // At width 1920, x = 0 gives -1 and x = 1920 gives 1, while z from -1000 to 1000 becomes 0 to 1.
  // The width is a divisor, so it must not be 0.
  p.m[0][0] = 2.0f / width;
  p.m[1][1] = -2.0f / static_cast<float>(cRenderer::kInterfaceHeight);
  p.m[2][2] = 1.0f / 2000.0f;
  p.m[3][0] = -1.0f;
  p.m[3][1] = 1.0f;
  p.m[3][2] = 0.5f;
  p.m[3][3] = 1.0f;
  projection = p;
  view.SetIdentity();
  // This mode keeps the next update from replacing the matrix with a perspective one.
  projectionMode = kProjectionOrthographic;
}

void cLayer::SetLinearFog(float start, float end, ARGB colour) {
  fogMode = kFogLinear;
  fogStart = start;
  fogEnd = end;
  fogColor = colour;
}

void cLayer::Update(float dt) {
  if (projectionMode == kProjectionPerspective) {
    cRenderer* renderer = GetRenderer();
    const int32_t height = renderer ? renderer->GetScreenHeight() : 0;
    if (renderer && renderer->HasScreen() && height != 0) {
      const float aspect =
          static_cast<float>(renderer->GetScreenWidth()) / static_cast<float>(height);
      projection = PerspectiveProjection(kFrameHalfAngle, aspect, kNear, kFar);
    }
  }
  if (paused) dt = 0.0f;
  if (updateObjects && visible) {
    const cMatrix4 identity;
    // The bodies lie all over memory: ask for the next ones early.
    constexpr int32_t kAhead = 4;
    for (int32_t i = 0; i < objects.GetCount(); ++i) {
      if (i + kAhead < objects.GetCount()) Prefetch(objects[i + kAhead]);
      objects[i]->Update(dt, dt);
    }
    // The transforms wait for a second round, so that they are computed from the state left after
    // every listed body has been updated.
    for (int32_t i = 0; i < objects.GetCount(); ++i) {
      if (i + kAhead < objects.GetCount()) Prefetch(objects[i + kAhead]);
      objects[i]->Transform(identity, true);
    }
  }
}

cBody* cLayer::AddModel(cModel* model) {
  cBody* body = new cBody();
  if (!body) return nullptr;
  body->AddModel(model);
  objects.Add(body);
  return body;
}

void cLayer::RemoveModel(cModel* model) {
  for (int32_t i = 0; i < objects.GetCount();) {
    cBody* body = objects[i];
    if (body->GetModelCount() == 0 || body->GetModel(0) != model) {
      ++i;
      continue;
    }
    // The index does not advance after a removal, because the list closes up and another body may
    // now stand at i.
    body->RemoveModel(model);
    // A holder listed twice must go from every place before it is deleted once.
    objects.RemoveValue(body);
    delete body;
  }
}
