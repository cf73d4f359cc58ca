// Rewrites and tests over notes, theory notes and clips: the layer builder's
// softened note copies, key and time moves, the theory commands' note text,
// window sums and clip filters. Steps that take a list by value consume it.
// Note and clip steps are templates over the project model's records (a
// note's `start`, `len`, `key`, `vel`, `bend`; a clip's `start` and `audio`).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "music/theory_types.h"
#include "seqhelp/span_steps.h"

namespace tovu::seqhelp {

// Bends removed (their storage kept), velocity times 0.85, the rest as it was.
template <class Note>
std::vector<Note> layer_notes_softened(std::vector<Note> notes) {
    for (Note& n : notes) {
        n.bend.clear();
        n.vel *= 0.85f;
    }
    return notes;
}

template <class Note>
std::vector<Note> notes_with_key(std::vector<Note> notes, std::uint8_t key) {
    for (Note& n : notes) n.key = key;
    return notes;
}

// Moved by the offset and transposed (keys kept in 0..127); a note moved
// before 0 (or to NaN) is dropped.
std::vector<music::TheoryNote> moved_theory_notes(std::span<const music::TheoryNote> notes, double offset,
                                                  std::int32_t shift);
std::vector<music::TheoryNote> shifted_theory_notes(std::vector<music::TheoryNote> notes, double offset);

// "start, length, key[, weight]": the comma-separated pieces that read as
// numbers, in order. Nothing with fewer than three numbers or a length not
// above 0; a start not above 0 becomes 0, the key is kept in 0..127, the
// weight (0.75 when not given) in 0.05..1.
std::optional<music::TheoryNote> theory_note_from_text(std::string_view text);

// sum + weight * length of each note with window start <= start < window end.
double weighted_length_in_window(std::vector<music::TheoryNote> notes, double window_start, double window_end,
                                 double sum);
// The earliest start in the total order of doubles; equal starts go to the
// higher key, a full tie to the note held.
music::TheoryNote earliest_theory_note(std::vector<music::TheoryNote> notes, music::TheoryNote initial);

std::vector<std::uint8_t> clamped_keys(std::vector<std::int32_t> keys);

template <class Note>
bool note_starts_in_bar(const Note& note, double bar_start) {
    return starts_in_window(note.start, bar_start, bar_start + 4.0);
}

template <class Note>
bool note_in_bar_with_key(const Note& note, std::span<const std::uint8_t> keys, double bar_start) {
    bool listed = false;
    for (const std::uint8_t k : keys) listed = listed || k == note.key;
    return listed && note.start >= bar_start - 1e-6 && note.start < bar_start + 4.0 - 1e-6;
}

template <class Clip>
bool clip_starts_from(const Clip& clip, double beat) {
    return clip.start >= beat - 1e-6;
}

// Another reference to the clip's audio source when it holds more than one
// second of (interleaved stereo) audio.
template <class Clip>
auto long_audio_clip_source(const Clip& clip) -> std::optional<std::decay_t<decltype(clip.audio->source)>> {
    if (!clip.audio || !clip.audio->source) return std::nullopt;
    const auto& src = clip.audio->source;
    const double rate = static_cast<double>(src->rate());
    const double seconds = static_cast<double>(src->samples().size() / 2) / rate;
    if (seconds > 1.0) return src;
    return std::nullopt;
}

}  // namespace tovu::seqhelp
