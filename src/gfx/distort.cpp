#include "gfx/distort.h"

#include <algorithm>
#include <cmath>

#include "gfx/worker_pool.h"

namespace tovu::gfx {

void screen_distort(const PixelWindow& w, std::vector<uint32_t>& work, float amplitude, float time, uint64_t step) {
  if (!(amplitude > 0.0f) || !w.pixels || w.width < 2 || w.height < 2) return;
  if (w.width > w.count / w.height) return;
  // Offsets far beyond the canvas only clamp to its edge.
  amplitude = std::min(amplitude, static_cast<float>(std::max(w.width, w.height)));
  step = std::max<uint64_t>(step, 1);
  const size_t width = w.width, height = w.height;
  work.assign(w.pixels, w.pixels + width * height);
  auto offset = [&](size_t index, float freq, float speed, float scale) {
    const float k = static_cast<float>(index - index % step);
    return static_cast<int64_t>(std::lround(amplitude * scale * std::sin(k * freq + time * speed)));
  };
  std::vector<int64_t> col_shift(width);
  for (size_t x = 0; x < width; ++x) col_shift[x] = offset(x, 0.031f, 1.7f, 0.5f);
  const size_t bands = std::min<size_t>(height, 64);
  shared_pool().run(bands, [&](size_t band) {
    const size_t y0 = height * band / bands, y1 = height * (band + 1) / bands;
    for (size_t y = y0; y < y1; ++y) {
      const int64_t dx = offset(y, 0.045f, 2.1f, 1.0f);
      for (size_t x = 0; x < width; ++x) {
        const int64_t sx = std::clamp<int64_t>(static_cast<int64_t>(x) + dx, 0, static_cast<int64_t>(width) - 1);
        const int64_t sy =
            std::clamp<int64_t>(static_cast<int64_t>(y) + col_shift[x], 0, static_cast<int64_t>(height) - 1);
        w.pixels[y * width + x] = work[static_cast<size_t>(sy) * width + static_cast<size_t>(sx)];
      }
    }
  });
}

}  // namespace tovu::gfx
