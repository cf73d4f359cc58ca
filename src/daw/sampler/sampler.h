// The instrument named "Sampler": plays the zones of a patch (SamplerConfig)
// from their decoded recordings, with layered zones, a four-stage or point
// envelope per voice, slices named in a note's lyric, per-voice filter and
// per-note expression. Zones are edited through the text commands
// ("add", "set", "spread", ...) and read back through the queries.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "daw/inst/instrument.h"
#include "daw/sampler/insert_chain.h"
#include "daw/sampler/sampler_config.h"
#include "daw/sampler/sampler_plain_run.h"

namespace tovu::daw {

// Interleaved stereo at the file's own rate; shared and never changed.
struct DecodedSample {
    std::vector<float> values;
    std::uint32_t rate = 44100;
    std::size_t frames() const { return values.size() / 2; }
};
using SamplePtr = std::shared_ptr<const DecodedSample>;

// Frames of a zone's sample that a note names through its lyric "@start:end[:cents]".
struct SampleRef {
    std::uint32_t start = 0, end = 0;
    float detune = 0;
};
std::optional<SampleRef> parse_sample_ref(std::string_view text);

// What a voice's frame loop moves from frame to frame.
struct SamplerVoiceState {
    bool slice = false;
    double slice_start = 0, slice_end = 0, slice_fade = 0;
    std::size_t zone = 0;
    double position = 0, direction = 1, step = 1;
    std::uint64_t serial = 0;
    std::array<float, 4> filter{};
    float level = 0, gain = 1, left_gain = 0, right_gain = 0;
    std::array<float, 4> env_time{};  // amplitude, pan, pitch, filter
    float pan = 0, fade_level = 1, cutoff = 1, reso = 0;
    std::array<float, 3> current{0, 0, 0.5f}, target{0, 0, 0.5f}, increment{};  // bend, pressure, timbre
    bool gate = true, quick_release = false, snap = true, finished = false;
    std::uint8_t stage = 0, key = 0;
};

// A held plain voice's walk and read settings (its bounds, loop and pitch
// step) with what they were taken from: the sample's frames, the zone's
// start, end and loop and the step. While these are the same the next
// block takes the settings as they are.
struct HeldPlainKept {
    bool taken = false;
    const float* x = nullptr;
    std::size_t nframes = 0;
    std::uint32_t start = 0, end = 0, loop_start = 0, loop_end = 0;
    std::uint8_t loop_mode = 0;
    double step = 0;
    PlainVoiceWalk walk;
    PlainVoiceRead read;
};

struct SamplerVoice : SamplerVoiceState {
    // The stretch of positions a plain voice's walk last took, counted to
    // its end, for the next block to go on with (the full frame loop,
    // which works on a copy of the state, leaves it as it is).
    PlainWalkKept walk_kept;
    // The same for a released voice's stretches of times and fades.
    FadeOutKept fade_kept;
    // And for a held voice's envelope time.
    HeldTimeKept time_kept;
    HeldPlainKept held_kept;
};

class Sampler final : public Instrument {
public:
    static constexpr std::size_t kMaxVoices = 40;

    explicit Sampler(float sample_rate, SamplerConfig config = {});

    // The patch with its samples decoded; zones whose file fails stay silent
    // and leave the reason in last_error(). A text that is no patch fails
    // with "sampler config: " and the reader's message.
    static std::variant<std::unique_ptr<Sampler>, std::string> load_patch(std::string_view json, float sample_rate,
                                                                        const std::optional<std::string>& folder);

