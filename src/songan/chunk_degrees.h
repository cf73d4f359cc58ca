// The harmony of a recording read chunk by chunk: for each chunk of
// interleaved stereo audio, the scale degree of the key whose diatonic
// chord fits the chunk's pitch classes best.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "music/theory_types.h"

namespace tovu::songan {

// Stereo audio cut into chunks of `frames` frames, read in a key. Chunk k
// holds samples 2 * k * frames up to (2 * k + 2) * frames (cut at the end);
// chunks from `limit` on are not read.
struct ChunkedAudio {
    std::span<const float> stereo;
    std::size_t frames = 0;
    float sample_rate = 48000.0f;
    music::MusicKey key{};
    std::size_t first = 0;
    std::size_t limit = 0;
};

// The degree (0..6) of chunk first + j; nothing past the limit or for a
// chunk with no pitched energy.
std::optional<std::uint32_t> chunk_degree(const ChunkedAudio& audio, std::size_t j);
// The degrees of chunks j = from .. to - 1 that give one, in order.
std::vector<std::uint32_t> chunk_degrees(const ChunkedAudio& audio, std::size_t from, std::size_t to);

}  // namespace tovu::songan
