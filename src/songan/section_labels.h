// Labels for the candidate sections of an analysed song, from the fixed
// vocabulary "intro", "verse", "pre", "chorus", "drop", "build", "break",
// "bridge", "outro".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "music/song_records.h"

namespace tovu::songan {

// One label per section, in the same order; decisions may look back at the
// labels already given, then one pass turns choruses after a build into drops.
std::vector<std::string> label_sections(const std::vector<music::SectionStats>& sections);

// The song-section name of a label: "pre" is a "build", unknown is "verse".
std::string song_section_name(std::string_view label);

}  // namespace tovu::songan
