// Readable names after the song's ruler sections: track names without
// import leftovers, arrangement clips after their track and section, scenes
// after the section they fall into, session clips after track and scene.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arrange/section_tags.h"
#include "daw/project/model.h"

namespace tovu::arrange {

std::string capitalize_first(std::string_view text);
// "Lead_Track 3" -> "Lead", "Bass Track 12" -> "Bass", "Synth (synth)" -> "Synth".
std::string clean_track_name(std::string_view name);
// The capitalised name of the section holding x, with its occurrence number
// when the name occurs more than once ("Chorus 2").
std::optional<std::string> section_label_at(const std::vector<SectionTag>& sections, double x);

// Mask: 1 arrangement MIDI clips, 2 scenes, 4 session clips, 8 tracks.
// Answers the number of names written.
std::uint64_t name_arrangement_parts(daw::Project& p, std::uint64_t mask);

}  // namespace tovu::arrange
