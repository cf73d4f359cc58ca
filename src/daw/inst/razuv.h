// "Tovu Razuv" (kind "razuv"): a polyphonic two-oscillator wavetable
// synthesizer. 16 voices, unison stacks of up to 16 copies per oscillator,
// six ways of combining the oscillators, sub, noise and hum sources, drive,
// state-variable or ladder filter, saturation, a tuned comb, two envelopes,
// two LFOs, eight multi-segment modulators, a 13 x 24 modulation matrix,
// 16 tunings, per-note expression and a master chain of pitch shifters,
// phaser, chorus, ping-pong delay, tone stage and reverb. The whole sound is
// one vector of 702 values in 0..1 (names in param_names.h); its 385 factory
// presets come from the bank text built into the program from
// instruments/"razuv_bank.tovu".
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/dsp/dc_blocker.h"
#include "daw/dsp/floats4.h"
#include "daw/inst/instrument.h"
#include "daw/inst/voice_split.h"
#include "daw/patch/voice_bank.h"
#include "daw/wavetable/wavetable.h"

namespace tovu::daw {

class CombReverb;

inline constexpr std::size_t kRazuvParams = 702;
inline constexpr std::size_t kRazuvModBase = 102;
inline constexpr std::size_t kRazuvMatrixBase = 390;
inline constexpr std::string_view kRazuvBankFile = "razuv_bank.tovu";

// Harmonic amplitudes 0..64 (index 0 unused) of built-in shape k (0 sine,
// 1 triangle, 2 saw, 3 square, 4 25 % pulse, 5 organ, 6 bell, 7 vocal
// formant); kinds above 7 read 7.
std::array<float, 65> razuv_wave_spectrum(unsigned kind);
// 8 shapes x 7 levels (64, 32, 16, 8, 4, 2, 1 harmonics) of 2048 samples,
// every level divided by the peak of the 64-harmonic cycle.
struct RazuvWaveBank {
    std::array<std::array<std::vector<float>, 7>, 8> levels;
};
const RazuvWaveBank& razuv_wave_tables();

// The 702 defaults.
std::span<const float> razuv_params_default();
// The catalogue: "[Category]" lines followed by one preset name a line.
std::string_view razuv_catalogue_text();
// The 385 preset names in bank order.
std::span<const std::string_view> razuv_preset_names();
// The factory bank read from the instruments folder on first use (empty
// when the file is missing).
std::span<const BankPreset> razuv_factory_bank();
// (name, category) pairs of a catalogue text, in text order.
std::vector<PresetEntry> razuv_catalogue_entries(std::string_view text);

struct RazuvTuning {
    std::vector<float> steps{0.0f};  // cents from 0, ascending
    int root = 0;
    float period = 1200.0f;
};
struct RazuvMatrixEntry {
    std::uint8_t source = 0, dest = 0;
    float amount = 0.0f;
};
// Cents above the root of steps first..last (within 0..11) of a 12-step
// scale whose step k lies `deviation[k]` cents off 100 k.
std::vector<float> custom_scale_cents(std::span<const float, 12> deviation, unsigned first,
                                      unsigned last);
// The tuning the parameter vector selects.
RazuvTuning razuv_build_tuning(std::span<const float> params);
// Frequency of a pitch in keys (60 = middle C) through a tuning.
float razuv_pitch_to_freq(const RazuvTuning& tuning, float pitch);
// The output stage's soft clip, tanh of each value in place, four at a
// time; each value comes out with the bits tanh_poly gives it alone.
void razuv_tanh_block(std::span<float> values);

// Each voice on cache lines of its own: a split run renders neighbouring
// voices on different threads.
struct alignas(64) RazuvVoice {
    std::array<std::vector<float>, 2> comb;
    std::array<std::size_t, 2> comb_index{};
    float amp_level = 0.0f, flt_level = 0.0f;
    std::uint8_t amp_stage = 0, flt_stage = 0;  // 0 idle, 1 attack, 2 decay, 3 sustain, 4 release
    std::uint64_t serial = 0;
    std::array<float, 16> a_phase{}, b_phase{};
    std::array<float, 4> hum_phase{};
    std::array<float, 8> svf{};     // two stages x (ic1, ic2) x two channels
    std::array<float, 8> ladder{};  // four stages x two channels
    std::array<float, 2> sat_prev{};
    std::array<DcBlocker, 2> dc{};
    std::array<float, 24> mod{};
    std::array<std::array<float, 2>, 16> a_pan{}, b_pan{};
    std::array<float, 16> a_ratio, b_ratio;
    std::array<std::uint8_t, 16> a_level{}, b_level{};
    float velocity = 0.8f;
    float glide_pitch = 60.0f, target_pitch = 60.0f;
    float sub_phase = 0.0f;
    float time = 0.0f;
    float ladder_k = 0.0f;
    std::array<float, 2> noise_lp{};
    float drift_walk = 0.0f, drift = 0.0f;
    float ratio_a = 1.0f, ratio_b = 1.0f;
    float cached_pitch, base_freq = 0.0f;
    float g = 0.1f, k = 1.0f;
    float bend = 0.0f, bend_target = 0.0f, bend_step = 0.0f;
    float pressure = 0.0f, pressure_target = 0.0f, pressure_step = 0.0f;
    float timbre = 0.5f, timbre_target = 0.5f, timbre_step = 0.0f;
    bool active = false, gate = false;
    bool first_bend = true, first_pressure = true, first_timbre = true;
    std::uint8_t key = 0;

