/*
 * Writes a bass line by running one pattern over every chord slot. The pattern comes from the spec
 * or, when it is empty, from the density, and each slot's notes are built from the chord's root,
 * fifth and third placed just above the low end of the range. Random draws happen in note order
 * from the shared generator, so adding or removing one changes the variations that follow.
 */
#include <algorithm>
#include <cmath>

#include "compose/part_writers.h"
#include "music/keys.h"

namespace tovu::compose {

namespace {

// Whole steps in v; zero, negative, NaN and infinite values give none. The cap bounds the loops
// and keeps the cast valid.
std::int64_t bass_trunc(double v) { return v > 0 && std::isfinite(v) ? static_cast<std::int64_t>(std::min(v, 1e6)) : 0; }

// The lowest key at or above low with the wanted pitch class: low 40 and class 0 give 48. Twelve
// keys in a row cover every class.
int bass_key_of_class(int low, std::uint8_t pc) {
    if (low > 244) return low;
    for (int k = low; k < low + 12; ++k)
        if (k % 12 == pc % 12) return k;
    return low;
}

void bass_note(std::vector<TheoryNote>& out, double start, double length, double weight, int key) {
    out.push_back(TheoryNote{start, length, weight, static_cast<std::uint8_t>(std::clamp(key, 0, 127))});
}

}  // namespace

std::vector<TheoryNote> write_bass_part(const ComposeSpec& spec, const std::vector<ChordSlot>& slots,
                                        ComposeRng& rng) {
    std::string_view pattern = spec.pattern;
    if (pattern.empty()) pattern = spec.density > 0.65 ? "rolling" : spec.density < 0.3 ? "sub" : "root";
    static constexpr std::string_view kPatterns[] = {"sub", "root", "rolling", "octave", "synco", "offbeat", "walking"};
    // An unknown pattern name falls back to "root", so the last branch below is reached only for
    // "walking".
    if (std::find(std::begin(kPatterns), std::end(kPatterns), pattern) == std::end(kPatterns)) pattern = "root";
    const int low = spec.range_low;
    std::vector<TheoryNote> out;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const ChordSlot& slot = slots[i];
        const double s = slot.start, d = slot.length;
        const int root = bass_key_of_class(low, slot.root);
        const int fifth = root + 7;
        const auto& tones = music::chord_quality(slot.quality);
        // Only the first tone_count entries belong to the chord, so the search stops there.
        const bool minor_third =
            std::find(tones.tones.begin(), tones.tones.begin() + tones.tone_count, 3) != tones.tones.begin() + tones.tone_count;
        const int third = minor_third ? 3 : 4;
        // The walking pattern leads towards this key; the last slot leads back to its own root.
        const int next = i + 1 < slots.size() ? bass_key_of_class(low, slots[i + 1].root) : root;
        if (pattern == "sub") {
            bass_note(out, s, d * 0.97, 0.85, root);
        } else if (pattern == "root") {
            for (std::int64_t e = 0; e < bass_trunc(d); ++e) {
                int key = root;
                if (e % 4 == 2 && rng.uniform() < 0.35) key = fifth;
                bass_note(out, s + e, 0.9, e % 4 == 0 ? 0.9 : 0.75, key);
            }
        } else if (pattern == "rolling") {
            for (std::int64_t e = 0; e < bass_trunc(4 * d); ++e) {
                // Leaves the first sixteenth of each beat silent. The last sixteenth of every four
                // beats may move to the fifth.
                if (e % 4 == 0) continue;
                int key = root;
                if (e % 16 == 15 && rng.uniform() < 0.4) key = fifth;
                bass_note(out, s + 0.25 * e, 0.2, e % 4 == 2 ? 0.95 : 0.78, key);
            }
        } else if (pattern == "octave") {
            for (std::int64_t w = 0; w < bass_trunc(2 * d); ++w)
                bass_note(out, s + 0.5 * w, 0.45, w % 2 == 0 ? 0.9 : 0.7, w % 2 == 0 ? root : root + 12);
        } else if (pattern == "offbeat") {
            for (std::int64_t b = 0; b < bass_trunc(d); ++b) bass_note(out, s + b + 0.5, 0.45, 0.9, root);
        } else if (pattern == "synco") {
            // Repeats a four-beat figure and drops hits past the slot's end: a two-beat slot keeps
            // 0, 0.75 and 1.5. Both random values are drawn before that cut, so each repeat uses
            // exactly two draws.
            for (double g = 0; g < d && g < 1e6; g += 4) {
                const double a = rng.uniform(), b = rng.uniform();
                const struct {
                    double at, len, vel;
                    int key;
                } hits[] = {{0, 0.7, 0.9, root},
                            {0.75, 0.7, 0.7, root},
                            {1.5, 0.45, 0.8, a < 0.3 ? fifth : root},
                            {2.5, 0.7, 0.85, root},
                            {3.5, 0.4, 0.7, b < 0.3 ? root + 12 : root}};
                for (const auto& h : hits)
                    if (g + h.at < d) bass_note(out, s + g + h.at, h.len, h.vel, h.key);
            }
        } else {  // walking
            const std::int64_t n = bass_trunc(d);
            // A slot shorter than one beat gets no walking note at all.
            if (n == 0) continue;
            bass_note(out, s, 0.9, 0.9, root);
            for (std::int64_t k = 1; k < n; ++k) {
                int key = root;
                switch (k % 4) {
                    case 1: key = root + third; break;
                    case 2: key = fifth; break;
                    case 3: {
                        const bool above = rng.uniform() >= 0.5;
                        // Approaches next by a semitone from either side. If that key is outside
                        // the scale, six times in ten the other side is taken instead, without
                        // testing it against the scale. With next at 36, 37 may become 35.
                        key = above ? next + 1 : next - 1;
                        if (!music::pitch_class_in_key(spec.key, key) && rng.uniform() >= 0.4)
                            key = above ? next - 1 : next + 1;
                        break;
                    }
                    default: break;
                }
                bass_note(out, s + k, 0.9, 0.75, key);
            }
        }
    }
    return out;
}

}  // namespace tovu::compose
