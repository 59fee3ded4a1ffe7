// bench-links: qv_render
// A frame of 2,000 textured, alpha-blended quads in three layers at 960 x 600, drawn through the
// whole draw path (layers, bodies, models, material passes, state caches, the GL device), against
// a plain GL program drawing the same quads with the same states in the same run. Needs an X
// display (./test.sh and .ci start Xvfb). Prints frames per second for both and the software
// rasteriser's thread count (LP_NUM_THREADS, or "default"); ratio > 1 means the engine is faster.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/gpu.h"
#include "platform/gpu_benchref.h"
#include "platform/window.h"
#include "render/cLayer.h"
#include "render/cMaterial.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"
#include "scene/cBody.h"
#include "scene/cModel.h"

namespace {

// Measures how many frames per second two renderers reach on one identical scene. The quads and
// texels are generated once in main and handed to both RunReference and RunEngine, which each open
// their own output, draw untimed frames, time the rest and tear everything down again. Quad
// positions are kept in pixels, and RunEngine converts them to interface units. A half that cannot
// start returns 0, which main treats as a result that never beats a real one.
constexpr int kWidth = 960, kHeight = 600;
constexpr int kQuadCount = 2000;
constexpr int kLayerCount = 3;
constexpr int kTextureSide = 64;
// These frames are drawn before the clock starts, so work done once, such as building the engine's
// vertices, stays out of the figure.
constexpr int kWarmUpFrames = 20;
constexpr int kTimedFrames = 120;
// The machine may be shared: both halves run alternately several times and each keeps its best.
constexpr int kRounds = 3;

// One textured quad in interface units, built once.
class BenchQuad : public cModel {
 public:
  BenchQuad(float x, float y, float size, ARGB colour) : x_(x), y_(y), size_(size) {
    color = colour;
    dirty = 1;
  }
  // Fills the four corners and two triangles from the stored position, then clears the dirty mark
  // that the constructor set.
  void Build() override {
    vertexFormat = 1;
    // The capacity is compared in bytes: a V takes 24, so four need 96. V is laid straight over
    // vertexData, so its field order and size are part of the format.
    if (vertexCapacity < 4 * 24) ReserveVertices(4);
    SetVertexCount(4, true);
    struct V {
      float x, y, z;
      uint32_t c;
      float u, v;
    };
    V* v = reinterpret_cast<V*>(vertexData);
    v[0] = {x_, y_, 0, color, 0, 0};
    v[1] = {x_ + size_, y_, 0, color, 1, 0};
    v[2] = {x_ + size_, y_ + size_, 0, color, 1, 1};
    v[3] = {x_, y_ + size_, 0, color, 0, 1};
    SetIndexCount(0, 6, true);
    // Both triangles share the diagonal from corner 0 to corner 2 and wind the same way.
    const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    uint16_t* i = reinterpret_cast<uint16_t*>(GetIndexData(0));
    for (int k = 0; k < 6; ++k) i[k] = order[k];
    dirty = 0;
  }

