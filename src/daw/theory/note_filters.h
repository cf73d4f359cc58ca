// The small selections the editing tools make of notes, clips and lanes:
// copies of the elements that pass, in list order.
#pragma once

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

}  // namespace tovu::daw
