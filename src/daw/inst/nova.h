// "Tovu Zori" (kind "nova"): the workstation's wavetable synthesizer. Three
// wavetable oscillators with up to 16 unison voices and two warps each, a
// sub oscillator, a noise source, two filters of 14 types, four envelopes,
// four LFOs, two random sources, a 32-slot modulation matrix, 20 voices in
// poly, mono or legato mode with glide, and a rack of twelve effects whose
// order is itself a parameter. The whole sound is one vector of 508 values
// in 0..1 laid out by nova_layout(); 100 factory presets come with it.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "daw/dsp/dc_blocker.h"
#include "daw/inst/instrument.h"
#include "daw/inst/nova_layout.h"
#include "daw/inst/voice_split.h"
#include "daw/wavetable/wavetable.h"

namespace tovu::daw {

class NovaFx;

// A setting the control update derives from one value, kept with the bits
// of that value and derived again only when they change (or always, when
// `reuse` is off): a held setting costs no transcendental call and has the
// very bits a fresh derivation gives.
struct NovaHeld {
    std::uint32_t from = 0;
    float value = 0.0f;
    bool ready = false;
    template <class Derive>
    float get(float in, bool reuse, Derive&& derive) {
        const std::uint32_t b = std::bit_cast<std::uint32_t>(in);
        if (!reuse || !ready || b != from) {
            value = derive(in);
            from = b;
            ready = true;
        }
        return value;
    }
};

// The running state of one stereo filter of a voice.
struct NovaFilterState {
    std::vector<float> line1, line2;  // comb and flange rings (left, right)
    std::array<float, 12> svf{};      // three stages x (ic1, ic2) x two channels
    std::array<float, 8> ladder{};    // four poles x two channels
    std::array<float, 2> ladder_out{};
    std::array<float, 12> phaser{};   // six stages x two channels
    std::array<float, 2> phaser_out{};
    std::array<float, 2> comb_damp{};
    std::uint64_t index = 0;
    void clear();
};
// Rings of the smallest power of two at least floor(sample_rate / 12)
// (one value below 2).
NovaFilterState nova_filter_state_new(float sample_rate);

// The coefficients of one trapezoidal stage at g with damping k.
struct NovaStageCoeffs {
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 0.0f;
};
NovaStageCoeffs nova_stage_coeffs(float g, float k);

struct NovaFilterSettings {
    std::uint64_t type = 1;
    std::array<float, 6> ap{};
    float g = 0.1f, k = 1.4f, drive = 1.0f, fat = 0.0f, mix = 1.0f;
    float delay = 1.0f, feedback = 0.0f, damp = 1.0f, G = 0.1f, res = 0.0f;
    std::array<float, 3> fg{}, fw{};
    std::uint8_t enabled = 0;
    // The main, Butterworth and notch stages at g, as nova_filter_prepare
    // takes them from g and k.
    std::array<NovaStageCoeffs, 3> stages{};
};

// One sample of a stereo pair through a filter, in place, its stages taken
// from g and k.
void nova_filter_process(const NovaFilterSettings& s, NovaFilterState& st, float& left, float& right);
// Takes the stages of g and k into `stages`, once where they hold.
void nova_filter_prepare(NovaFilterSettings& s);
// The same sample with the stages nova_filter_prepare took.
void nova_filter_process_prepared(const NovaFilterSettings& s, NovaFilterState& st, float& left, float& right);

// One trapezoidal stage with prepared coefficients: low and band of input x,
// state s[0] = ic1, s[1] = ic2, put to rest where it stops being finite.
[[gnu::always_inline]] inline void nova_stage_run(const NovaStageCoeffs& c, float x, float* s, float& lp, float& bp) {
    const float t = x - s[1];
    bp = c.a1 * s[0] + c.a2 * t;
    lp = s[1] + c.a2 * s[0] + c.a3 * t;
    const float n1 = 2.0f * bp - s[0], n2 = 2.0f * lp - s[1];
    if (std::isfinite(n1) && std::isfinite(n2)) {
        s[0] = n1;
        s[1] = n2;
    } else {
        s[0] = s[1] = 0.0f;
    }
}

// nova_filter_process_prepared, with the plain 12 dB low-pass (no drive,
// no fat: the pads' filter) run inline, as that filter's case runs it: the
// voice loop takes it once a voice a frame.
[[gnu::always_inline]] inline void nova_filter_sample(const NovaFilterSettings& s, NovaFilterState& st, float& left,
                                                      float& right) {
    if (s.type != 0 || s.drive > 1.001f || s.fat > 0.001f) {
        nova_filter_process_prepared(s, st, left, right);
        return;
    }
    float* chans[2] = {&left, &right};
    for (int ch = 0; ch < 2; ++ch) {
        const float x = *chans[ch];
        float lp, bp;
        nova_stage_run(s.stages[0], x, st.svf.data() + ch * 6, lp, bp);
        *chans[ch] = x + (lp - x) * s.mix;
    }
}

struct NovaOscSettings {
    std::uint64_t unison = 1;
    std::array<float, 16> inc{}, gain_l{}, gain_r{};
    std::uint64_t mip = 0;
    std::array<std::uint64_t, 2> warp{};
    std::array<float, 2> amount{};
    std::uint64_t fm_src = 0, route = 0;
    float position = 0.0f;
    std::uint8_t enabled = 0;
    // Derived by the control update and kept while their inputs hold: the
    // copies' detune ratios (from the copy count, the curve and the detune)
    // and pan gains (from the count, the width and the pan), and the pitch.
    std::array<float, 16> ratio{}, pan_cos{}, pan_sin{};
    float max_ratio = 1.0f;
    std::uint64_t ratio_count = 0, pan_count = 0;  // 0: not derived yet
    std::uint32_t ratio_curve = 0, ratio_detune = 0, pan_width = 0, pan_at = 0;
    NovaHeld freq{};
};

struct NovaEnvState {
    float time = 0.0f, level = 0.0f, start = 0.0f;
    std::uint8_t stage = 0;
    // attack, hold, decay, sustain, release, attack curve, decay curve, release curve
    std::array<float, 8> set{0.001f, 0.0f, 0.1f, 1.0f, 0.1f, 1.0f, 1.0f, 1.0f};
    // The attack, decay and release times and the three curves as derived.
    std::array<NovaHeld, 6> held{};
};

struct NovaLfoState {
    float phase = 0.0f, held = 0.0f, next = 0.0f, out = 0.0f;
    std::uint8_t finished = 0;
};

struct NovaRandomState {
    float phase = 0.0f, value = 0.0f, target = 0.0f;
};

// Each voice on cache lines of its own: the voices of one instrument may
// render on different threads at once.
struct alignas(64) NovaVoice {
    std::uint8_t active = 0, held = 0, stolen = 0, key = 60;
    std::uint64_t serial = 0;
    std::array<NovaEnvState, 4> env{};
    float velocity = 0.0f, pitch = 60.0f, glide_start = 60.0f, glide_target = 60.0f, glide_progress = 1.0f,
          glide_time = 0.0f;
    float bend = 0.0f, bend_target = 0.0f, bend_step = 0.0f;
    float pressure = 0.0f, pressure_target = 0.0f, pressure_step = 0.0f;
    float timbre = 0.5f, timbre_target = 0.5f, timbre_step = 0.0f;
    float age = 0.0f;
    std::array<float, 48> phases{};
    std::array<NovaLfoState, 4> lfo{};
    std::array<NovaRandomState, 2> random{};
    std::uint64_t countdown = 0;
    float fade = 1.0f;
    std::uint32_t rng = 1;
    std::array<NovaOscSettings, 3> osc{};
    // sub: shape 0 off, 1 sine, 2 triangle, 3 square, 4 saw
    std::uint64_t sub_shape = 0, sub_route = 3;
    float sub_inc = 0.0f, sub_level = 0.0f, sub_pan = 0.0f, sub_phase = 0.0f;
    std::uint64_t noise_type = 0, noise_route = 0;
    float noise_level = 0.0f, noise_pan = 0.0f, noise_color = 0.0f, noise_inc = 0.0f;
    std::array<float, 7> pink{};
    float brown = 0.0f, digital_count = 0.0f, digital_value = 0.0f, noise_y = 0.0f;
    std::array<float, 6> metal{};
    std::array<NovaFilterSettings, 2> filter{};
    std::array<NovaFilterState, 2> filter_state;
    std::array<float, 2> cutoff{-1.0f, -1.0f};
    // Per filter: its cutoff's curve, key tracking and prewarped coefficient
    // as derived; the LFO and random rates, the sub's and the noise's steps.
    std::array<std::array<NovaHeld, 3>, 2> filter_held{};
    std::array<NovaHeld, 4> lfo_rate{};
    std::array<NovaHeld, 2> random_rate{};
    NovaHeld sub_freq{}, noise_freq{};
    std::uint64_t oversample = 1;
    std::array<std::array<float, 32>, 6> decim{};
    std::array<std::uint8_t, 6> decim_pos{};
    std::array<float, 2> dc{};
    std::array<float, kNovaSources> sources{};
    std::vector<float> mod;  // one offset per destination
    std::array<float, 5> feedback{};
    float amp_gain = 1.0f;
};

// A voice at rest for a sample rate, with `values` modulation offsets.
NovaVoice nova_voice_new(float sample_rate, std::size_t values, std::uint32_t seed);

struct NovaModSlot {
    std::uint64_t source = 0, destination = 0;
    float amount = 0.0f, curve = 1.0f;
    bool bipolar = false;
    std::uint64_t aux = 0;
};

// Entry j of `count` takes value floor(j * (n - 1) / max(count - 1, 1)).
std::vector<float> stretch_plot(std::span<const float> values, std::size_t count);

// What a voice reads of the instrument while it renders a block: the
// tempo, the free-running LFO phases, and the values and modulation slots
// as that block found them.
struct NovaClock {
    float tempo = 120.0f;
    std::array<float, 4> lfo_phase{};
    const float* params = nullptr;  // the instrument's values as the block found them
    std::span<const NovaModSlot> slots{};
};

// One sample of a table: frame blend by position, level min(level, 8),
// linear read at the phase.
float wavetable_frame_sample(const Wavetable& table, float position, std::size_t level, float phase);

class TovuNova final : public Instrument, public VoiceSplit {
public:
    static constexpr int kVoices = 20;

