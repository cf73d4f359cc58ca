// The fundamental of a short mono buffer (a tuner's or a singing game's
// microphone input): the normalised square difference of the buffer with
// itself, its first strong peak refined by a parabola.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tovu::audioan {

// Hz, or none for fewer than 256 samples, a quiet buffer (rms < 0.001), an
// empty lag range or no clear periodicity.
std::optional<float> music_pitch_estimate(std::span<const float> samples, std::uint32_t rate, float fmin, float fmax);

// The estimate over the range of a voice, 55..1000 Hz.
std::optional<float> music_mic_pitch(std::span<const float> samples, std::uint32_t rate);

}  // namespace tovu::audioan
