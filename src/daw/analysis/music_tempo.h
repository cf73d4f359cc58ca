// The tempo of a decoded mono signal from the autocorrelation of its
// spectral-flux onset envelope (1024-point frames, hop 512): what the music
// built-ins, the audio clip tempo command and the reference reading ask.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tovu::daw {

// 512 magnitudes (bins 0..511) per 1024-sample frame on a hop of 512,
// Hann-windowed with the denominator 1023; no frame for fewer than 1024
// samples.
std::vector<std::vector<float>> music_stft_frames(std::span<const float> mono);

// Summed magnitude rises between frames, divided by the largest; empty for
// one frame or fewer.
std::vector<float> music_onset_envelope(std::span<const float> mono);

// Beats per minute, a multiple of 0.1 between 70 and 170; 0 when the signal
// is too short to tell.
float music_bpm(std::span<const float> mono, std::uint32_t sample_rate);

}  // namespace tovu::daw
