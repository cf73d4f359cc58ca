// Reshaping a melody to its lyrics before fitting: chords become one line,
// overlaps become legato, long notes are split where syllables outnumber
// notes and short ones merged where they are fewer, and each lyric line
// ends on a held note with a breath before the next.
#pragma once

#include "lyrics/lyric_fit.h"

#include <string_view>
#include <vector>

namespace tovu::lyrics {

// The syllables with non-empty phonemes of each sung line; lines without
// any are left out.
std::vector<std::size_t> lyric_line_syllable_counts(std::string_view lyric_text, LyricLanguage lang);

// Reads only `language` and `cycle` of the options. The result is
// monophonic and ordered by start.
std::vector<LyricNote> shape_melody_to_lyrics(const std::vector<LyricNote>& notes, std::string_view lyric_text,
                                              const LyricFitOptions& opt);

}  // namespace tovu::lyrics
