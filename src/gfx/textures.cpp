/*
 * Paints procedural patterns by giving one shared painter a small function that turns a pixel's
 * place in the rectangle into a colour. The painter does all clipping, while positions are scaled
 * by the full, unclipped size, so a pattern partly off the canvas keeps its shape. Most patterns
 * reduce a pixel to one number t and look it up in the named palette; the checkerboard and
 * gradient compute their colours directly. Voronoi sites and other per-texture values are prepared
 * once before painting, and nothing is kept between calls.
 */
#include "gfx/textures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gfx/noise.h"

namespace tovu::gfx {
namespace {

// Visits the rectangle's pixels that lie on the canvas, row by row; `colour`
// answers the pixel's colour for (i, j) or false to leave it.
template <class Colour>
void paint(const PixelWindow& w, const TexRect& r, Colour&& colour) {
  if (!w.pixels || w.width == 0 || w.height == 0 || w.count < w.width) return;
  // Only complete rows that the buffer really holds are painted, even if the window claims a
  // greater height.
  const uint64_t rows = std::min<uint64_t>(w.height, w.count / w.width);
  // This test must precede the subtractions below, which would wrap around for an origin off the
  // canvas.
  if (r.x >= w.width || r.y >= rows) return;
  // A zero size counts as 1. On an 800-wide canvas, x = 700 and w = 256 leave 100 columns.
  const uint64_t iw = std::min<uint64_t>(std::max<uint64_t>(r.w, 1), w.width - r.x);
  const uint64_t jh = std::min<uint64_t>(std::max<uint64_t>(r.h, 1), rows - r.y);
  for (uint64_t j = 0; j < jh; ++j) {
    uint32_t* row = w.pixels + (r.y + j) * w.width + r.x;
    for (uint64_t i = 0; i < iw; ++i) {
      uint32_t c;
      // The callback must set c whenever it returns true; on false c may be unset and the pixel
      // keeps its old colour.
      if (colour(i, j, c)) row[i] = c;
    }
  }
}

// Runs from 0 up to just under 1: at width 256, the last column gives about 0.996. A zero width is
// treated as 1 to avoid dividing by zero.
float u_of(uint64_t i, const TexRect& r) {
  return static_cast<float>(i) / static_cast<float>(std::max<uint64_t>(r.w, 1));
}
float v_of(uint64_t j, const TexRect& r) {
  return static_cast<float>(j) / static_cast<float>(std::max<uint64_t>(r.h, 1));
}

// Casting a NaN, negative or too large float to an unsigned integer is undefined, so those cases
// are settled first. The result is not limited to 255.
uint32_t texel_u32_sat(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 4294967295.0f) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

// Escape-time count of z -> z^2 + c from z0, capped by the iteration count
// and kMaxFractalSteps.
struct Escape {
  uint32_t count;
  // The last z reached, which tex_mandelbrot needs to smooth its colour bands.
  double zr, zi;
};
Escape escape(double zr, double zi, double cr, double ci, uint32_t iterations) {
  // With 10000 iterations the loop stops at 4096 steps, yet a point still inside reports 10000, so
  // callers can detect it by comparing with their own count.
  const uint32_t limit = std::min(iterations, kMaxFractalSteps);
  uint32_t count = 0;
  while (count < limit) {
    // Tested before each step, so a start at distance 2 or more counts 0. From z = 0 with c = 1, z
    // goes to 1 and then 2, giving a count of 2.
    if (zr * zr + zi * zi >= 4.0) break;
    // The new real part is held back because the imaginary part still needs the old one.
    const double nr = zr * zr - zi * zi + cr;
    zi = 2.0 * zr * zi + ci;
    zr = nr;
    ++count;
  }
  // Not escaped within the step cap: as if it never escaped.
  if (count == limit && limit < iterations && !(zr * zr + zi * zi >= 4.0)) count = iterations;
  return {count, zr, zi};
}

}  // namespace

void tex_checkerboard(const PixelWindow& w, const TexRect& r, uint32_t cells, uint32_t colour1, uint32_t colour2) {
  const uint32_t wm = static_cast<uint32_t>(std::max<uint64_t>(r.w, 1));
  const uint32_t hm = static_cast<uint32_t>(std::max<uint64_t>(r.h, 1));
  paint(w, r, [&](uint64_t i, uint64_t j, uint32_t& c) {
    // A size that is a multiple of 2^32 reads as one cell.
    const uint32_t ci = wm ? static_cast<uint32_t>(i) * cells / wm : 0;
    const uint32_t cj = hm ? static_cast<uint32_t>(j) * cells / hm : 0;
    // The parity of column plus row alternates the colours. With 8 cells over 256 pixels, i = 40
    // falls in column 1, so row 0 shows colour2 there.
    c = ((ci + cj) & 1) ? colour2 : colour1;
    return true;
  });
}

void tex_gradient(const PixelWindow& w, const TexRect& r, float angle, const float c1[3], const float c2[3]) {
  const float th = angle * 0.017453292f;
  const float ct = std::cos(th), st = std::sin(th);
  float a[3], b[3];
  for (int k = 0; k < 3; ++k) a[k] = c1[k] / 255.0f, b[k] = c2[k] / 255.0f;
  paint(w, r, [&](uint64_t i, uint64_t j, uint32_t& c) {
    const float u = u_of(i, r), v = v_of(j, r);
    // Projects the pixel, measured from the centre, onto the gradient direction. Half the unit
    // square's diagonal is added and the whole diagonal divided out, so at 45 degrees t runs from
    // corner to corner. At angle 0 it covers only about 0.15 to 0.85, and the end colours are not
    // reached.
    const float t = std::clamp(((u - 0.5f) * ct + (v - 0.5f) * st + 0.707f) / 1.414f, 0.0f, 1.0f);
    uint32_t ch[3];
    for (int k = 0; k < 3; ++k) ch[k] = texel_u32_sat(((b[k] - a[k]) * t + a[k]) * 255.0f);
    c = (ch[0] << 16) | (ch[1] << 8) | ch[2];
    return true;
  });
}

void tex_noise(const PixelWindow& w, const TexRect& r, float scale, uint32_t octaves, uint32_t seed,
               std::string_view palette) {
  const float fw = static_cast<float>(std::max<uint64_t>(r.w, 1)), fh = static_cast<float>(std::max<uint64_t>(r.h, 1));
  paint(w, r, [&](uint64_t i, uint64_t j, uint32_t& c) {
    // The noise coordinates span 0 to scale whatever the rectangle's size: with scale 4 and width
    // 256, column 64 samples at 1.0.
    const float n = fbm_noise(static_cast<float>(i) * scale / fw, static_cast<float>(j) * scale / fh, octaves, seed);
    c = palette_pixel(palette_colour(palette, n));
    return true;
  });
}

void tex_mandelbrot(const PixelWindow& w, const TexRect& r, double zoom, double cx, double cy, uint32_t iterations,
                    std::string_view palette) {
  paint(w, r, [&](uint64_t i, uint64_t j, uint32_t& c) {
    const double u = static_cast<double>(u_of(i, r)), v = static_cast<double>(v_of(j, r));
    // Here the pixel supplies c and z starts at 0. The view is 1 / zoom wide around (cx, cy), so a
    // zoom of 0.5 shows 2 units.
    const Escape e = escape(0, 0, (u - 0.5) / zoom + cx, (v - 0.5) / zoom + cy, iterations);
    float t = 0.0f;
    // Points that never escape keep t = 0, the start of the palette.
    if (iterations != 0 && e.count != iterations) {
      const float zr = static_cast<float>(e.zr), zi = static_cast<float>(e.zi);
      const float m = zr * zr + zi * zi;
      // Subtracting the double logarithm turns the whole step count into a smooth value. With m =
      // 4, a count of 10 out of 100 gives about 0.095.
      t = (static_cast<float>(e.count) - std::log(std::log(m)) / std::log(2.0f)) / static_cast<float>(iterations);
      t = std::isnan(t) ? t : std::clamp(t, 0.0f, 1.0f);
    }
    c = palette_pixel(palette_colour(palette, t));
    return true;
  });
}

void tex_julia(const PixelWindow& w, const TexRect& r, double cr, double ci, uint32_t iterations,
               std::string_view palette) {
  paint(w, r, [&](uint64_t i, uint64_t j, uint32_t& c) {
    const double u = static_cast<double>(u_of(i, r)), v = static_cast<double>(v_of(j, r));
    // The reverse of tex_mandelbrot: the pixel supplies the starting z, from -1.75 to 1.75, and c
    // is the same for all pixels.
    const Escape e = escape((u - 0.5) * 3.5, (v - 0.5) * 3.5, cr, ci, iterations);
    const float t = iterations ? static_cast<float>(e.count) / static_cast<float>(iterations) : 0.0f;
    // Points that never escape reach t = 1, and zero iterations colour the whole rectangle the
    // same way.
    c = palette_pixel(palette_colour(palette, iterations ? t : 1.0f));
    return true;
  });
}

void tex_spiral(const PixelWindow& w, const TexRect& r, float twist, float arms, float time, std::string_view palette) {
  const float two_pi = 6.28318530717958647692f;
  paint(w, r, [&](uint64_t i, uint64_t j, uint32_t& c) {
    const float u = u_of(i, r) - 0.5f, v = v_of(j, r) - 0.5f;
    const float rad = std::sqrt(u * u + v * v);
    const float th = std::atan2(v, u);
    // Angle in turns, radius and time add up to a position along the arm. At u = 0.25, v = 0,
    // twist 3, one arm and time 0, t is 0.75. fmod keeps the sign, so fabs folds -0.3 to 0.3.
    const float t = std::fabs(std::fmod((th / -two_pi + rad * twist + time * 0.5f) * arms, 1.0f));
    c = palette_pixel(palette_colour(palette, t));
    return true;
  });
}

void tex_halftone(const PixelWindow& w, const TexRect& r, float cell, float time, std::string_view palette) {
  paint(w, r, [&](uint64_t i, uint64_t j, uint32_t& c) {
    // The cell size is a fraction of the rectangle: 0.1 gives ten cells across.
    const float a = u_of(i, r) / cell, b = v_of(j, r) / cell;
    const float fx = a - std::floor(a), fy = b - std::floor(b);
    const float d = std::sqrt((2 * fx - 1) * (2 * fx - 1) + (2 * fy - 1) * (2 * fy - 1));
    // Inside a cell the distance is scaled so that its edge midpoints lie at 1; the dot fills 0.7
    // of that and the rest stays unpainted. A zero cell yields NaN, which also paints nothing.
    if (!(d < 0.7f)) return false;
    // Dividing by 1 / cell multiplies the column number by the cell size, so column 3 at cell 0.1
    // starts at 0.3. All dots of a column share one colour.
    const float t = std::fmod(std::floor(a) / (1.0f / cell) + 0.1f * time, 1.0f);
    c = palette_pixel(palette_colour(palette, t));
    return true;
  });
}

void tex_ripple(const PixelWindow& w, const TexRect& r, float frequency, float cx, float cy, float time,
                std::string_view palette) {
  paint(w, r, [&](uint64_t i, uint64_t j, uint32_t& c) {
    const float du = u_of(i, r) - cx, dv = v_of(j, r) - cy;
    const float d = std::sqrt(du * du + dv * dv);
    // Subtracting time makes the rings move outward as it grows; fabs is needed where the
    // difference is negative.
    const float t = std::fabs(std::fmod(d * frequency - time, 1.0f));
    c = palette_pixel(palette_colour(palette, t));
    return true;
  });
}

std::vector<Site> voronoi_sites(uint32_t cells, uint32_t seed) {
  const uint32_t n = std::min(cells, kMaxVoronoiSites);
  std::vector<Site> sites;
  sites.reserve(n);
  for (uint32_t k = 0; k < n; ++k) {
    // Unsigned arithmetic wraps around, so any seed is valid and the same seed repeats the same
    // sites. The second hash uses a shifted input to give y a value of its own.
    const uint32_t h = k + seed * 1234567891u;
    sites.push_back({lattice_hash(h), lattice_hash(h + 0xC69C7F1Eu)});
  }
  return sites;
}

Nearest nearest_site(const std::vector<Site>& sites, float u, float v, uint64_t base) {
  Nearest best{base, std::numeric_limits<float>::max()};
  for (size_t k = 0; k < sites.size(); ++k) {
    const float dx = u - sites[k].x, dy = v - sites[k].y;
    const float d = dx * dx + dy * dy;
    // The base shifts only the reported index: site 2 with base 100 answers 102. A NaN distance
    // never wins.
    if (d < best.distance2) best = {base + k, d};
  }
  return best;
}

void tex_voronoi(const PixelWindow& w, const TexRect& r, uint32_t cells, uint32_t seed, std::string_view palette) {
  const std::vector<Site> sites = voronoi_sites(cells, seed);
  const float fcells = static_cast<float>(cells);
  paint(w, r, [&](uint64_t i, uint64_t j, uint32_t& c) {
    const Nearest n = nearest_site(sites, u_of(i, r), v_of(j, r));
    // Each cell starts at its own palette offset and shifts with distance. With 4 cells, site 1
    // starts at 0.25 and reaches 0.29 at a distance of 0.1.
    const float t = std::fmod(4.0f * n.distance2 + static_cast<float>(n.index) / fcells, 1.0f);
    c = palette_pixel(palette_colour(palette, t));
    return true;
  });
}

void tex_freq_map(const PixelWindow& w, const TexRect& r, const std::vector<float>& bands_in, float time, float speed,
                  std::string_view palette) {
  // The substitute keeps n at 1 or more, which the n - 1 below relies on. Its zero levels paint no
  // bars.
  const std::vector<float> bands = bands_in.empty() ? std::vector<float>(32, 0.0f) : bands_in;
  const uint64_t n = bands.size();
  const uint64_t W = std::max<uint64_t>(r.w, 1), H = std::max<uint64_t>(r.h, 1);
  const float phase = time * speed;
  paint(w, r, [&](uint64_t i, uint64_t j, uint32_t& c) {
    const float shade = 1.0f - 0.5f * static_cast<float>(j) / static_cast<float>(H);
    // i < W, so i * n / W stays below n; the product is formed in 128 bits.
    const uint64_t k = std::min<uint64_t>(static_cast<uint64_t>((static_cast<unsigned __int128>(i) * n) / W), n - 1);
    float level = bands[k];
    level = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
    const float barf = level * static_cast<float>(H);
    // The bound rounds to 2^64 as a float, and casting that or more to 64 bits would be undefined.
    const uint64_t bar = barf >= 18446744073709551615.0f ? UINT64_MAX : static_cast<uint64_t>(barf);
    // Rounding to float can push the bar above H, so this is checked before subtracting. Level
    // 0.25 at height 256 gives a 64-pixel bar starting at row 192.
    const uint64_t from = bar > H ? 0 : H - bar;
    if (j < from) return false;
    PaletteRgb p = palette_colour(palette, std::fmod(u_of(i, r) + phase, 1.0f));
    // Quiet bands are drawn darker as well as shorter, and each bar dims toward the bottom, where
    // shade nears 0.5.
    const float f = level * shade;
    p = {p.r * f, p.g * f, p.b * f};
    c = palette_pixel(p);
    return true;
  });
}

}  // namespace tovu::gfx
