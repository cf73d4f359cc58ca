// A rendered mix reduced once to 8-frame blocks of true peak and K-weighted
// energy, from which the loudness after any master gain and look-ahead
// limiter is predicted without rendering again, and the gain that meets a
// loudness target is searched.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "daw/analysis/mix_measure.h"
#include "daw/dsp/true_peak.h"

namespace tovu::mix {

struct LoudnessScan {
    // One entry per block of 8 frames plus one (the interpolators' tail).
    std::vector<float> peaks;   // true peak, linear, both channels
    std::vector<float> energy;  // sum of yL^2 + yR^2 of the K-weighted frames
    std::uint64_t frames = 0;
    float rate = 0.0f;
};

// The scan made piece by piece as a render hands its sound over: the
// pieces, in order, give the scan of the whole buffer to the bit.
class LoudnessScanner {
public:
    explicit LoudnessScanner(float sample_rate);
    // Interleaved stereo of whole frames.
    void add(std::span<const float> stereo);
    // The interpolators' tail, and the scan; the scanner is spent.
    LoudnessScan finish();

private:
    LoudnessScan scan_;
    daw::KWeightChannel left_, right_;
    daw::TruePeakFir fir_;
};

// Interleaved stereo; an odd last value is ignored.
LoudnessScan measure_loudness_true_peak(std::span<const float> stereo, float sample_rate);

// The integrated loudness (LUFS) the scanned mix would have after a gain
// into a limiter holding 0.1 dB under the ceiling; -70 when unmeasurable.
float loudness_after_master(const LoudnessScan& scan, float gain_db, float ceiling_db, float release_s,
                            float lookahead_s);

// The same for several gains at once, in one pass over the song for each
// four or eight of them: out[i] is loudness_after_master at gains_db[i], to
// the bit. out holds as many values as gains_db.
void loudness_after_master_at(const LoudnessScan& scan, std::span<const float> gains_db, float ceiling_db,
                              float release_s, float lookahead_s, std::span<float> out);

struct GainMatch {
    float gain_db = 0.0f;
    float loudness = -70.0f;
};
// The gain in -20..+24 dB that meets the target: +24 when even that stays
// below it, -20 when even that is above it, else 22 halvings.
GainMatch match_master_gain(const LoudnessScan& scan, float target_lufs, float ceiling_db, float release_s,
                            float lookahead_s);

}  // namespace tovu::mix
