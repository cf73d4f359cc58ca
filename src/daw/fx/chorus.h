// "Chorus": one swept delay per channel, the right channel half a cycle
// behind; the delay sweeps 12 ms +- 6 ms x depth.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "daw/fx/effect.h"

namespace tovu::daw {

class Chorus final : public Effect {
public:
    explicit Chorus(float sample_rate);
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Chorus"; }

    float rate() const { return rate_; }
    float depth() const { return depth_; }
    float mix() const { return mix_; }
    std::size_t line_length() const { return left_.size(); }

private:
    std::vector<float> left_, right_;
    std::size_t write_ = 0;
    float phase_ = 0.0f;
    float rate_ = 0.8f;  // Hz
    float depth_ = 0.5f;
    float mix_ = 0.5f;
    float sample_rate_;
};

std::unique_ptr<Effect> chorus_new(float sample_rate);

}  // namespace tovu::daw
