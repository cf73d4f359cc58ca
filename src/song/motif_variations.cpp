/*
 * Each variation is built from the same sorted copy of the motif, never from the variation before
 * it. The length, the chords and whether the part is chordal are measured once, and the index then
 * picks the transform. A melodic result is pulled back to the harmony or the key, and each result
 * is cut at the phrase length and sorted.
 */
#include "song/motif_variations.h"

#include <algorithm>
#include <cmath>

#include "music/chord_read.h"
#include "song/melody_decoration.h"
#include "song/motif_steps.h"
#include "song/note_order.h"
#include "song/song_grid.h"

namespace tovu::song {

using music::TheoryNote;

namespace {


}  // namespace

std::vector<MotifVariation> develop_motif(const std::vector<TheoryNote>& motif_in, std::uint8_t mode,
                                          std::uint8_t tonic, std::size_t count, double amount, std::uint64_t seed) {
    std::vector<MotifVariation> out;
    if (motif_in.empty() || count == 0) return out;
    std::vector<TheoryNote> motif = motif_in;
    std::stable_sort(motif.begin(), motif.end(), [](const TheoryNote& a, const TheoryNote& b) { return a.start < b.start; });
    double end = 0;
    for (const TheoryNote& n : motif) end = std::max(end, n.start + n.length);
    const double bars = std::max(std::ceil(end / 4.0), 1.0);
    // L is the phrase length in beats, rounded up to whole bars: a motif ending at 5.5 gives 2
    // bars and L = 8, and one ending at 0 still gets 4 beats.
    const double L = std::max(std::floor(bars * 4.0), 1.0);
    const std::vector<music::ChordSpan> harmony = music::read_chord_spans(motif, L, 1.0, 1);
    const bool chordal = is_chordal_part(motif);
    const std::uint8_t first = motif.front().key;
    const music::MusicKey key{mode, tonic};
    const double finale_amount = std::min(amount + 0.25, 1.0);
    // Ornaments fall back to the notes' own chords when given none.
    const std::vector<DecorationChord> no_chords;
    for (std::size_t i = 0; i < count; ++i) {
        // Only the ornamented kinds use the seed; variations from the seventh on share kind 6 but
        // differ in seed_i.
        const std::uint64_t seed_i = static_cast<std::uint64_t>(i) * 7919ULL + seed;
        const std::size_t kind = std::min<std::size_t>(i, 6);
        std::vector<TheoryNote> v;
        switch (kind) {
            case 0: v = motif; break;
            case 1: v = decorate_melody(motif, mode, tonic, no_chords, amount, seed_i); break;
            case 2: v = notes_up_one_step(motif, key); break;
            case 3: v = chordal ? notes_lift_low_octave(motif, first) : notes_mirrored(motif, key, first); break;
            case 4: v = notes_augmented(motif, L); break;
            case 5: v = notes_played_twice(notes_halved(motif), L); break;
            default:
                v = notes_step_second_half(decorate_melody(motif, mode, tonic, no_chords, finale_amount, seed_i), key, L);
                break;
        }
        if (!chordal) {
            // The plain theme and the stepped sequence stay as they are, and the finale only has
            // its off-key notes snapped, so its lifted second half is not drawn back to the
            // chords.
            if (kind == 1 || kind == 3 || kind == 4 || kind == 5) fit_notes_to_harmony(v, mode, tonic, harmony);
            if (kind == 6)
                for (TheoryNote& n : v)
                    if (!key_fits(mode, tonic, n.key)) n.key = clamp_key(scale_note_near(mode, tonic, n.key, 0));
        }
        std::vector<TheoryNote> kept;
        for (const TheoryNote& n : v)
            if (n.start < L - 1e-6) kept.push_back(n);
        // Needed because notes_played_twice appends its second pass behind the first.
        std::stable_sort(kept.begin(), kept.end(), [](const TheoryNote& a, const TheoryNote& b) { return a.start < b.start; });
        out.push_back(MotifVariation{std::string(kMotifVariationNames[kind]), std::move(kept)});
    }
    return out;
}

}  // namespace tovu::song
