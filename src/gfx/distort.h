#pragma once
// The screen distortion: the canvas image displaced in place by sine waves,
// each row shifted sideways and each column up or down.
#include <cstdint>
#include <vector>

#include "gfx/pixels.h"

namespace tovu::gfx {

// Nothing when the amplitude is not above 0 or the canvas is under 2 x 2.
// Rows and columns share their offset in groups of `step` (at least 1).
// `work` keeps the copy of the frame between calls.
void screen_distort(const PixelWindow& w, std::vector<uint32_t>& work, float amplitude, float time, uint64_t step);

}  // namespace tovu::gfx
