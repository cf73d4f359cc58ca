// "Tovu Zarad" (kind "growl"): an eight-voice synthesizer for bass music.
// Per voice a unison wavetable oscillator with a second oscillator, noise,
// a four-operator FM section and a sine sub, then filter or vowel filter,
// talk formants, comb, frequency shifter, fold, drive and crush; after the
// voices a widener, a tempo-synced delay, a three-band compressor, tone and
// width stages, a reverb and a peak limiter. The whole sound is one patch
// of 287 values in 0..1 (names in param_names.h); its 141 factory presets
// come from the bank text built into the program from
// instruments/"zarad_presets.tovu".
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/dsp/dc_blocker.h"
#include "daw/inst/instrument.h"
#include "daw/patch/voice_bank.h"
#include "daw/wavetable/wavetable.h"

namespace tovu::daw {

class CombReverb;

inline constexpr std::size_t kGrowlParams = 287;
inline constexpr std::size_t kGrowlLfoBase = 33;
inline constexpr std::size_t kGrowlDepthBase = 113;
inline constexpr std::size_t kGrowlTalkSteps = 233;
inline constexpr int kGrowlVoices = 8;

using GrowlPatch = std::vector<float>;

// The 287 defaults.
GrowlPatch growl_patch_default();

// Applied depth for each of the 16 target letters "pwfcqvdanrkosiey" and a
// step count 1..4.
float growl_step_depth(unsigned target, unsigned steps);
// round(v * 8 - 4) (halves away from zero), the signed step a depth encodes.
int growl_depth_step(float v);

// The four built-in tables: [table][frame][level] cycles of 2048 samples,
// levels keeping 32, 16, 8, 4, 2 and 1 harmonics.
struct GrowlTables {
    std::array<std::array<std::array<std::vector<float>, 6>, 2>, 4> cycles;
};
const GrowlTables& growl_builtin_tables();

// The factory bank read from the instruments folder on first use (empty
// when the file is missing).
std::span<const BankPreset> growl_factory_bank();

// Writes one LFO's header values and 16 points; shapes 5 and 6 draw from
// `state` (xorshift32).
void growl_set_lfo_shape(GrowlPatch& patch, unsigned lfo, unsigned length, float interpolation,
                         bool loop, bool trig, unsigned shape, std::uint32_t& state);

struct GrowlSvf {
    float s1 = 0.0f, s2 = 0.0f;
};
struct GrowlAllpass {
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};

struct GrowlVoice {
    std::vector<float> comb;
    std::size_t comb_w = 0;
    float comb_s = 0.0f;
    float amp = 0.0f, env = 0.0f;
    std::uint8_t amp_stage = 0, env_stage = 0;  // 0 idle, 1 attack, 2 decay, 3 sustain, 4 release
    std::uint64_t age = 0;
    float pitch = 48.0f, target = 48.0f, velocity = 0.8f;
    std::array<float, 9> uni{0.0f, 0.31f, 0.67f, 0.13f, 0.52f, 0.88f, 0.24f, 0.71f, 0.45f};
    float b_phase = 0.0f, sub_phase = 0.0f, sync_phase = 0.0f;
    std::array<float, 4> fm_phase{};
    float fm_h1 = 0.0f, fm_h2 = 0.0f, fm_prev = 0.0f;
    std::uint32_t noise = 1;
    GrowlSvf filt;
    std::array<GrowlSvf, 3> vowel{}, talk{};
    std::array<GrowlSvf, 2> mb{};
    GrowlSvf aa;
    bool coef_valid = false;
    float filt_g = 0.1f, filt_k = 1.0f;
    std::array<float, 3> vowel_g{}, talk_g{};
    float vowel_k = 0.2f, talk_k = 0.2f;
    std::array<GrowlAllpass, 4> ap_a{}, ap_b{};
    float ap_delay = 0.0f;
    double shift_phase = 0.0;
    float drive_prev = 0.0f, shaped_prev = 0.0f;
    float dc1_x = 0.0f, dc1_y = 0.0f, dc2_x = 0.0f, dc2_y = 0.0f;
    std::uint32_t crush_count = 0;
    float crush_held = 0.0f;
    float since = 10.0f;
    float bend = 0.0f, bend_target = 0.0f, bend_ramp = 0.0f;
    float pressure = 0.0f, pressure_target = 0.0f, pressure_ramp = 0.0f;
    float timbre = 0.5f, timbre_target = 0.5f, timbre_ramp = 0.0f;
    float sub_gain = 1.0f;
    // The last table position and note with what they gave, reused while
    // they do not move.
    float last_pos = -1.0f, pos_c0 = 1.0f, pos_c1 = 0.0f;
    float last_note = -1000.0f, note_hz = 0.0f;
    bool gate = false;
    bool first_bend = true, first_pressure = true, first_timbre = true;
    std::uint8_t key = 0;

