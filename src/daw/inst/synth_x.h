// "Tovu Rodiv E" (kind "synth"): the hybrid polyphonic synthesizer. A voice
// mixes a morphing waveform pair, an additive oscillator of up to 16
// partials, a two-operator FM pair, a plucked string and a noise click,
// shapes them through a vowel formant stage and a resonant multi-mode filter,
// and adds breath noise. Every sound setting is one of 47 named parameters.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "daw/inst/instrument.h"
#include "daw/inst/voice_split.h"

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

// Each voice on cache lines of its own: a split run renders neighbouring
// voices on different threads.
struct alignas(64) SynthXVoice {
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
struct SynthXConstants;
namespace synth_x_detail {
struct FilterGroup;
}

// A block's expression ramps set for its frames (every voice, each block,
// before it renders).
void synth_x_block_ramps(SynthXVoice& v, std::size_t frames);

class SynthX final : public Instrument, public VoiceSplit {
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

    // A split run renders the voices apart while nothing but their sum, the
    // LFO and the noise generator ties them: the calling thread draws what
    // the voices take from the generator (the clicks, waveform noise,
    // breath noise, a string's burst) in the plain render's order and hands
    // each voice its values; a glide (a legato note reads the sounding
    // voice's pitch) is not split.
    void split_begin(std::size_t run_samples) override;
    void split_render(std::size_t g) override;
    void split_render_all() override;
    void split_wide(bool wide) override { wide_asked_ = wide; }
    std::span<const float> split_output(std::size_t g, std::size_t piece) const override;
    void split_add(std::size_t piece, std::span<float> out) override;
    void split_end() override;
    bool split_wanted() const override;
    bool split_only_dearest() const override { return true; }
    bool split_follows_values() const override { return true; }
    // Whether the split run under way renders the voices apart.
    bool split_apart() const { return splitting_ && apart_; }

private:
    // What one chunk of the render takes: the settings, the LFO's phase,
    // the noise generator (none: draw nothing), the voices it renders (a
    // bit each) and, for a split run, each voice's own rows (interleaved
    // frames) instead of their sum added to the output.
    struct ChunkTake {
        const float* params;
        float* lfo_phase;
        std::uint32_t* noise_state;
        std::uint32_t voices;
        float* const* rows;
        // A split group's clicks: each voice's values over the chunk, drawn
        // by the calling thread (none: no click in the run).
        const float* const* clicks = nullptr;
        // A split group's LFO rows (vib, cutmod, tremolo: kChunk values
        // each), made once by the calling thread (none: the chunk makes its
        // own, and moves *lfo_phase on).
        const float* lfo_rows = nullptr;
        // A split group's heard waveform noise and breath noise: each
        // voice's draws over the chunk, drawn by the calling thread (none:
        // not heard in the run).
        const float* const* noise_sub = nullptr;
        const float* const* noise_breath = nullptr;
    };
    void reset_to_init();
    void excite_string(SynthXVoice& v);
    // A string's burst for a note of `hz` at `velocity` into `line` (from the
    // noise generator); returns the period it fills.
    std::size_t string_burst(std::vector<float>& line, float hz, float velocity);
    float noise();  // one xorshift32 draw in [0, 1)
    void update_block_constants();
    void make_constants(SynthXConstants& k, const float* p, float fenv_release) const;
    void render_chunk(SynthXScratch& s, const ChunkTake& take, float* out, std::size_t frames);
    // The chunk's vowel formants and main filters together: each sounding
    // voice's formants (at `amount`) feed its main filters frame by frame,
    // the voices' chains side by side, the first `held` groups held
    // (synth_x_formant.cpp). `quiet`: the voices whose formants and main
    // filters give zeros (their groups may be left out of `groups`).
    void formants_and_filters(SynthXScratch& s, synth_x_detail::FilterGroup* groups, std::size_t active,
                              std::size_t held, std::size_t top, float amount, std::uint32_t quiet);
    // `sums`: the chunk's sums are cleared too (a split group's rows start
    // each voice from zero instead; the calling thread's noting reads none).
    static float lfo_chunk(SynthXScratch& s, const SynthXConstants& k, const float* p, float phase, std::size_t frames,
                           bool sums = true);
    // Whether anything listens to the LFO (otherwise its rows are zero and
    // one, and lfo_chunk moves its phase alone).
    static bool lfo_heard(const SynthXConstants& k, const float* p);
    // The LFO's phase after `frames` frames from `phase`, as lfo_chunk moves
    // it, without its rows.
    static float lfo_phase_chunk(const SynthXConstants& k, float phase, std::size_t frames);
    void start_voice(SynthXVoice& v, std::uint8_t key, float velocity, std::uint64_t serial, std::uint8_t mode);

