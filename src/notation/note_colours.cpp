/*
 * Computes a fill and an accent per note from its key, the chosen scheme and the page's colours,
 * without any state.
 */
#include "notation/note_colours.h"

#include <algorithm>
#include <cmath>

#include "notation/svg_format.h"

namespace tovu::daw::notation {

std::uint32_t pitch_class_colour(std::uint8_t key) {
    int pc = key % 12;
    // Multiplying by 7 orders pitch classes by fifths, 30 degrees apart, in sixths of the colour
    // wheel. G (7) gives 49 % 12 = 1, so h = 0.5.
    float h = float(30 * ((7 * pc) % 12)) / 60.0f;
    const float c = 0.7056f;
    float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
    float r = 0, g = 0, b = 0;
    switch (int(h)) {
        case 0: r = c; g = x; break;
        case 1: r = x; g = c; break;
        case 2: g = c; b = x; break;
        case 3: g = x; b = c; break;
        case 4: r = x; b = c; break;
        default: r = c; b = x; break;
    }
    // The offset lifts all channels equally: G becomes 250, 160, 70.
    auto channel = [](float v) { return std::uint32_t(std::clamp(std::round((v + 0.2744f) * 255.0f), 0.0f, 255.0f)); };
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

NoteColours note_colours(bool dark, int scheme, std::uint32_t paper, std::uint32_t ink, std::uint8_t key,
                         std::uint32_t track_colour) {
    std::uint32_t p = pitch_class_colour(key);
    track_colour &= 0xFFFFFF;
    switch (scheme) {
        case 1: return {mix_colour(p, 0xFFFFFF, 0.45f), mix_colour(p, 0, 0.25f)};
        case 2: return {paper, ink};
        case 3: {
            // The octave shade grows from 0 at key 24 to 0.6 from key 108; key 60 gives about
            // 0.26.
            float f = 0.6f * std::clamp((float(key / 12) - 2.0f) / 7.0f, 0.0f, 1.0f);
            return {mix_colour(track_colour, dark ? 0 : 0xFFFFFF, f), mix_colour(track_colour, 0, 0.4f)};
        }
        default: return {p, dark ? mix_colour(p, 0xFFFFFF, 0.45f) : mix_colour(p, 0, 0.45f)};
    }
}

}  // namespace tovu::daw::notation
