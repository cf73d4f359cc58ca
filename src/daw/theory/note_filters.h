// The small selections the editing tools make of notes, clips and lanes:
// copies of the elements that pass, in list order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "daw/project/model.h"
#include "music/step_copies.h"
#include "music/theory_types.h"

namespace tovu::daw {

// The lanes named exactly "bend", points and all.
std::vector<AutoLane> bend_lanes_of_track(const Track& t);
std::vector<Clip> audio_clips_of(const std::vector<Clip>& clips);

// Notes from a (a millionth of a beat early counts) to a + 4.
std::vector<Note> notes_in_bar_at(const std::vector<Note>& notes, double a);
std::vector<Note> notes_before(const std::vector<Note>& notes, double x);
// a - 1e-6 <= start < b - 1e-6.
std::vector<Note> notes_in_span(const std::vector<Note>& notes, double a, double b);
// The notes whose song position falls in a drop, hook, drop2, final or
// chorus section.
std::vector<Note> notes_in_peak_sections(const std::vector<Note>& notes, double clip_start,
                                         const std::vector<music::TimedSpan>& sections);
std::vector<music::TheoryNote> theory_notes_before(const std::vector<music::TheoryNote>& notes, double x);
std::vector<music::TheoryNote> theory_notes_in_first_bar(const std::vector<music::TheoryNote>& notes);

std::vector<std::string> names_not_in_list(const std::vector<std::string>& names,
                                           const std::vector<std::string>& excluded);

// The same rule with the fixed list of 18 words a caller keeps.
std::vector<std::string> names_not_in_words(const std::vector<std::string>& names,
                                            const std::array<std::string, 18>& words);

// A value held from one beat to another (a level ride, a velocity span).
// Its first field is its start, so it is also the timed record the "starts
// before" filter reads.
struct ValueSpan {
    double from = 0.0;
    double to = 0.0;
    double value = 0.0;
    bool operator==(const ValueSpan&) const = default;
};
// The spans with x < to and y > from.
std::vector<ValueSpan> spans_overlapping(const std::vector<ValueSpan>& spans, double x, double y);
// The spans that start below x - 0.01.
std::vector<ValueSpan> spans_starting_before(const std::vector<ValueSpan>& spans, double x);

// A passage and the passage that answers it (a call and its response, a
// phrase and its repeat), with the name the pair is shown by.
struct SpanPair {
    double first_from = 0.0;
    double first_to = 0.0;
    double second_from = 0.0;
    double second_to = 0.0;
    std::string name;
    bool operator==(const SpanPair&) const = default;
};
// The pairs whose two spans both run forwards (to > from).
std::vector<SpanPair> records_with_two_spans(const std::vector<SpanPair>& pairs);

// A note of the piano roll with its flag word; bit 0 marks it selected.
struct FlaggedNote {
    std::uint32_t flags = 0;
    Note note;
};
struct IndexedFlaggedNote {
    std::uint32_t flags = 0;
    std::size_t index = 0;  // place in the list, from 0
    Note note;
    bool operator==(const IndexedFlaggedNote&) const = default;
};
// The selected notes, in order, each with its flag word and place.
std::vector<IndexedFlaggedNote> flagged_records_with_index(const std::vector<FlaggedNote>& notes);

}  // namespace tovu::daw
