// bench-links: qv_scene
// 20,000 live particles in two flowing systems of 10,000 (configured width 1024, so no halving),
// each with a three-key colour gradient, start colours, spin and a distance fade, kept full by
// one emitter each and steered by one field serving both. Every frame of 1/60 s runs the
// emitters, the field, the body's update and its transform (which rebuilds both systems' quads),
// as the world does. The reference is real time: the figure is simulated seconds per second of
// processor time, so 20 means particles take at most 5 % of a frame.
#include <cstdio>
#include <ctime>

#include "render/cRenderer.h"
#include "scene/cBody.h"
#include "scene/cParticleEffector.h"
#include "scene/cParticleSystem.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 180;
constexpr int kMeasuredFrames = 1800;
constexpr int kParticlesPerSystem = 10000;

cpsFlow* MakeFlow(cVector3 centre) {
  auto* flow = new cpsFlow();
  flow->Resize(kParticlesPerSystem);
  cColorGradient& g = flow->GetGradient();
  g.Clear();
  g.AddColor(0.0f, 0xFFFFFFFFu);
  g.AddColor(0.4f, 0xC0FF8020u);
  g.AddColor(1.0f, 0x00401000u);
  flow->SetDistanceFade(centre, 60.0f);
  flow->SetFadeTimes(0.2f, 0.5f);
  return flow;
}

void Aim(cpeSimplePointEmitter& emitter, cpsFlow* flow, cVector3 where, ARGB colour,
         uint32_t seed) {
  emitter.SetSeed(seed);
  emitter.AddSystem(flow);
  emitter.SetPosition(where, 4.0f, cpeSimplePointEmitter::kInBall);
  emitter.SetVelocity(cVector3(0, 0, -20), 12.0f, cpeSimplePointEmitter::kInBall);
  emitter.SetSpin(-3.0f, 3.0f);
  emitter.SetStartColour(colour);
  // A mean life of 1.5 s at this rate asks for 12,000 particles: the system stays full.
  emitter.SetRate(8000.0f);
}

}  // namespace

int main() {
  cDisplaySettings settings;
  settings.configuredWidth = 1024;
  SetDisplaySettings(settings);

  cBody* holder = new cBody();
  cpsFlow* a = MakeFlow(cVector3(-20, 0, 0));
  cpsFlow* b = MakeFlow(cVector3(20, 0, 0));
  holder->AddModel(a);
  holder->AddModel(b);
  cpeSimplePointEmitter emitA, emitB;
  Aim(emitA, a, cVector3(-20, 0, 0), 0xFFFFE0A0u, 1);
  Aim(emitB, b, cVector3(20, 0, 0), 0xFFA0C0FFu, 2);
  cpeField field;
  field.AddSystem(a);
  field.AddSystem(b);
  field.SetTarget(cVector3(0, 0, -5), 0.8f);

  cMatrix4 camera;
  camera.SetRow(0, cVector3(0, 0, 1));
  camera.SetRow(1, cVector3(1, 0, 0));
  camera.SetRow(2, cVector3(0, 1, 0));
  const cMatrix4 identity;
  double liveSum = 0.0;
  auto frame = [&](bool measured) {
    emitA.Apply(kFrame);
    emitB.Apply(kFrame);
    field.Apply(kFrame);
    a->SetBasisFromMatrix(camera);
    b->SetBasisFromMatrix(camera);
    holder->Update(kFrame, kFrame);
    holder->Transform(identity, true);
    if (measured) liveSum += a->GetLiveCount() + b->GetLiveCount();
  };

  for (int i = 0; i < kWarmUpFrames; ++i) frame(false);
  const std::clock_t start = std::clock();
  for (int i = 0; i < kMeasuredFrames; ++i) frame(true);
  const double cpu = double(std::clock() - start) / CLOCKS_PER_SEC;
  const double simulated = kMeasuredFrames * double(kFrame);
  const double ours = simulated / (cpu > 0 ? cpu : 1e-9);

  std::printf("mean live particles: %.0f over %d frames (%.3f s of processor time for %.1f s)\n",
              liveSum / kMeasuredFrames, kMeasuredFrames, cpu, simulated);
  std::printf("particles: ours %.1f, reference 1.0, ratio %.1f\n", ours, ours);
  delete holder;  // and its two systems
  return 0;
}
