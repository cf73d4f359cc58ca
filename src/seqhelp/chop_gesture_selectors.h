// Small selection steps of the chop-edit pass (which bars of a chop section
// take an edit, which edit kind comes next), of the gesture pass (notes in
// a window, long notes, notes reaching a phrase's end) and of key detection
// from audio (peaks among magnitudes). Bars are numbered from 0; bar b
// covers beats 4b to 4b + 4. Note steps are templates over any note with
// `start`, `len` and `key`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "seqhelp/span_steps.h"

namespace tovu::seqhelp {

// Bar b ends inside a span of the given length (1e-6 beat of tolerance).
inline bool bar_ends_inside(std::uint64_t bar, double span_length) {
    return span_length + 1e-6 >= (static_cast<double>(bar) + 1.0) * 4.0;
}

// Each tests its pattern on the bar number first, then the bar's end.
bool edit_bars_5_of_8(std::uint64_t bar, double span_length);
bool edit_bars_6_of_8(std::uint64_t bar, double span_length);
bool edit_bars_0_of_4(std::uint64_t bar, double span_length);
bool edit_bars_0_of_4_after_first(std::uint64_t bar, double span_length);
bool edit_bars_1_of_4(std::uint64_t bar, double span_length);
bool edit_bars_2_of_4(std::uint64_t bar, double span_length);
bool edit_bars_3_of_4(std::uint64_t bar, double span_length);
// These also refuse the bar kept for another edit.
bool edit_bars_3_of_4_free(std::uint64_t bar, double span_length, std::optional<std::uint64_t> reserved);
bool edit_bars_7_of_8_free(std::uint64_t bar, double span_length, std::optional<std::uint64_t> reserved);

// The gesture pass's window, long-note and phrase-end tests on one note.
inline bool gesture_start_in_window(double start, double window_start, double window_end) {
    return start >= window_start - 1e-6 && start < window_end - 1e-6;
}
inline bool gesture_length_is_long(double length) { return length >= 0.99; }
inline bool gesture_reaches_end(double start, double length, double end) { return start + length >= end - 0.05; }

template <class Note>
bool notes_starting_in_span(std::size_t index, std::span<const Note> notes, double span_start, double span_end) {
    return starts_in_window(notes[index].start, span_start, span_end);
}

// `slice_pitch(note)` gives the note's chop slice pitch when it is known.
template <class Note, class SlicePitch>
bool notes_with_slice_pitch_in_beat(std::size_t index, std::span<const Note> notes, double beat,
                                    SlicePitch slice_pitch) {
    const Note& n = notes[index];
    return n.start >= beat - 1e-6 && n.start < beat + 1.0 && slice_pitch(n).has_value();
}

template <class Note>
bool gesture_notes_in_window(std::size_t index, std::span<const Note> notes, double window_start, double window_end) {
    return gesture_start_in_window(notes[index].start, window_start, window_end);
}

template <class Note>
bool gesture_long_note(std::size_t index, std::span<const Note> notes) {
    return gesture_length_is_long(notes[index].len);
}

template <class Note>
std::optional<std::size_t> first_long_gesture_note(std::span<const std::size_t> indices, std::span<const Note> notes) {
    for (const std::size_t i : indices)
        if (gesture_long_note(i, notes)) return i;
    return std::nullopt;
}

template <class Note>
bool gesture_note_reaches_end(std::size_t index, std::span<const Note> notes, double end) {
    return gesture_reaches_end(notes[index].start, notes[index].len, end);
}

template <class Note>
std::optional<std::size_t> first_note_reaching_end(std::span<const std::size_t> indices, std::span<const Note> notes,
                                                   double end) {
    for (const std::size_t i : indices)
        if (gesture_note_reaches_end(i, notes, end)) return i;
    return std::nullopt;
}

template <class Note>
std::vector<std::uint8_t> keys_of_indexed_notes(std::span<const std::size_t> indices, std::span<const Note> notes) {
    std::vector<std::uint8_t> out;
    out.reserve(indices.size());
    for (const std::size_t i : indices) out.push_back(notes[i].key);
    return out;
}

// The chop-edit pass's choice state for one decision.
struct EditSlot {
    std::vector<std::uint8_t> placed;
    std::vector<std::uint8_t> blocked;
    std::array<std::vector<std::uint8_t>, 4> slot_kinds;
    std::uint8_t slot = 0;  // 0..3
};

// The kinds that may not stand together: 7 with 8 or 12, 9 with 13.
bool edit_kind_excluded(std::uint8_t kind, std::span<const std::uint8_t> placed);

// The first code neither placed, blocked nor excluded that `fits(code)`
// accepts (the pass's own suitability test).
template <class Fits>
std::optional<std::uint8_t> first_allowed_edit_kind(std::span<const std::uint8_t> codes, const EditSlot& slot,
                                                    Fits fits);
// As above, also refusing the codes of the slot's own list.
template <class Fits>
std::optional<std::uint8_t> first_allowed_edit_kind_for_slot(std::span<const std::uint8_t> codes,
                                                             const EditSlot& slot, Fits fits);

// From `cursor` on, the next code that is not 15 (nor 18 when asked); the
// cursor is left after it.
std::optional<std::uint8_t> next_edit_kind_skipping(std::span<const std::uint8_t> codes, std::size_t& cursor,
                                                    bool drop_18);

// v[i] above a fifth of the maximum, strictly above its left neighbour and
// not below its right one; false at either end of the list.
bool key_detect_peak(std::size_t index, std::span<const float> values, float maximum);

bool edit_code_listed(std::uint8_t code, std::span<const std::uint8_t> list);

template <class Fits>
std::optional<std::uint8_t> first_allowed_edit_kind(std::span<const std::uint8_t> codes, const EditSlot& slot,
                                                    Fits fits) {
    for (const std::uint8_t k : codes)
        if (!edit_code_listed(k, slot.placed) && !edit_code_listed(k, slot.blocked) &&
            !edit_kind_excluded(k, slot.placed) && fits(k))
            return k;
    return std::nullopt;
}

template <class Fits>
std::optional<std::uint8_t> first_allowed_edit_kind_for_slot(std::span<const std::uint8_t> codes,
                                                             const EditSlot& slot, Fits fits) {
    const std::vector<std::uint8_t>& own = slot.slot_kinds[slot.slot & 3];
    for (const std::uint8_t k : codes)
        if (!edit_code_listed(k, slot.placed) && !edit_code_listed(k, slot.blocked) &&
            !edit_kind_excluded(k, slot.placed) && !edit_code_listed(k, own) && fits(k))
            return k;
    return std::nullopt;
}

}  // namespace tovu::seqhelp
