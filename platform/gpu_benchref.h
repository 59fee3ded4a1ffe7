// The frame benchmark's reference: the same quads drawn with plain GL calls, no engine in between,
// so that the cost of the draw path can be measured against it in one run.
#pragma once
#include <cstdint>

namespace platform {

class Window;

struct ReferenceQuad {
  float x, y, size;  // pixels, y down
  uint32_t argb;     // vertex colour
  int layer;         // layers are drawn in ascending order, each after a depth clear
};

// Draws `frames` frames of the quads into the window with a GL context of its own (one draw call
// per quad, textured with the texW x texH ARGB image, modulated by the vertex colour, blended by
// source alpha, alpha-tested, depth-tested) and presents each. Answers frames per second, or 0
// when GL cannot start on the window.
double DrawReferenceFrames(Window* window, const ReferenceQuad* quads, int count, int layers,
                           const uint32_t* texels, int texW, int texH, int frames);

}  // namespace platform
