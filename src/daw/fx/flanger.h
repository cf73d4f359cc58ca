// "Flanger": one short delay line per side with feedback, its delay swept
// by a raised cosine; the right side's sweep runs up to a quarter cycle
// behind, by "stereo".
#pragma once

#include <memory>

#include "daw/dsp/delay_line.h"
#include "daw/fx/effect.h"

namespace tovu::daw {

class Flanger final : public Effect {
public:
    explicit Flanger(float sample_rate);
    void process(std::span<float> block) override;
    // mix, rate, delay, depth, stereo, feedback; clamped to 0..1, values
    // that are not finite ignored.
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Flanger"; }

    float delay_ms() const { return delay_ms_; }
    float lfo_rate() const { return lfo_rate_; }
    float feedback() const { return feedback_; }

private:
    DelayLine line_[2];
    float sample_rate_;
    float phase_ = 0.0f;
    float delay_ms_ = 3.0f;
    float depth_ = 0.6f;
    float lfo_rate_ = 0.2f;
    float feedback_ = 0.5f;
    float stereo_ = 0.5f;
    float mix_ = 0.5f;
};

std::unique_ptr<Effect> flanger_new(float sample_rate);

}  // namespace tovu::daw
