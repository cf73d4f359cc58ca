// "Delay": a plain stereo echo. The dry signal passes at full level; mix
// scales only the echo.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "daw/fx/effect.h"

namespace tovu::daw {

class Delay final : public Effect {
public:
    explicit Delay(float sample_rate);
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Delay"; }

    float time() const { return time_; }
    float feedback() const { return feedback_; }
    float mix() const { return mix_; }
    std::size_t line_length() const { return left_.size(); }

private:
    std::vector<float> left_, right_;  // 2 seconds each
    std::size_t write_ = 0;
    float time_ = 0.3f;  // seconds
    float feedback_ = 0.4f;
    float mix_ = 0.3f;
    float sample_rate_;
};

std::unique_ptr<Effect> delay_new(float sample_rate);

}  // namespace tovu::daw