    // What a control step derives, kept with the inputs it came from: a
    // step (or frame) whose inputs hold the same bits reuses the values
    // instead of deriving them again, which gives the same values.
    struct UnisonInputs {
        int n = -1;
        float detune = 0.0f, spread = 0.0f, blend = 0.0f, drift = 0.0f;
        float base = 0.0f, warp_factor = 0.0f;
        bool user = false;
    };
    std::array<UnisonInputs, 2> unison_inputs{};
    float ratio_b_exponent = std::numeric_limits<float>::quiet_NaN();
    float filter_c = std::numeric_limits<float>::quiet_NaN();
    float filter_r = std::numeric_limits<float>::quiet_NaN();
    float svf_a1 = 0.0f, svf_a2 = 0.0f, svf_a3 = 0.0f;  // from g and k
    float drive = 1.0f, drive_norm = 1.0f;
    float pan_value = std::numeric_limits<float>::quiet_NaN();
    float pan_cos = 0.0f, pan_sin = 0.0f;
    // Phase steps per frame: of osc A's copies for one frequency `a_step_of`,
    // of osc B's centre step (`b_step_of` the pair it came from) and of the
    // sub (`sub_step_of`).
    std::array<float, 16> a_step{};
    float a_step_of = std::numeric_limits<float>::quiet_NaN();
    float b_step = 0.0f;
    std::array<float, 2> b_step_of{std::numeric_limits<float>::quiet_NaN(), 0.0f};
    float sub_step = 0.0f;
    std::array<float, 2> sub_step_of{std::numeric_limits<float>::quiet_NaN(), 0.0f};

    explicit RazuvVoice(float sample_rate);
};

class TovuRazuv final : public Instrument, public VoiceSplit {
public:
    static constexpr int kVoices = 16;

    explicit TovuRazuv(float sample_rate);
    ~TovuRazuv() override;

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
    void skip_frames(std::uint64_t frames) override { advance_idle(frames); }
    void render(std::span<float> block) override;

    ParamViews params() const override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Tovu Razuv"; }
    std::span<const std::string_view> preset_names() const override;
    void load_preset(std::string_view name) override;
    std::vector<PresetEntry> preset_entries() const override;
    std::vector<double> command(std::string_view name, std::span<const double> numbers,
                                std::string_view text) override;
    std::string query(std::string_view key) const override;
    std::optional<float> get_param(std::string_view name) const override;
    std::vector<float> plot(std::string_view kind, unsigned points) const override;
    OwnedParams params_owned() const override;
    void set_params(std::span<const OwnedParam> pairs) override;

    void advance_idle(std::uint64_t frames);

