// The instrument named "SoundFont": a 64-voice player of one preset of a
// shared SoundFont bank, with eight normalised parameters and preset
// selection by index, by bank and program, and through the "bank" and
// "program" parameters.
#pragma once

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <variant>

#include "daw/inst/instrument.h"
#include "daw/inst/voice_split.h"
#include "daw/sampler/soundfont_bank.h"

namespace tovu::daw {

struct SfVoice {
    SfRegion region;
    double position = 0, end = 0, loop_start = 0, loop_end = 0, base_step = 1, step = 1;
    std::array<float, 2> filter_state{};
    std::uint64_t age = 0;
    float pitch_offset = 0, voice_gain = 0, level = 0, sustain_level = 1, elapsed = 0;
    float attack_time = 0, hold_left = 0, delay_left = 0, decay_coeff = 1, release_coeff = 1;
    float left_gain = 0, right_gain = 0, mod_lfo = 0, vib_lfo = 0;
    std::int32_t counter = 0;
    // The pitch the step was last computed for and the cutoff, in cents,
    // the filter was last set for: none yet.
    float step_pitch = std::numeric_limits<float>::quiet_NaN();
    float filter_cents = std::numeric_limits<float>::quiet_NaN();
    float filter_g = 0, filter_k = 1, bend_target = 0, bend_now = 0, pressure = 0, timbre = 0.5f;
    std::uint8_t key = 0;
    std::uint8_t state = 6;  // 0 delay, 1 attack, 2 hold, 3 decay, 4 sustain, 5 release, 6 free
    bool looping = false, released = false, filter_on = false, fresh = false;
};

// What the split render knows of a voice without rendering it: from which
// frame of the run it is surely free, and what that bound rests on.
struct SfVoiceBound {
    static constexpr std::uint64_t kNever = ~std::uint64_t{0};
    std::uint64_t free_at = 0;       // surely free from this frame on
    std::uint64_t envelope_end = kNever;
    std::uint64_t position_end = kNever;
    double lowest_position = 0, target = 0, least_step = 0;
    float top_level = 1, release_coeff = 1;
    std::uint16_t exclusive_class = 0;
    std::uint8_t key = 0, sample_modes = 0;
    bool released = false, looping = false, bent = false;
};

class SoundFontPlayer final : public Instrument, public VoiceSplit {
public:
    static constexpr std::size_t kVoices = 64;
    static constexpr std::size_t kGroupVoices = kVoices / kGroups;
    // A group's sound over a split run is kept in blocks: block b holds the
    // pieces that start in samples [b * kSplitBlockSamples, (b + 1) *
    // kSplitBlockSamples) of the run, one after another, and is taken only
    // where the group sounds in one of them. Groups that wait for the one
    // before them to be added then hold their sounding stretches, not a
    // whole run each. A stock may ask for blocks of another size (a serial
    // render, where no group waits, for whole runs).
    static constexpr std::size_t kSplitBlockSamples = 2048;

    // Fails with the bank's reason, or "the soundfont has no presets".
    static std::variant<std::unique_ptr<SoundFontPlayer>, std::string> create(float sample_rate,
                                                                             const std::string& path);
    SoundFontPlayer(float sample_rate, std::string path, SoundFontPtr bank);

    void note_on(std::uint8_t key, float velocity) override { note_on_expr(key, velocity, 0, 0, 0); }
    void note_on_expr(std::uint8_t key, float velocity, float pan, float cutoff, float reso) override;
    void note_off(std::uint8_t key) override;
    void note_bend(std::uint8_t key, float semitones) override;
    void note_pressure(std::uint8_t key, float value) override;
    void note_timbre(std::uint8_t key, float value) override;
    void all_notes_off() override;
    bool quiet_hint() const override { return true; }
    void render(std::span<float> block) override;

    ParamViews params() const override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "SoundFont"; }
    std::string patch_name() const override { return path_; }
    std::vector<std::string> sf_presets() const override;
    unsigned sf_preset() const override { return static_cast<unsigned>(preset_index_); }
    void sf_select_index(unsigned index) override;
    bool sf_select(std::uint16_t bank, std::uint16_t program, bool drums) override;

    void split_begin(std::size_t run_samples) override;
    void split_render(std::size_t g) override;
    std::span<const float> split_output(std::size_t g, std::size_t piece) const override;
    bool split_sums_groups() const override { return true; }
    void split_borrow(SplitBuffers* stock) override {
        stock_ = stock;
        block_samples_ = stock && stock->block_samples() ? stock->block_samples() : kSplitBlockSamples;
    }
    bool split_first_into(std::span<float> out) override;
    void split_give_back(std::size_t g) override;
    void split_end() override;

