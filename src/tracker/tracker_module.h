// Tracker modules (FastTracker XM, ProTracker MOD, ScreamTracker S3M,
// Impulse Tracker IT and OpenMPT MPTM) read into one format-neutral record:
// title, order list, patterns of note cells, instruments with their
// samples and the playback defaults. The format is told by the bytes alone.
// Readers are tolerant: short or inconsistent data gives a smaller module,
// never a read outside the bytes; only three texts refuse a file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tovu::daw::tracker {

inline constexpr std::string_view kNotAModule = "not a tracker module";
inline constexpr std::string_view kMo3Refused =
    "MO3 modules are compressed and cannot be read: save the module as .it or .xm in OpenMPT";
inline constexpr std::string_view kBadXmChannels = "bad XM channel count";

enum class EffectKind : std::uint8_t {
    None = 0,
    SetSpeed,
    SetTempo,
    PositionJump,
    PatternBreak,
    SetVolume,
    SetPan,
    NoteCut,
    NoteDelay,
    KeyOff,
    Arpeggio,
    Portamento,
    FinePortamento,
    ExtraFinePortamento,
    TonePortamento,
    Vibrato,
    FineVibrato,
    VolumeSlide,
    FineVolumeSlide,
    TonePortaVolumeSlide,
    VibratoVolumeSlide,
    Tremolo,
    Retrigger,
    SampleOffset,
    Macro,
    PatternLoop,
    PatternDelay,
    // y: tempo change per tick after the first (0: the channel's last one).
    TempoSlide,
};

// A kind uses only the parameters it names; `x` is read as signed for the
// volume slides.
struct ModuleEffect {
    EffectKind kind = EffectKind::None;
    std::uint8_t x = 0;
    std::int16_t y = 0;
    float z = 0.0f;
    std::int8_t sx() const { return static_cast<std::int8_t>(x); }
    bool operator==(const ModuleEffect&) const = default;
};

inline constexpr std::int16_t kNoteOff = 200;
inline constexpr std::int16_t kNoteCut = 201;

struct ModuleCell {
    std::optional<float> pan;
    ModuleEffect effect;
    ModuleEffect volume_effect;
    std::int16_t note = -1;    // -1 none, 200 off, 201 cut, else a key
    std::int16_t volume = -1;  // -1 none, else 0..64
    std::uint8_t instrument = 0;
    bool operator==(const ModuleCell&) const = default;
};

using ModuleRow = std::vector<ModuleCell>;
using ModulePattern = std::vector<ModuleRow>;

struct ModuleSample {
    std::string name;
    std::vector<std::int16_t> pcm;
    std::optional<float> pan;
    std::uint32_t c5_speed = 8363;
    std::uint32_t loop_start = 0, loop_end = 0;
    float finetune_cents = 0.0f;
    std::int32_t relative_note = 0;
    float gain_db = 0.0f;
    bool looped = false, ping_pong = false;
    std::uint8_t volume = 64;
};

template <typename V>
struct ModuleEnvelopePoint {
    std::uint16_t tick = 0;
    V value{};
};
using EnvLoop = std::pair<std::size_t, std::size_t>;

struct ModuleInstrument {
    std::optional<std::size_t> vol_sustain, pan_sustain, pitch_sustain, filter_sustain;
    std::optional<EnvLoop> vol_loop, pan_loop, pitch_loop, filter_loop;
    std::string name;
    std::vector<ModuleSample> samples;
    std::vector<std::uint8_t> sample_map;  // 128 entries, 0xFF none; empty for the empty instrument
    std::vector<std::int8_t> note_map;
    std::vector<ModuleEnvelopePoint<std::uint8_t>> vol_env;
    std::vector<ModuleEnvelopePoint<float>> pan_env, pitch_env, filter_env;
    std::optional<float> default_pan;
    float random_volume = 0, random_pan = 0, random_cutoff = 0, random_resonance = 0;
    float release_s = 0, fade_s = 0, gain_db = 0;
    bool filter_cutoff_on = false;
    std::uint8_t filter_cutoff = 0;
    bool filter_resonance_on = false;
    std::uint8_t filter_resonance = 0;
};

struct TrackerModule {
    std::string title;
    std::vector<std::uint32_t> orders;
    std::vector<ModulePattern> patterns;
    std::vector<ModuleInstrument> instruments;
    std::vector<float> channel_pan;
    std::string_view format_name;
    std::uint32_t channels = 1;
    std::uint32_t dropped_effects = 0;
    float mix_gain = 1.0f;
    bool linear_slides = false;
    std::uint8_t initial_speed = 6;
    std::uint8_t initial_tempo = 125;
};

using ParseOutcome = std::variant<TrackerModule, std::string>;

ParseOutcome parse_tracker_module(std::span<const std::uint8_t> bytes);
bool is_tracker_module(std::span<const std::uint8_t> bytes);
// The channel count of a ProTracker-style tag at offset 1080.
std::optional<std::uint32_t> detect_mod_channels(std::span<const std::uint8_t> bytes);

// The bytes of a fixed-width field up to its first zero, unprintable bytes
// as spaces, trimmed.
std::string module_text_field(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t width);

ModuleInstrument module_instrument_from_header(ModuleSample sample);
std::vector<ModuleInstrument> module_instruments_from_headers(std::vector<ModuleSample> samples);
// The instrument that only keeps the numbering of those after it.
ModuleInstrument empty_module_instrument(std::string name = {});
ModulePattern repeat_module_row(const ModuleRow& row, std::size_t count);

// ProTracker period to key (period 428 is key 60).
std::int16_t mod_period_key(std::uint32_t period);
// The ProTracker period table at finetune 0, 36 entries from key 48.
std::span<const std::uint16_t> mod_period_table();

struct ItDecoded {
    std::vector<std::int16_t> frames;
    std::size_t end = 0;  // where the data of a following channel starts
};
// One channel of IT 2.14 / 2.15 compressed sample data from `start`.
// Output stops where the channel's blocks end, so it never holds more
// frames than its bytes can describe; at most `frames` frames.
ItDecoded decompress_it_sample(std::span<const std::uint8_t> bytes, std::size_t start, std::uint32_t frames,
                               bool sixteen_bit, bool double_delta);

}  // namespace tovu::daw::tracker
