// "Param EQ": six bands, each a bell, a shelf or a 12/24 dB per octave
// high- or low-pass on the stereo pair, the mid or the side, then an output
// trim. Coefficients are rebuilt lazily, at most once per block, and a
// change of setting never clears a band's filter memory.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "daw/dsp/biquad.h"
#include "daw/fx/effect.h"

namespace tovu::daw {

struct ParamEqBand {
    BiquadSection sections[2];
    unsigned type = 0;     // 0 off, 1 bell, 2 low shelf, 3 high shelf, 4/5 HP/LP 12, 6/7 HP/LP 24
    unsigned channel = 0;  // 0 stereo, 1 mid only, 2 side only
    unsigned active = 0;   // sections in use, derived
    float freq = 1000.0f;  // Hz
    float gain = 0.0f;     // dB
    float q = 0.707f;
};

class ParamEq final : public Effect {
public:
    explicit ParamEq(float sample_rate) : sample_rate_(sample_rate) {}
    void process(std::span<float> block) override;
    // Clamps to 0..1; values that are not finite and unknown names are ignored.
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Param EQ"; }
    // The response curve: 64 points from 20 Hz to 20 kHz, -24..+24 dB as 0..1.
    std::vector<float> meters() const override;

    void recompute();
    // The whole EQ's response in dB at `freq`, trim included.
    float level_db(float freq);

    const std::array<ParamEqBand, 6>& bands() const { return bands_; }
    float trim_db() const { return trim_; }

private:
    std::array<ParamEqBand, 6> bands_{};
    float sample_rate_;
    float trim_ = 0.0f;
    bool dirty_ = true;
};

std::unique_ptr<Effect> param_eq_new(float sample_rate);

}  // namespace tovu::daw