    GrowlVoice(float sample_rate, unsigned index);
};

class Zarad final : public Instrument {
public:
    explicit Zarad(float sample_rate);
    ~Zarad() override;

    void note_on(std::uint8_t key, float velocity) override;
    void note_on_expr(std::uint8_t key, float velocity, float pan, float cutoff,
                      float reso) override;
    void note_on_lyric(std::uint8_t key, float velocity, float pan, float cutoff, float reso,
                       std::string_view lyric, float length) override;
    void note_off(std::uint8_t key) override;
    void note_bend(std::uint8_t key, float semitones) override;
    void note_pressure(std::uint8_t key, float value) override;
    void note_timbre(std::uint8_t key, float value) override;
    void all_notes_off() override;
    void skip_frames(std::uint64_t frames) override;
    void render(std::span<float> block) override;

    ParamViews params() const override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Tovu Zarad"; }
    std::span<const std::string_view> preset_names() const override;
    void load_preset(std::string_view name) override;
    std::vector<double> command(std::string_view name, std::span<const double> numbers,
                                std::string_view text) override;
    std::string query(std::string_view key) const override;
    std::optional<float> get_param(std::string_view name) const override;
    std::vector<float> plot(std::string_view what, unsigned points) const override;
    OwnedParams params_owned() const override;
    void set_params(std::span<const OwnedParam> pairs) override;
    bool randomize(std::uint32_t seed) override;

    // Rewrites the patch from a style (0 "wobble" .. 9 "vox"; none: drawn
    // from the seed) and a seed; answers the style used.
    unsigned growl_patch(std::uint32_t seed, std::optional<unsigned> style);

    float param(std::size_t index) const { return patch_[index]; }
    const GrowlVoice& voice(int i) const { return voices_[static_cast<std::size_t>(i)]; }
    std::span<const float> applied_depths() const { return depths_; }
    bool matrix_dirty() const { return matrix_dirty_; }
    float lfo_value(int k) const { return lfo_value_[static_cast<std::size_t>(k)]; }
    double lfo_clock(int k) const { return lfo_clock_[static_cast<std::size_t>(k)]; }
    double talk_clock() const { return talk_clock_; }
    float talk_vowel() const { return talk_vowel_; }
    std::uint32_t idle_frames() const { return idle_; }
    float limiter_gain() const { return limiter_gain_; }
    const WavetablePtr& user_table() const { return user_table_; }
    bool mono() const;

private:
    struct Frame;
    void update_matrix();
    void reset_patch(std::span<const std::pair<std::string, float>> pairs);
    void reset_lfo_clocks();
    void release_voice(GrowlVoice& v);
    void step_clocks(double beats_per_frame, float r_cents);
    void step_talk(double beats_per_frame);
    void compute_lfo_values();
    void voice_frame(std::size_t index, const Frame& fr, float& out_l, float& out_r);
    float voice_sources(GrowlVoice& v, const Frame& fr, const std::array<float, 16>& sum, float f,
                        float& sub);
    float voice_shape(GrowlVoice& v, const Frame& fr, const std::array<float, 16>& sum, float f,
                      float x);
    void output_frame(const Frame& fr, float& l, float& r);

    GrowlPatch patch_;
    std::vector<std::pair<std::uint8_t, float>> held_;
    std::vector<GrowlVoice> voices_;
    std::array<std::vector<float>, 2> wide_lines_;
    std::size_t wide_w_ = 0;
    std::vector<float> delay_line_;
    std::size_t delay_w_ = 0;
    float delay_lp_ = 0.0f;
    std::unique_ptr<CombReverb> reverb_;
    std::vector<float> send_, dry_, gains_, wet_copy_;
    std::array<float, 112> depths_{};
    bool matrix_dirty_ = true;
    std::array<double, 4> lfo_clock_{};
    std::array<float, 4> lfo_value_{};
    std::array<float, 16> sums_{};
    double talk_clock_ = 0.0;
    float talk_vowel_ = 0.0f;
    // OTT: [channel][lo, mid] filters, tracked levels, target and smoothed gains.
    std::array<std::array<GrowlSvf, 2>, 2> ott_filt_{};
    std::array<float, 3> ott_level_{}, ott_target_{1.0f, 1.0f, 1.0f}, ott_gain_{1.0f, 1.0f, 1.0f};
    std::uint64_t ott_count_ = 0;
    std::array<float, 2> tilt_lp_{}, air_lp_{};
    std::array<float, 2> mono_lp_{};
    std::array<DcBlocker, 2> out_dc_{};
    float limiter_gain_ = 1.0f;
    float time_ = 0.0f;
    std::uint32_t idle_ = 0;
    std::atomic<int> newest_{0};
    std::uint64_t note_counter_ = 0;
    std::uint64_t frame_count_ = 0;
    WavetablePtr user_table_;
    float sample_rate_;
};

}  // namespace tovu::daw
