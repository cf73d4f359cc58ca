// Guessing a song's sections from note energy in 16-beat blocks, and the
// stored text form of a section list ("0:16:intro;16:48.5:verse").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "daw/project/model.h"
#include "feel/feel_types.h"

namespace tovu::feel {

// At most this many 16-beat blocks are measured; a longer song whose notes
// end earlier is measured up to its last note's block.
inline constexpr std::size_t kMaxEnergyBlocks = 16384;

// The largest finite clip end over every track's arrangement clips; 0 for
// none. A clip whose end is not a number or infinite is left out.
double finite_song_length(const std::vector<daw::Track>& tracks);

// At least one section, in order, covering 0 to the song length (never less
// than 16 beats).
std::vector<SectionSpan> detect_energy_sections(const std::vector<daw::Track>& tracks, double song_length);

// A section name as it can be stored in a section text: ":" and ";" would
// split the text where the name only meant punctuation ("Verse: 2" would
// vanish, "a;0:8:x" would add a section), so each becomes a blank.
std::string storable_section_name(std::string_view name);

// One "start:end:name" text per section, numbers in shortest decimal form.
std::vector<std::string> daw_format_items(const std::vector<SectionSpan>& sections);

// The items joined with ";": the value of the project's "sections" entry.
std::string format_sections_text(const std::vector<SectionSpan>& sections);

}  // namespace tovu::feel
