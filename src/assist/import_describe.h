// Plain-text descriptions of an imported song's parts for a language model:
// what plays each part, in which register, how dense and how many voices.
#pragma once

#include <string>
#include <string_view>

#include "assist/import_song.h"

namespace tovu::assist {

// "C4" for key 60, "C-1" for key 0.
std::string note_name(unsigned key);

// " (a drum machine or beat slicer: drums)" and the like, or the empty text.
std::string_view describe_source_plugin(std::string_view plugin);

// The header line and one line per part (at most 40), each ending in "\n".
std::string describe_import_parts(std::string_view file_name, const ImportSong& song);

// The description followed by the question for one of the genre words.
std::string build_genre_prompt(std::string_view file_name, const ImportSong& song);

}  // namespace tovu::assist
