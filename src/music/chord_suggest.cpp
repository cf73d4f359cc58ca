/*
 * Ranks likely next chords by weighting the triad on each scale degree, lowering recently used
 * roots, and adding borrowed chords in major. The previous chord selects the row of transition
 * weights. A separate test tells whether a chord's tones all fit the key.
 */
#include "music/chord_suggest.h"

#include <algorithm>

#include "music/keys.h"
#include "music/roman.h"

namespace tovu::music {

namespace {

constexpr double kTransitions[2][7][7] = {
#include "music/chord_transitions.inc"
};
constexpr double kDefaultWeights[7] = {1.0, 0.3, 0.3, 0.5, 0.5, 0.3, 0.3};

}  // namespace

std::vector<ChordSuggestion> suggest_next_chords(std::uint8_t mode, std::uint8_t tonic, const ChordSpan* previous,
                                                 const std::vector<ChordSpan>& history) {
    const int m = mode == 1 ? 1 : 0;
    const auto degrees = scale_degrees_packed(MusicKey{static_cast<std::uint8_t>(m), tonic});
    int row = -1;
    // The row stays -1 without a previous chord or when its root is outside the scale; the default
    // weights then apply.
    if (previous)
        for (int d = 0; d < 7 && row < 0; ++d)
            if (degrees[d] == previous->root % 12) row = d;
    struct Candidate {
        std::uint8_t root;
        ChordQuality quality;
        double weight;
    };
    std::vector<Candidate> cands;
    for (int d = 0; d < 7; ++d) {
        const int root = degrees[d];
        // Stacks every other scale degree; adding 12 keeps the interval positive when the degrees
        // wrap past the octave.
        const int third = (degrees[(d + 2) % 7] - root + 12) % 12;
        const int fifth = (degrees[(d + 4) % 7] - root + 12) % 12;
        ChordQuality q = 0;
        if (third == 4) q = fifth == 8 ? 3 : 0;
        else if (third == 3 && fifth == 7) q = 1;
        else if (third == 3 && fifth == 6) q = 2;
        // In minor, the fifth degree's chord is forced to major, whatever its third in the scale.
        if (m == 1 && d == 4) q = 0;
        double w = row >= 0 ? kTransitions[m][row][d] : kDefaultWeights[d];
        const std::size_t from = history.size() > 4 ? history.size() - 4 : 0;
        // Each of the last four chords on this root costs 0.12, so two uses cost 0.24.
        for (std::size_t h = from; h < history.size(); ++h)
            if (history[h].root % 12 == root) w -= 0.12;
        cands.push_back(Candidate{static_cast<std::uint8_t>(root), q, w});
    }
    if (m == 0) {
        // Borrowed chords get full weight only after a chord on the tonic or the fourth degree. In
        // C they are B flat major, A flat major and F minor.
        const bool strong =
            previous && (previous->root % 12 == tonic % 12 || previous->root % 12 == (tonic + 5) % 12);
        cands.push_back(Candidate{static_cast<std::uint8_t>((tonic + 10) % 12), 0, strong ? 0.45 : 0.225});
        cands.push_back(Candidate{static_cast<std::uint8_t>((tonic + 8) % 12), 0, strong ? 0.3 : 0.15});
        cands.push_back(Candidate{static_cast<std::uint8_t>((tonic + 5) % 12), 1, strong ? 0.38 : 0.19});
    }
    std::vector<ChordSuggestion> out;
    for (const Candidate& c : cands) {
        ChordSpan span;
        span.length = 1;
        span.root = c.root;
        span.quality = c.quality;
        span.bass = c.root;
        out.push_back(ChordSuggestion{roman_numeral_label(span, m == 1, tonic), c.quality, c.root, c.weight});
    }
    // Stability keeps equal weights in scale order, ahead of borrowed chords.
    std::stable_sort(out.begin(), out.end(),
                     [](const ChordSuggestion& a, const ChordSuggestion& b) { return a.weight > b.weight; });
    // Major yields 10 candidates, so the two weakest drop out; minor yields 7.
    if (out.size() > 8) out.resize(8);
    return out;
}

bool chord_is_diatonic(const ChordSpan& chord, std::uint8_t mode, std::uint8_t tonic) {
    const MusicKey key{mode, tonic};
    for (std::uint8_t pc : chord_pitch_classes(chord))
        if (!pitch_class_in_key_melodic(key, pc)) return false;
    return true;
}

}  // namespace tovu::music