    // The split run.
    struct SplitShadow {  // what a note event and the clicks' draws read of a voice
        float amp_level = 0.0f;
        EnvStage amp_stage = EnvStage::Idle;
        bool held = false;
        std::uint8_t key = 0;
        std::uint64_t serial = 0;
        float click_env = 1.0f;
        float velocity = 0.0f;
    };
    struct SplitValues;
    struct SplitPiece {
        std::size_t offset = 0, samples = 0;
        std::size_t values = 0;
        float lfo_phase = 0.0f;
        std::uint16_t sounding = 0;  // voices sounding as the piece begins
        bool plain = false;          // rendered as it came
        // Where the piece's LFO rows start in split_lfo_rows_ (3 kChunk
        // values a chunk), or kNoRows: each group makes its own.
        std::size_t lfo_rows = ~std::size_t{0};
    };
    static constexpr std::size_t kNoRows = ~std::size_t{0};
    static constexpr std::size_t kNoBurst = ~std::size_t{0};
    struct SplitEvent {
        enum class Kind : std::uint8_t { On, Off, AllOff, Bend, Pressure, Timbre } kind;
        std::size_t piece;  // before this piece
        std::uint8_t key = 0;
        std::uint8_t slot = 0;
        std::uint8_t mode = 0;
        float value = 0.0f;  // velocity, or the expression's value
        float pan = 0.0f, cutoff = 0.5f, reso = 0.5f;
        std::uint64_t serial = 0;
        std::size_t burst = kNoBurst;  // a string's burst, in bursts_
    };
    struct SplitBurst {
        std::vector<float> line;
        std::size_t period = 0;
    };
    bool split_taking() const { return splitting_ && apart_; }
    void split_note_piece(std::size_t samples);
    // Renders the voices `slots` over every piece of the run, with group
    // g's scratch, each voice into its rows.
    void split_render_voices(std::size_t g, std::span<const std::size_t> slots);
    // A split group's chunk takes its voices' draws from the calling
    // thread's rows (`take`) into the scratch rows the plain render draws
    // into, for each voice's frames (s.frames).
    void split_take_draws(SynthXScratch& s, const ChunkTake& take, bool click_on, bool sub_heard, bool breath_on);
    void split_render_plain(std::span<float> block);
    void split_give_up();
    void apply_split_event(const SplitEvent& e, std::size_t slot, SynthXVoice& v);
    void apply_events_after_pieces();

    bool splitting_ = false, apart_ = false;
    // Whether the run's groups take four voices each (breath on as it
    // began: split_render).
    bool wide_groups_ = false;
    // The caller's split_wide for the next run, and the run's own.
    bool wide_asked_ = false, wide_run_ = false;
    std::size_t run_samples_ = 0;
    std::array<SplitShadow, kVoices> shadows_{};
    std::vector<SplitPiece> pieces_;
    std::vector<SplitEvent> events_;
    std::vector<std::unique_ptr<SplitValues>> split_values_;
    std::array<std::unique_ptr<SynthXScratch>, kGroups> group_scratch_;
    std::array<std::vector<float>, kVoices> voice_out_;
    // Each voice's clicks over the run's frames (a run with clicks on), and
    // the strings' bursts of its notes (the first bursts_used_ of bursts_).
    std::array<std::vector<float>, kVoices> click_rows_;
    // Each voice's heard waveform noise and breath noise over the run's
    // frames (a run where they are heard).
    std::array<std::vector<float>, kVoices> noise_rows_, breath_rows_;
    std::vector<SplitBurst> bursts_;
    std::size_t bursts_used_ = 0;
    // The run's LFO rows where the LFO is heard, made once for every group.
    std::vector<float> split_lfo_rows_;
    std::vector<float> piece_out_;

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
