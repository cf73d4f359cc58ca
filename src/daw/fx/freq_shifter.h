// "Freq Shifter": single-sideband frequency shifting. Two all-pass chains
// turn each channel into a quadrature pair, which is mixed with a sine and
// cosine oscillator, so every partial moves by the same number of hertz.
#pragma once

#include "daw/fx/effect.h"

namespace tovu::daw {

class FreqShifter final : public Effect {
public:
    explicit FreqShifter(float sample_rate) : sample_rate_(sample_rate) {}
    void process(std::span<float> block) override;
    // shift, fine, rate, sweep, stereo, mix; clamped to 0..1, values that
    // are not finite ignored.
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Freq Shifter"; }

    float shift_hz() const { return shift_; }
    float fine_hz() const { return fine_; }

private:
    // Four second-order all-pass sections: x[n-1], x[n-2], y[n-1], y[n-2] each.
    struct Chain {
        float s[4][4] = {};
    };
    struct Side {
        Chain a, b;
        float delayed = 0.0f;  // chain A's previous output
        double phase = 0.0;
    };
    float run_side(Side& side, float x, double shift);

    Side side_[2];
    float sample_rate_;
    float lfo_ = 0.0f;
    float shift_ = 20.0f;
    float fine_ = 0.0f;
    float lfo_rate_ = 0.2f;
    float sweep_ = 0.0f;
    float stereo_ = 0.0f;
    float mix_ = 0.5f;
};

}  // namespace tovu::daw
