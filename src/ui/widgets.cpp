/*
 * Turns widget values, positions and colours into lists of fills, outlines and strokes, and keeps
 * no state between calls. Most display widgets reduce their value to a 0..1 ratio with the small
 * helpers at the top and scale a rectangle or an arc by it. Shapes are added back to front, so the
 * order of the draw calls matters where they overlap. The interactive widgets test the pointer
 * first, settle the new state and then draw from it, so a click shows in the same call. The caller
 * has to keep the returned state and pass it in again next time.
 */
#include "ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tovu::ui {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Clamp to 0..1 with a NaN passing through, so a NaN ratio draws no value.
float clamp01(float v) {
  v = v < 0.0f ? 0.0f : v;
  return v > 1.0f ? 1.0f : v;
}
// With a max of zero, a positive value divides to infinity and clamps to 1, while 0/0 stays NaN.
float ratio(float value, float max) { return clamp01(value / max); }
// std::fmin drops a NaN operand, so a NaN corner size falls back to the smaller of the other two
// limits.
float fmin3(float a, float b, float c) { return std::fmin(a, std::fmin(b, c)); }
// Round half away from zero to an unsigned count (NaN and negatives 0).
uint64_t round_count(float v) {
  const float r = std::round(v);
  // The negated comparison also catches NaN, whose conversion to an integer would be undefined.
  if (!(r > 0.0f)) return 0;
  // As a float this literal rounds to 2^64, the first value uint64_t cannot hold, so the cast
  // below only sees values that fit.
  if (r >= 18446744073709551615.0f) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(r);
}
float fl(uint64_t v) { return static_cast<float>(v); }

}  // namespace

// ---- bars and meters ----

WidgetDraw bar(const Theme& th, uint32_t c, float x, float y, float w, float h, float value, float max) {
  WidgetDraw d;
  d.outline_rect(th[2], x, y, w, h);
  // The ratio scales the full width and the two border units come off afterwards: w = 100 at half
  // gives f = 50 and a fill 48 wide, and a full bar gives 98.
  const float f = w * ratio(value, max);
  // A NaN f fails this test, so only the outline is drawn. The max keeps the width from going
  // negative while f lies between 0.5 and 2.
  if (f > 0.5f) d.fill_rect(c, x + 1, y + 1, std::max(f - 2.0f, 0.0f), h - 2);
  return d;
}

WidgetDraw progress(const Theme& th, uint32_t c, float x, float y, float w, float h, float fraction) {
  WidgetDraw d;
  d.outline_rect(th[2], x, y, w, h);
  // Unlike bar, the border is taken off before scaling: w = 100 at 0.5 gives a fill 49 wide.
  const float f = (w - 2) * clamp01(fraction);
  if (f > 0.5f) d.fill_rect(c, x + 1, y + 1, f, h - 2);
  return d;
}

WidgetDraw segbar(const Theme& th, uint32_t c, float x, float y, float w, float h, float value, float max,
                  uint64_t segments) {
  WidgetDraw d;
  // Written as a negated > so that zero, negative and NaN limits all become the small positive
  // floor.
  if (!(max > 0.000001f)) max = 0.000001f;
  const uint64_t n = std::max<uint64_t>(segments, 1);
  const float nf = fl(n);
  // The n cells share what is left after n - 1 gaps of 2. With w = 100 and n = 5 a cell is 92 / 5
  // = 18.4 wide, and the last one runs from 81.6 to exactly 100.
  const float sw = (w - 2.0f * (nf - 1.0f)) / nf;
  // Rounds to the nearest cell, halves upward: 50 of 100 over 5 cells is 2.5, so 3 are lit. A NaN
  // ratio lights none.
  const uint64_t lit = round_count(ratio(value, max) * nf);
  // Only the loop is capped. The cell width still comes from the full n, so the cells that are
  // drawn keep their true places.
  const uint64_t shown = std::min(n, kMaxWidgetItems);
  for (uint64_t i = 0; i < shown; ++i) {
    const float sx = x + fl(i) * (sw + 2.0f);
    if (i < lit)
      d.fill_rect(c, sx, y, sw, h);
    else
      d.outline_rect(th[2], sx, y, sw, h);
  }
  return d;
}

WidgetDraw vumeter(const Theme& th, uint32_t c, float x, float y, float w, float h, const std::vector<float>& levels) {
  WidgetDraw d;
  const size_t n = levels.size();
  // The divisor is at least 1, so an empty list does not divide by zero; the loop then draws
  // nothing.
  const float div = static_cast<float>(std::max<size_t>(n, 1));
  const float bw = (w - 2.0f * (static_cast<float>(n) - 1.0f)) / div;
  for (size_t i = 0; i < n; ++i) {
    const float l = clamp01(levels[i]);
    // The level sets both the height and the blend between the two colours. The top edge moves up
    // by h * l, which keeps the bars standing on y + h.
    d.fill_rect(mix_rgb(c, th[3], l), x + static_cast<float>(i) * (bw + 2.0f), y + h - h * l, bw, h * l);
  }
  return d;
}

