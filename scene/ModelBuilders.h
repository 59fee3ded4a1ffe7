// Builders that fill a model's vertices and sub-mesh 0's 16-bit indices from parameters of their
// own: a height field, a sphere, a quad along a segment and a half tube. Triangles face outward:
// for a triangle (a, b, c), (b - a) x (c - a) points away from the surface (up, -z, for the flat
// ones). A call whose parameters give nothing to draw, or more vertices than 16-bit indices
// reach, leaves the model empty and answers false.
//
//   BuildSphere(*model, 1.0f, 16, 8, 0xFFFFFFFF);
#pragma once
#include <cstdint>

#include "base/Maths.h"

class cModel;

// Format 1. A grid of columns x rows cells, each cellSize wide, over a height map of
// mapWidth x mapHeight floats (rows of mapWidth); vertex (c, r) samples the map at
// (c + offsetX, r + offsetY), wrapping round its edges, and lies at
// (c x cellSize, r x cellSize, -height x cellSize x mapWidth). Colour: white with alpha x 255 as
// its alpha; u = c / columns, v = r / rows.
bool BuildHeightField(cModel& model, const float* heights, int32_t mapWidth, int32_t mapHeight,
                      int32_t columns, int32_t rows, float cellSize, float alpha, int32_t offsetX,
                      int32_t offsetY);

// Format 4. (stacks + 1) x (slices + 1) vertices from the top (-z) down, normals the unit
// positions, u = slice / slices, v = stack / stacks.
bool BuildSphere(cModel& model, float radius, int32_t slices, int32_t stacks, ARGB colour);

// Format 1. Four vertices width to either side of the segment from a to b in x-y (a's two first,
// with a's colour), u 0 at a and 1 at b; indices 0, 1, 2, 3, 2, 1.
bool BuildSegmentQuad(cModel& model, const cVector3& a, const cVector3& b, ARGB colourA,
                      ARGB colourB, float width);

// Format 4. Half a turn of a tube of the given radius round the axis from a to b, over the upper
// side (towards -z), in `count` segments: at each step a vertex at a's end and one at b's, with
// the outward normal, u running along the turn (from 1 down to 0 when mirrored) and v 0 at a, 1
// at b.
bool BuildHalfTube(cModel& model, const cVector3& a, const cVector3& b, float radius,
                   int32_t count, ARGB colour, bool mirrorU);
