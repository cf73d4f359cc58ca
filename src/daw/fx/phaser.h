// "Phaser": 4 to 12 first-order all-pass stages per side with feedback,
// their corner swept up to three octaves either side of a centre.
#pragma once

#include "daw/fx/effect.h"

namespace tovu::daw {

class Phaser final : public Effect {
public:
    explicit Phaser(float sample_rate) : sample_rate_(sample_rate) {}
    void process(std::span<float> block) override;
    // mix, rate, depth, stages, center, stereo, feedback; clamped to 0..1,
    // values that are not finite ignored.
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Phaser"; }

    unsigned stages() const { return stages_; }
    float center() const { return center_; }
    // The all-pass corner of the left side for an LFO phase.
    float swept_frequency(float phase) const;

private:
    float state_[2][12] = {};
    float last_[2] = {};
    unsigned stages_ = 8;
    float sample_rate_;
    float phase_ = 0.0f;
    float lfo_rate_ = 0.3f;
    float depth_ = 0.7f;
    float center_ = 800.0f;
    float feedback_ = 0.4f;
    float stereo_ = 0.5f;
    float mix_ = 0.5f;
};

}  // namespace tovu::daw
