#pragma once
// The screen distortion: the canvas image displaced in place by sine waves
// (per row and per column offset tables, wrapped once around the canvas),
// pixel by pixel or in blocks of one colour.
#include <cstdint>
#include <vector>

#include "gfx/pixels.h"

namespace tovu::gfx {

// Nothing when the strength is not above 0 or the canvas is under 2 x 2.
// A block above 1 fills each block x block square with its corner's source.
// `work` keeps the copy of the frame between calls.
void screen_distort(const PixelWindow& w, std::vector<uint32_t>& work, float strength, float time, uint64_t block);

}  // namespace tovu::gfx