    explicit TovuNova(float sample_rate);
    ~TovuNova() override;

    void note_on(std::uint8_t key, float velocity) override;
    void note_on_expr(std::uint8_t key, float velocity, float, float, float) override { note_on(key, velocity); }
    void note_on_lyric(std::uint8_t key, float velocity, float, float, float, std::string_view, float) override {
        note_on(key, velocity);
    }
    void note_off(std::uint8_t key) override;
    void note_bend(std::uint8_t key, float semitones) override;
    void note_pressure(std::uint8_t key, float value) override;
    void note_timbre(std::uint8_t key, float value) override;
    void all_notes_off() override;
    void set_tempo(double bpm) override;
    void skip_frames(std::uint64_t frames) override { advance_idle(frames); }
    void render(std::span<float> block) override;

    ParamViews params() const override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Tovu Zori"; }
    std::span<const std::string_view> preset_names() const override;
    std::string patch_name() const override { return preset_name_; }
    void load_preset(std::string_view name) override;
    std::string preset_info(std::string_view name) const override;
    std::vector<PresetEntry> preset_entries() const override;
    std::vector<double> command(std::string_view name, std::span<const double> numbers,
                                std::string_view text) override;
    std::string query(std::string_view key) const override;
    std::optional<float> get_param(std::string_view name) const override;
    std::vector<float> plot(std::string_view key, unsigned points) const override;
    OwnedParams params_owned() const override;
    void set_params(std::span<const OwnedParam> pairs) override;
    bool randomize(std::uint32_t seed) override;

