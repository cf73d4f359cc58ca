#pragma once
// Procedural textures painted opaquely into a rectangle of the canvas. Each
// pixel depends only on its place in the rectangle, so only the part of the
// rectangle that lies on the canvas is computed.
#include <cstdint>
#include <string_view>
#include <vector>

#include "gfx/pixels.h"

namespace tovu::gfx {

// Top-left pixel and size; sizes are at least 1.
struct TexRect {
  uint64_t x = 0, y = 0, w = 256, h = 256;
};

// Most Voronoi sites a texture uses; more cells use this many.
inline constexpr uint32_t kMaxVoronoiSites = 1024;
// Most escape-time steps per pixel of the fractal textures; a pixel that has
// not escaped by then counts as inside.
inline constexpr uint32_t kMaxFractalSteps = 4096;

void tex_checkerboard(const PixelWindow& w, const TexRect& r, uint32_t cells, uint32_t colour1, uint32_t colour2);
void tex_gradient(const PixelWindow& w, const TexRect& r, float angle, const float c1[3], const float c2[3]);
void tex_noise(const PixelWindow& w, const TexRect& r, float scale, uint32_t octaves, uint32_t seed,
               std::string_view palette);
void tex_mandelbrot(const PixelWindow& w, const TexRect& r, double zoom, double cx, double cy, uint32_t iterations,
                    std::string_view palette);
void tex_julia(const PixelWindow& w, const TexRect& r, double cr, double ci, uint32_t iterations,
               std::string_view palette);
void tex_spiral(const PixelWindow& w, const TexRect& r, float twist, float arms, float time, std::string_view palette);
void tex_halftone(const PixelWindow& w, const TexRect& r, float cell, float time, std::string_view palette);
void tex_ripple(const PixelWindow& w, const TexRect& r, float frequency, float cx, float cy, float time,
                std::string_view palette);

struct Site {
  float x, y;
};
// The cell sites of a Voronoi texture (at most kMaxVoronoiSites).
std::vector<Site> voronoi_sites(uint32_t cells, uint32_t seed);
struct Nearest {
  uint64_t index;
  float distance2;
};
// The nearest site by squared distance, the first of equal ones winning;
// (base, largest float) without sites.
Nearest nearest_site(const std::vector<Site>& sites, float u, float v, uint64_t base = 0);
void tex_voronoi(const PixelWindow& w, const TexRect& r, uint32_t cells, uint32_t seed, std::string_view palette);
// Bars of the given band levels (32 silent bands when empty) rising from the
// bottom of the rectangle.
void tex_freq_map(const PixelWindow& w, const TexRect& r, const std::vector<float>& bands, float time, float speed,
                  std::string_view palette);

}  // namespace tovu::gfx
