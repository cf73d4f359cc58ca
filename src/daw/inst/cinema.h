// "Tovu Cinema" (kind "cinema"): cinematic effects played from notes, such
// as risers, downlifters, impacts, whooshes, sub drops, brass stacks,
// reversed swells, lasers, glitches, tape stops and drones. One note starts
// one effect voice whose engine, length and character come from 26
// parameters; 41 presets set them.
//
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "daw/dsp/reverb_core.h"
#include "daw/inst/instrument.h"

namespace tovu::daw {

struct CinemaRamp {
    float current = 0.0f, target = 0.0f, step = 0.0f;
};

struct CinemaDrift {
    float value = 0.0f, target = 0.0f;
    std::uint32_t countdown = 0;
};

struct CinemaGrain {
    float phase = 0.0f, increment = 0.0f;
    std::uint32_t age = 0, length = 0;
    float pan = 0.0f;
    bool active = false;
};

struct CinemaVoice {
    std::array<float, 16> phases{};
    std::array<std::array<float, 2>, 6> filters{};  // state-variable filter states
    float lfo_phase = 0.0f;
    float smooth = 0.0f;
    std::array<CinemaDrift, 6> drift{};
    float held = 0.0f;
    std::uint32_t glitch_countdown = 0;
    float glitch_increment = 0.0f, glitch_amplitude = 0.0f;
    std::uint32_t hold_period = 0;
    std::uint8_t glitch_mode = 0;
    float grain_timer = 0.0f;
    std::array<CinemaGrain, 8> grains{};
    std::array<float, 2> dc{};
    std::uint32_t silence = 0;
    unsigned engine = 0;
    float velocity = 0.0f;
    std::uint32_t age = 0;
    float duration = 1.0f;  // samples
    float envelope = 1.0f;
    float release_factor = 1.0f;
    float fade = 0.0f;
    CinemaRamp bend, pressure;
    // The pitch kept with the exponent it was worked out from (its bits):
    // most frames' bend holds, and the power then gives the same value.
    float pitch_of = 0.0f, pitch_hz = 0.0f;
    bool pitch_known = false;
    std::uint32_t random_state = 1;
    float bit_depth = 16.0f;
    std::uint8_t key = 60;
    bool active = false;
    bool gate = false;
};

class Cinema final : public Instrument {
public:
    static constexpr int kParamCount = 26;
    static constexpr int kVoices = 8;

    explicit Cinema(float sample_rate);

    void note_on(std::uint8_t key, float velocity) override;
    // The last argument is the note's sounding length in samples.
    void note_on_lyric(std::uint8_t key, float velocity, float pan, float cutoff, float reso,
                       std::string_view lyric, float length) override;
    void note_off(std::uint8_t key) override;
    void note_bend(std::uint8_t key, float semitones) override;
    void note_pressure(std::uint8_t key, float pressure) override;
    void all_notes_off() override;
    void set_tempo(double bpm) override;
    void render(std::span<float> block) override;

    ParamViews params() const override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Tovu Cinema"; }
    std::span<const std::string_view> preset_names() const override;
    std::vector<PresetEntry> preset_entries() const override;
    void load_preset(std::string_view name) override;
    std::string preset_info(std::string_view name) const override;
    std::string query(std::string_view key) const override;
    std::vector<float> plot(std::string_view view, unsigned points) const override;
    bool randomize(std::uint32_t seed) override;

    // Starts an effect; a hint above 16 samples is the note's own length.
    void start_note(std::uint8_t key, float velocity, float length_hint);
    unsigned engine_index() const;
    const CinemaVoice& voice(int i) const { return voices_[i]; }
    const std::string& stored_preset() const { return preset_; }
    float tempo() const { return tempo_; }
    std::uint32_t note_counter() const { return note_counter_; }

private:
    std::pair<float, float> voice_frame(CinemaVoice& v);
    std::pair<float, float> sweep_engine(CinemaVoice& v, float t, float f);
    std::pair<float, float> impact(CinemaVoice& v, float f);
    std::pair<float, float> braam(CinemaVoice& v, float t, float f);
    std::pair<float, float> reverse(CinemaVoice& v, float t, float f);
    std::pair<float, float> glitch(CinemaVoice& v, float t, float f);
    std::pair<float, float> ambience(CinemaVoice& v, float f);

    ReverbCore reverb_;
    // A block's mix into the tank and what comes out of it, per frame.
    std::vector<float> tank_in_, tank_out_;
    float last_space_ = -1.0f;
    float last_tail_ = -1.0f;
    // The grit stage's normalising level and step for the block's setting.
    float grit_norm_ = 1.0f, grit_step_ = 1.0f;
    std::array<CinemaVoice, kVoices> voices_{};
    std::string preset_;
    std::array<float, kParamCount> params_{};
    float sample_rate_;
    float tempo_ = 120.0f;
    std::uint32_t note_counter_ = 0;
};

// The eleven engine names, "riser" first.
std::span<const std::string_view> cinema_engine_names();

// round(engine * 10) half away from zero, NaN and negatives 0, at most 10.
unsigned cinema_engine_index(float engine);

}  // namespace tovu::daw