    const SoundFontBank& bank() const { return *bank_; }
    const std::array<SfVoice, kVoices>& voices() const { return voices_; }
    // How many times the split render so far had to know the voices' state
    // before a note could be given a voice (every voice possibly sounding).
    std::size_t split_catch_ups() const { return catch_ups_; }
    // Whether such a note finds the voices' state by stepping a copy of
    // them without their sound (the default), or by rendering every group's
    // pieces so far on the calling thread first. Either way the same voice,
    // the same bits: the rendering one is kept as the plain form to compare.
    void split_foresee(bool on) { foresee_on_ = on; }
    // The voices as the last such note found them (but for their filters'
    // memory), while the run's groups have yet to render them.
    const std::array<SfVoice, kVoices>& split_foreseen() const { return foreseen_; }

private:
    // The parameters a render reads once per block.
    struct Controls {
        float gain, tune, bend, bend_range;
        bool operator==(const Controls&) const = default;
    };
    // A note event noted during a split run, replayed voice group by voice
    // group before the piece it came before.
    struct SplitEvent {
        enum class Kind : std::uint8_t { Start, Off, Bend, Pressure, Timbre, AllOff } kind;
        std::uint8_t key = 0;
        std::uint32_t piece = 0;
        std::uint32_t voice = 0;  // Start: the slot and the index of its voice in starts_
        std::uint32_t start = 0;
        float value = 0;
    };
    struct SplitPiece {
        std::size_t offset, samples;
    };

    void select(std::size_t index);
    std::optional<std::size_t> find(std::uint16_t bank, std::uint16_t program) const;
    static std::size_t choose_voice(std::span<const SfVoice> voices);
    std::size_t choose_split_voice();
    void start_voice(SfVoice& v, const SfRegion& r, std::uint8_t key, float velocity, float pan);
    void make_voice(SfVoice& v, const SfRegion& r, std::uint8_t key, float velocity, float pan) const;
    void cut_exclusive(std::span<SfVoice> voices, const SfVoice* started, std::uint16_t exclusive_class) const;
    // Adds up to `frames` frames of a sounding voice into `out` (with
    // `store`, writes them as added into a cleared buffer); returns the
    // frames it stepped before it became free, or `frames`.
    std::size_t render_voice(SfVoice& v, float* out, std::size_t frames, const Controls& c,
                             bool store = false) const;
    // Steps a voice as render_voice does, without its sound: the same
    // state but for the filter's memory and coefficients.
    std::size_t step_voice(SfVoice& v, std::size_t frames, const Controls& c) const;
    Controls controls() const { return {gain_, tune_, bend_, bend_range_}; }
    float bend_cents(const Controls& c) const;
    // The split run's bookkeeping.
    SfVoiceBound bound_of(const SfVoice& v) const;
    void bound_release(SfVoiceBound& b) const;
    void bound_unloop(SfVoiceBound& b) const;
    bool surely_free(std::size_t slot) const { return bounds_[slot].free_at <= run_clock_; }
    void replay(std::size_t g, std::size_t end_piece);
    void apply_event(std::span<SfVoice> voices, const SplitEvent& e, std::size_t first_voice,
                     std::size_t end_voice) const;
    void apply_event(const SplitEvent& e, std::size_t first_voice, std::size_t end_voice) {
        apply_event(voices_, e, first_voice, end_voice);
    }
    void catch_up(const Controls& next);
    void foresee();

    std::string path_;
    // From a cache line's start a group's voices fill whole lines, so no
    // line holds voices of two groups, which render on different threads at
    // once.
    alignas(64) std::array<SfVoice, kVoices> voices_{};
    SoundFontPtr bank_;
    std::size_t preset_index_ = 0;
    std::uint64_t age_counter_ = 0;
    float sample_rate_;
    float gain_ = 0.7f, tune_ = 0.5f, bend_ = 0.5f, bend_range_ = 1.0f / 23.0f, attack_ = 0.5f, release_ = 0.5f;
    std::uint16_t bank_number_ = 0, program_number_ = 0;
    // The split run: the pieces noted, the events before them, the voices
    // the starts set up, each group's output and what is known of each
    // voice; the run's clock in frames; the first piece not yet rendered.
    bool splitting_ = false;
    std::vector<SplitPiece> pieces_;
    std::vector<SplitEvent> events_;
    std::vector<SfVoice> starts_;
    // Each group's blocks of the run (an empty one where it never sounded).
    std::array<std::vector<std::vector<float>>, kGroups> group_out_;
    SplitBuffers* stock_ = nullptr;  // where group_out_'s blocks come from and go back to, this run
    std::size_t block_samples_ = kSplitBlockSamples;  // this run's
    // Where group 0 renders this run in place of its buffer (split_first_into).
    std::span<float> first_into_;
    std::array<std::vector<std::uint8_t>, kGroups> group_wrote_;  // per piece
    std::array<SfVoiceBound, kVoices> bounds_{};
    std::uint64_t run_clock_ = 0;
    std::size_t run_samples_ = 0, first_unrendered_ = 0, catch_ups_ = 0;
    Controls run_controls_{};
    // The voices as rendering the run's pieces so far would leave them, but
    // for their filters' memory: stepped by foresee() from the voices at
    // the first unrendered piece, through `foreseen_piece_` pieces and the
    // first `foreseen_event_` events, while the voices themselves wait for
    // their groups.
    std::array<SfVoice, kVoices> foreseen_{};
    std::size_t foreseen_piece_ = 0, foreseen_event_ = 0;
    bool foreseen_valid_ = false, foresee_on_ = true;
};

}  // namespace tovu::daw
