/*
 * Selects elements by handing a test to one template that copies whatever passes; the input lists
 * stay untouched. The time filters differ at their edges: some shift an edge a millionth of a beat
 * earlier, so that a note left just short of a beat by rounding counts as on it, while others
 * compare exactly. The selection by flag has its own loop because it must record each note's
 * place.
 */
#include "daw/theory/note_filters.h"

namespace tovu::daw {

namespace {

template <class T, class Keep>
std::vector<T> kept(const std::vector<T>& items, Keep keep) {
    std::vector<T> out;
    for (const T& x : items)
        if (keep(x)) out.push_back(x);
    return out;
}

// In beats.
constexpr double kEarly = 1e-6;

}  // namespace

std::vector<AutoLane> bend_lanes_of_track(const Track& t) {
    return kept(t.auto_lanes, [](const AutoLane& l) { return l.param == "bend"; });
}

std::vector<Clip> audio_clips_of(const std::vector<Clip>& clips) {
    return kept(clips, [](const Clip& c) { return c.is_audio(); });
}

// Only the lower edge is shifted; the upper one is exactly a + 4.
std::vector<Note> notes_in_bar_at(const std::vector<Note>& notes, double a) {
    return kept(notes, [&](const Note& n) { return a - kEarly <= n.start && n.start < a + 4; });
}

std::vector<Note> notes_before(const std::vector<Note>& notes, double x) {
    return kept(notes, [&](const Note& n) { return n.start < x; });
}

// Both edges shift together, so adjoining spans never share a note: a start of 7.9999995 belongs
// to 8..12, not to 4..8.
std::vector<Note> notes_in_span(const std::vector<Note>& notes, double a, double b) {
    return kept(notes, [&](const Note& n) { return a - kEarly <= n.start && n.start < b - kEarly; });
}

std::vector<Note> notes_in_peak_sections(const std::vector<Note>& notes, double clip_start,
                                         const std::vector<music::TimedSpan>& sections) {
    return kept(notes, [&](const Note& n) {
        // Sections are in song time and notes in clip time: a note at 1.5 in a clip at 32 is
        // looked up at 33.5.
        const double p = clip_start + n.start;
        for (const music::TimedSpan& s : sections)
            if (s.start <= p && p < s.end && music::recipe_section_of_word(s.name) == "drop") return true;
        return false;
    });
}

// A note within the tolerance below x counts as being on x and is left out, unlike in
// notes_before.
std::vector<music::TheoryNote> theory_notes_before(const std::vector<music::TheoryNote>& notes, double x) {
    return kept(notes, [&](const music::TheoryNote& n) { return n.start < x - kEarly; });
}

std::vector<music::TheoryNote> theory_notes_in_first_bar(const std::vector<music::TheoryNote>& notes) {
    return kept(notes, [](const music::TheoryNote& n) { return n.start < 4; });
}

// Names are compared exactly, case included. Duplicates in names survive, and an empty excluded
// list keeps everything.
std::vector<std::string> names_not_in_list(const std::vector<std::string>& names,
                                           const std::vector<std::string>& excluded) {
    return kept(names, [&](const std::string& n) {
        for (const std::string& e : excluded)
            if (e == n) return false;
        return true;
    });
}

std::vector<std::string> names_not_in_words(const std::vector<std::string>& names,
                                            const std::array<std::string, 18>& words) {
    return names_not_in_list(names, std::vector<std::string>(words.begin(), words.end()));
}

// Spans that only touch do not overlap: 0..4 is not picked for x = 4.
std::vector<ValueSpan> spans_overlapping(const std::vector<ValueSpan>& spans, double x, double y) {
    return kept(spans, [&](const ValueSpan& s) { return x < s.to && y > s.from; });
}

std::vector<ValueSpan> spans_starting_before(const std::vector<ValueSpan>& spans, double x) {
    // With x = 4 the limit is 3.99, so a span from 3.995 counts as starting at x, not before it.
    return kept(spans, [&](const ValueSpan& s) { return s.from < x - 0.01; });
}

std::vector<SpanPair> records_with_two_spans(const std::vector<SpanPair>& pairs) {
    return kept(pairs, [](const SpanPair& p) { return p.first_to > p.first_from && p.second_to > p.second_from; });
}

std::vector<IndexedFlaggedNote> flagged_records_with_index(const std::vector<FlaggedNote>& notes) {
    std::vector<IndexedFlaggedNote> out;
    // The index is the place in the full list, not in the result: flags 1, 0, 3 give indexes 0 and
    // 2.
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (notes[i].flags & 1u) out.push_back({notes[i].flags, i, notes[i].note});
    return out;
}

}  // namespace tovu::daw
