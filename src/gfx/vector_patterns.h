#pragma once
// Animated line ornaments laid in a plane of the 3-D scene: rings, wheels,
// stars, gates, grids, falling glyphs... Every figure is made only of
// straight world segments in rainbow colours; each one is clipped at the
// near depth, projected and queued on the draw list a little in front of its
// own depth, so a figure lying on a face wins the depth sort. Nothing touches
// the canvas until the list is flushed. The time argument drives the motion
// and the colour cycling; the phase shifts every colour.
#include <cstdint>

#include "gfx/camera.h"

namespace tovu::gfx {

struct DrawList;

// The plane: the point with plane coordinates (a, b) is centre + a u + b v.
// The axes are used as given, so their lengths scale and a skewed pair
// shears the figure.
struct PatternPlane {
  Point3 centre{0, 0, 0};
  Point3 u{1, 0, 0};
  Point3 v{0, 0, 1};
  Point3 at(float a, float b) const;
};

struct PatternClock {
  float time = 0;
  float phase = 0;
};

// Sort bias of every pattern segment: it is rendered after a surface at the
// mean depth of its two ends.
inline constexpr float kPatternDepthBias = 0.06f;

// 0x00RRGGBB of a colour phase (radians); every channel lies in 1..255.
uint32_t rainbow_colour(float phase);

// The family's one drawing primitive: a world segment, cut at the near depth
// (nothing when both ends lie behind it), queued with the list's opacity and
// blend mode.
void vtex_line(DrawList& list, const ViewCamera& cam, uint32_t colour, const Point3& a, const Point3& b);

// Outline of an equilateral triangle of the given radius round the plane's
// centre, its first corner at `rotation`.
void vtex_triangle(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, float rotation, float radius,
                   uint32_t colour);

// A regular polygon of `segments` corners and radius r round plane point
// (ou, ov), turning with time, in one colour cycling with time.
void vtex_circle(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, float ou, float ov, float radius,
                 uint64_t segments, PatternClock clock);

void vtex_lotus(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, float inner_radius,
                float outer_radius, uint64_t petals, PatternClock clock);
void vtex_rings(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t rings, uint64_t sides,
                float radius, float twist, PatternClock clock);
void vtex_torii(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, float width, float height,
                PatternClock clock);
void vtex_chakra(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, float radius, uint64_t spokes,
                 PatternClock clock);
void vtex_flower(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, float radius, uint64_t segments,
                 PatternClock clock);
void vtex_pagoda(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t tiers, float half_width,
                 float tier_height, float shrink, float eave, PatternClock clock);
void vtex_spiral(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, float turns, float radius,
                 uint64_t steps, PatternClock clock);
void vtex_yantra(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t triangles, float size,
                 PatternClock clock);
void vtex_halftone(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t columns, uint64_t rows,
                   float cell_width, float cell_height, float mark, PatternClock clock);
void vtex_spiked_cog(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t teeth, float radius,
                     float tip_radius, float hub_radius, uint64_t spokes, PatternClock clock);
void vtex_letter_rain(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t columns,
                      uint64_t rows, float column_gap, float row_gap, float speed, PatternClock clock);
void vtex_tessellated(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t columns,
                      uint64_t rows, float cell, float amplitude, float frequency, PatternClock clock);
void vtex_hyperbolic_uv(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, float radius, uint64_t rings,
                        uint64_t spokes, PatternClock clock);
void vtex_grid(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t columns, uint64_t rows,
               float cell_width, float cell_height, PatternClock clock);
void vtex_star(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t points, float outer_radius,
               float inner_radius, float spin, PatternClock clock);

}  // namespace tovu::gfx