    void advance_idle(std::uint64_t frames);

    // A split run renders the voices apart in poly mode when the amplifier's
    // release is not modulated: a voice's end then follows from the note
    // events alone. Otherwise the run renders piece by piece as it comes.
    void split_begin(std::size_t run_samples) override;
    void split_render(std::size_t g) override;
    std::span<const float> split_output(std::size_t g, std::size_t piece) const override;
    void split_add(std::size_t piece, std::span<float> out) override;
    void split_end() override;
    bool split_follows_values() const override { return true; }
    bool split_wanted() const override { return split_possible(); }
    bool split_streams() const override { return true; }
    // Whether the split run under way renders the voices apart.
    bool split_apart() const { return splitting_ && prepared_ && apart_; }

    // Read access for tests and tools.
    std::span<const float> values() const { return params_; }
    const NovaVoice& voice(int i) const { return voices_[static_cast<std::size_t>(i)]; }
    float tempo() const { return tempo_; }
    float last_key() const { return last_key_; }
    float sample_rate() const { return sample_rate_; }
    const std::string& preset_name() const { return preset_name_; }
    std::span<const float> mod_out() const { return mod_out_; }
    std::span<const float, 4> lfo_phases() const { return lfo_phase_; }
    std::uint64_t held_count() const { return held_count_; }
    const WavetablePtr& user_table() const { return user_table_; }
    // The table an oscillator (0..2) plays now.
    const Wavetable& osc_table(int osc) const;
    // One control update of a voice, as the render runs it every 16 samples.
    void control_update(NovaVoice& v) const { control_update(v, clock()); }
    void control_update(NovaVoice& v, const NovaClock& clock) const;
    std::array<std::size_t, 12> fx_order() const;
    // Whether the control update keeps derived settings while their inputs
    // hold (the default) or derives every one afresh at every update.
    void set_reuse_derived(bool on) { reuse_derived_ = on; }

private:
    void ensure_tables();
    void rebuild_slots();
    // A new note's draw from the instrument's generator and its serial
    // number, then the voice set up from them.
    void start_voice(std::size_t slot, std::uint8_t key, float velocity, bool glide, float from);
    static void start_voice_state(const float* P, NovaVoice& v, std::uint8_t key, float velocity, bool glide,
                                  float from, std::uint64_t serial, std::uint32_t rng);
    void retarget(std::uint8_t key, float velocity, bool retrigger, bool glide);
    void release_voice(NovaVoice& v);
    NovaClock clock() const {
        return {tempo_, lfo_phase_, params_.data(), std::span<const NovaModSlot>(slots_.data(), slot_count_)};
    }
    float glide_time(float key, float from) const { return glide_time(params_.data(), key, from); }
    static float glide_time(const float* P, float key, float from);
    float glide_pitch(const NovaVoice& v) const { return glide_pitch(params_.data(), v); }
    static float glide_pitch(const float* P, const NovaVoice& v);
    void evaluate_matrix(std::span<const float, kNovaSources> sources, std::span<float> offsets) const {
        evaluate_matrix(std::span<const NovaModSlot>(slots_.data(), slot_count_), sources, offsets);
    }
    static void evaluate_matrix(std::span<const NovaModSlot> slots, std::span<const float, kNovaSources> sources,
                                std::span<float> offsets);
    // Adds `frames` frames of the voice to `dest`.
    void voice_chunk(NovaVoice& v, std::size_t frames, std::span<const Wavetable* const, 3> tables, float* dest,
                     const NovaClock& clock) const;
    // The effect rack, output level and clipper over the summed voices of
    // one render step (mix_, n frames), added to `out`.
    void finish_step(std::size_t n, float* out, const NovaClock& clock);
    // The instrument-wide sources the matrix reads after a step: the newest
    // sounding voice's, or the resting ones when none sounds.
    void take_sources(const std::array<float, kNovaSources>* newest, const float* P);
    // The split run's note handling and voice rendering.
    struct SplitEvent {
        enum class Kind : std::uint8_t { Start, Steal, Release, Bend, Pressure, Timbre, AllOff } kind;
        std::uint8_t key = 0;
        bool glide = false;
        std::uint32_t piece = 0, slot = 0, rng = 0;
        float value = 0.0f, from = 0.0f;  // Start: velocity and glide origin; expression: value
        std::uint64_t serial = 0;
    };
    struct SplitPiece {
        std::size_t offset, samples, first_step;
        NovaClock clock;     // its values and slots come from values_[values]
        std::size_t values;
    };
    // The instrument's values as a piece of the run found them (set by
    // automation between pieces), kept each time they change.
    struct SplitValues {
        std::vector<float> params;
        std::array<NovaModSlot, kNovaSlots> slots{};
        std::size_t slot_count = 0;
        std::array<const Wavetable*, 3> tables{};
    };
    // What the note handling reads of a voice, kept from the events alone;
    // `free_at` is the run frame from which the voice is silent.
    struct SplitShadow {
        std::uint8_t active = 0, held = 0, stolen = 0, key = 60;
        std::uint64_t serial = 0, free_at = 0;
    };
    void note_expression(SplitEvent::Kind kind, std::uint8_t key, float value);
    static void apply_expression(SplitEvent::Kind kind, float value, NovaVoice& v);
    bool split_possible() const;
    // Whether the run takes its notes apart; decided when the run's first
    // note or piece comes, with the values automation set for that piece,
    // and given up for the rest of the run when values come that the
    // voices' ends cannot be told from.
    bool split_taking() {
        if (!splitting_) return false;
        if (!prepared_) split_prepare();
        if (apart_) split_take_values();
        return apart_;
    }
    float amp_release_time() const;
    void split_prepare();
    void split_take_values();
    void split_give_up();
    void apply_events_after_pieces();
    NovaClock split_clock(const SplitPiece& piece) const;
    void split_refresh();
    void split_note(const SplitEvent& e) { events_.push_back(e); }
    void split_steal(std::size_t slot);
    void split_start(std::size_t slot);
    // The frames slot `slot` sounds in the run, as the events tell.
    std::uint64_t split_slot_frames(std::size_t slot) const;
    // The slots group g renders: the same for every g, from the events.
    void split_slots_of(std::size_t g, std::vector<std::size_t>& slots) const;
    void split_release(std::size_t slot);
    void apply_split_event(const SplitEvent& e, NovaVoice& v, const float* P);
    std::uint64_t release_frames_from(float time) const;
    std::uint64_t fade_frames_from(float fade) const;
    std::uint32_t next_rng();
    std::vector<double> load_user(std::string_view path, int osc);

