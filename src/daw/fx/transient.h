// "Transient": a transient shaper. A fast and a slow envelope of the stereo
// signal are compared; where the fast one leads (an attack) the "attack"
// amount applies, where the slow one leads (body and tail) the "sustain"
// amount, each as dB of gain per dB of difference. No delay, no latency.
#pragma once

#include "daw/fx/effect.h"

namespace tovu::daw {

class TransientShaper final : public Effect {
public:
    explicit TransientShaper(float sample_rate) : sample_rate_(sample_rate) {}
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Transient"; }

    float attack_amount() const { return attack_; }
    float sustain_amount() const { return sustain_; }
    float speed() const { return speed_; }
    float out_db() const { return out_; }
    float mix() const { return mix_; }

private:
    float sample_rate_;
    float fast_ = 0.0f, slow_ = 0.0f;
    float attack_ = 0.0f, sustain_ = 0.0f;  // -0.75..+0.75
    float speed_ = 0.5f;
    float out_ = 0.0f;  // dB
    float mix_ = 1.0f;
};

}  // namespace tovu::daw
