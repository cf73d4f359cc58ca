/*
 * Renders the whole song in memory, converts it to 16-bit codes and hands them to the WAV writer,
 * whose result it returns.
 */
#include "daw/engine/song_export.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "daw/audio_io/audio_writer.h"
#include "daw/engine/render.h"

namespace tovu::daw {

std::optional<std::string> render_song_to_wav(DawEngine& e, const std::string& path, double tail_s) {
    std::vector<std::int16_t> codes;
    try {
        const std::vector<float> samples = render_whole_song(e, tail_s);
        codes.resize(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const float v = samples[i] * 32767.0f;
            // Clamping leaves a NaN as it is and casting one is undefined, so it becomes silence.
            codes[i] = std::isnan(v) ? 0 : static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
        }
    } catch (const std::bad_alloc&) {
        return std::string("not enough memory to render the song");
    }
    const float rate = e.sample_rate;
    // Zero, negative and NaN rates give 0; huge ones are capped before the cast could overflow.
    const std::uint32_t r = rate > 0.0f ? (rate >= 4294967295.0f ? 4294967295u : static_cast<std::uint32_t>(rate)) : 0u;
    return write_wav_pcm16(path, codes, r);
}

}  // namespace tovu::daw
