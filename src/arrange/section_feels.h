// Section lists of a song turned into what the voice passes and the ruler
// read: the feel of each section (its span with the six emotion-arc values
// of the section) and the ruler's named spans.
#pragma once

#include <span>
#include <vector>

#include "arrange/vocal_phrases.h"
#include "assist/emotion_arc.h"
#include "feel/feel_types.h"
#include "music/song_records.h"
#include "songan/request_phrases.h"

namespace tovu::arrange {

// One record per section that has a feel (section i below the feels'
// count): start = starts[i], end = start + 4 * bars. `starts` holds an entry
// for each such section.
std::vector<VoiceSection> section_feels(std::span<const music::SongSection> sections, std::span<const double> starts,
                                        std::span<const assist::SectionFeel> feels);
// The ruler's sections and the feels taken together (up to the shorter).
std::vector<VoiceSection> ruler_section_feels(std::span<const feel::SectionSpan> ruler,
                                              std::span<const assist::SectionFeel> feels);
// The song's sections with their starts taken together as ruler sections.
std::vector<songan::RulerSection> ruler_sections_from_song(std::span<const music::SongSection> sections,
                                                           std::span<const double> starts);

}  // namespace tovu::arrange
