// "EQ": three bands split by one-pole low-passes at 250 Hz and 3.5 kHz; at
// 0 dB on every band the output equals the input.
#pragma once

#include "daw/fx/effect.h"

namespace tovu::daw {

class ThreeBandEq final : public Effect {
public:
    explicit ThreeBandEq(float sample_rate);
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "EQ"; }

    float low_db() const { return low_; }
    float mid_db() const { return mid_; }
    float high_db() const { return high_; }

private:
    float state_[4] = {};  // 250 Hz left, right; 3.5 kHz left, right
    float low_ = 0.0f, mid_ = 0.0f, high_ = 0.0f;  // dB
    float c_low_, c_high_;
};

}  // namespace tovu::daw
