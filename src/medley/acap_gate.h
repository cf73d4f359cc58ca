// The level automation of an a-cappella track that plays throughout: on in
// the sections that carry the vocal, off elsewhere, with short ramps at the
// boundaries and brief holes where another layer takes the line.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tovu::medley {

struct GatePoint {
    double beat = 0;
    float value = 0;
    bool operator==(const GatePoint&) const = default;
};

// Sections as (start, end) beats in order; one on/off byte per section (a
// missing entry is off); holes as (start, end) beats. Points sorted by beat.
std::vector<GatePoint> vocal_gate_points(const std::vector<std::pair<double, double>>& sections,
                                         const std::vector<std::uint8_t>& on, float level, double fade_in,
                                         const std::vector<std::pair<double, double>>& holes);

}  // namespace tovu::medley
