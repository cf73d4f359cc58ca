/*
 * Keeps the pixels and depths that drawing tests write through view() and dview(), both stored row
 * by row, and reads them back.
 */
#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include "gfx/pixels.h"

struct TestCanvas {
  size_t w, h;
  std::vector<uint32_t> px;
  std::vector<float> depth;
  TestCanvas(size_t width, size_t height, uint32_t fill = 0)
      : w(width), h(height), px(width * height, fill), depth(width * height, std::numeric_limits<float>::infinity()) {}
  tovu::gfx::PixelWindow view() { return {px.data(), px.size(), w, h}; }
  tovu::gfx::DepthWindow dview() { return {depth.data(), depth.size()}; }
  uint32_t& at(size_t x, size_t y) { return px[y * w + x]; }
  float& z(size_t x, size_t y) { return depth[y * w + x]; }
  /* Compares all 32 bits, so a colour carrying extra high bits is not counted. */
  size_t count(uint32_t v) const {
    size_t n = 0;
    for (uint32_t p : px) n += p == v;
    return n;
  }
};
