// Plain GL for the frame benchmark's reference half.
#include "platform/gpu_benchref.h"

#include <GL/gl.h>
#include <SDL.h>

#include <vector>

#include "platform/clock.h"
#include "platform/window.h"

namespace platform {

// Measures how fast a plain GL loop can draw and present the given quads. It makes a temporary
// context on the window, builds the vertices, texture and fixed state once, then times the frame
// loop alone and divides the frame count by the seconds taken. The new context stays current on
// the calling thread until the end, when it is unbound and deleted, so a caller with a context of
// its own must make that one current again.
double DrawReferenceFrames(Window* window, const ReferenceQuad* quads, int count, int layers,
                           const uint32_t* texels, int texW, int texH, int frames) {
  if (!window || !window->GetNative() || frames <= 0) return 0;
  auto* sdl = static_cast<SDL_Window*>(window->GetNative());
  SDL_GLContext context = SDL_GL_CreateContext(sdl);
  if (!context) return 0;
  SDL_GL_MakeCurrent(sdl, context);
  // Swaps must not wait for the display's refresh, or the result would be capped near its rate.
  SDL_GL_SetSwapInterval(0);
  int w = 0, h = 0;
  window->GetClientSize(w, h);

  struct V {
    float x, y, z;
    uint32_t color;
    float u, v;
  };
  std::vector<V> vertices(static_cast<size_t>(count) * 4);
  for (int i = 0; i < count; ++i) {
    const ReferenceQuad& q = quads[i];
    V* v = &vertices[static_cast<size_t>(i) * 4];
    v[0] = {q.x, q.y, 0, q.argb, 0, 0};
    v[1] = {q.x + q.size, q.y, 0, q.argb, 1, 0};
    v[2] = {q.x + q.size, q.y + q.size, 0, q.argb, 1, 1};
    v[3] = {q.x, q.y + q.size, 0, q.argb, 0, 1};
  }
  const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};

  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The texture has a single level; limiting GL to it keeps the texture complete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texW, texH, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GEQUAL, 1.0f / 255.0f);
  glEnable(GL_DEPTH_TEST);
  // The vertices share z = 0, so with LEQUAL a later quad of a layer still passes over an earlier
  // one and blends with it.
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Bottom is h and top is 0, which puts y = 0 at the window's upper edge.
  glOrtho(0, w, h, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);

  const int64_t start = CounterNow();
  for (int f = 0; f < frames; ++f) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int layer = 0; layer < layers; ++layer) {
      glClear(GL_DEPTH_BUFFER_BIT);
      for (int i = 0; i < count; ++i) {
        if (quads[i].layer != layer) continue;
        const V* v = &vertices[static_cast<size_t>(i) * 4];
        glVertexPointer(3, GL_FLOAT, sizeof(V), &v->x);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(V), &v->color);
        glTexCoordPointer(2, GL_FLOAT, sizeof(V), &v->u);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
      }
    }
    SDL_GL_SwapWindow(sdl);
  }
  // Waits until GL has finished the queued frames, so that the time covers their drawing and not
  // just the issuing of calls.
  glFinish();
  const double seconds = double(CounterNow() - start) / double(CounterFrequency());

  glDeleteTextures(1, &texture);
  SDL_GL_MakeCurrent(sdl, nullptr);
  SDL_GL_DeleteContext(context);
  return seconds > 0 ? frames / seconds : 0;
}

}  // namespace platform