    float param(std::size_t index) const { return params_[index]; }
    const RazuvVoice& voice(int i) const { return voices_[static_cast<std::size_t>(i)]; }
    const RazuvTuning& tuning() const { return tuning_; }
    std::span<const RazuvMatrixEntry> matrix() const { return matrix_; }
    const WavetablePtr& user_table() const { return user_table_; }
    std::uint32_t idle_samples() const { return idle_; }
    float lfo_value(int which) const { return which == 0 ? lfo_value_[0] : lfo_value_[1]; }
    float global_bend() const { return global_bend_; }
    bool tuning_dirty() const { return tuning_dirty_; }
    bool matrix_dirty() const { return matrix_dirty_; }
    // Off: every control step and frame derives its coefficients afresh
    // instead of reusing those whose inputs have not moved (the same sound;
    // the plain form, against which the reuse is checked).
    void set_reuse_derived(bool on) { reuse_derived_ = on; }
    // Off: oscillator A's unison copies step one at a time instead of four
    // side by side, and each frame drives alone instead of two frames of a
    // voice together (the same sound; the plain form of the lanes).
    void set_lanes(bool on) { lanes_ = on; }

    // A split run renders the voices apart while nothing but their sum ties
    // one voice's sound to another's: no noise (its draws come from the one
    // generator, voice after voice, frame by frame) and no global modulation
    // (read from the newest voice's modulators, it moves the LFOs every
    // voice reads). The note events, the LFOs, the bend, the generator's
    // draws and the amplifier envelopes that tell which voice a note takes
    // and when a voice ends are taken piece by piece as they come; the rest
    // of each voice renders in its group, and the instrument's own stage
    // (effects, output clip, quiet count) runs over the voices' sum.
    void split_begin(std::size_t run_samples) override;
    void split_render(std::size_t g) override;
    std::span<const float> split_output(std::size_t g, std::size_t piece) const override;
    void split_add(std::size_t piece, std::span<float> out) override;
    void split_end() override;
    bool split_wanted() const override;
    bool split_follows_values() const override { return true; }
    // Whether the split run under way renders the voices apart.
    bool split_apart() const { return splitting_ && apart_; }

private:
    struct Block;
    void rebuild_tables();
    void reset_to(std::span<const std::pair<std::string, float>> pairs);
    // What a note-on takes from the instrument as a whole; the voice's
    // own start follows from it alone.
    struct NoteStart {
        std::size_t slot = 0;
        std::uint8_t key = 0;
        float velocity = 0.8f, glide_from = 60.0f, q = 0.0f;
        int reset = 0;
        std::uint64_t serial = 0;
    };
    void start_voice(std::uint8_t key, float velocity);
    static void start_voice_state(RazuvVoice& v, const NoteStart& s);
    // The block's settings for `frames` frames from the values `p`.
    Block make_block(std::size_t frames, const float* p, const WavetablePtr& table) const;
    // The instrument's stage over the voices' sum in mix_: effects, reverb,
    // output clip, added to `buffer`, and the quiet count.
    void finish_block(std::span<float> buffer, const Block& b, bool any_active);
    // The shared values a control step reads: both LFOs, the global bend
    // and the generator's draw for this voice's drift.
    void control_step(RazuvVoice& v, const Block& b, float lfo0, float lfo1, float bend, std::uint32_t draw);
    // A voice's frame in two halves: the source (envelopes, oscillators,
    // sub, noise, hum) up to the drive's input, and the rest from the
    // driven values on, with what that rest needs of the frame kept here.
    struct FrameSource {
        std::array<float, 2> drive_in{};
        float level = 0.0f;
        float comb_mix = 0.0f, comb_delay = 0.0f, comb_fb = 0.0f;
        bool comb_on = false;
    };
    // False when the voice ended at this frame (nothing more to do).
    bool voice_source(RazuvVoice& v, const Block& b, float bend_now, FrameSource& out);
    void voice_finish(RazuvVoice& v, const Block& b, const FrameSource& in, Floats4 driven, int lane,
                      float& out_l, float& out_r);
    void voice_frame(RazuvVoice& v, const Block& b, float bend, float& out_l, float& out_r);
    // Two frames of a voice, both drives in one call: adds to out[0..3]
    // (left, right of the first frame, then of the second); the global
    // bend of each frame given.
    void voice_frames_two(RazuvVoice& v, const Block& b, float bend_first, float bend_second, float* out);
    void advance_lfos(const Block& b);
    // An LFO's value at its phase now.
    float lfo_shape_value(int which, const Block& b) const;
    float lfo_rate(int which, const Block& b) const;
    std::uint32_t next_random();
    void effects(std::span<float> mix, const Block& b);
    void lfo_setup(Block& b) const;
    // Whether a value derived from `held` may stand for one from `now`.
    bool reuse(float now, float held) const {
        return reuse_derived_ && std::bit_cast<std::uint32_t>(now) == std::bit_cast<std::uint32_t>(held);
    }

