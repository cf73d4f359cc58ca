// "Shimmer Verb": predelay, a low cut, the reverb tank, and a two-tap
// pitch shifter whose output is fed back into the tank, so each pass
// through the loop climbs by the chosen interval.
#pragma once

#include <memory>

#include "daw/dsp/delay_line.h"
#include "daw/dsp/reverb_core.h"
#include "daw/fx/effect.h"

namespace tovu::daw {

class ShimmerVerb final : public Effect {
public:
    explicit ShimmerVerb(float sample_rate);
    void process(std::span<float> block) override;
    // Values that are not finite are ignored; others are held to 0..1.
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Shimmer Verb"; }

    const ReverbCore& core() const { return core_; }
    // The parameters in table order: mix, size, decay, shimmer, interval,
    // damp, mod, predelay, low cut, freeze, width.
    const float* params() const { return p_; }

private:
    struct Filter {
        float s1 = 0.0f, s2 = 0.0f;
    };
    struct PitchLine {
        DelayLine line;
        float window;
        float phase = 0.0f;
    };

    ReverbCore core_;
    PitchLine pitch_[2];
    DelayLine predelay_[2];
    float last_shift_[2] = {};
    Filter low_cut_[2];
    Filter feedback_cut_[2];
    float sample_rate_;
    float p_[11] = {0.35f, 0.7f, 0.6f, 0.5f, 0.0f, 0.35f, 0.3f, 0.15f, 0.3f, 0.0f, 0.8f};
};

std::unique_ptr<Effect> shimmer_verb_new(float sample_rate);

}  // namespace tovu::daw
