// The program's own sound output: tone voices, interface blips, spatial
// effects, plucked morph notes, sample playbacks and one looping music
// track, mixed frame by frame through a stereo delay, a reverberator, a
// smoothed low-pass, the master volume and a soft clip. The mixer is plain
// state advanced one frame at a time; the engine (sound_engine.h) owns it
// behind a lock and feeds an output stream.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tovu::sound {

enum class WaveShape : std::uint8_t { Sine = 0, Square = 1, Saw = 2, Triangle = 3, Noise = 4 };

// Where the listener stands and faces: a and b are the cosine and sine of
// its yaw, c and d of its pitch. Tone voices are offsets from the listener;
// every other source is placed in the world and the position is subtracted.
struct AudioListener {
    float a = 1.0f, b = 0.0f, c = 1.0f, d = 0.0f;
    float width = 9.0f;  // pan width in world units
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// A persistent tone: it glides toward its targets and never ends (a tone
// is silenced by giving it amplitude 0).
struct AudioVoice {
    bool active = false;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float k = 1.0f;  // vibrato scale
    float target_frequency = 0.0f, target_amplitude = 0.0f;
    float wobble_rate = 0.0f, wobble_depth = 0.0f;
    float carrier_phase = 0.0f, wobble_phase = 0.0f, vibrato_phase = 0.0f;
    float amplitude = 0.0f, frequency = 0.0f;
};

struct AudioBlip {
    float frequency = 0.0f;
    float volume = 0.0f;
    float duration = 0.01f;  // seconds, at least 0.01
    float elapsed = 0.0f;
    float phase = 0.0f;  // cycles
    std::uint32_t seed = 0;
    WaveShape wave = WaveShape::Sine;
};

struct AudioSfx {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float k = 1.0f;
    float frequency = 0.0f, volume = 0.0f;
    float duration = 0.01f, elapsed = 0.0f;
    float phase = 0.0f, vibrato_phase = 0.0f;
    std::uint32_t seed = 0;
    WaveShape wave = WaveShape::Sine;
};

// A plucked string blended with a crushed FM voice by its morph amount.
struct MorphNote {
    std::vector<float> string;  // delay line of N samples
    std::uint64_t index = 0;
    float frequency = 0.0f;
    float coefficient = 0.0f, feedback = 0.0f, state = 0.0f;
    std::uint32_t seed = 1;
    float carrier_phase = 0.0f, modulator_phase = 0.0f;
    float ratio = 1.0f, index_base = 0.0f;
    float held = 0.0f, hold_count = 0.0f;
    float morph = 0.0f, volume = 0.0f, duration = 0.02f, elapsed = 0.0f;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::uint8_t kind = 0;
};

// A loaded mono sample; playbacks look their slot up every frame.
struct AudioSample {
    std::shared_ptr<const std::vector<float>> samples;
    std::uint32_t rate = 1;
};

struct SamplePlay {
    std::uint64_t slot = 0;
    double position = 0.0;  // in source samples
    std::uint32_t id = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float volume = 1.0f, pitch = 1.0f;
    bool loop = false, active = true, spatial = false;
};

struct DelayLine {
    std::vector<float> left, right;  // two seconds each
    std::uint64_t write = 0;
    std::uint64_t length = 0;  // samples; 0 is off
    float feedback = 0.0f, mix = 0.0f;
};

struct CombFilter {
    std::vector<float> buffer;
    std::size_t index = 0;
    float feedback = 0.0f, damping = 0.0f, state = 0.0f;
};

struct AllpassFilter {
    std::vector<float> buffer;
    std::size_t index = 0;
};

// Interleaved stereo frames at the file's own rate, looped.
struct BgmTrack {
    std::vector<float> data;
    double position = 0.0;  // in frames
    std::uint32_t rate = 1;
    float volume = 0.5f;
};

struct MixerState {
    explicit MixerState(std::uint32_t sample_rate);

    std::uint32_t rate = 48000;
    std::vector<AudioVoice> voices;  // 16 at start, grown on demand
    std::vector<AudioBlip> blips;    // at most kMaxBlips, oldest first
    std::vector<AudioSfx> sfx;
    std::vector<MorphNote> morph;
    std::vector<AudioSample> samples;  // the index is the slot; never freed
    std::vector<SamplePlay> plays;
    DelayLine delay;
    CombFilter combs[4];
    AllpassFilter allpasses[2];
    float reverb_mix = 0.0f;
    std::optional<BgmTrack> bgm;
    float cutoff = 1.0f, cutoff_target = 1.0f;
    float low_l1 = 0.0f, low_l2 = 0.0f, low_r1 = 0.0f, low_r2 = 0.0f;
    std::uint32_t next_play_id = 1;
    float master_volume = 0.5f;
    AudioListener listener;

