// "Ducker": lowers its track for a moment on each trigger point (a note of a
// duck route's source) and on each crossing of the trigger threshold (the
// level of a trigger route), then lets it recover along a shaped release.
// Idle, it leaves blocks bit-identical.
#pragma once

#include <cstddef>
#include <vector>

#include "daw/fx/effect.h"

namespace tovu::daw {

// The envelope of one duck, in musical units.
struct DuckerSettings {
    float depth_db = 13.5f;  // deepest reduction
    float attack = 0.004f;   // seconds to fall
    float hold = 0.03f;      // seconds held at the bottom
    float release = 0.26f;   // seconds to recover
    float curve = 1.6f;      // exponent of the release shape
};

// `n` gains (n below 3 gives 2) of one full-depth duck from unity, sampled
// over 1.15 x (attack + hold + release); points past the release are 1.
std::vector<float> duck_gain_curve(const DuckerSettings& s, std::size_t n);

// Parameter value (0..1) to settings units and back, as the duck commands use.
float ducker_attack_seconds(float x);
float ducker_release_seconds(float x);
float ducker_attack_param(double ms);
float ducker_release_param(double ms);

class Ducker final : public Effect {
public:
    explicit Ducker(float sample_rate) : sample_rate_(sample_rate) {}

    void process(std::span<float> block) override;
    // depth, attack, hold, release, curve, thresh, mix; values clamped to
    // 0..1, values that are not finite ignored.
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Ducker"; }
    void trigger(std::uint32_t flag, float level) override;
    void set_points(std::span<const TriggerPoint> points) override;
    // The duck curve of the current settings at 64 points.
    std::vector<float> meters() const override;

    const DuckerSettings& settings() const { return s_; }
    DuckerSettings& settings() { return s_; }
    float threshold() const { return threshold_; }
    float mix() const { return mix_; }
    float current_gain() const { return current_; }
    bool active() const { return active_; }

private:
    void sort_points();

    std::vector<TriggerPoint> points_;
    std::vector<TriggerPoint> scratch_;
    float sample_rate_;
    DuckerSettings s_;
    float threshold_ = 0.1f;
    float mix_ = 1.0f;
    float time_ = 0.0f;
    float start_ = 1.0f;
    float target_ = 1.0f;
    float current_ = 1.0f;
    bool active_ = false;
    bool above_ = false;
    bool armed_ = false;
};

}  // namespace tovu::daw
