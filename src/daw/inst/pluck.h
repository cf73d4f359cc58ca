// "Tovu Pluck": plucked and struck strings (guitar, harp, koto, sitar-style
// buzz, bass) as waveguides, two slightly detuned strings per voice, through
// a body of resonant modes and twelve sympathetic strings. 23 parameters in
// 0..1 and 26 factory presets; pitch, filters and tuning move at a control
// rate of one update per 16 samples.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "daw/inst/instrument.h"

namespace tovu::daw {

inline constexpr std::size_t kPluckParamCount = 23;
inline constexpr std::size_t kPluckPresetCount = 26;

// What one render call (or note-on) derives from the parameters.
struct PluckSettings {
    float type, tone, hardness, pos, decay_time, damping, stiffness, detune_cents, buzz, vib_depth,
        vib_rate, glide_time, release_time, noise, width;
};

PluckSettings pluck_settings(const std::array<float, kPluckParamCount>& p);

// One waveguide string: a power-of-two delay line with a fractional
// all-pass, a two-point damping filter, dispersion all-passes and a bridge
// buzz limiter in its loop.
struct StringLine {
    std::vector<float> buffer;
    std::uint64_t mask = 0;
    std::uint64_t write_pos = 0;
    std::uint64_t delay_int = 10;
    std::uint64_t stages = 0;
    float frac_coef = 0.0f;
    float damp_g = 1.0f;
    float disp_coef = 0.0f;
    float loop_gain = 0.99f;
    float buzz_decay = 0.99f;
    float frac_x1 = 0.0f, frac_y1 = 0.0f, damp_prev = 0.0f;
    float disp_state[3] = {0.0f, 0.0f, 0.0f};
    float buzz_env = 0.0f;
};

// Sets the loop of `line` to sound at `frequency` and decay as the settings
// and the release time (0: none) ask.
void tune_pluck_string(StringLine& line, float frequency, float sample_rate, const PluckSettings& s,
                      float release_time);

class TovuPluck final : public Instrument {
public:
    TovuPluck(float sample_rate, std::size_t voices = 20);

    void note_on(std::uint8_t key, float velocity) override;
    void note_on_expr(std::uint8_t key, float velocity, float pan, float cutoff, float reso) override;
    void note_on_lyric(std::uint8_t key, float velocity, float pan, float cutoff, float reso,
                       std::string_view lyric, float length) override;
    void note_off(std::uint8_t key) override;
    void note_bend(std::uint8_t key, float semitones) override;
    void note_pressure(std::uint8_t key, float value) override;
    void note_timbre(std::uint8_t key, float value) override;
    void all_notes_off() override;
    void render(std::span<float> block) override;

    ParamViews params() const override;
    void set_param(std::string_view name, float value) override;
    std::optional<float> get_param(std::string_view name) const override;
    std::string_view name() const override { return "Tovu Pluck"; }
    std::span<const std::string_view> preset_names() const override;
    void load_preset(std::string_view name) override;
    bool randomize(std::uint32_t seed) override;
    std::vector<float> plot(std::string_view what, unsigned points) const override;

    std::size_t active_voices() const;
    float sample_rate() const { return sample_rate_; }
    std::size_t line_capacity() const { return capacity_; }
    // The strum delay (samples) still ahead of voice i.
    std::uint32_t strum_delay(std::size_t i) const { return voices_[i].strum_delay; }
    // Sympathetic string frequencies, as tuned (Hz).
    std::array<float, 12> resonator_frequencies() const { return res_freq_; }

private:
    struct BodyFilter {
        float b0 = 0.0f, a1 = 0.0f, a2 = 0.0f, s1 = 0.0f, s2 = 0.0f;
    };
    struct Resonator {
        float g = 0.0f, c = 0.0f, r2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };
    struct Voice {
        StringLine line_a, line_b;
        std::uint64_t stamp = 0;
        float last_a = 0.0f, last_b = 0.0f;
        std::uint32_t strum_delay = 0;
        float velocity = 0.0f;
        float gain_l = 1.0f, gain_r = 1.0f;
        float note = 60.0f, glide_note = 60.0f;
        float attack_bend = 0.0f, tone_offset = 0.0f;
        std::uint32_t age = 0, ctrl_countdown = 0;
        float vib_phase = 0.0f;
        float tone_state = 0.0f, tone_coef = 1.0f;
        float dc_prev_in = 0.0f, dc_out = 0.0f;
        float env = 0.0f, noise_env = 0.0f, noise_decay = 0.0f;
        std::uint32_t rng = 1;
        float bend_target = 0.0f, bend = 0.0f, pressure = 0.0f, timbre = 0.5f;
        bool active = false, released = false, started = false, fresh = false;
        std::uint8_t key = 0;
    };

    void retune();
    void pluck(Voice& v, const PluckSettings& s);
    void control_update(Voice& v, const PluckSettings& s);
    void output_stage(const float* dry_l, const float* dry_r, std::size_t frames, float* out);

    std::vector<Voice> voices_;
    std::vector<float> scratch_a_, scratch_b_;
    std::uint64_t note_counter_ = 0;
    std::array<BodyFilter, 5> body_left_{}, body_right_{};
    std::array<Resonator, 12> resonators_{};
    std::array<float, 12> res_freq_{};
    float sample_rate_;
    std::size_t capacity_;
    std::array<float, kPluckParamCount> params_{};
    std::uint32_t rng_ = 0x12345678u;
    float since_last_note_ = 1e9f;
    std::uint32_t strum_index_ = 0;
    float last_key_ = 60.0f;
    std::array<float, 5> body_gain_{};
    bool held_ = false;
    std::uint8_t held_key_ = 0;
};

// The factory presets, in table order: names and the 23 values each.
std::span<const std::string_view> pluck_parameter_names();
const std::array<float, kPluckParamCount>& pluck_preset_values(std::size_t index);

}  // namespace tovu::daw
