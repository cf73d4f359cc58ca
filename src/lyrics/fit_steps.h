// The steps the lyric fitter is built from: how well each onset suits the
// start of a phrase, the four ways of handing syllables to notes, the note
// order by onset, and the syllables of lyric lines as the fitter, the note
// reshaping and the karaoke fit read them.
#pragma once

#include "lyrics/lyric_fit.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tovu::lyrics {

// One onset of a melody: the notes starting together, its start, its
// length (the longest note's), its end and its top note.
using MelodyOnset = NoteGroup;

// For each entry of `order` (onset indices in time order): 0 for the first,
// else the grid weight of its start (bar line 2.5, beat 1.5, eighth 0.6)
// plus 3 after a rest of half a beat or more (1 after a fifth of a beat),
// plus 0.8 after an onset of a beat or longer, plus 0.8 when it lasts three
// quarters of a beat, minus 2 when it lasts less than a fifth.
std::vector<double> onset_break_scores(const std::vector<MelodyOnset>& onsets, const std::vector<std::size_t>& order);

// Per melody note: nothing (no syllable, an empty lyric) or its syllables.
using NoteSyllables = std::vector<std::optional<std::vector<std::string>>>;
// Note i takes syllable i; notes past the last syllable take nothing.
NoteSyllables syllables_one_per_note(const std::vector<std::string>& syllables, std::size_t n);
// Note i takes syllable i mod m (nothing at all without syllables).
NoteSyllables syllables_cycled(const std::vector<std::string>& syllables, std::size_t n);
// More syllables than notes: note a takes syllables floor(a*m/n) up to
// floor((a+1)*m/n).
NoteSyllables syllables_spread_in_groups(const std::vector<std::string>& syllables, std::size_t n);
// Note k takes the next counts[k] syllables (a count of 0: an empty list);
// the syllables running out end every later note's share.
NoteSyllables syllables_by_counts(const std::vector<std::string>& syllables, const std::vector<std::size_t>& counts);

// Note indices by start (IEEE total order, so a NaN start cannot break the
// sort), then key; ties keep their order.
std::vector<std::size_t> order_notes_by_onset(const std::vector<LyricNote>& notes);

// Per line, the sung (IPA) text of every syllable, empty ones (holds)
// included; a line without any syllable is left out.
std::vector<std::vector<std::string>> line_sung_syllables(const std::vector<std::string>& lines,
                                                          const LyricFitOptions& opt);
// Per line, the number of syllables that are sung; lines of none are left
// out.
std::vector<std::size_t> line_syllable_counts(const std::vector<std::string>& lines, const LyricFitOptions& opt);
// Per line, the written syllables as the karaoke lines show them: the
// line's first sung syllable starts with "\n" and a space, every later
// word's first with a space, a hold is an empty token. A line without any
// token is left out.
std::vector<std::vector<std::string>> line_syllable_tokens(const std::vector<std::string>& lines,
                                                           const LyricFitOptions& opt);

}  // namespace tovu::lyrics
