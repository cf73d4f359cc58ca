// Infinity and NaN for the tests of how drawing treats non-finite input.
#pragma once

#include <limits>

inline constexpr float kInf = std::numeric_limits<float>::infinity();
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
