// The rule book of the automatic mixing assistant: from every measured
// track and the whole mix, a list of suggested moves (fader, three-band EQ,
// compressor, pan spread, master level), each with its reason in words.
// The planner never changes the project.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/analysis/mix_measure.h"
#include "daw/project/model.h"
#include "mix/mix_roles.h"

namespace tovu::mix {

struct MixStyle {
    float loudness = -14.0f;   // master target, LUFS
    float brightness = 0.0f;   // -1 dark .. 1 bright
    float punch = 0.5f;        // 0..1
    float width = 0.5f;        // 0..1
};

struct MixTrackInfo {
    std::size_t track = 0;
    std::string name;
    daw::MixMeasure measure;
    float level = 0.8f;
    float pan = 0.0f;
    bool has_eq = false;
    bool has_compressor = false;
    MixRole role = kRoleOther;
};

struct MixMove {
    std::string kind;  // "gain", "eq", "comp", "pan", "master", "space", "width"
    std::vector<float> values;
    std::string text;
    std::int32_t track = -1;  // -1 the master
};

// The role targets where a part plays, dB.
float role_target_db(MixRole role);

MixRole guess_mix_role(std::string_view name, std::string_view instrument_type, const daw::MixMeasure& measure);

// The user's or the language model's role first, else a guess from the
// name, the instrument and the track's last measurement.
MixRole mix_role_of_track(const std::map<std::size_t, MixRole>& roles,
                          const std::vector<std::pair<std::size_t, daw::MixMeasure>>& measured,
                          const daw::Project& project, std::size_t track);

// Drops the moves of kind exactly "master": the limiter plan brings its own.
void drop_master_moves(std::vector<MixMove>& moves);

// The measured tracks as the planners read them: each (index, measure) pair
// whose track still exists, with the track's name, level, pan, EQ and
// Compressor slots and role. `measured_names` (parallel to `measured`, may
// be shorter) holds the names the tracks had when measured: a track renamed
// since is left out, its numbers are someone else's.
std::vector<MixTrackInfo> mix_snapshot(const std::vector<std::pair<std::size_t, daw::MixMeasure>>& measured,
                                       const std::vector<std::string>& measured_names,
                                       const std::map<std::size_t, MixRole>& roles, const daw::Project& project);

std::vector<MixMove> plan_mix_moves(const std::vector<MixTrackInfo>& tracks, const daw::MixMeasure& mix,
                                    float master_level, const MixStyle& style);

}  // namespace tovu::mix