    void note_on(std::uint8_t key, float velocity) override { start_note(key, velocity, 0, false, std::nullopt); }
    void note_on_expr(std::uint8_t key, float velocity, float pan, float cutoff, float reso) override;
    void note_on_lyric(std::uint8_t key, float velocity, float pan, float cutoff, float reso, std::string_view lyric,
                       float length) override;
    void note_off(std::uint8_t key) override;
    void note_bend(std::uint8_t key, float semitones) override { express(key, 0, semitones); }
    void note_pressure(std::uint8_t key, float value) override { express(key, 1, value); }
    void note_timbre(std::uint8_t key, float value) override { express(key, 2, value); }
    void all_notes_off() override { voices_.clear(); }
    bool quiet_hint() const override { return true; }
    bool idle() const override;
    // Nothing of the sampler moves without a render: it keeps no clock,
    // skips nothing and ignores the tempo.
    std::uint64_t resting_frames() const override { return std::numeric_limits<std::uint64_t>::max(); }
    void render(std::span<float> block) override;
    // Its settings and global bend are plain stores that render reads.
    bool params_wait_for_render() const override { return true; }
    // Whether a voice held by the ADSR's sustain, or by its volume envelope
    // past the sustain point, in a patch without other envelopes or filter
    // takes its block without the call's envelope and filter set-up, its
    // walk and read settings kept from block to block (on by default; tests
    // hold it to the block taken with it off).
    void keep_held_setup(bool on) { keep_held_ = on; }

    ParamViews params() const override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Sampler"; }
    std::vector<double> command(std::string_view name, std::span<const double> numbers,
                                std::string_view text) override;
    std::string query(std::string_view key) const override;

    // Appends a zone read from the file: its index, or the decoder's reason.
    std::variant<std::size_t, std::string> add_zone_from_file(const std::string& path);
    // Appends a zone with an already decoded sample (tools and tests).
    std::size_t add_zone(Zone zone, SamplePtr sample);

    std::vector<std::size_t> select_zones(std::uint8_t key, float velocity) const;
    const SamplerConfig& config() const { return config_; }
    SamplerConfig& config() { return config_; }
    const std::vector<SamplePtr>& samples() const { return samples_; }
    const std::vector<SamplerVoice>& voices() const { return voices_; }
    const std::string& last_error() const { return last_error_; }
    void set_last_error(std::string e) { last_error_ = std::move(e); }
    // One slot per zone, in zone order (the patch loader fills them).
    void set_samples(std::vector<SamplePtr> slots) {
        samples_ = std::move(slots);
        samples_.resize(config_.zones.size());
    }
    float sample_rate() const { return sample_rate_; }

private:
    void start_note(std::uint8_t key, float velocity, float pan, bool quick, std::optional<SampleRef> ref);
    void express(std::uint8_t key, int which, float value);
    float next_random();
    std::vector<double> set_zone_field(std::span<const double> numbers);
    std::vector<double> detect(std::size_t zone, bool answer);
    std::vector<double> merge(std::string_view json, std::span<const double> numbers);

    SamplerConfig config_;
    std::vector<SamplePtr> samples_;
    std::vector<SamplerVoice> voices_;
    // One insert chain per zone, and the block its voices sum into while
    // the chain is engaged.
    std::vector<InsertChain> chains_;
    std::vector<std::vector<float>> zone_mix_;
    // Per zone whether its chain is engaged (1) or not (0) under the
    // settings the chain holds, or kNotTaken.
    static constexpr std::uint8_t kNotTaken = 2;
    std::vector<std::uint8_t> chain_engaged_;
    std::string last_error_;
    float sample_rate_;
    std::uint64_t voice_serial_ = 0;
    float bend_ = 0.5f, bend_range_ = 1.0f / 23.0f;
    // The bend ratio of the last render and the two settings it was taken from.
    std::array<float, 2> bend_taken_{0.5f, 1.0f / 23.0f};
    double global_bend_ = 1.0;
    bool keep_held_ = true;
    std::uint32_t random_ = 0x5EED1234u;
};

// Zone analysis on the decoded sample of one zone.
// How often the recording repeats, as a frequency (YIN); 0 when it does not.
float zone_pitch_hz(const Sampler& s, std::size_t zone);
// The lowest pitch that clearly sounds in it: for one note its pitch, for a
// chord its lowest note (not the fundamental the chord's repeat implies,
// two octaves below a major triad's root); 0 when it has no pitch.
float zone_root_hz(const Sampler& s, std::size_t zone);
std::vector<double> zone_peaks(const Sampler& s, std::size_t zone, std::size_t windows);
bool zone_auto_loop(Sampler& s, std::size_t zone);

}  // namespace tovu::daw
