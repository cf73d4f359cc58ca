// How a part is played, decided once from its genre, instrument name, role
// and tempo: slides and glides, vibrato on held notes, detune and drift
// limits, mono legato. The plan changes nothing by itself.
#pragma once

#include "music/theory_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::recipes {

struct VibratoPlan {
    double onset = 0.33;     // share of the note's length before it starts
    double min_beats = 1.0;  // shortest note that gets it
    float rate_hz = 5.8f;
    float depth = 0.0f;
};

struct PartPerformance {
    std::optional<VibratoPlan> vibrato;
    std::vector<std::string> notes;  // what the plan does, in words
    double slides = 0.0;
    double min_held_beats = 0.75;
    std::optional<std::pair<float, float>> detune;
    float glide_s = 0.0f;
    float drift_cap = 0.0f;
    bool mono = false;
    bool slide_gestures = false;
    bool riser = false;
    bool keep_pitch_lanes = false;
    std::uint8_t slide_max = 7;
};

// genre: canonical, lower-case. Never fails.
PartPerformance plan_part_performance(std::string_view genre, std::string_view instrument_name,
                                      music::PartRole role, double tempo);
// The name the song generator plans a part's performance by.
inline PartPerformance apply_performance_glide(std::string_view genre, std::string_view instrument_name,
                                               music::PartRole role, double tempo) {
    return plan_part_performance(genre, instrument_name, role, tempo);
}

float genre_vibrato_amount(std::string_view genre);
bool is_organic_genre(std::string_view genre);
bool is_lead_instrument_name(std::string_view name);

}  // namespace tovu::recipes
