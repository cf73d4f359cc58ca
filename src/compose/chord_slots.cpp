/*
 * Settles which chords a part plays and hands them to the writer for its kind. Explicit harmony is
 * used as given; otherwise a progression, given or picked, is laid over equal slots. Both steps
 * share one generator seeded from the spec.
 */
#include <cmath>

#include "compose/part_writers.h"
#include "music/genre_tables.h"

namespace tovu::compose {

std::vector<ChordSlot> compose_progressions(const ComposeSpec& spec, ComposeRng& rng) {
    if (!spec.harmony.empty()) {
        std::vector<ChordSlot> out;
        for (const music::TimedChord& h : spec.harmony) {
            ChordSlot c;
            // The second half of the slot mirrors the first, so the chord does not change inside
            // it.
            c.start = c.second_start = h.start;
            c.length = c.second_length = h.length;
            c.root = c.second_root = h.root;
            c.quality = h.quality;
            out.push_back(c);
        }
        return out;
    }
    auto prog = spec.prog_chords;
    if (prog.empty()) {
        std::vector<std::string_view> candidates;
        const music::GenreStyle* style = spec.style.empty() ? nullptr : music::find_genre_style(spec.style);
        // The style's progressions are used only when its minor flag agrees with the key's mode;
        // otherwise the built-in lists apply.
        if (style && style->minor == (spec.key.mode == 1)) {
            for (std::string_view p : style->progressions()) candidates.push_back(p);
        } else if (spec.key.mode == 1) {
            candidates = {"i VI III VII", "i iv VII III", "i VII VI VII"};
        } else {
            candidates = {"I V vi IV", "I vi IV V", "vi IV I V"};
        }
        // A style may offer no progressions, and the modulo below needs a non-zero size.
        if (!candidates.empty()) {
            const std::string_view chosen = candidates[rng.next() % candidates.size()];
            prog = prog_chords_of_text(chosen, spec.key);
        }
    }
    // With cpb 2 and 4 bars, a slot is 2 beats, the total 16 and the count 8.
    const double slot = 4.0 / spec.cpb;
    const double total = 4.0 * spec.bars;
    const auto count = static_cast<std::int64_t>(std::ceil(total / slot));
    return music::progression_chords_over_slots(prog, slot, total, 0, count);
}

std::vector<TheoryNote> write_part_notes(const ComposeSpec& spec) {
    ComposeRng rng = compose_rng_of_seed(spec.seed);
    // Must run before the writer: picking a progression advances rng, so the writer's draws, even
    // for drums, depend on whether one was picked.
    const std::vector<ChordSlot> slots = compose_progressions(spec, rng);
    switch (spec.kind) {
        case music::kRoleLead: return write_melody_part(spec, slots, rng);
        case music::kRoleBass: return write_bass_part(spec, slots, rng);
        case music::kRoleArp: return write_arp_part(spec, slots, rng);
        case music::kRoleDrums: return write_drum_part(spec, rng);
        default: return write_chord_part(spec, slots, rng);
    }
}

}  // namespace tovu::compose
