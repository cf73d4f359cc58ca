/*
 * Makes changed copies of a phrase: each transform passes a small edit to one shared loop, which
 * applies it to a copy of every note and appends the result. Pitch edits either count semitones or
 * move through the scale helpers, which need the mode and tonic of the key. Time edits work on
 * beat positions counted from 0, with four beats to the bar.
 */
#include "seqhelp/phrase_transforms.h"

#include <algorithm>

#include "seqhelp/scale_notes.h"

namespace tovu::seqhelp {

namespace {

// The loop variable is a value, so `change` never touches the input. `out` must not be the vector
// that `in` views, since push_back may move its storage while the span is still being read.
template <class Change>
void each_phrase_event(Phrase in, PhraseOut& out, Change change) {
    for (music::TheoryNote n : in) {
        change(n);
        out.push_back(n);
    }
}

// The clamp comes before the narrowing: a result of -2 would otherwise turn into 254 instead of 0.
std::uint8_t phrase_key_stepped(music::MusicKey key, std::uint8_t k, int steps) {
    return static_cast<std::uint8_t>(std::clamp(scale_note_near(key.mode, key.tonic, k, steps), 0, 127));
}

// Adding in 64 bits keeps an extreme `semitones` from overflowing. Key 120 plus 12 gives 132, held
// to 127.
std::uint8_t phrase_key_plus(std::uint8_t k, std::int32_t semitones) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(std::int64_t{k} + semitones, 0, 127));
}

}  // namespace

void phrase_shift(Phrase in, const double& offset, PhraseOut& out) {
    each_phrase_event(in, out, [&](music::TheoryNote& n) { n.start += offset; });
}

void phrase_shift_half(Phrase in, const double& amount, PhraseOut& out) {
    each_phrase_event(in, out, [&](music::TheoryNote& n) { n.start += amount * 0.5; });
}

void phrase_shift_two_bars(Phrase in, PhraseOut& out) {
    each_phrase_event(in, out, [](music::TheoryNote& n) { n.start += 8.0; });
}

// Starts shrink towards beat 0, not towards the first note: a note at 8 with length 2 lands at 4
// with length 1.
void phrase_halve(Phrase in, PhraseOut& out) {
    each_phrase_event(in, out, [](music::TheoryNote& n) {
        n.start *= 0.5;
        n.length *= 0.5;
    });
}

void phrase_transpose(Phrase in, const std::int32_t& semitones, PhraseOut& out) {
    each_phrase_event(in, out, [&](music::TheoryNote& n) { n.key = phrase_key_plus(n.key, semitones); });
}

void phrase_shift_transpose(Phrase in, const double& offset, const std::int32_t& semitones, PhraseOut& out) {
    each_phrase_event(in, out, [&](music::TheoryNote& n) {
        n.start += offset;
        n.key = phrase_key_plus(n.key, semitones);
    });
}

void phrase_lift_low_notes(Phrase in, const std::uint8_t& reference, PhraseOut& out) {
    each_phrase_event(in, out, [&](music::TheoryNote& n) {
        // Sums are taken as int, so a high reference does not wrap. With reference 60, key 64
        // becomes 76 and 65 stays; with a high reference, 96 still rises to 108 but 97 stays.
        if (n.key + 12 < 109 && n.key < reference + 5) n.key = static_cast<std::uint8_t>(n.key + 12);
    });
}

void phrase_third_above(Phrase in, music::MusicKey key, PhraseOut& out) {
    each_phrase_event(in, out, [&](music::TheoryNote& n) { n.key = phrase_key_stepped(key, n.key, 2); });
}

void phrase_answer(Phrase in, music::MusicKey key, const std::int32_t& steps, PhraseOut& out) {
    each_phrase_event(in, out, [&](music::TheoryNote& n) {
        n.start += 8.0;
        n.key = phrase_key_stepped(key, n.key, steps);
    });
}

void phrase_sequence_at_bar(Phrase in, music::MusicKey key, const std::uint32_t& bar, PhraseOut& out) {
    each_phrase_event(in, out, [&](music::TheoryNote& n) {
        // The product is a double, so a large bar number does not wrap; bar 3 adds 12 beats.
        n.start += 4.0 * bar;
        n.key = phrase_key_stepped(key, n.key, 1);
    });
}

void phrase_invert(Phrase in, music::MusicKey key, const std::uint8_t& axis, PhraseOut& out) {
    each_phrase_event(in, out, [&](music::TheoryNote& n) {
        n.key = static_cast<std::uint8_t>(std::clamp(scale_mirror_note(key.mode, key.tonic, n.key, axis), 0, 127));
    });
}

void phrase_sequence_step(Phrase in, music::MusicKey key, PhraseOut& out) {
    each_phrase_event(in, out, [&](music::TheoryNote& n) {
        n.key = static_cast<std::uint8_t>(decorate_scale_note_near(key.mode, key.tonic, n.key, 1));
    });
}

void phrase_decorate_halves(Phrase in, music::MusicKey key, const double& span, PhraseOut& out) {
    each_phrase_event(in, out, [&](music::TheoryNote& n) {
        // The split is measured from beat 0: with a span of 16, a note at 8 gets step 1 and one at
        // 7.9 gets step 0. Step 0 still goes through the scale lookup, so it is not a plain copy
        // of the key.
        const int step = n.start >= span * 0.5 ? 1 : 0;
        n.key = static_cast<std::uint8_t>(decorate_scale_note_near(key.mode, key.tonic, n.key, step));
    });
}

}  // namespace tovu::seqhelp
