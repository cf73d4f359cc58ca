/*
 * Replaces each chord in a list of notes with an arpeggio over the chord's own keys. Notes are
 * ordered by start and key, gathered into groups that start nearly together, and each group of two
 * or more is handed to arp_pattern_notes. Notes that stand alone are copied unchanged. One random
 * generator serves all groups, so a "random" order continues from chord to chord.
 */
#include <algorithm>
#include <cmath>

#include "compose/part_writers.h"
#include "music/small_helpers.h"

namespace tovu::compose {

std::vector<TheoryNote> arpeggiate_chords(const std::vector<TheoryNote>& notes, double r, std::string_view order,
                                          std::uint32_t octaves, double gate, std::string_view rhythm_text,
                                          std::uint64_t seed) {
    std::vector<TheoryNote> out;
    ComposeRng rng = compose_rng_of_seed(seed);
    const std::vector<std::uint8_t> rhythm = music::parse_rhythm_text(rhythm_text);
    std::vector<std::size_t> order_idx(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) order_idx[i] = i;
    // Indexed by original note position, in parallel with notes, since order_idx holds those
    // positions.
    std::vector<music::StartKey> keys;
    for (const TheoryNote& n : notes) keys.push_back({n.start, n.key});
    music::sort_clip_note_indices_by_start_then_key(order_idx, keys);
    const std::uint32_t octave_count = std::clamp<std::uint32_t>(octaves, 1, 11);
    std::size_t i = 0;
    while (i < order_idx.size()) {
        // Closeness is measured from the group's first note, not from the previous one: starts 0,
        // 0.02 and 0.04 give a group of two and then a new group.
        const TheoryNote& head = notes[order_idx[i]];
        std::size_t j = i + 1;
        while (j < order_idx.size() && std::fabs(notes[order_idx[j]].start - head.start) < 0.03) ++j;
        if (j - i == 1) {
            out.push_back(head);
            i = j;
            continue;
        }
        double longest = 0, loudest = 0;
        for (std::size_t k = i; k < j; ++k) {
            const TheoryNote& n = notes[order_idx[k]];
            // NaN lengths and weights are skipped so they cannot spoil the maximum.
            if (!std::isnan(n.length)) longest = std::max(longest, n.length);
            if (!std::isnan(n.weight)) loudest = std::max(loudest, n.weight);
        }
        // Held lengths are capped like every theory length, bounding the steps.
        const double d = std::min(std::isnan(r) ? longest : std::max(longest, r), music::kMaxTheoryBeats);
        std::vector<std::uint8_t> tones;
        for (std::uint32_t o = 0; o < octave_count; ++o)
            for (std::size_t k = i; k < j; ++k) {
                // With two octaves, keys 60 and 72 give 60, 72 and 84; the second 72 is dropped as
                // a duplicate, and keys above 127 are left out.
                const int key = notes[order_idx[k]].key + 12 * static_cast<int>(o);
                if (key < 128 && std::find(tones.begin(), tones.end(), key) == tones.end())
                    tones.push_back(static_cast<std::uint8_t>(key));
            }
        std::sort(tones.begin(), tones.end());
        for (TheoryNote n : arp_pattern_notes(tones, head.start, d, r, order, gate, rhythm, rng, 0)) {
            // The pattern's accent weight is 0.9, so dividing by it makes accented steps as loud
            // as the loudest chord note. With loudest 0.6, a 0.9 step becomes 0.6.
            n.weight = std::clamp(n.weight * loudest / 0.9, 0.1, 1.0);
            out.push_back(n);
        }
        i = j;
    }
    return out;
}

}  // namespace tovu::compose
