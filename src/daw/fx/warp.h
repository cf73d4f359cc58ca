// "Tovu Warp": a tempo-synchronised beat-repeat and time-warp effect. It
// records its input into a 20-second ring and plays it back through one of
// eight pattern slots, each mapping every moment of a 1-8 beat cycle to a
// moment in the recent past, gated by a rhythmic shape and optionally
// filtered. Drawn curves travel as a configuration text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "daw/fx/effect.h"

namespace tovu::daw {

struct WarpSlot {
    std::array<float, 64> time_table{};
    std::array<float, 64> gate_table{};
    std::uint64_t time_map = 0;
    std::uint64_t gate_shape = 0;
    std::uint64_t length = 2;
    std::uint64_t filter = 0;
    float cut = 0.6f;
};

// Read phase of map `map` at phase p (the drawn table serves map 24).
double warp_time_map(std::uint64_t map, double p, const std::array<float, 64>& table);
// Gain of gate shape `shape` at phase x (the drawn table serves shape 16).
double warp_gate_shape(std::uint64_t shape, double x, const std::array<float, 64>& table);

class WarpEffect final : public Effect {
public:
    static constexpr std::size_t kParamCount = 51;

    explicit WarpEffect(float sample_rate);

    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Tovu Warp"; }
    void set_tempo(double bpm, double beat) override;
    std::vector<float> meters() const override;
    std::vector<double> command(std::string_view name, std::span<const double> numbers,
                                std::string_view text) override;
    std::string query(std::string_view key) const override;

    const WarpSlot& slot(std::size_t i) const { return slots_[i]; }
    std::uint64_t current_slot() const { return current_slot_; }

private:
    struct Eval {
        double t;
        double gate;
    };
    Eval slot_eval(const WarpSlot& s, double x, std::int64_t n) const;
    double param(std::size_t i) const { return params_[i]; }
    void load_config(std::string_view text);
    std::string config_text() const;
    double read_at(const std::vector<float>& buf, double pos) const;

    std::uint64_t fill_active_ = 0, fill_index_ = 0;
    std::vector<float> left_, right_;
    std::array<WarpSlot, 8> slots_{};
    std::uint64_t current_slot_ = 0, target_slot_ = 0, switch_mode_ = 0;
    std::uint64_t write_pos_ = 0;
    double read_pos_ = -1.0, read_inc_ = 1.0, old_read_pos_ = 0.0, old_read_inc_ = 0.0;
    double bpm_ = 120.0, beat_ = 0.0, host_beat_;
    std::int64_t cycle_, beat_index_;
    std::array<float, 2> filter_l_{}, filter_r_{};
    std::array<float, 4> filter_weights_{1.0f, 0.0f, 0.0f, 0.0f};
    float sample_rate_;
    std::array<float, kParamCount> params_{};
    std::uint32_t seed_ = 0;
    float xfade_ = 1.0f, gate_smooth_ = 1.0f, speed_smooth_ = 1.0f, cut_smooth_ = 0.6f, phase_ = 0.0f, speed_ = 1.0f;
    bool hold_ = false;
};

}  // namespace tovu::daw
