// Story arcs read from a request's words: which story, how it bends the
// section energies, and the chapter names it gives the sections.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "music/song_records.h"

namespace tovu::song {

// "hero", "fall", "battle", "dream", "journey", "rise", or "" when the
// text holds none of their words.
std::string story_arc_of_text(std::string_view text);
void shape_energy_by_arc(std::vector<music::SongSection>& sections, std::string_view arc);
std::vector<std::string> chapter_titles_of_arc(std::string_view arc, std::size_t n);

}  // namespace tovu::song
