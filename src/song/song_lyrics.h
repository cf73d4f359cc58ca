// Lyrics on a song's sections: which block of words each section sings,
// and how many syllables and lines a block holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "music/song_records.h"

namespace tovu::song {

// One text per section; empty for a section without words.
std::vector<std::string> place_lyrics_on_sections(std::string_view lyrics,
                                                  const std::vector<music::SongSection>& sections);
// (syllables, lines) of a block; header lines and blank lines do not count.
std::pair<std::uint32_t, std::uint32_t> count_lyric_syllables(std::string_view block);
// Bars a block needs at a tempo: 2.2 syllables a second, a beat of breath a
// line, whole groups of four bars; 0 for a block without syllables.
std::uint32_t bars_for_lyrics(std::string_view block, double tempo);
// Sung syllables of one line as the lyric fitter splits it (holds "~" and
// punctuation not counted).
std::uint32_t syllables_of_line(std::string_view line);

}  // namespace tovu::song
