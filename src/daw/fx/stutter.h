// "Stutter": a tempo-locked beat repeat. Its own beat clock divides the song
// into steps; a rhythmic pattern, a chance and a seed decide per step
// whether it fires and how: repeat a slice, play it backwards, gate the live
// signal or wind it down like a tape stop.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "daw/fx/effect.h"
#include "daw/fx/tempo_clock.h"

namespace tovu::daw {

struct GateStep {
    bool fire = false;
    unsigned treatment = 0;  // 0 repeat, 1 reverse, 2 gate, 3 tape stop
};

class Stutter final : public Effect {
public:
    explicit Stutter(float sample_rate);
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Stutter"; }
    void set_tempo(double bpm, double beat) override { clock_.set(bpm, beat); }
    // Whether each of the next 16 steps fires, then whether this one does.
    std::vector<float> meters() const override;

    // The decision for step `n`: a pure function of the settings.
    GateStep gate_step(std::int64_t n) const;
    double position() const { return clock_.position; }
    double tempo() const { return clock_.tempo; }
    std::size_t buffer_length() const { return buf_[0].size(); }
    // Slice and fade lengths in samples at the current tempo.
    std::size_t slice_samples() const;
    std::size_t fade_samples() const;

private:
    std::vector<float> buf_[2];
    std::size_t write_ = 0;
    GateStep current_;
    unsigned grid_ = 1, rate_ = 3, mode_ = 0, pattern_ = 0;
    TempoClock clock_;
    std::int64_t step_ = INT64_MIN;
    std::size_t capture_ = 0;
    std::uint64_t since_ = 0;
    double tape_ = 0.0;
    float sample_rate_;
    float chance_ = 0.25f, decay_ = 0.0f, gate_ = 0.5f;
    std::uint32_t seed_ = 0;
    float mix_ = 1.0f;
    float env_ = 0.0f;
    bool held_ = false;
};

class TapeStop final : public Effect {
public:
    explicit TapeStop(float sample_rate);
    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Tape Stop"; }
    // The current speed, 0 stopped .. 1 running.
    std::vector<float> meters() const override { return {speed_}; }

    float speed() const { return speed_; }
    std::size_t buffer_length() const { return buf_[0].size(); }

private:
    std::vector<float> buf_[2];
    float stop_ = 0.0f, time_ = 0.4f, start_ = 0.25f, curve_ = 0.5f, filter_ = 0.5f, mix_ = 1.0f;
    std::size_t write_ = 0;
    double read_ = 0.0;
    float lp_[2] = {};
    float sample_rate_;
    float speed_ = 1.0f;
    float blend_ = 1.0f;
};

std::unique_ptr<Effect> stutter_new(float sample_rate);
std::unique_ptr<Effect> tape_stop_new(float sample_rate);

}  // namespace tovu::daw
