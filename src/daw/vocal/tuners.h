// The audio tuners: a recorded voice onto a list of target notes (vocal
// takes, vox tuning) and a melodic recording onto a scale (key moves).
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "daw/vocal/pitch_track.h"
#include "daw/vocal/scales.h"
#include "daw/vocal/tune_types.h"

namespace tovu::daw::vocal {

// Onset times in seconds where the voice starts after silence.
std::vector<double> voice_onsets(const PitchCurve& curve, std::span<const float> mono, double rate);
// A copy ordered by start, stable for equal starts (sorted_guide_notes).
std::vector<TuneTarget> targets_sorted_by_start(std::span<const TuneTarget> targets);

TuneResult tune_audio_to_notes(std::span<const float> stereo, float sample_rate, std::span<const TuneTarget> targets,
                               const TuneParams& params);

TuneResult tune_audio_to_scale(std::span<const float> stereo, float sample_rate, const ScaleMask& scale,
                               double strength, double glide_ms, double curve_a, double curve_b);

}  // namespace tovu::daw::vocal