    std::vector<float> params_;
    std::vector<NovaVoice> voices_;
    std::vector<float> mod_out_;
    std::unique_ptr<NovaFx> fx_;
    std::vector<float> mix_;
    std::string preset_name_;
    std::array<NovaModSlot, kNovaSlots> slots_{};
    std::uint64_t slot_count_ = 0;
    std::uint64_t note_serial_ = 0;
    std::array<std::uint8_t, 16> held_keys_{};
    std::uint64_t held_count_ = 0;
    std::array<float, 4> lfo_phase_{};
    WavetablePtr user_table_;
    float sample_rate_;
    std::array<DcBlocker, 2> out_dc_{};
    float last_key_ = -1.0f;
    float tempo_ = 120.0f;
    std::array<float, kNovaSources> mod_sources_{};
    std::uint32_t rng_ = 12345;
    bool dirty_ = true;
    bool reuse_derived_ = true;
    // The split run.
    bool splitting_ = false, prepared_ = false, apart_ = false;
    std::size_t run_samples_ = 0;
    std::uint64_t run_clock_ = 0, release_frames_ = 0, fade_frames_ = 0;
    float release_time_ = 0.0f;
    std::vector<SplitValues> values_;
    std::vector<SplitPiece> pieces_;
    std::vector<SplitEvent> events_;
    std::vector<SplitShadow> shadows_;
    // Per slot: the frames its voices sound in the run before the current
    // note, and where the current note began: the groups' shares of the
    // work are weighed by them.
    std::vector<std::uint64_t> slot_frames_, slot_begin_;
    std::size_t steps_ = 0, next_add_event_ = 0;
    // Per voice: its sound over the run, and per render step whether it
    // rendered (1) and was still sounding after (3), its sources and serial.
    std::vector<std::vector<float>> voice_out_;
    std::vector<std::vector<std::uint8_t>> voice_step_;
    std::vector<std::vector<std::array<float, kNovaSources>>> voice_sources_;
    std::vector<std::vector<std::uint64_t>> voice_serial_;
    std::vector<float> piece_out_;  // the whole run when it renders as it comes
    // Per group: how many of the run's pieces it has rendered.
    std::unique_ptr<std::atomic<std::size_t>[]> progress_{new std::atomic<std::size_t>[kGroups]{}};
};

}  // namespace tovu::daw
