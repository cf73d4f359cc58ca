// Periodic automation shapes drawn cycle after cycle over a span of beats.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "assist/artic_types.h"

namespace tovu::assist {

// Points of the shape `name` ("up", "down", "tri", "sine", "pulse", "steps";
// any other name draws held random levels) from start to end with one cycle
// per `period` beats, between low and high. At most 6,000 points, in beat
// order; a span or period that is not a positive finite length gives none.
std::vector<AutoPoint> automation_shape(std::string_view name, double start, double end, double period,
                                        float low, float high, std::uint32_t seed);

}  // namespace tovu::assist
