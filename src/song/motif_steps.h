// Copies of a motif changed one way each: moved in time or by scale steps,
// mirrored in the scale, doubled, halved or played twice, and the
// descending run that closes a song. The input list is never changed.
#pragma once

#include <cstdint>
#include <vector>

#include "music/theory_types.h"

namespace tovu::song {

using Motif = std::vector<music::TheoryNote>;

Motif shift_notes_two_bars(const Motif& notes);
Motif shift_notes_by_bars(const Motif& notes, std::uint32_t bars, music::MusicKey key);
Motif shift_notes_two_bars_stepped(const Motif& notes, music::MusicKey key, std::int32_t steps);
Motif notes_up_a_third(const Motif& notes, music::MusicKey key);
Motif notes_up_one_step(const Motif& notes, music::MusicKey key);
// Notes from the middle of the span on move up one step; the first half is
// snapped to the scale note at or below.
Motif notes_step_second_half(const Motif& notes, music::MusicKey key, double span);
Motif notes_mirrored(const Motif& notes, music::MusicKey key, std::uint8_t axis);
Motif notes_transposed_clamped(const Motif& notes, std::int32_t semitones);
Motif notes_lift_low_octave(const Motif& notes, std::uint8_t limit);
// Only the first half of the span, at twice the length.
Motif notes_augmented(const Motif& notes, double span);
Motif notes_halved(const Motif& notes);
Motif notes_played_twice(const Motif& notes, double span);
// One note per beat d in [first, end): two scale steps lower each beat,
// from the scale note at or below reference + 24, fading from 0.7.
Motif descending_run(music::MusicKey key, std::uint8_t reference, std::int32_t first, std::int32_t end);
std::vector<std::int32_t> note_keys(const Motif& notes);

}  // namespace tovu::song
