// The program's own sound output: short interface blips mixed frame by
// frame, a smoothed low-pass, the master volume and a soft clip. The
// mixer is plain state advanced one frame at a time; the engine
// (sound_engine.h) owns it behind a lock and feeds an output stream.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tovu::sound {

enum class WaveShape : std::uint8_t { Sine = 0, Square = 1, Saw = 2, Triangle = 3, Noise = 4 };

struct AudioBlip {
    float frequency = 0.0f;
    float volume = 0.0f;
    float duration = 0.01f;  // seconds, at least 0.01
    float elapsed = 0.0f;
    float phase = 0.0f;  // cycles
    std::uint32_t seed = 0;
    WaveShape wave = WaveShape::Sine;
};

struct MixerState {
    explicit MixerState(std::uint32_t sample_rate);

    std::uint32_t rate = 48000;
    std::vector<AudioBlip> blips;  // at most kMaxBlips, oldest first
    float cutoff = 1.0f, cutoff_target = 1.0f;
    float low_l1 = 0.0f, low_l2 = 0.0f, low_r1 = 0.0f, low_r2 = 0.0f;
    float master_volume = 0.5f;

    static constexpr std::size_t kMaxBlips = 32;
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

// Renders one stereo frame and advances the state by one sample period.
struct Frame {
    float left = 0.0f, right = 0.0f;
};
Frame mix_frame(MixerState& m);

}  // namespace tovu::sound
