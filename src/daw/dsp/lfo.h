// LFO shapes over a phase 0..1, shared by the synthesizers and the
// modulated effects.
#pragma once

#include <span>

namespace tovu::daw {

// Shapes: 0 raised cosine, 1 triangle, 2 ramp up, 3 ramp down, 4 square,
// 5 pulse of a quarter, 6 sample and hold (`next`), 7 smooth random from
// `previous` to `next`, 8 and above the eight custom `points` with
// `smoothing` going from steps (0) over lines (0.5) to curves (1).
float lfo_shape_value(int shape, float phase, std::span<const float, 8> points, float smoothing,
                      float previous, float next);

}  // namespace tovu::daw