WidgetDraw spark(uint32_t c, float x, float y, float w, float h, const std::vector<float>& values) {
  WidgetDraw d;
  const size_t n = values.size();
  // One point makes no line, and n - 1 below would be a division by zero.
  if (n < 2) return d;
  float lo = std::numeric_limits<float>::infinity(), hi = -lo;
  for (float v : values) {
    // NaN samples are left out of the range so they cannot spoil the scale, but they still get a
    // point below, which keeps the other samples at their x positions.
    if (std::isnan(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // The floor covers a flat series: the range would be 0, and with it each sample lands on the
  // bottom edge. For 2, 4, 3 the range is 2 and the points sit at the bottom, the top and halfway.
  const float range = std::max(hi - lo, 0.000001f);
  std::vector<Pt> pts;
  pts.reserve(n);
  for (size_t i = 0; i < n; ++i)
    pts.push_back({x + static_cast<float>(i) * w / static_cast<float>(n - 1), y + h - (values[i] - lo) / range * h});
  d.stroke(c, std::move(pts));
  return d;
}

WidgetDraw battery(const Theme& th, uint32_t c, float x, float y, float w, float h, float value, float max) {
  WidgetDraw d;
  // The last 4 units of the width belong to the terminal nub, so the body and the fill are
  // measured from b, not w.
  const float b = w - 4;
  d.outline_rect(th[2], x, y, b, h);
  d.fill_rect(th[2], x + b, y + 0.3f * h, 4, 0.4f * h);
  const float t = ratio(value, max);
  // Exactly a quarter still uses c; only a lower ratio switches to th[3].
  if (t > 0) d.fill_rect(t < 0.25f ? th[3] : c, x + 2, y + 2, (b - 4) * t, h - 4);
  return d;
}

WidgetDraw healthbar(const Theme& th, uint32_t c, float x, float y, float w, float h, float value, float max,
                     float pulse) {
  WidgetDraw d;
  if (!(max > 0.000001f)) max = 0.000001f;
  const float t = ratio(value, max);
  d.outline_rect(th[2], x, y, w, h);
  uint32_t fill = mix_rgb(th[3], c, t);
  // Below 30 percent the fill is brightened by the pulse, with 1 giving a strength of 0.6. NaN is
  // tested apart because std::clamp would hand it back unchanged.
  if (t < 0.3f) {
    const float k = pulse * 0.6f;
    fill = lighten(fill, std::isnan(k) ? 0.0f : std::clamp(k, 0.0f, 1.0f));
  }
  if (t > 0) d.fill_rect(fill, x + 1, y + 1, (w - 2) * t, h - 2);
  // The nine tick lines cut the bar into tenths and come after the fill so that they stay visible
  // on it.
  for (int k = 1; k <= 9; ++k) {
    const float tx = x + static_cast<float>(k) * w / 10.0f;
    d.line(th[2], tx, y, tx, y + h);
  }
  return d;
}

// Draws the lowest `digits` decimal digits of the magnitude, with leading zeros and no sign. 1234
// in three cells shows 234: 1234 / 100 % 10 = 2, then 123 % 10 = 3, then 4.
WidgetDraw counter(const Theme& th, uint32_t c, float x, float y, float cw, float ch, int64_t value, uint64_t digits) {
  static constexpr uint8_t kSegments[10] = {0x7E, 0x30, 0x6D, 0x79, 0x33, 0x5B, 0x5F, 0x70, 0x7F, 0x7B};
  WidgetDraw d;
  // The magnitude as unsigned, so the most negative value has one too.
  const uint64_t mag = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  digits = std::min(digits, kMaxCounterDigits);
  const uint32_t unlit = scale_rgb(th[2], 0.5f);
  // m is the bar thickness and u the length of an upright. With cw = 20 and ch = 40, m is 2.4 and
  // u is 16.4, so an upper upright spans 2.4 to 18.8 and ends where the middle bar begins.
  const float m = 0.12f * cw, t = ch / 2.0f, u = t - 1.5f * m;
  for (uint64_t i = 0; i < digits; ++i) {
    const uint64_t power = digits - 1 - i;
    uint64_t digit = 0;
    // 10^19 is the largest power of ten that fits in 64 bits. Cells further left stay 0, which is
    // also their right digit, since no uint64_t has more than 20 digits.
    if (power < 20) {
      uint64_t p10 = 1;
      for (uint64_t k = 0; k < power; ++k) p10 *= 10;
      digit = (mag / p10) % 10;
    }
    const uint8_t bits = kSegments[digit];
    const float o = x + fl(i) * 1.35f * cw;
    struct R {
      float x, y, w, h;
    } seg[7] = {{o + m, y, cw - 2 * m, m},          {o + cw - m, y + m, m, u},       {o + cw - m, y + t + m / 2, m, u},
                {o + m, y + ch - m, cw - 2 * m, m}, {o, y + t + m / 2, m, u},        {o, y + m, m, u},
                {o + m, y + t - m / 2, cw - 2 * m, m}};
    for (int s = 0; s < 7; ++s) {
      // Bit 6 of the pattern goes with seg[0] and bit 0 with seg[6], so the table and the
      // rectangle order must change together.
      const bool on = (bits >> (6 - s)) & 1;
      d.fill_rect(on ? c : unlit, seg[s].x, seg[s].y, seg[s].w, seg[s].h);
    }
  }
  return d;
}

WidgetDraw scanlines(uint32_t c, float x, float y, float w, float h, uint64_t lines) {
  WidgetDraw d;
  const uint64_t n = std::max<uint64_t>(lines, 1);
  const uint64_t shown = std::min(n, kMaxWidgetItems);
  for (uint64_t i = 0; i < shown; ++i) {
    // The first line lies on y and none on y + h. The spacing uses the uncapped n, so a count
    // above the limit leaves the lower part of the area without lines.
    const float ly = y + fl(i) * h / fl(n);
    d.line(c, x, ly, x + w, ly);
  }
  return d;
}

WidgetDraw vignette(uint32_t c, float strength, float cw, float chh) {
  WidgetDraw d;
  const float s = clamp01(strength);
  // The frame count grows with the strength: 0 gives 1 frame, 0.5 gives 6 and 1 gives 11. NaN is
  // turned into no frames, as casting it would be undefined.
  const float nf = std::trunc(10.0f * s + 1.0f);
  const int n = std::isnan(nf) ? 0 : static_cast<int>(nf);
  for (int i = 0; i < n; ++i) {
    const float fi = static_cast<float>(i);
    // Each frame sits 3 units further in on all sides and is dimmer than the one outside it. The
    // sizes stop at 0 on a canvas too small for the insets.
    d.outline_rect(scale_rgb(c, (1.0f - fi / static_cast<float>(n)) * s), 3 * fi, 3 * fi,
                   std::max(cw - 6 * fi, 0.0f), std::max(chh - 6 * fi, 0.0f));
  }
  return d;
}

// ---- dials, radars and frames ----

WidgetDraw ring(const Theme& th, uint32_t c, float cx, float cy, float r, float value, float max) {
  WidgetDraw d;
  const float t = ratio(value, max);
  d.stroke(th[2], arc_points(cx, cy, r, 1.9707963f, 7.453982f, 64));
  // 5.483186 is the span of the track above, 7.453982 - 1.9707963, so a ratio of 1 ends exactly
  // where the track does. Change the three constants together.
  d.stroke(c, arc_points(cx, cy, r, 1.9707963f, 1.9707963f + t * 5.483186f, 64));
  return d;
}

WidgetDraw gauge(const Theme& th, uint32_t c, float cx, float cy, float r, float value, float max) {
  WidgetDraw d;
  const float t = ratio(value, max);
  // The scale starts at 135 degrees and runs through 270. The value arc and the needle use the
  // same formula, so the needle points at the arc's end; a ratio of 0.5 gives 270 degrees,
  // straight towards smaller y.
  const float a0 = 3 * kPi / 4;
  d.stroke(th[2], arc_points(cx, cy, r, a0, 9 * kPi / 4, 60));
  d.stroke(th[1], arc_points(cx, cy, r, a0, a0 + t * 3 * kPi / 2, 60));
  for (int i = 0; i <= 10; ++i) {
    const float a = a0 + static_cast<float>(i) * (3 * kPi / 2) / 10;
    d.line(th[2], cx + r * std::cos(a), cy + r * std::sin(a), cx + (r - 7) * std::cos(a), cy + (r - 7) * std::sin(a));
  }
  const float na = a0 + t * 3 * kPi / 2;
  d.line(c, cx, cy, cx + (r - 4) * std::cos(na), cy + (r - 4) * std::sin(na));
  d.fill(c, arc_points(cx, cy, 3, 0, 2 * kPi, 8));
  return d;
}

WidgetDraw gauge3d(const Theme& th, uint32_t c, float cx, float cy, float r, float value, float max, float spin) {
  WidgetDraw d;
  const float t = ratio(value, max);
  constexpr float kSin = 0.62161f, kCos = 0.7833269f;
  // Places a point of a tilted unit disc on the canvas. Z stays within -1..1 here, so the divisor
  // never falls below about 2.38 and the perspective factor stays finite.
  auto project = [&](float theta, float k) {
    const float X = k * std::cos(theta - spin), Z = k * std::sin(theta - spin);
    const float f = 3.0f / (3.0f + kSin * Z);
    return Pt{cx + X * r * f, cy - kCos * Z * r * f};
  };
  // Truncation means a rim segment lights only once it is fully reached: a ratio of 0.5 lights 24
  // of the 48, and the last one lights only at 1.
  const float kf = std::trunc(48.0f * t);
  const int k = std::isnan(kf) ? 0 : static_cast<int>(kf);
  Pt prev = project(0, 1);
  for (int i = 1; i <= 48; ++i) {
    const Pt cur = project(2 * kPi * static_cast<float>(i) / 48.0f, 1);
    // The rim is stroked piece by piece because the colour changes partway round.
    d.stroke(i <= k ? c : th[2], {prev, cur});
    prev = cur;
  }
  const uint32_t spoke = scale_rgb(th[2], 0.7f);
  for (int j = 0; j < 8; ++j) {
    const float phi = static_cast<float>(j) * kPi / 4;
    d.stroke(spoke, {project(phi, 0.7f), project(phi, 1.0f)});
  }
  return d;
}

WidgetDraw radar(const Theme& th, uint32_t c, float cx, float cy, float r, float sweep) {
  WidgetDraw d;
  for (float k : {r / 3, 2 * r / 3, r}) d.stroke(th[2], arc_points(cx, cy, k, 0, 2 * kPi, 48));
  d.line(th[2], cx - r, cy, cx + r, cy);
  d.line(th[2], cx, cy - r, cx, cy + r);
  // The wedge starts and ends at the centre, which makes the arc points into a closed slice
  // trailing 0.32 radians behind the sweep line.
  std::vector<Pt> wedge{{cx, cy}};
  for (const Pt& p : arc_points(cx, cy, r, sweep - 0.32f, sweep, 10)) wedge.push_back(p);
  wedge.push_back({cx, cy});
  d.fill(scale_rgb(th[1], 0.5f), std::move(wedge));
  d.line(th[1], cx, cy, cx + r * std::cos(sweep), cy + r * std::sin(sweep));
  // The dot is tied to the sweep, not to data: it follows 0.15 radians behind the line, inside the
  // wedge, at 62 percent of the radius.
  const float ba = sweep - 0.15f;
  d.fill(c, arc_points(cx + 0.62f * r * std::cos(ba), cy + 0.62f * r * std::sin(ba), 3.5f, 0, 2 * kPi, 10));
  return d;
}

WidgetDraw radar3d(const Theme& th, uint32_t c, float cx, float cy, float r, float tilt, float sweep) {
  WidgetDraw d;
  const float ts = std::sin(tilt), tc = std::cos(tilt);
  // Maps unit-disc coordinates to the canvas. At a tilt of 0 the disc is seen edge-on as a line;
  // at a quarter turn z is about 0 and the rings are round. As |z| is at most 1, the divisor is at
  // least 2.
  auto tilted = [&](float u, float v) {
    const float h = -v * ts, z = v * tc;
    const float f = 3.0f / (3.0f + z);
    return Pt{cx + u * r * f, cy + h * r * f};
  };
  for (float k : {1.0f / 3.0f, 2.0f / 3.0f, 1.0f}) {
    std::vector<Pt> pts;
    for (int i = 0; i <= 40; ++i) {
      const float th_ = 2 * kPi * static_cast<float>(i) / 40.0f;
      pts.push_back(tilted(k * std::cos(th_), k * std::sin(th_)));
    }
    d.stroke(th[2], std::move(pts));
  }
  d.stroke(c, {{cx, cy}, tilted(std::cos(sweep), std::sin(sweep))});
  return d;
}

WidgetDraw compass(const Theme& th, uint32_t c, float x, float y, float w, float h, float heading) {
  WidgetDraw d;
  d.outline_rect(th[2], x, y, w, h);
  // Works out to 45 degrees for an ordinary width, so the strip shows 90 degrees in all. A zero
  // width makes it NaN, and the finite check below then skips the ticks.
  const float half = (w / 2) * (90 / w);
  const double lo = std::floor(static_cast<double>(heading - half));
  const double hi = std::ceil(static_cast<double>(heading + half));
  // Ticks are walked by an integer count: at large headings a float angle
  // stepped by 15 would stop moving.
  if (std::isfinite(lo) && std::isfinite(hi) && hi >= lo && hi - lo <= 15.0 * 4096) {
    // Starts one tick early and lets the px test drop what falls outside. For heading 100 the
    // range is 55 to 145, the walk covers 30 to 135, and 60 to 135 are drawn, with 90 as the major
    // tick.
    const double first = (std::floor(lo / 15.0) - 1.0) * 15.0;
    const int64_t steps = static_cast<int64_t>((hi - first) / 15.0);
    for (int64_t j = 0; j <= steps; ++j) {
      const double angle = first + 15.0 * static_cast<double>(j);
      // The subtraction is done in double and only the small difference becomes a float, so tick
      // positions stay fine at large headings.
      const float px = x + w / 2 + static_cast<float>(angle - heading) * w / 90;
      if (!(x <= px && px <= x + w)) continue;
      const bool major = std::fmod(angle, 90.0) == 0.0;
      const float len = major ? 0.6f : 0.3f;
      d.line(major ? c : th[2], px, y + h, px, y + h - len * h);
    }
  }
  const float mx = x + w / 2;
  d.stroke(c, {{mx, y - 4}, {mx - 5, y - 12}, {mx + 5, y - 12}, {mx, y - 4}});
  return d;
}

WidgetDraw cooldown(const Theme& th, uint32_t c, float cx, float cy, float r, float fraction) {
  WidgetDraw d;
  d.stroke(th[2], arc_points(cx, cy, r, 0, 2 * kPi, 48));
  std::vector<Pt> sector{{cx, cy}};
  // The slice starts at the top and turns towards larger x; a fraction of 0.25 ends it at angle 0.
  // The centre point at both ends closes it.
  for (const Pt& p : arc_points(cx, cy, r, -kPi / 2, -kPi / 2 + 2 * kPi * clamp01(fraction), 48)) sector.push_back(p);
  sector.push_back({cx, cy});
  d.fill(scale_rgb(c, 0.55f), std::move(sector));
  return d;
}

WidgetDraw reticle(uint32_t c, float cx, float cy, float r, float spread) {
  WidgetDraw d;
  // g is cut from both ends of each quarter arc, so a larger spread widens the gaps: it is 0.125
  // radians at spread 0 and 0.375 at spread 1.
  const float g = (spread * 0.5f + 0.25f) * 0.5f;
  for (int q = 0; q < 4; ++q) {
    const float a = kPi / 4 + static_cast<float>(q) * kPi / 2;
    d.stroke(c, arc_points(cx, cy, r, a + g, a + kPi / 2 - g, 10));
  }
  // The hair lines move outward with the spread, starting at 0.45 r for 0 and 0.85 r for 1, and
  // keep a length of 8.
  const float o = r * (0.4f * spread + 0.45f);
  for (int q = 0; q < 4; ++q) {
    const float a = static_cast<float>(q) * kPi / 2;
    const float cs = std::cos(a), sn = std::sin(a);
    d.line(c, cx + o * cs, cy + o * sn, cx + (o + 8) * cs, cy + (o + 8) * sn);
  }
  d.fill(c, arc_points(cx, cy, 1.8f, 0, 2 * kPi, 8));
  return d;
}

std::vector<StrokeSegment> corner_brackets(float x, float y, float w, float h, float len) {
  // Arms are limited to half of each side, so opposite ones can meet but not cross: a length of 14
  // on a box 20 wide becomes 10.
  const float L = fmin3(len, w / 2, h / 2);
  return {{x, y, x + L, y},         {x, y, x, y + L},         {x + w, y, x + w - L, y},         {x + w, y, x + w, y + L},
          {x, y + h, x + L, y + h}, {x, y + h, x, y + h - L}, {x + w, y + h, x + w - L, y + h}, {x + w, y + h, x + w, y + h - L}};
}

std::vector<StrokeSegment> bevel_segments(float x, float y, float w, float h, float c) {
  // The cut is limited to half the shorter side; there an edge shrinks to zero length instead of
  // turning back. The eight segments run once round the shape, each starting where the last one
  // ended.
  const float m = fmin3(c, w / 2, h / 2);
  return {{x + m, y, x + w - m, y},         {x + w - m, y, x + w, y + m},     {x + w, y + m, x + w, y + h - m},
          {x + w, y + h - m, x + w - m, y + h}, {x + w - m, y + h, x + m, y + h}, {x + m, y + h, x, y + h - m},
          {x, y + h - m, x, y + m},         {x, y + m, x + m, y}};
}

WidgetDraw target(const Theme& th, uint32_t c, float x, float y, float w, float h, float lock) {
  WidgetDraw d;
  const float l = clamp01(lock);
  const uint32_t col = mix_rgb(c, th[1], l);
  const float pad = 14.0f * (1.0f - l);
  // The brackets close in from 14 units outside to the box itself as the lock rises. Their arm
  // length comes from the unpadded box, so it does not depend on the padding.
  for (const StrokeSegment& s : corner_brackets(x - pad, y - pad, w + 2 * pad, h + 2 * pad, 0.28f * std::fmin(w, h)))
    d.line(col, s.x0, s.y0, s.x1, s.y1);
  if (lock > 0.5f) d.line(col, x + w / 2, y - pad - 6, x + w / 2, y);
  return d;
}

WidgetDraw panel(const Theme& th, uint32_t c, float x, float y, float w, float h, float chamfer) {
  WidgetDraw d;
  const float cc = fmin3(chamfer, w / 2, h / 2);
  d.fill(th[5], octagon(x, y, w, h, cc));
  d.stroke(c, octagon(x, y, w, h, cc));
  const float H = y + std::min(h / 4, 16.0f);
  d.line(c, x + chamfer, H, x + w - chamfer, H);
  d.fill(scale_rgb(c, 0.35f), {{x + chamfer, y}, {x + 0.4f * w, y}, {x + 0.4f * w - 6, H}, {x + chamfer, H}});
  return d;
}

WidgetDraw panel3d(const Theme& th, uint32_t c, float x, float y, float w, float h, float depth) {
  WidgetDraw d;
  const float dd = 0.7f * depth;
  const Pt F0{x, y}, F1{x + w, y}, F2{x + w, y + h}, F3{x, y + h};
  auto back = [&](Pt p) { return Pt{p.x + dd, p.y - dd}; };
  const Pt B0 = back(F0), B1 = back(F1), B2 = back(F2), B3 = back(F3);
  // Side and top faces and the back outline come first and the front face last, so that the front
  // lies over the back edges that run behind it.
  d.fill(scale_rgb(c, 0.18f), {F1, B1, B2, F2, F1});
  d.fill(scale_rgb(c, 0.28f), {F0, B0, B1, F1, F0});
  const uint32_t edge = scale_rgb(c, 0.6f);
  d.stroke(edge, {F0, B0});
  d.stroke(edge, {F1, B1});
  d.stroke(edge, {F2, B2});
  d.stroke(edge, {F3, B3});
  d.stroke(c, {B0, B1, B2, B3, B0});
  d.fill(th[5], {F0, F1, F2, F3, F0});
  d.stroke(c, {F0, F1, F2, F3, F0});
  return d;
}

WidgetDraw minimap(const Theme& th, uint32_t c, float x, float y, float w, float h) {
  WidgetDraw d;
  d.fill_rect(th[5], x, y, w, h);
  for (const StrokeSegment& s : corner_brackets(x, y, w, h, 14)) d.line(c, s.x0, s.y0, s.x1, s.y1);
  return d;
}

WidgetDraw tooltip(const Theme& th, uint32_t c, float x, float y, float w, float h) {
  WidgetDraw d;
  const float cc = fmin3(h / 2, w / 2, 6);
  d.fill(th[5], octagon(x, y, w, h, cc));
  d.stroke(c, octagon(x, y, w, h, cc));
  // The tail hangs 8 units below the box at a fixed offset from its left edge. Its outline is left
  // open at the top, so no new line is drawn where it joins the box.
  d.fill(th[5], {{x + 12, y + h}, {x + 22, y + h}, {x + 14, y + h + 8}});
  d.stroke(c, {{x + 12, y + h}, {x + 14, y + h + 8}, {x + 22, y + h}});
  return d;
}

WidgetDraw slotgrid(const Theme& th, uint32_t c, float x, float y, uint64_t columns, uint64_t rows, float size,
                    int32_t selected) {
  WidgetDraw d;
  const float pitch = size + 4;
  // Counts cells over all rows, so the item limit applies to the whole grid and not to each row.
  uint64_t drawn = 0;
  for (uint64_t r = 0; r < rows && drawn < kMaxWidgetItems; ++r)
    for (uint64_t col = 0; col < columns && drawn < kMaxWidgetItems; ++col, ++drawn) {
      const float sx = x + fl(col) * pitch, sy = y + fl(r) * pitch;
      // The division keeps r * columns + col from wrapping, which could otherwise match a wrong
      // cell. With 4 columns, selected 6 is row 1, column 2; a negative index selects nothing.
      const bool sel = selected >= 0 && columns <= UINT64_MAX / (r + 1) &&
                       r * columns + col == static_cast<uint64_t>(selected);
      if (sel) {
        d.fill_rect(scale_rgb(c, 0.3f), sx, sy, size, size);
        d.outline_rect(c, sx, sy, size, size);
      } else {
        d.outline_rect(th[2], sx, sy, size, size);
      }
    }
  return d;
}

// ---- interactive widgets ----

Interaction<bool> button(const Theme&, uint32_t c, const Pointer& p, float x, float y, float w, float h) {
  Interaction<bool> out{{}, false};
  const bool hovered = p.inside(x, y, w, h);
  const bool pressed = hovered && p.held;
  // True only for a fresh press inside. A pointer dragged in while held gives the pressed look but
  // no click.
  out.result = hovered && p.fresh();
  const float cc = fmin3(8, w / 2, h / 2);
  const float k = pressed ? 0.55f : hovered ? 0.3f : 0.12f;
  out.draw.fill(scale_rgb(c, k), octagon(x, y, w, h, cc));
  out.draw.stroke(hovered ? lighten(c, 0.4f) : c, octagon(x, y, w, h, cc));
  return out;
}

Interaction<bool> toggle(const Theme& th, uint32_t c, const Pointer& p, float x, float y, float w, float h, bool on) {
  Interaction<bool> out{{}, on};
  if (p.fresh() && p.inside(x, y, w, h)) on = !on;
  out.result = on;
  const float r = h / 2;
  const uint32_t col = on ? c : th[2];
  std::vector<Pt> pill = arc_points(x + r, y + r, r, kPi / 2, 3 * kPi / 2, 12);
  // The left cap ends at the top and the right cap starts there, so joining the points gives the
  // straight top edge, and repeating the first point adds the bottom one.
  for (const Pt& q : arc_points(x + w - r, y + r, r, 3 * kPi / 2, 5 * kPi / 2, 12)) pill.push_back(q);
  pill.push_back(pill.front());
  out.draw.stroke(col, std::move(pill));
  const float kx = on ? x + w - r : x + r;
  out.draw.fill(col, arc_points(kx, y + r, r - 2, 0, 2 * kPi, 16));
  return out;
}

Interaction<bool> checkbox(const Theme& th, uint32_t c, const Pointer& p, float x, float y, float s, bool ticked) {
  Interaction<bool> out{{}, ticked};
  const bool hovered = p.inside(x, y, s, s);
  if (hovered && p.fresh()) ticked = !ticked;
  out.result = ticked;
  out.draw.outline_rect(hovered ? lighten(th[2], 0.4f) : th[2], x, y, s, s);
  if (ticked) out.draw.stroke(c, {{x + 0.22f * s, y + 0.55f * s}, {x + 0.42f * s, y + 0.75f * s}, {x + 0.8f * s, y + 0.25f * s}});
  return out;
}

Interaction<float> slider(const Theme& th, uint32_t c, const Pointer& p, float x, float y, float w, float value,
                          float min, float max) {
  Interaction<float> out{{}, value};
  // The grab area reaches 8 units past both ends, so the end values are easy to hit; positions out
  // there clamp. Held is enough, so the value follows a drag while the pointer stays in this area.
  const bool hovered = x - 8 <= p.x && p.x <= x + w + 8 && y - 10 <= p.y && p.y <= y + 10;
  // A slider without width divides by zero: an infinite fraction clamps to
  // an end, and the pointer exactly at x makes the value NaN.
  if (hovered && p.held) value = min + (max - min) * clamp01((p.x - x) / w);
  out.result = value;
  const float span = std::fabs(max - min);
  // The floor avoids dividing by zero when min equals max. Only the knob is clamped: a value
  // outside the range is returned as it came unless the pointer sets it.
  const float D = span > 0.000001f ? span : 0.000001f;
  const float t = clamp01((value - min) / D);
  const float kx = x + w * t;
  out.draw.line(th[2], x, y, x + w, y);
  out.draw.line(c, x, y, kx, y);
  const float R = hovered ? 8.0f : 6.0f;
  out.draw.fill(c, arc_points(kx, y, R, 0, 2 * kPi, 16));
  out.draw.stroke(lighten(c, 0.5f), arc_points(kx, y, R, 0, 2 * kPi, 16));
  return out;
}

Interaction<float> stepper(const Theme& th, uint32_t c, const Pointer& p, float x, float y, float w, float s,
                           float value, float step) {
  Interaction<float> out{{}, value};
  const bool over_minus = p.inside(x, y, s, s);
  const float px = x + w - s;
  const bool over_plus = p.inside(px, y, s, s);
  // One press makes one step, and holding does not repeat. No limits are applied, so bounding the
  // value is up to the caller.
  if (p.fresh()) {
    if (over_minus) value -= step;
    if (over_plus) value += step;
  }
  out.result = value;
  const float k = std::fmin(s / 2, 5);
  for (int b = 0; b < 2; ++b) {
    const float bx = b == 0 ? x : px;
    const bool over = b == 0 ? over_minus : over_plus;
    out.draw.fill(scale_rgb(c, over ? 0.4f : 0.12f), octagon(bx, y, s, s, k));
    out.draw.stroke(c, octagon(bx, y, s, s, k));
  }
  out.draw.line(c, x + 0.3f * s, y + 0.5f * s, x + 0.7f * s, y + 0.5f * s);
  out.draw.line(c, px + 0.3f * s, y + 0.5f * s, px + 0.7f * s, y + 0.5f * s);
  out.draw.line(c, px + 0.5f * s, y + 0.3f * s, px + 0.5f * s, y + 0.7f * s);
  out.draw.outline_rect(th[2], x + s + 2, y, w - 2 * s - 4, s);
  return out;
}

Interaction<int32_t> tabs(const Theme& th, uint32_t c, const Pointer& p, float x, float y, float w, float h,
                          uint64_t count, int32_t selected) {
  Interaction<int32_t> out{{}, selected};
  int64_t hovered = -1;
  if (count > 0 && p.inside(x, y, w, h)) {
    const float i = (p.x - x) / (w / fl(count));
    const int64_t idx = std::max<int64_t>(gfx::sat_i32(i), 0);
    // The pointer test includes the right edge, where the division yields count itself: at x + 300
    // with w = 300 and 3 tabs the index 3 is pulled back to 2.
    hovered = static_cast<int64_t>(std::min<uint64_t>(count - 1, static_cast<uint64_t>(idx)));
  }
  if (hovered >= 0 && p.fresh()) selected = static_cast<int32_t>(std::min<int64_t>(hovered, INT32_MAX));
  out.result = selected;
  // A count of 0 still draws one tab, but it cannot be hovered or clicked.
  const uint64_t n = std::max<uint64_t>(count, 1);
  const float tw = w / fl(n);
  const uint64_t shown = std::min(n, kMaxWidgetItems);
  for (uint64_t i = 0; i < shown; ++i) {
    const float x0 = x + fl(i) * tw, x1 = x0 + tw, bottom = y + h;
    if (selected >= 0 && i == static_cast<uint64_t>(selected)) {
      out.draw.fill_rect(scale_rgb(c, 0.3f), x0, y, tw, h);
      out.draw.stroke(c, {{x0, bottom}, {x0, y}, {x1, y}, {x1, bottom}});
    } else {
      const bool hov = hovered >= 0 && i == static_cast<uint64_t>(hovered);
      out.draw.line(hov ? mix_rgb(th[2], c, 0.5f) : th[2], x0, bottom, x1, bottom);
    }
  }
  return out;
}

Interaction<int32_t> dpad(const Theme& th, uint32_t c, const Pointer& p, float cx, float cy, float r) {
  Interaction<int32_t> out{{}, 0};
  const float dx = p.x - cx, dy = p.y - cy;
  int32_t dir = 0;
  // Reports the direction for as long as the pointer is held inside the circle: 1 up, 2 right, 3
  // down, 4 left, otherwise 0. Equal distances count as vertical, so the exact centre gives 1.
  if (p.held && dx * dx + dy * dy <= r * r) {
    if (std::fabs(dy) < std::fabs(dx))
      dir = dx > 0 ? 2 : 4;
    else
      dir = dy > 0 ? 3 : 1;
  }
  out.result = dir;
  out.draw.stroke(th[2], arc_points(cx, cy, r, 0, 2 * kPi, 32));
  const Pt dirs[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  for (int i = 0; i < 4; ++i) {
    const Pt dv = dirs[i];
    // Swapping the components gives a perpendicular only because each direction lies along an
    // axis.
    const Pt perp{dv.y, dv.x};
    const Pt base{cx + r * dv.x, cy + r * dv.y};
    const Pt b0{base.x + 0.18f * r * perp.x, base.y + 0.18f * r * perp.y};
    const Pt b1{base.x - 0.18f * r * perp.x, base.y - 0.18f * r * perp.y};
    const Pt apex{cx + 0.415f * r * dv.x, cy + 0.415f * r * dv.y};
    std::vector<Pt> tri{b0, b1, apex, b0};
    // The order of dirs has to match the numbers assigned above, with index 0 meaning 1. The fill
    // comes first because the stroke moves tri away.
    if (dir == i + 1) {
      out.draw.fill(c, tri);
      out.draw.stroke(c, std::move(tri));
    } else {
      out.draw.stroke(th[2], std::move(tri));
    }
  }
  return out;
}

}  // namespace tovu::ui
