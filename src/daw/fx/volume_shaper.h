// "Volume Shaper": a tempo-synced gain curve repeating every few beats, for
// pumping, gating and tremolo. Eleven curves are built in; the twelfth is a
// 32-point curve the user draws, saved with the project as a small JSON text.
#pragma once

#include <memory>

#include "daw/fx/effect.h"
#include "daw/fx/tempo_clock.h"

namespace tovu::daw {

// Shape 0..10 at `phase` (its fractional part); 11 and above read the
// cyclic 32-point user curve. Always 0..1.
float shaper_curve_value(unsigned shape, float phase, const float (&user)[32]);

class VolumeShaper final : public Effect {
public:
    explicit VolumeShaper(float sample_rate);
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Volume Shaper"; }
    void set_tempo(double bpm, double beat) override { clock_.set(bpm, beat); }
    // The gain curve at 64 points, then the last phase.
    std::vector<float> meters() const override;
    // "point" (index, value), "points", "from_shape", "load_config".
    std::vector<double> command(std::string_view name, std::span<const double> numbers,
                                std::string_view text) override;
    // "config": the user curve as JSON, or "" while it is the built one.
    std::string query(std::string_view key) const override;

    // False (and nothing changed) unless the text is JSON with a "points" array.
    bool load_state(std::string_view text);
    unsigned shape() const { return shape_; }
    unsigned rate_index() const { return rate_; }
    float current_gain() const { return gain_; }

private:
    void rebuild();

    float user_[32];
    unsigned shape_ = 0;
    unsigned rate_ = 4;
    TempoClock clock_;
    float sample_rate_;
    float depth_ = 0.85f, offset_ = 0.0f, smooth_ = 0.15f, mix_ = 1.0f;
    float table_[257];
    float gain_ = 1.0f;
    float last_phase_ = 0.0f;
};

std::unique_ptr<Effect> volume_shaper_new(float sample_rate);

}  // namespace tovu::daw
