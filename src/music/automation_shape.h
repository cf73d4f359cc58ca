// Periodic automation shapes: the breakpoints of a named shape repeated in
// cycles over a span of beats. Only points are computed here; writing them
// into a lane (and clearing what they replace) is the caller's business.
// The workstation's shape command and the assistant's gesture builders both
// draw through this one routine, so a shape looks the same wherever it is
// drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tovu::music {

// One breakpoint of an automation lane: a beat position and a value.
struct AutoPoint {
    double beat = 0.0;
    float value = 0.0f;
    bool operator==(const AutoPoint&) const = default;
};

// Shapes: "up", "down", "tri", "sine", "pulse", "steps"; any other name
// (compared byte for byte, the empty name included) draws four random levels
// per cycle from a generator seeded by `seed`. Values run from `lo` to `hi`
// (not reordered: lo above hi inverts the shape). The last cycle is cut at
// `end` with its points scaled to the shorter length; generation stops once
// 6000 points exist. Points outside [start, end] (1e-9 tolerance) are
// dropped, and so is a point within 1e-6 beat of the one kept before it.
std::vector<AutoPoint> automation_shape(std::string_view name, double start, double end, double period,
                                        float lo, float hi, std::uint32_t seed);

inline constexpr std::size_t kShapePointCap = 6000;

}  // namespace tovu::music
