// The integrated loudness of a stretch of recorded audio, for the song
// analysis: the workstation's running loudness meter fed the whole buffer.
#pragma once

#include <cstddef>

namespace tovu::songan {

// Interleaved stereo, `count` values (an odd last value is ignored); LUFS,
// -70 for silence or too little audio.
float analysis_loudness(const float* samples, std::size_t count, float sample_rate);

}  // namespace tovu::songan
