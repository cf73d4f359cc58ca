// The song's sections two ways: measured from the notes bar by bar and
// labelled by the theory sectioner, and the user's section tags kept as text
// in the project's "sections" entry ("0:16:intro;16:48:verse").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daw/project/model.h"
#include "music/arrange_fix.h"

namespace tovu::arrange {

inline constexpr std::uint64_t kMaxSectionBars = 2048;

// Largest clip end over every track (0 for none); bars = that / 4 rounded
// up, at most 2048.
std::uint64_t song_bar_count(const daw::Project& p);
std::vector<music::BarFeatures> bar_activity(const daw::Project& p);

struct SongSections {
    std::vector<music::SectionSpan> sections;  // start/end in bars
    std::vector<std::pair<std::uint64_t, std::uint64_t>> fills;
    std::uint64_t bars = 0;
};
SongSections song_sections(const daw::Project& p);

struct SectionTag {
    double start = 0;
    double end = 0;
    std::string name;
    bool operator==(const SectionTag&) const = default;
};
// Items split at ";" and fields at ":"; only items of exactly three fields
// whose first two read as decimal numbers (no blanks trimmed) are kept.
std::vector<SectionTag> parse_section_tags(std::string_view text);

// The value of the first "sections" entry, or nothing.
std::optional<std::string> sections_meta(const daw::Project& p);
// Replaces the first "sections" entry's value, or appends the entry.
void set_sections_meta(daw::Project& p, std::string text);

}  // namespace tovu::arrange
