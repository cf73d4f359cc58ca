// The smaller and the larger of two numbers, as `min` and `max` answer on
// every road (the built-in, the interpreter's quick pair calls, compiled
// code): a NaN gives way to the other number, and of two equal numbers
// (a zero of each sign) the first is the answer.
#pragma once

#include <cmath>

namespace tovu::runtime {

inline double number_min(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return b < a ? b : a;
}

inline double number_max(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return b > a ? b : a;
}

}  // namespace tovu::runtime
