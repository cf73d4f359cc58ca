// Onsets of recorded audio on a 5 ms loudness envelope: the finder that the
// slicer, the vocal chops and the sung-note transcription share, with the
// envelope it is built from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovu::daw {

struct AudioOnset {
    std::uint32_t frame = 0;  // where the attack starts, in frames
    float strength = 0;       // loudest envelope value just after it, over the peak (0..1)
};

// RMS of consecutive chunks of `chunk` samples; the last chunk may be shorter
// and is divided by its own length. chunk must be at least 1.
std::vector<float> chunk_rms(std::span<const float> samples, std::size_t chunk);

// The envelope hop of the onset finder: one two-hundredth of a second.
std::size_t onset_hop(std::uint32_t sample_rate);

// Onsets of interleaved stereo audio in time order; an almost silent signal
// or one shorter than 8 envelope chunks (40 ms) gives none.
std::vector<AudioOnset> find_audio_onsets(std::span<const float> stereo, std::uint32_t sample_rate);

}  // namespace tovu::daw
