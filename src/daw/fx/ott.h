// "OTT": an aggressive three-band upward and downward compressor. The signal
// is split at 88 Hz and 2500 Hz; each band is pushed down hard above its
// threshold and lifted up to 36 dB below it, scaled by "depth". One to three
// identical stages run in series.
#pragma once

#include <array>

#include "daw/dsp/svf.h"
#include "daw/fx/effect.h"

namespace tovu::daw {

struct OttStage {
    // Per channel (left, right): the 88 Hz split, the 2500 Hz split of the
    // rest, and the 2500 Hz all-pass split that keeps the low band in phase.
    SvfState low_split[2];
    SvfState high_split[2];
    SvfState low_allpass[2];
    std::array<float, 3> env_a{};
    std::array<float, 3> env_b{};
    std::array<float, 3> gain_change{};  // dB, depth applied; low, mid, high
};

class Ott final : public Effect {
public:
    explicit Ott(float sample_rate) : sample_rate_(sample_rate) {}
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "OTT"; }
    // Low, mid, high: summed gain change of the running stages, -24..+24 dB as 0..1.
    std::vector<float> meters() const override;

    unsigned stage_count() const { return stages_; }
    const OttStage& stage(unsigned i) const { return stage_[i]; }

private:
    unsigned stages_ = 1;
    float sample_rate_;
    std::array<OttStage, 3> stage_{};
    float depth_ = 0.6f, time_ = 0.3f, upward_ = 0.6f, downward_ = 0.8f;
    float low_ = 0.0f, mid_ = 0.0f, high_ = 0.0f, in_ = 0.0f, out_ = 0.0f;  // dB
};

// The band meter row: per band, clamp((sum of the first `stages` gain
// changes + 24) / 48, 0, 1).
std::array<float, 3> ott_band_meters(unsigned stages, std::span<const std::array<float, 3>> gain_changes);

}  // namespace tovu::daw
