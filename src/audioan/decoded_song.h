// A recording decoded whole for playback and analysis: interleaved stereo,
// the mono mix and the length in seconds. The music table, the sound
// engine's samples and the media converter read files this way.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tovu::audioan {

struct DecodedSong {
    std::vector<float> stereo;  // interleaved left/right
    std::vector<float> mono;    // mean of the channels
    std::uint32_t channels = 0;
    std::uint32_t sample_rate = 0;
    float duration = 0.0f;  // mono length / max(rate, 1)
};

// The song as the decoder gives it, with the mono mix and duration, or the
// decoder's error ("decoded zero samples" for an empty one). A file that
// cannot be opened at all is reported with the system's reason under the
// name the caller gives (`shown`).
std::variant<DecodedSong, std::string> decode_song(const std::string& path, const std::string& shown);

}  // namespace tovu::audioan
