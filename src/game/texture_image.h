// Game textures: any picture resampled to a square of power-of-two side,
// so the rasteriser can wrap texture coordinates with a mask.
#pragma once

#include <cstdint>
#include <vector>

#include "game/game_state.h"

namespace tovu::game {

// The side clamped to 8..2048 and rounded up to a power of two.
std::uint32_t texture_side(std::uint32_t requested);

// Box-filters (alpha-weighted, at most 8 x 8 samples a texel) or samples up
// 8-bit RGBA rows of width x height into an n x n texture of 0xAARRGGBB.
GameImage resample_square(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height,
                          std::uint32_t n);

}  // namespace tovu::game
