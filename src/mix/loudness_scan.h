// A rendered mix reduced once to 8-frame blocks of true peak and K-weighted
// energy, from which the loudness after any master gain and look-ahead
// limiter is predicted without rendering again, and the gain that meets a
// loudness target is searched.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tovu::mix {

struct LoudnessScan {
    // One entry per block of 8 frames plus one (the interpolators' tail).
    std::vector<float> peaks;   // true peak, linear, both channels
    std::vector<float> energy;  // sum of yL^2 + yR^2 of the K-weighted frames
    std::uint64_t frames = 0;
    float rate = 0.0f;
};

// Interleaved stereo; an odd last value is ignored.
LoudnessScan measure_loudness_true_peak(std::span<const float> stereo, float sample_rate);

// The integrated loudness (LUFS) the scanned mix would have after a gain
// into a limiter holding 0.1 dB under the ceiling; -70 when unmeasurable.
float loudness_after_master(const LoudnessScan& scan, float gain_db, float ceiling_db, float release_s,
                            float lookahead_s);

struct GainMatch {
    float gain_db = 0.0f;
    float loudness = -70.0f;
};
// The gain in -20..+24 dB that meets the target: +24 when even that stays
// below it, -20 when even that is above it, else 22 halvings.
GainMatch match_master_gain(const LoudnessScan& scan, float target_lufs, float ceiling_db, float release_s,
                            float lookahead_s);

}  // namespace tovu::mix
