// "Granular Cloud": a four-second stereo recording played back as a cloud
// of up to 48 Hann-windowed grains, each with its own pitch, direction,
// start and place. Every random choice is a hash of the spawn's number, so
// the same settings and input always give the same cloud.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "daw/fx/effect.h"

namespace tovu::daw {

class GranularCloud final : public Effect {
public:
    explicit GranularCloud(float sample_rate);
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Granular Cloud"; }
    // The share of the 48 grain slots sounding.
    std::vector<float> meters() const override;

    std::size_t buffer_length() const { return buf_[0].size(); }
    std::size_t active_grains() const;

private:
    struct Grain {
        double pos = 0.0, inc = 0.0;
        std::uint64_t age = 0, len = 0;
        float gain_l = 0.0f, gain_r = 0.0f;
        bool active = false;
    };
    void spawn();

    std::vector<float> buf_[2];
    Grain grains_[48];
    // size, density, pitch, spread, quantize, jitter, position, reverse,
    // freeze, feedback, width, mix
    float p_[12] = {0.45f, 0.5f, 0.5f, 0.15f, 0.0f, 0.4f, 0.15f, 0.2f, 0.0f, 0.15f, 0.8f, 0.6f};
    std::uint64_t write_ = 0;
    std::uint64_t counter_ = 0;
    float fb_[2] = {};
    float avg_[2] = {};
    float sample_rate_;
    float countdown_ = 0.0f;
};

std::unique_ptr<Effect> granular_cloud_new(float sample_rate);

}  // namespace tovu::daw
