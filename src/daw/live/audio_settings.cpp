/*
 * Turns a device rate and the user's settings into playback rates, frame counts and latency. The
 * functions keep no state, and the frame counts go through whole_rate so that they are worked out
 * in 64-bit integers.
 */
#include "daw/live/audio_settings.h"

#include <algorithm>
#include <cmath>

namespace tovu::daw {

namespace {

// The negated test also sends NaN to 0, and the cap keeps the cast defined for huge or infinite
// rates.
std::uint64_t whole_rate(float rate) {
    if (!(rate > 0.0f)) return 0;
    if (rate >= 4294967295.0f) return 4294967295u;
    return static_cast<std::uint64_t>(rate);
}

}  // namespace

float choose_render_rate(std::uint32_t mode, float device_rate) {
    if (mode == 1) return device_rate;
    if (mode == 0) {
        if (device_rate <= 48000.0f) return device_rate;
        // 88,200 divides evenly and gives 44,100; 96,000 gives 48,000, as does a fractional rate.
        const std::uint64_t r = whole_rate(device_rate);
        return (static_cast<float>(r) == device_rate && r % 44100 == 0) ? 44100.0f : 48000.0f;
    }
    // Raised to 8,000 for slower devices, since clamp needs its low bound not to exceed the high
    // one.
    const float top = std::max(device_rate, 8000.0f);
    return std::clamp(static_cast<float>(mode), 8000.0f, top);
}

float render_step(float render_rate, float device_rate) { return render_rate / device_rate; }

std::uint32_t initial_fill_target(float device_rate, std::uint32_t latency_ms) {
    // 48,000 Hz and 60 ms give 2,880 frames.
    const std::uint64_t frames = whole_rate(device_rate) * latency_ms / 1000;
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(frames, 512, 32768));
}

std::uint32_t fill_target_upper_bound(std::uint32_t target, float device_rate) {
    const std::uint64_t half_second = whole_rate(device_rate) / 2;
    const std::uint64_t cap = std::min<std::uint64_t>({std::uint64_t{4} * target, half_second, 32768});
    // A target of 32,768 at 48 kHz stays there although half a second is only 24,000.
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(target, cap));
}

float output_latency_ms(const AudioSettings& settings, float device_rate) {
    const float buffer = settings.buffer_frames ? static_cast<float>(settings.buffer_frames) : 512.0f;
    return static_cast<float>(settings.latency_ms) + buffer / std::max(device_rate, 1.0f) * 1000.0f;
}

}  // namespace tovu::daw
