// Formulas of gears, arms and walking figures, in single precision. Pure
// functions of their arguments; the motion built-ins of the runtime adapt them to values.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace tovu::gfx {

// Fraction of x in [0, 1): the remainder of x / 1 moved up by 1 when negative.
float frac01(float x);

// Angles of meshed gears with the given tooth counts, the first turned by
// `angle`: each turns against its neighbour by the ratio of their counts; a
// gear with (almost) no teeth stops the rest of the train.
std::vector<float> gear_train(float angle, std::span<const float> teeth);

// Joint angles {shoulder, elbow} of a two-link arm based at the origin
// reaching for (x, y). An unreachable target is replaced by the nearest
// reachable distance in the same direction. The elbow angle is 0 for a
// straight arm and negative as it folds.
std::array<float, 2> ik2_solve(float l1, float l2, float x, float y);

// The rocker angle of a four-bar linkage with the crank pivot at (0, 0), the
// rocker pivot at (ground, 0), the crank at angle `crank_angle`; none when
// the coupler and rocker cannot meet.
std::optional<float> solve_four_bar(float crank_angle, float ground, float crank, float coupler, float rocker);

}  // namespace tovu::gfx
