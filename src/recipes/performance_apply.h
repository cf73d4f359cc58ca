// Carrying a performance plan out on a track: instrument parameter edits
// (glide, detune, fine tune, drift, pitch modulation, built-in vibrato), the
// removal of old pitch lanes, and a vibrato lane that swells on held notes.
#pragma once

#include "daw/project/model.h"
#include "recipes/performance_plan.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::recipes {

using ParamEditList = std::vector<std::pair<std::string, float>>;

struct PerformanceEdits {
    ParamEditList edits;
    std::optional<std::string> lane;  // the vibrato lane's parameter
    float rest = 0.0f;
    float peak = 0.0f;
};

PerformanceEdits performance_param_edits(std::string_view kind, const PartPerformance& plan,
                                         const std::vector<daw::ParamView>& snapshot);

struct NoteSpan {
    double start = 0.0;
    double length = 0.0;
};
std::vector<daw::AutoPoint> vibrato_lane_points(std::vector<NoteSpan> spans, double onset, double min_beats,
                                                float rest, float peak);

void drop_pitch_lanes(std::vector<daw::AutoLane>& lanes, std::size_t* removed = nullptr);
void drop_vibrato_lanes(std::vector<daw::AutoLane>& lanes, std::string_view lane);

// The summary text; empty when the track has no instrument.
std::string apply_part_performance(daw::Track& track, const PartPerformance& plan);

}  // namespace tovu::recipes
