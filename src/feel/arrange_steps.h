// The selection steps of the arrangement, fix and song tools: which notes,
// clips, points and sections take part in an edit, with the 1e-6 beat
// tolerance, and how results are worded. Every step keeps the order of its
// input; those that say "in place" remove elements, the rest copy.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assist/emotion_words.h"
#include "daw/project/model.h"
#include "feel/feel_types.h"
#include "music/theory_types.h"

namespace tovu::feel {

// --- sections by name, breakdowns, build-ups, section copies and moves ---

// In place: keeps sections with finite bounds and end - start > 1e-6.
void keep_valid_sections(std::vector<SectionSpan>& sections);
// In place: removes clips lying wholly inside from..to.
void clear_clips_in_span(std::vector<daw::Clip>& clips, double from, double to);
// In place: keeps notes starting before position - 1e-6.
void keep_notes_before(std::vector<daw::Note>& notes, double position);
// Copies of the notes starting before position (no tolerance).
std::vector<daw::Note> copy_notes_before(const std::vector<daw::Note>& notes, double position);
// In place: removes kicks (keys 35, 36) with start + offset < point.
void drop_kicks_before(std::vector<daw::Note>& notes, double offset, double point);
// In place: removes notes with start + offset < point.
void drop_notes_before(std::vector<daw::Note>& notes, double offset, double point);
// Points with from - 1e-6 <= beat < to - 1e-6, as (beat - origin, value).
std::vector<daw::AutoPoint> lane_points_in_window(const std::vector<daw::AutoPoint>& points, double from, double to,
                                                  double origin);

// --- fix tool ---

// In place: keeps note i when score i is above 0; notes past the scores stay.
void keep_flagged_notes(std::vector<daw::Note>& notes, const std::vector<double>& scores);

// A span row of the fix tool: first bar, bar count, name and its six counts.
struct SpanRow {
    std::uint64_t first_bar = 0;
    std::uint64_t bars = 0;
    std::string name;
    std::array<std::uint64_t, 6> counts{};
};
// Rows whose first count is not 0, each as nine cells (two numbers, the name,
// six counts); a cell is a number or a text.
using RowCell = std::variant<double, std::string>;
std::vector<RowCell> span_rows_as_values(const std::vector<SpanRow>& rows);

std::vector<daw::Clip> audio_clip_copies(const std::vector<daw::Clip>& clips);
std::vector<daw::Clip*> midi_clip_refs(std::vector<daw::Clip>& clips);
std::vector<std::size_t> midi_clip_indices(const std::vector<daw::Clip>& clips, std::size_t from, std::size_t to);
std::vector<daw::Note> copy_notes_in_window(const std::vector<daw::Note>& notes, double from, double to);
std::vector<music::TheoryNote> theory_notes_before(const std::vector<music::TheoryNote>& notes, double point);
std::vector<music::TheoryNote> theory_notes_cut_at(const std::vector<music::TheoryNote>& notes, double point,
                                                   double end);

struct ClipSpanRecord {
    double start = 0;
    double end = 0;
    std::vector<std::size_t> clips;
};
// Per span, the absolute-start theory notes of its listed clips that start in
// the span, rebased to the span start.
std::vector<std::vector<music::TheoryNote>> span_theory_notes(const std::vector<ClipSpanRecord>& spans,
                                                              const std::vector<daw::Clip>& clips);

// Sections named exactly "drop" or "chorus" as (start beat, length in beats).
std::vector<std::pair<double, double>> chorus_spans(const std::vector<music::SongSection>& sections,
                                                    const std::vector<std::uint64_t>& start_bars);

// --- a-cappella placement ---

// Absolute starts of the notes (start < clip length) of tracks named
// "Chops..." or "Vocal Chops...".
std::vector<double> chop_track_onsets(const std::vector<daw::Track>& tracks);

struct BarSection {
    std::uint64_t first_bar = 0;
    std::uint64_t bars = 0;
    std::string name;
};
std::vector<std::string> names_not_flagged(const std::vector<BarSection>& sections, std::size_t from,
                                           const std::vector<bool>& flags);

// --- automation lanes ---

// In place: removes lanes named exactly "vol".
void drop_vol_lanes(std::vector<daw::AutoLane>& lanes);
// In place: removes lanes named exactly `name`.
void drop_named_lanes(std::vector<daw::AutoLane>& lanes, std::string_view name);

// --- expression tools ---

std::vector<std::optional<assist::Mood>> emotion_rows_of_words(const std::vector<std::string>& words);
std::vector<std::string> join_index_groups(const std::vector<std::vector<std::size_t>>& groups,
                                           const std::vector<std::string>& texts);

// --- report and arrangement-extras wording ---

// "{text} {number}" per pair.
std::vector<std::string> name_value_lines(const std::vector<std::string>& texts, const std::vector<double>& numbers);
// "{a} = {b}" for the first n pairs.
std::vector<std::string> key_value_lines(const std::vector<std::pair<std::string, std::string>>& pairs,
                                         std::size_t n);

}  // namespace tovu::feel
