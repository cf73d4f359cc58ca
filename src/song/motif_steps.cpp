/*
 * The phrase transforms of seqhelp do the work for the copies that go through phrase_copy, while
 * augmenting and playing twice are plain arithmetic on start and length. Times are in beats, and
 * span is the length of the whole phrase, so its middle lies at span * 0.5. Neither of those two
 * sorts its result, so a caller that needs start order sorts afterwards.
 */
#include "song/motif_steps.h"

#include <algorithm>

#include "seqhelp/note_generators.h"
#include "seqhelp/phrase_transforms.h"

namespace tovu::song {

namespace {

// Step is called with the notes first, then the extra arguments in the order given, then the list
// to fill, so a transform has to take its parameters in that order.
template <class Step, class... Args>
Motif phrase_copy(const Motif& notes, Step step, const Args&... args) {
    Motif out;
    out.reserve(notes.size());
    step(notes, args..., out);
    return out;
}

}  // namespace

Motif shift_notes_two_bars(const Motif& notes) { return phrase_copy(notes, seqhelp::phrase_shift_two_bars); }

Motif shift_notes_by_bars(const Motif& notes, std::uint32_t bars, music::MusicKey key) {
    return phrase_copy(notes, seqhelp::phrase_sequence_at_bar, key, bars);
}

Motif shift_notes_two_bars_stepped(const Motif& notes, music::MusicKey key, std::int32_t steps) {
    return phrase_copy(notes, seqhelp::phrase_answer, key, steps);
}

Motif notes_up_a_third(const Motif& notes, music::MusicKey key) {
    return phrase_copy(notes, seqhelp::phrase_third_above, key);
}

Motif notes_up_one_step(const Motif& notes, music::MusicKey key) {
    return phrase_copy(notes, seqhelp::phrase_sequence_step, key);
}

Motif notes_step_second_half(const Motif& notes, music::MusicKey key, double span) {
    return phrase_copy(notes, seqhelp::phrase_decorate_halves, key, span);
}

Motif notes_mirrored(const Motif& notes, music::MusicKey key, std::uint8_t axis) {
    return phrase_copy(notes, seqhelp::phrase_invert, key, axis);
}

Motif notes_transposed_clamped(const Motif& notes, std::int32_t semitones) {
    return phrase_copy(notes, seqhelp::phrase_transpose, semitones);
}

Motif notes_lift_low_octave(const Motif& notes, std::uint8_t limit) {
    return phrase_copy(notes, seqhelp::phrase_lift_low_notes, limit);
}

Motif notes_augmented(const Motif& notes, double span) {
    Motif out;
    for (music::TheoryNote n : notes) {
        // The test reads the start before it is doubled: with span 8 a note at 3 lasting 2 becomes
        // one at 6 lasting 4, ringing past the span, and a note at 4 is left out.
        if (!(n.start < span * 0.5)) continue;
        n.start *= 2.0;
        n.length *= 2.0;
        out.push_back(n);
    }
    return out;
}

Motif notes_halved(const Motif& notes) { return phrase_copy(notes, seqhelp::phrase_halve); }

Motif notes_played_twice(const Motif& notes, double span) {
    Motif out = notes;
    // The second playing is appended after the whole first one, so the two interleave in time if
    // the notes reach past the middle.
    for (music::TheoryNote n : notes) {
        n.start += span * 0.5;
        out.push_back(n);
    }
    return out;
}

Motif descending_run(music::MusicKey key, std::uint8_t reference, std::int32_t first, std::int32_t end) {
    Motif out;
    seqhelp::descending_scale_line(key, reference, first, end, out);
    return out;
}

std::vector<std::int32_t> note_keys(const Motif& notes) {
    std::vector<std::int32_t> out;
    out.reserve(notes.size());
    for (const music::TheoryNote& n : notes) out.push_back(n.key);
    return out;
}

}  // namespace tovu::song
