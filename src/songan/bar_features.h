// Bar-by-bar measures of a song given as note parts: energy, harmonic
// tension, whether drums play and how many drum hits there are.
#pragma once

#include <cstdint>
#include <vector>

#include "songan/report_types.h"

namespace tovu::songan {

struct BarFeatures {
    std::vector<double> energy;     // 0..1, by the song's largest value
    std::vector<double> tension;    // 0..1
    std::vector<double> drums;      // 1 where a drum note of weight > 0 begins
    std::vector<double> drum_hits;  // drum notes beginning in the bar
};

BarFeatures bar_features(const std::vector<ReportPart>& parts, std::uint64_t bars, std::uint8_t mode,
                         std::uint8_t tonic);

// In key for the analyses of note parts: the scale, and in minor also the
// raised sixth and seventh.
bool pitch_class_in_key(int pitch_class, std::uint8_t mode, std::uint8_t tonic);

}  // namespace tovu::songan
