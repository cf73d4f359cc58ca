/*
 * Cuts a chunk out of the stereo buffer, takes its pitch-class profile and matches that against
 * the chords of the key.
 */
#include "songan/chunk_degrees.h"

#include <algorithm>

#include "daw/vocal/tonal_profile.h"
#include "songan/report_fill.h"

namespace tovu::songan {

std::optional<std::uint32_t> chunk_degree(const ChunkedAudio& audio, std::size_t j) {
    const std::size_t k = audio.first + j;
    if (k >= audio.limit || audio.frames == 0) return std::nullopt;
    const std::size_t begin = 2 * k * audio.frames;
    if (begin >= audio.stereo.size()) return std::nullopt;
    const std::size_t end = std::min((2 * k + 2) * audio.frames, audio.stereo.size());
    const daw::vocal::AudioTonalProfile profile =
        daw::vocal::detect_audio_key(audio.stereo.subspan(begin, end - begin), audio.sample_rate);
    double total = 0;
    for (double c : profile.chroma) total += c;
    // Written as a negation so that a NaN total is turned away along with zero.
    if (!(total > 0)) return std::nullopt;
    return best_fitting_degree(profile.chroma, audio.key.mode, audio.key.tonic);
}

std::vector<std::uint32_t> chunk_degrees(const ChunkedAudio& audio, std::size_t from, std::size_t to) {
    std::vector<std::uint32_t> out;
    // Chunks without a degree leave no gap, so a place in the result need not match a chunk
    // number.
    for (std::size_t j = from; j < to; ++j)
        if (const auto d = chunk_degree(audio, j)) out.push_back(*d);
    return out;
}

}  // namespace tovu::songan
