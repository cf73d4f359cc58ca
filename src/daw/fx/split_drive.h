// "Split Drive": band-split distortion for bass. Each channel is divided at a
// crossover; only the upper band is driven (soft clip, sine fold, hard clip
// or crush), DC-blocked, tone-filtered and level-matched, while the lower band
// stays clean (optionally summed to mono) with its own gain.
#pragma once

#include "daw/dsp/svf.h"
#include "daw/fx/effect.h"

namespace tovu::daw {

class SplitDrive final : public Effect {
public:
    explicit SplitDrive(float sample_rate) : sample_rate_(sample_rate) {}
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Split Drive"; }

    unsigned mode() const { return mode_; }
    float split_hz() const { return split_; }
    bool mono_low() const { return mono_low_; }

private:
    struct Channel {
        SvfState crossover;
        float tone_ic1 = 0.0f, tone_ic2 = 0.0f;
        float prev_driven = 0.0f, prev_shaped = 0.0f;
        float crush_held = 0.0f;
        unsigned crush_count = 0;
        float dc_in = 0.0f, dc_out = 0.0f;
    };
    Channel ch_[2];
    unsigned mode_ = 0;
    float sample_rate_;
    float split_ = 150.0f;  // Hz
    float drive_ = 0.5f, tone_ = 0.7f, mix_ = 1.0f;
    float low_db_ = 0.0f, out_db_ = 0.0f;
    bool mono_low_ = true;
};

}  // namespace tovu::daw
