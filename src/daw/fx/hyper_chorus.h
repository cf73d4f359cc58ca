// "Hyper Chorus": two to eight voices reading one shared mono delay line,
// each with its own base delay, LFO rate, phase and stereo place; the wet
// sum is high-passed. Detune sets a pitch swing of up to about +-25 cents
// whatever the rate.
#pragma once

#include <memory>

#include "daw/dsp/delay_line.h"
#include "daw/fx/effect.h"

namespace tovu::daw {

class HyperChorus final : public Effect {
public:
    explicit HyperChorus(float sample_rate);
    void process(std::span<float> block) override;
    // mix, rate, delay, voices, detune, spread, lo cut; clamped to 0..1,
    // values that are not finite ignored.
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Hyper Chorus"; }

    unsigned voices() const { return voices_; }
    float lfo_rate() const { return lfo_rate_; }
    float delay_ms() const { return delay_ms_; }
    float low_cut() const { return low_cut_; }

private:
    struct Hp {
        float s1 = 0.0f, s2 = 0.0f;
    };
    DelayLine line_;
    float phase_[8] = {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f};
    Hp hp_[2];
    unsigned voices_ = 5;
    float sample_rate_;
    float detune_ = 0.4f;
    float lfo_rate_ = 0.6f;
    float spread_ = 0.8f;
    float delay_ms_ = 14.0f;
    float low_cut_ = 85.0f;
    float mix_ = 0.5f;
};

std::unique_ptr<Effect> hyper_chorus_new(float sample_rate);

}  // namespace tovu::daw
