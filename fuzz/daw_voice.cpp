// The Voice singer's lyric reader and one singer singing what it made: a
// note length and parameter choice from the first bytes, the rest as the
// lyric. Every segment lasts at least four samples and the sound stays
// finite and bounded, whatever the text.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "daw/inst/voice_engine.h"
#include "daw/inst/voice_phonemes.h"
#include "fuzz_input.h"

using namespace tovu::daw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovu::fuzz::FuzzInput in(data, size);
    const std::uint8_t choice = in.byte();
    const std::uint8_t key = in.byte() & 0x7F;
    const float length = float(in.byte()) * 400.0f;  // 0 (unknown) to about 2 s
    const std::string_view lyric = in.rest();

    for (const auto& syllable : tovu::fuzz::split_pieces(lyric, '-', 16)) {
        const auto segs = voice_build_segments(voice_split_syllable(syllable), 2400, 48000.0f,
                                               voice_consonant_factor(float(choice & 3) / 3.0f),
                                               (choice & 4) != 0);
        for (const auto& s : segs) FUZZ_CHECK(s.length >= 4);
    }

    VoiceEngine e(48000.0f);
    e.params[kVpChoir] = (choice & 8) ? 1.0f : 0.0f;
    e.params[kVpFry] = (choice & 16) ? 1.0f : 0.0f;
    voice_note_on_syllable(e, key, 0.9f, 0.0f, lyric, length);
    std::vector<float> block(2 * 512);
    for (int i = 0; i < 8; ++i) {
        if (i == 4) voice_release_key(e, key);
        std::fill(block.begin(), block.end(), 0.0f);
        voice_render_engine(e, block);
        for (float x : block) FUZZ_CHECK(std::isfinite(x) && std::fabs(x) < 2.0f);
    }
    return 0;
}
