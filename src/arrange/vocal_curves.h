// A sung part's performance from its phrases and emphasis: a dynamics swell
// per phrase peaking on its highest note, new velocities, delayed vibrato,
// scoops, breaths, brightness and small tuning gestures (drift, cries, falls)
// coloured by each section's feel.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "arrange/vocal_phrases.h"
#include "daw/project/model.h"

namespace tovu::arrange {

struct ExpressionLane {
    std::string name;
    std::vector<daw::AutoPoint> points;
};

struct ExpressionPlan {
    std::vector<float> velocities;
    // "expr", "tune", "scoop", "vib depth", "breath", "bright".
    std::vector<ExpressionLane> lanes;
    std::vector<std::string> report;
};

struct VoiceBase {
    float breath = 0, vib_depth = 0, bright = 0, scoop = 0;
};
VoiceBase section_voice_base(const VoiceSection& s);

ExpressionPlan plan_vocal_expression(const std::vector<LyricEvent>& events, const std::vector<VoiceSection>& sections,
                                     double tempo_bpm, float amount, std::uint64_t seed,
                                     const StressLookup& stress = {});

}  // namespace tovu::arrange
