// "Drive": tanh saturation with loudness compensation, on every sample.
#pragma once

#include "daw/fx/effect.h"

namespace tovu::daw {

class Drive final : public Effect {
public:
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Drive"; }

    float amount() const { return amount_; }
    float mix() const { return mix_; }

private:
    float amount_ = 0.3f;
    float mix_ = 1.0f;
};

}  // namespace tovu::daw
