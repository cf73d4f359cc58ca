// "Tovu Rodiv E" (kind "synth"): the hybrid polyphonic synthesizer. A voice
// mixes a morphing waveform pair, an additive oscillator of up to 16
// partials, a two-operator FM pair, a plucked string and a noise click,
// shapes them through a vowel formant stage and a resonant multi-mode filter,
// and adds breath noise. Every sound setting is one of 47 named parameters.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "daw/inst/instrument.h"

namespace tovu::daw {

// sin(2 pi p) by a parabola with one correction term; every oscillator and
// the LFO use it.
float fastsin(float p);

// A four-times iterated state-variable filter with a cached coefficient.
struct SynthXFilter {
    float low = 0.0f;
    float band = 0.0f;
    float cached_cutoff = -1.0f;
    float cached_rate = 0.0f;
    float coeff = 0.0f;
    std::uint8_t mode = 0;  // 0 low-pass, 1 high-pass, 2 band-pass
};
float synth_x_filter(SynthXFilter& f, float x, float cutoff, float sample_rate, float damping);

enum class EnvStage : std::uint8_t { Attack = 0, Decay = 1, Sustain = 2, Release = 3, Idle = 4 };

// An expression value moving linearly to its target over one block.
struct ExprRamp {
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
};

struct SynthXVoice {
    std::vector<float> line;  // the string's delay line
    // Main left, main right, F1 left, F2 left, F1 right, F2 right, breath.
    std::array<SynthXFilter, 7> filters{};
    float amp_level = 0.0f;
    EnvStage amp_stage = EnvStage::Idle;
    float fenv_level = 0.0f;
    EnvStage fenv_stage = EnvStage::Idle;
    float phase_main = 0.0f;
    float phase_detuned = 0.0f;
    std::array<float, 16> partial_phase{};
    std::uint64_t serial = 0;
    std::uint64_t write_index = 0;
    float velocity = 0.0f;
    float target_hz = 0.0f;
    float glide_hz = 0.0f;  // 0: no glide in progress
    float fm_mod_phase = 0.0f;
    float fm_car_phase = 0.0f;
    float pan = 0.0f;
    float cutoff = 0.5f;
    float reso = 0.5f;
    float age = 0.0f;  // seconds since note on
    float pitch_env = 1.0f;
    float click_env = 1.0f;
    float loop_state = 0.0f;
    ExprRamp bend{0.0f, 0.0f, 0.0f};
    ExprRamp pressure{0.0f, 0.0f, 0.0f};
    ExprRamp timbre{0.5f, 0.5f, 0.0f};
    bool held = false;
    bool string_excited = false;
    bool fresh = false;
    std::uint8_t key = 0;
};

struct SynthXScratch;

class SynthX final : public Instrument {
public:
    static constexpr int kParamCount = 47;
    static constexpr int kVoices = 16;

    explicit SynthX(float sample_rate);
    ~SynthX() override;

    void note_on(std::uint8_t key, float velocity) override;
    void note_on_expr(std::uint8_t key, float velocity, float pan, float cutoff,
                      float reso) override;
    void note_on_lyric(std::uint8_t key, float velocity, float pan, float cutoff, float reso,
                       std::string_view lyric, float length) override;
    void note_off(std::uint8_t key) override;
    void note_bend(std::uint8_t key, float semitones) override;
    void note_pressure(std::uint8_t key, float pressure) override;
    void note_timbre(std::uint8_t key, float timbre) override;
    void all_notes_off() override;
    void render(std::span<float> block) override;

    ParamViews params() const override;
    // Non-finite values and unknown names are ignored; others are clamped to 0..1.
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Tovu Rodiv E"; }
    std::span<const std::string_view> preset_names() const override;
    // Back to "Init Saw", then the named preset's changes (unknown: Init Saw).
    void load_preset(std::string_view name) override;

    // The stored value (times in seconds, the filter mode as its byte).
    float stored(std::string_view name) const;
    const SynthXVoice& voice(int i) const { return voices_[i]; }
    std::uint64_t last_voice() const { return last_voice_; }
    std::uint8_t filter_mode() const { return filter_mode_; }

private:
    void reset_to_init();
    void excite_string(SynthXVoice& v);
    float noise();  // one xorshift32 draw in [0, 1)
    void update_block_constants();
    void render_chunk(float* out, std::size_t frames);

    std::array<float, kParamCount> p_{};
    std::uint8_t filter_mode_ = 0;
    float fenv_release_ = 0.25f;  // seconds; no parameter reaches it
    std::array<SynthXVoice, kVoices> voices_;
    std::uint64_t note_counter_ = 0;
    std::uint64_t last_voice_ = 0;
    float sample_rate_;
    std::uint32_t noise_state_ = 7;
    float lfo_phase_ = 0.0f;
    // Settings-derived constants and per-block work buffers of the render;
    // the constants are remade only after a setting changed.
    std::unique_ptr<SynthXScratch> scratch_;
    bool constants_stale_ = true;
};

// The display names of the 47 parameters, in reporting order.
std::span<const std::string_view> synth_x_param_names();

}  // namespace tovu::daw
