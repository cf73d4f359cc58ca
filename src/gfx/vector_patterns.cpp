/*
 * Draws animated line patterns on a plane in the 3D scene. Each pattern works out its points in
 * plane coordinates, PatternPlane::at turns them into world points, and vtex_line queues the
 * segments on the draw list. Nothing is remembered between calls: motion and colour come from the
 * clock's time and phase, so equal arguments yield equal segments. The helpers in vpat cover the
 * repeated shapes, such as polygons and spikes, and the arithmetic for very large counts.
 */
#include "gfx/vector_patterns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "gfx/draw_list.h"

namespace tovu::gfx {
namespace vpat {

constexpr float kPatTau = 6.2831855f;
constexpr float kPatPi = 3.1415927f;

// Floats hold whole numbers exactly only up to 2^24 = 16777216; larger indices are rounded. An int
// argument converts to uint64_t, so it must not be negative.
float pat_idx(uint64_t k) { return static_cast<float>(k); }

// Plane point at radius r and angle a round (ou, ov).
Point3 polar(const PatternPlane& p, float ou, float ov, float r, float a) {
  // The angle is in radians, 0 along the plane's u axis and growing toward v.
  return p.at(ou + r * std::cos(a), ov + r * std::sin(a));
}

void plane_line(DrawList& list, const ViewCamera& cam, const PatternPlane& p, uint32_t colour, float a0, float b0,
                float a1, float b1) {
  vtex_line(list, cam, colour, p.at(a0, b0), p.at(a1, b1));
}

// A closed n-gon of radius r round (ou, ov), its first corner at `rot`.
void ngon(DrawList& list, const ViewCamera& cam, const PatternPlane& p, float ou, float ov, float r, uint64_t n,
          float rot, uint32_t colour) {
  if (n == 0) return;
  Point3 prev = polar(p, ou, ov, r, rot);
  for (uint64_t k = 1; k <= n; ++k) {
    // Each angle is computed from k, not by adding a step, so rounding errors do not pile up round
    // the polygon. The last corner lands a full turn after the first and closes it.
    const Point3 next = polar(p, ou, ov, r, kPatTau * pat_idx(k) / pat_idx(n) + rot);
    vtex_line(list, cam, colour, prev, next);
    prev = next;
  }
}

// The closed outline r_in at (a - h), r_out at a, r_in at (a + h).
void spike(DrawList& list, const ViewCamera& cam, const PatternPlane& p, float r_in, float r_out, float a, float h,
           uint32_t colour) {
  const Point3 left = polar(p, 0, 0, r_in, a - h), tip = polar(p, 0, 0, r_out, a), right = polar(p, 0, 0, r_in, a + h);
  vtex_line(list, cam, colour, left, tip);
  vtex_line(list, cam, colour, tip, right);
  vtex_line(list, cam, colour, right, left);
}

uint32_t dimmed(uint32_t colour, float b) {
  auto ch = [b](uint32_t c) {
    const float v = static_cast<float>(c) * b;
    return static_cast<uint32_t>(std::min(v, 255.0f));
  };
  return ch(colour >> 16 & 0xFF) << 16 | ch(colour >> 8 & 0xFF) << 8 | ch(colour & 0xFF);
}

// The falling glyphs: segments (x0, y0, x1, y1) in glyph units.
struct GlyphStroke {
  // Coordinates run from -0.44 to 0.44 about the glyph's centre with y pointing up;
  // vtex_letter_rain scales them to its cells.
  float x0, y0, x1, y1;
};
// Only the first count strokes are drawn; the remaining slots are zero-filled padding.
struct RainGlyph {
  std::array<GlyphStroke, 6> strokes;
  uint8_t count;
};
// vtex_letter_rain takes its index modulo 8, so the modulus has to change together with the number
// of entries.
constexpr RainGlyph kRainGlyphs[8] = {
    {{{{-0.38f, 0.12f, 0.38f, 0.12f},
       {0.38f, 0.12f, 0.38f, -0.3f},
       {-0.08f, -0.3f, 0.38f, -0.3f},
       {-0.38f, 0.12f, -0.38f, 0.44f},
       {-0.38f, 0.44f, 0.06f, 0.44f}}},
     5},
    {{{{-0.3f, 0.3f, 0.18f, 0.3f},
       {0.18f, 0.3f, 0.38f, 0},
       {0.38f, 0, 0.18f, -0.3f},
       {0.18f, -0.3f, -0.3f, -0.3f},
       {-0.3f, -0.3f, -0.3f, 0.3f},
       {-0.38f, 0.44f, 0.02f, 0.44f}}},
     6},
    {{{{-0.32f, 0, 0, 0.32f}, {0, 0.32f, 0.32f, 0}, {0.32f, 0, 0, -0.32f}, {0, -0.32f, -0.32f, 0}, {0, -0.32f, 0, -0.44f}}},
     5},
    {{{{-0.1f, 0.44f, 0.34f, 0.22f}, {0.34f, 0.22f, 0, 0}, {0, 0, -0.34f, -0.22f}, {-0.34f, -0.22f, 0.1f, -0.44f}}}, 4},
    {{{{0.34f, 0.32f, -0.18f, 0.32f},
       {-0.18f, 0.32f, -0.36f, 0},
       {-0.36f, 0, -0.18f, -0.3f},
       {-0.18f, -0.3f, 0.18f, -0.3f},
       {0.18f, -0.3f, 0.18f, -0.44f}}},
     5},
    {{{{-0.32f, 0.3f, 0.32f, 0.3f},
       {0.32f, 0.3f, 0.32f, 0},
       {-0.32f, 0, 0.32f, 0},
       {-0.32f, 0.3f, -0.32f, 0},
       {0, 0, 0, -0.44f},
       {0, -0.44f, 0.28f, -0.44f}}},
     6},
    {{{{-0.26f, 0.32f, 0.26f, 0.32f},
       {0.26f, 0.32f, 0.26f, 0.02f},
       {0.26f, 0.02f, -0.26f, 0.02f},
       {-0.26f, 0.02f, -0.26f, 0.32f},
       {0, 0.02f, 0, -0.44f}}},
     5},
    {{{{-0.36f, 0.32f, 0.36f, 0.32f}, {0.36f, 0.32f, 0.44f, 0}, {0.44f, 0, 0.36f, -0.3f}, {0.36f, -0.3f, 0, -0.44f}}},
     4},
};

// Truncation toward zero to an unsigned count: negatives and NaN 0, saturating.
uint64_t sat_u64(float v) {
  if (!(v > 0)) return 0;
  // The constant rounds to 2^64 as a float, so values below it fit the conversion. Converting a
  // larger float would be undefined behaviour.
  if (v >= 18446744073709551615.0f) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(v);
}

uint64_t sat_add(uint64_t a, uint64_t b) {
  // Tests before adding: max - b cannot wrap, whereas a + b can.
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// fmod that lands in [0, m) for a positive m.
float wrap_into(float x, float m) {
  // fmod keeps the sign of x, so wrapping -1 into 5 gives -1 and then 4. An m of 0 gives NaN.
  float r = std::fmod(x, m);
  if (r < 0) r += m;
  return r;
}

}  // namespace vpat

using vpat::pat_idx;
using vpat::kPatPi;
using vpat::kPatTau;

// u and v are used as they are, so their lengths scale the pattern along each axis.
Point3 PatternPlane::at(float a, float b) const {
  return {centre[0] + a * u[0] + b * v[0], centre[1] + a * u[1] + b * v[1], centre[2] + a * u[2] + b * v[2]};
}

uint32_t rainbow_colour(float phase) {
  auto ch = [](float s) { return static_cast<uint32_t>(s * 127.0f + 128.0f); };
  return ch(std::sin(phase)) << 16 | ch(std::sin(phase + 2.094f)) << 8 | ch(std::sin(phase + 4.189f));
}

// The patterns' segments go through here, so they share one depth bias.
void vtex_line(DrawList& list, const ViewCamera& cam, uint32_t colour, const Point3& a, const Point3& b) {
  queue_world_segment(list, cam, colour, a, b, kPatternDepthBias);
}

void vtex_triangle(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, float rotation, float radius,
                   uint32_t colour) {
  // Corners a third of a turn apart; the fourth angle is the first plus a full turn, so the loop
  // closes the triangle without a special case.
  const float angles[4] = {rotation, rotation + 2.0943952f, rotation + 4.1887903f, rotation + 6.2831855f};
  for (int k = 0; k < 3; ++k)
    vtex_line(list, cam, colour, vpat::polar(plane, 0, 0, radius, angles[k]),
              vpat::polar(plane, 0, 0, radius, angles[k + 1]));
}

// The circle is a polygon that turns slowly with time, which shows when it has few segments. Zero
// segments draw nothing.
void vtex_circle(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, float ou, float ov, float radius,
                 uint64_t segments, PatternClock clock) {
  vpat::ngon(list, cam, plane, ou, ov, radius, segments, 0.009f * clock.time,
             rainbow_colour(0.022f * clock.time + clock.phase));
}

void vtex_lotus(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, float inner_radius,
                float outer_radius, uint64_t petals, PatternClock clock) {
  const float rot = 0.006f * clock.time, q = 0.02f * clock.time + clock.phase;
  // Petals are spaced 2 pi / petals apart and are 2h wide at the base, 55% of that. With 8 petals,
  // the spacing is 45 degrees and the base about 25. With none, h is not used and only the inner
  // ring is drawn.
  const float h = 0.55f * kPatPi / pat_idx(petals);
  for (uint64_t k = 0; k < petals; ++k) {
    const float base = kPatTau * pat_idx(k) / pat_idx(petals);
    // base runs once round the circle, so the petals pass through the colour cycle exactly once
    // and the last blends into the first.
    vpat::spike(list, cam, plane, inner_radius, outer_radius, base + rot, h, rainbow_colour(base + q));
  }
  vpat::ngon(list, cam, plane, 0, 0, inner_radius, 24, rot, rainbow_colour(q + 2.1f));
}

void vtex_rings(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t rings, uint64_t sides,
                float radius, float twist, PatternClock clock) {
  for (uint64_t k = 0; k < rings && sides > 0; ++k) {
    // Counting from k + 1 avoids a ring of radius 0 and puts the last on the full radius: four
    // rings of radius 2 lie at 0.5, 1, 1.5 and 2.
    const float r = pat_idx(k + 1) * radius / pat_idx(rings);
    vpat::ngon(list, cam, plane, 0, 0, r, sides, twist * pat_idx(k) + 0.012f * clock.time,
               rainbow_colour(0.52f * pat_idx(k) + 0.025f * clock.time + clock.phase));
  }
}

// Two posts, a tie between them, a straight lintel and a curved beam on top. d is added to every u
// coordinate, so the whole gate slides along u as one piece.
void vtex_torii(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, float width, float height,
                PatternClock clock) {
  const float q = 0.012f * clock.time + clock.phase, d = 0.0003f * clock.time, f = height / 2.0f;
  const float hw = width / 2.0f;
  const uint32_t post = rainbow_colour(q), tie = rainbow_colour(q + 1.2f), lintel = rainbow_colour(q + 2.4f);
  vpat::plane_line(list, cam, plane, post, d - hw, -f, d - hw, f);
  vpat::plane_line(list, cam, plane, post, d + hw, -f, d + hw, f);
  vpat::plane_line(list, cam, plane, tie, d - hw, 0.55f * f, d + hw, 0.55f * f);
  const float span = width + 0.28f * width;
  auto beam = [&](int i) {
    // s runs from -0.5 to 0.5, and 1 - 4s^2 is 1 in the middle and 0 at the ends, so the beam's
    // middle stands 0.04 heights above its ends. The curve is drawn as 20 straight pieces.
    const float s = pat_idx(i) / 20.0f - 0.5f;
    return plane.at(d + s * span, f + 0.06f * height + 0.04f * height * (1.0f - 4.0f * s * s));
  };
  for (int i = 0; i < 20; ++i)
    vtex_line(list, cam, rainbow_colour(0.8f * pat_idx(i) / 20.0f + q + 2.4f), beam(i), beam(i + 1));
  // over equals 0.64 widths, half of the beam's span of 1.28, so lintel and beam end at the same
  // u.
  const float top = f + 0.01f * height, over = hw + 0.14f * width;
  vpat::plane_line(list, cam, plane, lintel, d - over, top, d + over, top);
  vpat::plane_line(list, cam, plane, tie, d - hw, top, d + hw, top);
}

void vtex_chakra(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, float radius, uint64_t spokes,
                 PatternClock clock) {
  const float rot = 0.009f * clock.time, q = 0.018f * clock.time + clock.phase;
  vpat::ngon(list, cam, plane, 0, 0, radius, 36, rot, rainbow_colour(q));
  vpat::ngon(list, cam, plane, 0, 0, 0.18f * radius, 12, rot, rainbow_colour(q + 1.8f));
  for (uint64_t k = 0; k < spokes; ++k) {
    const uint32_t colour = rainbow_colour(0.72f * pat_idx(k) + q);
    const float a = kPatTau * pat_idx(k) / pat_idx(spokes) + rot;
    // Half a step past the spoke, so the short rim ticks fall midway between spokes. The divisions
    // by spokes happen only inside the loop; with no spokes the rim and hub remain.
    const float tick = kPatTau * (pat_idx(k) + 0.5f) / pat_idx(spokes) + rot;
    vtex_line(list, cam, colour, vpat::polar(plane, 0, 0, 0.18f * radius, a), vpat::polar(plane, 0, 0, radius, a));
    vtex_line(list, cam, colour, vpat::polar(plane, 0, 0, 0.87f * radius, tick),
              vpat::polar(plane, 0, 0, radius, tick));
  }
}

void vtex_flower(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, float radius, uint64_t segments,
                 PatternClock clock) {
  vtex_circle(list, cam, plane, 0, 0, radius, segments, clock);
  // Six more circles of the same radius, centred every 60 degrees on the first one's rim, so each
  // passes through the middle. Each is shifted by 0.45 in phase to set its colour apart.
  for (int k = 0; k < 6; ++k) {
    const float a = kPatPi / 3.0f * pat_idx(k);
    vtex_circle(list, cam, plane, radius * std::cos(a), radius * std::sin(a), radius, segments,
                {clock.time, clock.phase + 0.45f * pat_idx(k)});
  }
}

void vtex_pagoda(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t tiers, float half_width,
                 float tier_height, float shrink, float eave, PatternClock clock) {
  const float q = 0.01f * clock.time + clock.phase, d = 0.0002f * clock.time, h = tier_height;
  // Starts half the stacked height below the centre: three tiers of height 2 run from -3 to 3. The
  // top roof and the spire rise beyond that.
  float w = half_width, b = -pat_idx(tiers) * h / 2.0f;
  for (uint64_t i = 0; i < tiers; ++i) {
    const uint32_t wall = rainbow_colour(0.62f * pat_idx(i) + q), roof = rainbow_colour(0.62f * pat_idx(i) + q + 1.8f);
    vpat::plane_line(list, cam, plane, wall, d - w, b, d - w, b + h);
    vpat::plane_line(list, cam, plane, wall, d + w, b, d + w, b + h);
    vpat::plane_line(list, cam, plane, wall, d - w, b, d + w, b);
    // b moves to the top of the walls before the roof is drawn, because the roof offsets are
    // measured from there.
    b += h;
    // The roof overhangs by the fraction eave: w = 2 and eave = 0.25 reach 2.5. Its edges sit at
    // 0.14h and its middle at 0.08h, which makes the eaves turn up.
    const float reach = w * (1.0f + eave);
    vpat::plane_line(list, cam, plane, roof, d - reach, b + 0.14f * h, d, b + 0.08f * h);
    vpat::plane_line(list, cam, plane, roof, d, b + 0.08f * h, d + reach, b + 0.14f * h);
    vpat::plane_line(list, cam, plane, roof, d - reach, b + 0.05f * h, d + reach, b + 0.05f * h);
    // Shrinks after the roof, which needs its own tier's width. The spire after the loop thus
    // starts at the width one further tier would have had.
    w *= shrink;
  }
  const uint32_t spire = rainbow_colour(q + 4.5f);
  vpat::plane_line(list, cam, plane, spire, d - w, b, d, b + 1.4f * h);
  vpat::plane_line(list, cam, plane, spire, d, b + 1.4f * h, d + w, b);
  vpat::plane_line(list, cam, plane, spire, d - w, b, d + w, b);
}

void vtex_spiral(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, float turns, float radius,
                 uint64_t steps, PatternClock clock) {
  if (steps == 0) return;
  const float rot = 0.008f * clock.time;
  // Radius and angle both grow in proportion to s, which spaces the windings evenly. A negative
  // turns winds the other way.
  auto point = [&](float s) { return vpat::polar(plane, 0, 0, radius * s, kPatTau * turns * s + rot); };
  Point3 prev = point(0);
  for (uint64_t k = 1; k <= steps; ++k) {
    // s reaches exactly 1 at the last step. The number of steps sets the smoothness: 4 steps over
    // 2 turns advance half a turn each and collapse into a straight line through the centre.
    const float s = pat_idx(k) / pat_idx(steps);
    const Point3 next = point(s);
    vtex_line(list, cam, rainbow_colour(5.0f * s + 0.02f * clock.time + clock.phase), prev, next);
    prev = next;
  }
}

void vtex_yantra(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t triangles, float size,
                 PatternClock clock) {
  const float q = 0.015f * clock.time + clock.phase, r0 = kPatPi / 2.0f + 0.003f * clock.time;
  for (uint64_t i = 0; i < triangles; ++i) {
    // Each pair is a fifth of size smaller than the one before: 1, 0.8, 0.6, 0.4, 0.2 times size,
    // and the sixth shrinks to a point. Beyond that the radius is negative, which mirrors the
    // triangles through the centre.
    const float r = (1.0f - 0.2f * pat_idx(i)) * size;
    vtex_triangle(list, cam, plane, r0, r, rainbow_colour(0.65f * pat_idx(i) + q));
    // A triangle repeats every 120 degrees, so a turn of 60 points it the opposite way. The added
    // pi in the phase gives it the opposite colour.
    vtex_triangle(list, cam, plane, r0 + kPatPi / 3.0f, 0.92f * r, rainbow_colour(0.65f * pat_idx(i) + q + kPatPi));
  }
  const uint32_t frame = rainbow_colour(q + 5.5f);
  // The two square frames and the gates use no rotation; only the triangles turn with time.
  for (const float half : {1.4f * size, 1.18f * size}) {
    vpat::plane_line(list, cam, plane, frame, -half, -half, half, -half);
    vpat::plane_line(list, cam, plane, frame, half, -half, half, half);
    vpat::plane_line(list, cam, plane, frame, half, half, -half, half);
    vpat::plane_line(list, cam, plane, frame, -half, half, -half, -half);
  }
  const float in = 1.18f * size, out = 1.4f * size, gate = 0.28f * size;
  // Pairs of short lines join the inner and outer square on all four sides, 0.28 sizes either side
  // of the middle.
  for (const float g : {-gate, gate}) {
    vpat::plane_line(list, cam, plane, frame, in, g, out, g);
    vpat::plane_line(list, cam, plane, frame, -in, g, -out, g);
    vpat::plane_line(list, cam, plane, frame, g, in, g, out);
    vpat::plane_line(list, cam, plane, frame, g, -in, g, -out);
  }
}

void vtex_halftone(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t columns, uint64_t rows,
                   float cell_width, float cell_height, float mark, PatternClock clock) {
  // mark is the share of a cell that a cross fills; at 1 the crosses of neighbouring cells touch
  // at the corners.
  const float hx = mark * cell_width / 2.0f, hy = mark * cell_height / 2.0f;
  for (uint64_t i = 0; i < columns; ++i) {
    for (uint64_t j = 0; j < rows; ++j) {
      // Cell centres, arranged symmetrically about the plane's centre: four columns of width 1 lie
      // at -1.5, -0.5, 0.5 and 1.5.
      const float cx = (pat_idx(i) + 0.5f) * cell_width - pat_idx(columns) * cell_width / 2.0f;
      const float cy = (pat_idx(j) + 0.5f) * cell_height - pat_idx(rows) * cell_height / 2.0f;
      const uint32_t colour = rainbow_colour(0.31f * pat_idx(i) + 0.19f * pat_idx(j) + 0.022f * clock.time + clock.phase);
      vpat::plane_line(list, cam, plane, colour, cx - hx, cy - hy, cx + hx, cy + hy);
      vpat::plane_line(list, cam, plane, colour, cx - hx, cy + hy, cx + hx, cy - hy);
    }
  }
}

void vtex_spiked_cog(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t teeth, float radius,
                     float tip_radius, float hub_radius, uint64_t spokes, PatternClock clock) {
  const float q = 0.018f * clock.time + clock.phase, rot = 0.007f * clock.time;
  // Half of a tooth's base angle. The base covers 76% of the spacing between teeth and leaves a
  // gap between them.
  const float h = 0.38f * kPatTau / pat_idx(teeth);
  const uint32_t tooth = rainbow_colour(q);
  for (uint64_t k = 0; k < teeth; ++k)
    vpat::spike(list, cam, plane, radius, tip_radius, kPatTau * pat_idx(k) / pat_idx(teeth) + rot, h, tooth);
  const uint64_t inner = teeth > 8 ? 3 * teeth : 24;  // max(24, 3 teeth) without overflow
  vpat::ngon(list, cam, plane, 0, 0, 0.72f * radius, inner, rot, rainbow_colour(q + 1.05f));
  vpat::ngon(list, cam, plane, 0, 0, hub_radius, 16, rot, rainbow_colour(q + 2.1f));
  for (uint64_t k = 0; k < spokes; ++k) {
    const float share = kPatTau * pat_idx(k) / pat_idx(spokes);
    // The spokes stop at 0.7 radius, just inside the ring: with 24 sides, the middle of a side
    // lies at about 0.714 radius.
    vtex_line(list, cam, rainbow_colour(q + share), vpat::polar(plane, 0, 0, hub_radius, share + rot),
              vpat::polar(plane, 0, 0, 0.7f * radius, share + rot));
  }
}

// Columns of glyphs fall down the plane at differing speeds, fading on the way and re-entering at
// the top. Positions follow from the time alone, so frames may be skipped or repeated.
void vtex_letter_rain(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t columns,
                      uint64_t rows, float column_gap, float row_gap, float speed, PatternClock clock) {
  if (columns == 0 || rows == 0) return;
  const float height = pat_idx(rows) * row_gap, half = height / 2.0f;
  const float sx = 0.36f * column_gap, sy = 0.38f * row_gap;
  for (uint64_t i = 0; i < columns; ++i) {
    const float fi = pat_idx(i);
    // Column centres, symmetric about 0: three columns with a gap of 1 lie at -1, 0 and 1.
    const float u = column_gap * fi - pat_idx(columns) * column_gap / 2.0f + column_gap / 2.0f;
    // The sine varies the speed from column to column, between 0.55 and 1.45 times speed.
    const float pace = (0.45f * std::sin(1.618f * fi) + 1.0f) * speed * clock.time;
    // Scatters the starting positions, and shifts odd columns by half a row so that neighbouring
    // rows do not line up.
    const float head = vpat::wrap_into(fi * 2.73f * 11.3f + pace + (i % 2 == 1 ? 0.5f * row_gap : 0.0f), height);
    // The whole part of a slowly growing number, so a column's glyphs change together about every
    // 36 units of time. The saturating helpers keep extreme times from an invalid conversion.
    const uint64_t seed = vpat::sat_add(vpat::sat_u64(2.73f * fi + 0.028f * clock.time), 7 * i);
    const float phase = 0.33f * fi + 0.018f * clock.time + clock.phase;
    for (uint64_t j = 0; j < rows; ++j) {
      // Distance fallen from the top edge. Wrapping sends a glyph that passes the bottom back to
      // the top, while rows keep their spacing.
      const float pos = vpat::wrap_into(pat_idx(j) * row_gap + head, height);
      // Brightness falls with the distance: at height 10, a glyph 2.5 down has b = 0.75 and is
      // drawn at v = 5 - 2.5 = 2.5.
      const float b = 1.0f - pos / height;
      if (!(b >= 0.07f)) continue;  // faded out, or no height to fall through
      const float v = half - pos;
      const uint32_t colour = vpat::dimmed(rainbow_colour(1.8f * b + phase), b);
      // Narrowing to a byte does not disturb the result because 256 is a multiple of 8. Steps of 5
      // share no factor with 8, so eight successive rows of a column show all eight glyphs.
      const auto& glyph = vpat::kRainGlyphs[static_cast<uint8_t>(static_cast<uint8_t>(seed) + 5 * j) % 8];
      for (uint8_t s = 0; s < glyph.count; ++s) {
        const vpat::GlyphStroke& g = glyph.strokes[s];
        vpat::plane_line(list, cam, plane, colour, sx * g.x0 + u, sy * g.y0 + v, sx * g.x1 + u, sy * g.y1 + v);
      }
    }
  }
}

void vtex_tessellated(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t columns,
                      uint64_t rows, float cell, float amplitude, float frequency, PatternClock clock) {
  const float w = 0.016f * clock.time, amp = amplitude * cell;
  auto shift = [&](float u) { return std::sin((u / 2.0f + w) * frequency) * amp; };
  auto moved = [&](float u, float v, float h) {
    // Points slide along the plane's diagonal, by a sine of u times the row's factor h. Corners
    // are displaced by their position alone, so neighbouring cells meet at shared corners.
    const float s = h * shift(u);
    return plane.at(u + s, v - s);
  };
  for (uint64_t r = 0; r < rows; ++r) {
    const float va = cell * pat_idx(r) - pat_idx(rows) * cell / 2.0f, vb = va + cell;
    // The factors for the lower and upper edge of the row; the upper edge of one row has the same
    // v, and so the same factor, as the lower edge of the next.
    const float ha = std::cos((va / 2.0f + 0.7f * w) * frequency), hb = std::cos((vb / 2.0f + 0.7f * w) * frequency);
    for (uint64_t i = 0; i < columns; ++i) {
      const float ul = cell * pat_idx(i) - pat_idx(columns) * cell / 2.0f;
      const Point3 p00 = moved(ul, va, ha), p10 = moved(ul + cell, va, ha);
      const Point3 p01 = moved(ul, vb, hb), p11 = moved(ul + cell, vb, hb);
      const float g = 0.28f * pat_idx(i) + 0.37f * pat_idx(r) + clock.phase + w;
      const uint32_t lower = rainbow_colour(g), upper = rainbow_colour(g + 1.047f);
      // Each cell is split into two triangles along p10 to p01. That diagonal is queued twice,
      // once in each triangle's colour.
      vtex_line(list, cam, lower, p00, p10);
      vtex_line(list, cam, lower, p10, p01);
      vtex_line(list, cam, lower, p01, p00);
      vtex_line(list, cam, upper, p10, p11);
      vtex_line(list, cam, upper, p11, p01);
    }
  }
}

// Rings crowd together toward the rim, as tanh flattens out, and the spokes are compressed by the
// same function.
void vtex_hyperbolic_uv(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, float radius, uint64_t rings,
                        uint64_t spokes, PatternClock clock) {
  constexpr float kRim = 0.9926315f;  // tanh(2.8): the rim lands on the radius
  const float rot = 0.004f * clock.time, drift = 0.014f * clock.time + clock.phase;
  for (uint64_t k = 1; k <= rings; ++k) {
    // Dividing by rings + 1 keeps the last ring inside the rim. Three rings lie at about 0.61,
    // 0.89 and 0.98 of the radius.
    const float r = radius * std::tanh(2.8f * pat_idx(k) / pat_idx(rings + 1)) / kRim;
    vpat::ngon(list, cam, plane, 0, 0, r, 48, rot, rainbow_colour(0.35f * pat_idx(k) + drift));
  }
  for (uint64_t j = 0; j < spokes; ++j) {
    const float share = kPatTau * pat_idx(j) / pat_idx(spokes);
    const uint32_t colour = rainbow_colour(share + drift + 1.8f);
    auto point = [&](int i) {
      const float s = pat_idx(i) / 18.0f;
      // The sine bends each spoke by at most 0.07 radians and is zero at centre and rim. Spokes
      // turn at half the rings' speed.
      return vpat::polar(plane, 0, 0, radius * std::tanh(2.8f * s) / kRim,
                         0.5f * rot + share + 0.07f * std::sin(kPatTau * s));
    };
    for (int i = 0; i < 18; ++i) vtex_line(list, cam, colour, point(i), point(i + 1));
  }
}

void vtex_grid(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t columns, uint64_t rows,
               float cell_width, float cell_height, PatternClock clock) {
  const float q = 0.03f * clock.time + clock.phase;
  const float half_u = pat_idx(columns) * cell_width / 2.0f, half_v = pat_idx(rows) * cell_height / 2.0f;
  // Inclusive, because n cells need n + 1 lines.
  for (uint64_t i = 0; i <= columns; ++i) {
    const float u = pat_idx(i) * cell_width - half_u;
    vpat::plane_line(list, cam, plane, rainbow_colour(0.15f * u + q), u, -half_v, u, half_v);
    // At the largest count i <= columns is true for any i, and the increment would wrap to 0 and
    // loop forever.
    if (i == std::numeric_limits<uint64_t>::max()) break;
  }
  for (uint64_t j = 0; j <= rows; ++j) {
    const float v = pat_idx(j) * cell_height - half_v;
    vpat::plane_line(list, cam, plane, rainbow_colour(0.15f * v + q), -half_u, v, half_u, v);
    if (j == std::numeric_limits<uint64_t>::max()) break;
  }
}

// Joins corners that alternate between the two radii; five points make ten corners 36 degrees
// apart, the first on the outer radius.
void vtex_star(DrawList& list, const ViewCamera& cam, const PatternPlane& plane, uint64_t points, float outer_radius,
               float inner_radius, float spin, PatternClock clock) {
  if (points == 0) return;
  // Doubling a count above half the range would wrap to a small number, so it saturates.
  const uint64_t corners = points > std::numeric_limits<uint64_t>::max() / 2 ? std::numeric_limits<uint64_t>::max()
                                                                             : 2 * points;
  const uint32_t colour = rainbow_colour(0.025f * clock.time + clock.phase);
  auto corner = [&](uint64_t k) {
    return vpat::polar(plane, 0, 0, k % 2 == 0 ? outer_radius : inner_radius,
                       kPatTau * pat_idx(k) / pat_idx(corners) + spin * clock.time);
  };
  // The last segment returns to corner 0 itself, so the outline closes exactly, without the
  // rounding of a full turn.
  for (uint64_t k = 0; k < corners; ++k) vtex_line(list, cam, colour, corner(k), corner(k + 1 == corners ? 0 : k + 1));
}

}  // namespace tovu::gfx
