// The figures of live playback that follow from the device and the user's
// audio settings: the engine's rate, the resampling step, how much audio
// the render thread keeps queued and the latency the user hears.
#pragma once

#include <cstdint>

namespace tovu::daw {

struct AudioSettings {
    std::uint32_t buffer_frames = 0;  // device buffer to ask for; 0: the driver's default
    std::uint32_t latency_ms = 60;    // audio kept queued ahead of the device
    std::uint32_t render_rate = 0;    // 0 automatic, 1 the device's rate, else a rate in Hz
};

// The engine's rate for a render-rate mode on a device running at
// `device_rate`. Automatic keeps the device rate up to 48 kHz and above it
// renders at 44.1 kHz on multiples of 44,100 and 48 kHz otherwise; an
// explicit rate is held to 8 kHz..the device rate.
float choose_render_rate(std::uint32_t mode, float device_rate);

// Engine frames per device frame.
float render_step(float render_rate, float device_rate);

// Frames queued ahead of the device at the start: latency at the device
// rate, held to 512..32,768.
std::uint32_t initial_fill_target(float device_rate, std::uint32_t latency_ms);

// How far underruns may grow the target: four times the start, at most half
// a second and 32,768 frames, never below the start.
std::uint32_t fill_target_upper_bound(std::uint32_t target, float device_rate);

// Milliseconds from the engine to the speaker: the queued latency plus one
// device buffer (512 frames when the driver chooses).
float output_latency_ms(const AudioSettings& settings, float device_rate);

}  // namespace tovu::daw