    std::array<float, kRazuvParams> params_{};
    RazuvTuning tuning_;
    std::vector<RazuvMatrixEntry> matrix_;
    std::vector<RazuvVoice> voices_;
    // Pitch shifters: [shifter][channel] lines with write index and phase.
    std::array<std::array<std::vector<float>, 2>, 2> shift_lines_;
    std::array<std::array<std::size_t, 2>, 2> shift_index_{};
    std::array<std::array<float, 2>, 2> shift_phase_{};
    std::array<std::vector<float>, 2> chorus_lines_;
    std::array<std::size_t, 2> chorus_index_{};
    std::array<std::vector<float>, 2> delay_lines_;
    std::array<std::size_t, 2> delay_index_{};
    std::unique_ptr<CombReverb> reverb_;
    std::vector<float> send_, dry_, mix_;
    std::vector<std::pair<float, float>> global_mod_buf_;
    std::uint64_t note_counter_ = 0;
    std::array<float, 2> lfo_phase_{0.0f, 0.31f};
    std::array<float, 2> lfo_random_{};
    std::array<float, 2> lfo_value_{};
    std::array<std::array<float, 8>, 2> phaser_state_{};
    std::array<float, 2> phaser_fb_{}, phaser_coef_{};
    std::array<float, 2> delay_filter_{};
    std::array<float, 2> warm_state_{}, air_state_{}, mono_state_{};
    std::array<float, 4> global_target_{}, global_smooth_{};
    WavetablePtr user_table_;
    float sample_rate_;
    float inv_rate_ = 1.0f / sample_rate_;
    bool reuse_derived_ = true;
    bool lanes_ = true;
    float dc_pole_ = dc_blocker_pole(kVoiceDcCutoffHz, sample_rate_);
    float last_key_ = 60.0f;
    std::uint32_t random_ = 0x1234ABCDu;
    float global_bend_ = 0.0f;
    float phaser_lfo_ = 0.0f, chorus_lfo_ = 0.0f;
    std::uint32_t idle_ = 0;
    bool tuning_dirty_ = true, matrix_dirty_ = true;

    // The split run.
    struct SplitShadow {  // what a note event reads of a voice
        float amp_level = 0.0f;
        std::uint8_t amp_stage = 0;
        bool active = false, gate = false;
        std::uint8_t key = 0;
        std::uint64_t serial = 0;
    };
    struct SplitValues {
        std::array<float, kRazuvParams> params;
        WavetablePtr table;
    };
    struct SplitPiece {
        std::size_t offset = 0, samples = 0;  // in the run's samples
        std::size_t frame = 0;                // the run's frame it starts at
        std::size_t values = 0;
        bool skipped = false;     // the plain render returns at once
        bool any_after = false;   // a voice sounds at its end
        std::uint16_t sounding = 0;  // the voices that sound in it
    };
    struct SplitEvent {
        enum class Kind : std::uint8_t { Start, Off, AllOff, Bend, Pressure, Timbre } kind = Kind::Start;
        std::size_t piece = 0;  // it comes before this piece
        NoteStart start;        // Start; slot for Off
        float value = 0.0f;     // Bend, Pressure, Timbre (on start.key)
    };
    bool split_taking() const { return splitting_ && apart_; }
    void split_note_piece(std::size_t samples);
    void split_render_plain(std::span<float> block);
    void split_give_up();
    void split_tables_check();
    void apply_split_event(const SplitEvent& e, std::size_t slot, RazuvVoice& v);
    void apply_events_after_pieces();
    bool splitting_ = false, apart_ = false;
    std::size_t run_samples_ = 0, run_frames_ = 0;
    std::uint32_t split_idle_ = 0;
    bool split_idle_known_ = true;
    std::array<SplitShadow, kVoices> shadows_{};
    std::deque<SplitValues> split_values_;
    std::vector<SplitPiece> pieces_;
    std::vector<Block> blocks_;  // each piece's settings
    std::vector<SplitEvent> events_;
    std::vector<float> clock_bend_;
    std::vector<std::array<float, 2>> clock_lfo_;
    std::array<std::vector<std::uint32_t>, kVoices> draws_;
    std::array<std::vector<float>, kVoices> voice_out_;
    std::vector<float> piece_out_;  // the run when it renders as it comes
};

}  // namespace tovu::daw