    static constexpr std::size_t kMaxBlips = 32;
    static constexpr std::size_t kMaxSfx = 64;
    static constexpr std::size_t kMaxMorph = 32;
    static constexpr std::size_t kMaxPlays = 64;
    // Tone voices a program may address: the list grows to the index given,
    // so an absurd index is refused rather than allocated.
    static constexpr std::uint64_t kMaxVoices = 4096;
};

// A wave by name, after ASCII lower-casing: "sq"/"square", "saw"/
// "sawtooth", "tri"/"triangle", "noise"/"wn"/"ns"; anything else is a sine.
WaveShape waveform_from_name(std::string_view name);

// The noise seed of a source: the bits of its frequency times 0x9E3779B1,
// plus 1.
std::uint32_t noise_seed(float frequency);

struct BlipRequest {
    float frequency = 0.0f;  // Hz
    float volume = 0.0f;
    float duration = 0.0f;  // seconds
    WaveShape wave = WaveShape::Sine;
};

// Appends a blip (a full queue drops its oldest); durations below 0.01 s
// become 0.01 s.
void queue_blip(MixerState& m, const BlipRequest& blip);

struct ToneRequest {
    float x = 0.0f, y = 0.0f, z = 0.0f, k = 1.0f;
    float frequency = 220.0f, amplitude = 0.15f;
    float wobble_rate = 0.5f, wobble_depth = 0.02f;
};
// Sets tone voice `index`, growing the list to it. A silent voice starts at
// its targets; a sounding one keeps its phases and glides. False (nothing
// changed) for an index at or beyond kMaxVoices.
bool set_tone(MixerState& m, std::uint64_t index, const ToneRequest& tone);

struct SfxRequest {
    float x = 0.0f, y = 0.0f, z = 0.0f, k = 1.0f;
    float frequency = 440.0f, volume = 0.3f, duration = 0.15f;
    WaveShape wave = WaveShape::Sine;
};
void queue_sfx(MixerState& m, const SfxRequest& sfx);

struct MorphRequest {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float frequency = 220.0f, volume = 0.3f, duration = 0.6f;
    std::uint8_t kind = 0;  // 0..3; above 3 is 3
    float morph = 0.0f;     // 0 the string alone .. 1 the FM voice alone
};
void queue_morph(MixerState& m, const MorphRequest& note);

// Stores a sample and gives its slot (a rate of 0 is kept as 1).
std::uint64_t load_sample(MixerState& m, std::vector<float> mono, std::uint32_t rate);

struct PlayRequest {
    std::uint64_t slot = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float volume = 1.0f;
    bool loop = false;
    float pitch = 1.0f;  // 0 or less plays at 1
    bool spatial = true;
};
// Starts a playback: its id, or 0 (no id used) when the slot is empty.
std::uint32_t play_sample(MixerState& m, const PlayRequest& play);
// The first playback with `id` ends after its next frame.
void stop_sample(MixerState& m, std::uint32_t id);
// The first playback with `id` takes the volume when it is 0 or more and
// the pitch when it is above 0 (so -1 keeps either).
void adjust_sample(MixerState& m, std::uint32_t id, float volume, float pitch);
// Seconds of a slot; 0 when it does not exist.
float sample_duration(const MixerState& m, std::uint64_t slot);
// Ends every effect, morph note and sample playback; tone voices, blips
// and the music go on.
void stop_effects(MixerState& m);

void set_delay(MixerState& m, float time, float feedback, float mix);
void set_reverb(MixerState& m, float mix);
void set_lowpass(MixerState& m, float cutoff);

// Renders one stereo frame and advances the state by one sample period.
struct Frame {
    float left = 0.0f, right = 0.0f;
};
Frame mix_frame(MixerState& m);

// The left and right gains of a source at (dx, dy, dz) from the listener.
Frame spatial_gains(const AudioListener& l, float dx, float dy, float dz);

}  // namespace tovu::sound