 private:
  float x_, y_, size_;
};

std::vector<platform::ReferenceQuad> MakeQuads() {
  std::vector<platform::ReferenceQuad> quads;
  // The fixed seed repeats the same scene on every run, so figures from separate runs can be
  // compared.
  cRandom random(12345u);
  for (int i = 0; i < kQuadCount; ++i) {
    platform::ReferenceQuad q;
    q.size = 24.0f + random.NextFloat(40.0f);
    // Taking the size off the range first keeps the whole quad on the screen, so none of its
    // pixels are lost to clipping.
    q.x = random.NextFloat(static_cast<float>(kWidth) - q.size);
    q.y = random.NextFloat(static_cast<float>(kHeight) - q.size);
    q.argb = MakeARGB(0x80 + random.NextInt(0x80), random.NextInt(256), random.NextInt(256),
                      random.NextInt(256));
    // Quads are dealt to the layers in turn: 0, 1, 2, 0 and so on, which gives 667, 667 and 666 of
    // them.
    q.layer = i % kLayerCount;
    quads.push_back(q);
  }
  return quads;
}

std::vector<uint32_t> MakeTexels() {
  std::vector<uint32_t> texels(static_cast<size_t>(kTextureSide) * kTextureSide);
  for (int y = 0; y < kTextureSide; ++y) {
    for (int x = 0; x < kTextureSide; ++x) {
      // Squares of 8 texels alternate between alpha 0xC0 and 0xFF: texel (0, 0) gets 0xC0 and (8,
      // 0) gets 0xFF. The two gradients fall from 255 to 66 at index 63, so they cannot go below
      // zero.
      const uint32_t a = ((x / 8 + y / 8) % 2) ? 0xFFu : 0xC0u;
      texels[static_cast<size_t>(y) * kTextureSide + x] = MakeARGB(a, 255, 255 - 3 * x, 255 - 3 * y);
    }
  }
  return texels;
}

// Expects from to be the earlier reading, since the subtraction is unsigned.
double Seconds(uint64_t from, uint64_t to) {
  return static_cast<double>(to - from) / static_cast<double>(platform::CounterFrequency());
}

double RunReference(const std::vector<platform::ReferenceQuad>& quads,
                    const std::vector<uint32_t>& texels) {
  platform::WindowDesc desc;
  desc.title = "Quillaven";
  desc.width = kWidth;
  desc.height = kHeight;
  desc.visible = true;
  platform::Window* window = platform::Window::Create(desc);
  if (!window) return 0;
  // The result of this first call is dropped; it only warms up the window that the timed call then
  // uses.
  platform::DrawReferenceFrames(window, quads.data(), static_cast<int>(quads.size()), kLayerCount,
                                texels.data(), kTextureSide, kTextureSide, kWarmUpFrames);
  const double fps =
      platform::DrawReferenceFrames(window, quads.data(), static_cast<int>(quads.size()),
                                    kLayerCount, texels.data(), kTextureSide, kTextureSide,
                                    kTimedFrames);
  delete window;
  return fps;
}

double RunEngine(const std::vector<platform::ReferenceQuad>& quads,
                 const std::vector<uint32_t>& texels) {
  cRenderer* renderer = new cRenderer();
  renderer->InitDirect3D(platform::CreateGpu(platform::GpuBackend::OpenGL));
  renderer->Init("Quillaven", kWidth, kHeight, true);
  // A different screen width would mean a different number of pixels to fill than in the
  // reference, so that counts as a failure too.
  if (!renderer->IsDeviceReady() || renderer->GetScreenWidth() != kWidth) {
    delete renderer;
    return 0;
  }
  cResourceManager* manager = renderer->GetResourceManager();
  cTexture* texture = manager->CreateTexture("bench/quad", kTextureSide, kTextureSide,
                                             cTexture::kFormatArgb32, cTexture::kKindNormal, false);
  if (cTextureSurface* s = texture ? texture->Lock(false) : nullptr) {
    for (int y = 0; y < kTextureSide; ++y) {
      // Copied row by row because the surface's pitch may be larger than the 256 bytes of a row.
      std::memcpy(s->bits + y * s->pitch, &texels[static_cast<size_t>(y) * kTextureSide],
                  static_cast<size_t>(kTextureSide) * 4);
    }
    texture->Unlock();
  }
  // The reference's states: blending by source alpha, alpha test >= 1, depth test and write,
  // texture x vertex colour, no culling differences (all quads face the camera).
  cMaterial* material = manager->CreateMaterial("bench/quad");
  material->RenderStates().alphaBlendEnable = 1;
  material->RenderStates().alphaRef = 1;
  material->SetStageTexture(texture, 0);

  // The interface is 1200 units high, so at 600 pixels one pixel is 2 units: a quad at x = 100
  // goes to 200.
  const float unitsPerPixel = 1200.0f / static_cast<float>(kHeight);
  const float virtualWidth = static_cast<float>(renderer->GetVirtualWidth());
  std::vector<cLayer*> layers;
  for (int l = 0; l < kLayerCount; ++l) {
    cLayer* layer = new cLayer();
    // Keys 100, 200 and 300 follow the layer numbers of the quads.
    layer->SetKey(100 * (l + 1));
    layer->SetOrthographic(virtualWidth);
    layer->EnableObjectUpdates(true);
    renderer->AddLayer(layer);
    layers.push_back(layer);
  }
  for (const platform::ReferenceQuad& q : quads) {
    // Every quad is a model of its own, so the engine's cost per object is part of what is timed.
    auto* model = new BenchQuad(q.x * unitsPerPixel, q.y * unitsPerPixel, q.size * unitsPerPixel, q.argb);
    model->SetMaterial(0, material);
    layers[static_cast<size_t>(q.layer)]->AddModel(model);
  }

  for (int i = 0; i < kWarmUpFrames; ++i) renderer->RenderFrame(0.016f);
  const uint64_t start = platform::CounterNow();
  for (int i = 0; i < kTimedFrames; ++i) renderer->RenderFrame(0.016f);
  const double seconds = Seconds(start, platform::CounterNow());

  for (cLayer* layer : layers) {
    // Each removal shortens the list, so index 0 is always the next body. The bodies go while the
    // renderer still exists.
    while (layer->GetObjectCount() > 0) {
      cBody* body = layer->GetObject(0);
      layer->RemoveObject(body);
      delete body;
    }
  }
  delete renderer;
  // The layers were handed to the renderer, so they are deleted only after it.
  for (cLayer* layer : layers) delete layer;
  return seconds > 0 ? kTimedFrames / seconds : 0;
}

}  // namespace

int main() {
  const std::vector<platform::ReferenceQuad> quads = MakeQuads();
  const std::vector<uint32_t> texels = MakeTexels();
  if (!std::getenv("DISPLAY") || !platform::InitVideo()) {
    std::printf("frame: needs an X display\n");
    // Keeps the shape of the normal result line, with zeros, so that whatever reads the output
    // still finds one.
    std::printf("frame: ours 0, reference 0, ratio 0\n");
    return 1;
  }
  double reference = 0, ours = 0;
  for (int round = 0; round < kRounds; ++round) {
    const double r = RunReference(quads, texels);
    const double o = RunEngine(quads, texels);
    std::printf("round %d: ours %.1f fps, reference %.1f fps\n", round + 1, o, r);
    // Each side keeps its own best, so the two figures in the ratio may come from different
    // rounds.
    if (r > reference) reference = r;
    if (o > ours) ours = o;
  }
  // The software rasteriser's thread count decides most of both figures.
  const char* threads = std::getenv("LP_NUM_THREADS");
  if (!threads || !*threads) threads = "default";
  std::printf("%d quads in %d layers at %d x %d, best of %d rounds of %d frames\n", kQuadCount,
              kLayerCount, kWidth, kHeight, kRounds, kTimedFrames);
  std::printf("frame: ours %.1f fps, reference %.1f fps, ratio %.2f (rasteriser threads: %s)\n",
              ours, reference, reference > 0 ? ours / reference : 0.0, threads);
  return 0;
}
