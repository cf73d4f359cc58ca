// Expression-curve helpers: evaluating, cutting to a window, normalising.
#pragma once

#include <span>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw {

// The first value at or before the first point, the last after the last,
// else linear between neighbours (the later value when their positions are
// within 1e-9). An empty list gives 0.
float expr_value_at(std::span<const ExprPoint> points, float t);

// Cuts an ascending curve to the window [x, d] (each clamped to 0..1) and
// re-bases it to 0..1 over the window.
std::vector<ExprPoint> expr_points_cut(std::span<const ExprPoint> points, float x, float d);

// Drops non-finite points, clamps t to 0..1 and v to -48..48, sorts by t
// (stable) and thins to at most 64 points.
std::vector<ExprPoint> normalise_expr_points(std::span<const ExprPoint> points);

inline constexpr std::size_t kMaxExprPoints = 64;

}  // namespace tovu::daw
