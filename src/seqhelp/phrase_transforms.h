// Copies of a phrase of note events with one change each: later in time,
// shorter, transposed, moved along the scale or mirrored in it. Each walks
// the input once and appends one event per event to `out`; the fields the
// change does not name are copied.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "music/theory_types.h"

namespace tovu::seqhelp {

using Phrase = std::span<const music::TheoryNote>;
using PhraseOut = std::vector<music::TheoryNote>;

void phrase_shift(Phrase in, const double& offset, PhraseOut& out);
void phrase_shift_half(Phrase in, const double& amount, PhraseOut& out);
void phrase_shift_two_bars(Phrase in, PhraseOut& out);
// Diminution: start and length halved.
void phrase_halve(Phrase in, PhraseOut& out);
// Keys held to 0..127.
void phrase_transpose(Phrase in, const std::int32_t& semitones, PhraseOut& out);
void phrase_shift_transpose(Phrase in, const double& offset, const std::int32_t& semitones, PhraseOut& out);
// Keys below reference + 5 go up an octave while that stays below 109.
void phrase_lift_low_notes(Phrase in, const std::uint8_t& reference, PhraseOut& out);
void phrase_third_above(Phrase in, music::MusicKey key, PhraseOut& out);
// Two bars later, `steps` scale steps away.
void phrase_answer(Phrase in, music::MusicKey key, const std::int32_t& steps, PhraseOut& out);
// `bar` bars later, one scale step up.
void phrase_sequence_at_bar(Phrase in, music::MusicKey key, const std::uint32_t& bar, PhraseOut& out);
// Mirrored in the scale around `axis`.
void phrase_invert(Phrase in, music::MusicKey key, const std::uint8_t& axis, PhraseOut& out);
void phrase_sequence_step(Phrase in, music::MusicKey key, PhraseOut& out);
// Events from the middle of the span on move one scale step up; the first
// half (and a start that is not a number) falls to its own scale position.
void phrase_decorate_halves(Phrase in, music::MusicKey key, const double& span, PhraseOut& out);

}  // namespace tovu::seqhelp
