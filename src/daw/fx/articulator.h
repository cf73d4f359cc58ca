// "Articulator": chops a sustained sound into rhythmic notes. A 16-step
// pattern locked to the song's tempo opens and closes a gate and retriggers
// two short envelopes; they, a tempo-synced LFO and an input follower move
// the cutoff of a driven resonant filter.
#pragma once

#include <cstdint>
#include <memory>

#include "daw/fx/effect.h"
#include "daw/fx/tempo_clock.h"

namespace tovu::daw {

class Articulator final : public Effect {
public:
    explicit Articulator(float sample_rate) : sample_rate_(sample_rate) {}
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Articulator"; }
    void set_tempo(double bpm, double beat) override { clock_.set(bpm, beat); }
    // Cutoff, gate, LFO, follower, punch, step / 16, then the 16 step levels.
    std::vector<float> meters() const override;
    // "patterns": every pattern name, "|"-joined; "pattern": the current one.
    std::string query(std::string_view key) const override;

    unsigned pattern() const { return pattern_; }
    unsigned mode() const { return mode_; }
    double position() const { return clock_.position; }
    float gate_level() const { return gate_level_; }

private:
    float s_[2][2] = {};   // first stage per channel
    float s2_[2][2] = {};  // second stage (four-pole mode)
    unsigned mode_ = 0, rate_ = 4, shape_ = 0, pattern_ = 3, steps_ = 3;
    std::int64_t last_step_ = INT64_MIN;
    TempoClock clock_;
    std::int64_t last_cycle_ = INT64_MIN;
    unsigned current_step_ = 0;
    float sample_rate_;
    float cutoff_ = 0.62f, res_ = 0.3f, drive_ = 0.12f, env_ = 0.0f, follow_ = 0.4f, lfo_ = 0.0f;
    float gate_ = 0.8f, length_ = 0.6f, smooth_ = 0.25f, swing_ = 0.0f, accent_ = 0.5f, punch_ = 0.3f, pluck_ = 0.0f;
    float follower_ = 0.0f, gate_level_ = 1.0f, punch_env_ = 0.0f, pluck_env_ = 0.0f;
    std::uint32_t random_ = 0x12345678u;
    float held_ = 0.0f;
    float meter_[5] = {};
};

}  // namespace tovu::daw
