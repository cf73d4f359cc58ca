// The "Tovu Master" chain object: input gain, a three- or four-band upward and
// downward compressor with per-band gain, width and solo, mono bass,
// saturation, soft clip, the true-peak limiter, output gain, then loudness
// and true-peak metering of the result. Band filters run only while a band
// setting is away from neutral (or fading back), so the chain as built costs
// little more than its limiter.
#pragma once

#include <array>

#include "daw/dsp/loudness_meter.h"
#include "daw/dsp/svf.h"
#include "daw/dsp/true_peak.h"
#include "daw/fx/effect.h"
#include "daw/fx/limiter.h"

namespace tovu::daw {

class MasterChain final : public Effect {
public:
    static constexpr int kParams = 39;

    explicit MasterChain(float sample_rate);

    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Tovu Master"; }
    std::vector<float> meters() const override;
    std::vector<double> command(std::string_view name, std::span<const double> numbers,
                                std::string_view text) override;
    std::string query(std::string_view key) const override;

    // The stored (clamped) value of a parameter, NaN for an unknown name.
    float param(std::string_view name) const;
    float engage() const { return engage_; }
    float mono_fade() const { return mono_fade_; }
    bool prelimit() const { return prelimit_; }
    const Limiter& limiter() const { return limiter_; }
    const LoudnessMeter& meter() const { return meter_; }
    float true_peak_hold() const { return true_peak_hold_; }
    unsigned latency_frames() const { return limiter_.lookahead_frames() + 5; }

private:
    struct Band {
        float env = 0.0f;
        float low_gc = 0.0f;   // dB, lowest of the block
        float high_gc = 0.0f;  // dB, highest of the block
        float level_hold = -100.0f;
    };
    struct ChannelSplit {
        SvfState x[3];              // at crossovers 1, 2, 3
        SvfAllpassState ap[3];      // band 1 @ x2, band 1 @ x3, band 2 @ x3
    };

    Limiter limiter_;
    LoudnessMeter meter_;
    ChannelSplit split_[2];
    std::array<Band, 4> bands_{};
    SvfState mono_mid_;
    SvfState mono_side_;
    TruePeakFir out_fir_;
    std::array<float, 4> gc_display_{};
    float sample_rate_;
    std::array<float, kParams> v_{};
    float engage_ = 0.0f;
    float mono_fade_ = 0.0f;
    float true_peak_hold_ = 0.0f;
    float input_peak_hold_ = 0.0f;
    float reduction_hold_ = 0.0f;
    bool prelimit_ = false;
};

}  // namespace tovu::daw
