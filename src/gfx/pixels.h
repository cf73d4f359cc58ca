#pragma once
// Shared pixel-buffer views of the software rasteriser. A canvas pixel is
// 0xRRGGBB with bit 24 as the keep marker that post passes leave alone.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/number_cast.h"

namespace tovu::gfx {

inline constexpr uint32_t kKeepMarker = 0x01000000u;

// A window onto a canvas: `pixels` holds at least width * height entries
// (`count` is the real length, checked before every write).
struct PixelWindow {
  uint32_t* pixels = nullptr;
  size_t count = 0;
  size_t width = 0;
  size_t height = 0;
  // The canvas row that is the window's first row. The triangle walk works
  // in canvas coordinates and writes window rows, so a frame cut into bands
  // covers exactly the pixels it covers drawn whole.
  size_t row0 = 0;
  // All rows of the canvas the window is cut from (0: the window is the
  // whole canvas below row0). Lines clip against the canvas, not the band.
  size_t canvas_rows = 0;
  size_t rows_total() const { return canvas_rows ? canvas_rows : row0 + height; }
};

// The matching window of the depth buffer (nullptr when there is none).
struct DepthWindow {
  float* depth = nullptr;
  size_t count = 0;
};

// Float to i32, truncating toward zero, saturating, NaN giving 0.
inline int32_t sat_i32(double v) { return platform::saturate_i32(v); }

// Float to an unsigned machine word, truncating, saturating, NaN and
// negatives giving 0.
inline size_t sat_usize(double v) { return static_cast<size_t>(platform::saturate_u64(v)); }

// Round half away from zero to i32 with saturation.
inline int32_t round_i32(float v) { return sat_i32(std::round(v)); }

inline uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

}  // namespace tovu::gfx
