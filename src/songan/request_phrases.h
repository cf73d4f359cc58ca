// Small readers with which the arrangement requests pick facts out of the
// user's words (lowercase request words): a bar span, the section kind a
// word names, a number with its unit, and the sections tagged on the ruler.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "feel/feel_types.h"

namespace tovu::daw {
struct Project;
}

namespace tovu::songan {

// A named span of the arrangement ruler, kept in the project meta entry
// "sections" as "start:end:name" pieces joined by ";".
struct RulerSection {
    std::string name;
    double start = 0;
    double end = 0;
    bool operator==(const RulerSection&) const = default;
};

// "bars 9 to 16" is beats 32..64; "bar 5" beats 16..20; "bar 9-16" 32..64.
std::optional<std::pair<double, double>> parse_bar_span(const std::vector<std::string>& words);

// "intro", "verse", "chorus", "bridge", "drop", "build", "breakdown",
// "outro" or "solo" for an exact lowercase word that names one.
std::optional<std::string_view> section_kind_of_word(std::string_view word);

bool words_contain_any(const std::vector<std::string>& words, const std::vector<std::string_view>& any);

// Whether a ruler label (any case) stands for a section kind.
bool label_matches_kind(std::string_view kind, std::string_view label);

// The arrangement commands' test of a section name against a section word
// ("chorus" finds "Hook 2", "build" a "riser").
inline bool section_word_test(std::string_view name, std::string_view word) { return label_matches_kind(word, name); }

// The sections whose names pass the test for the word, in order.
std::vector<const feel::SectionSpan*> sections_matching_word(const std::vector<feel::SectionSpan>& sections,
                                                             std::string_view word);

// The first number followed by one of the units ("90 bpm", "3 times"), or
// glued to "bpm" or "x" when those are units ("90bpm", "3x").
std::optional<double> number_with_unit(const std::vector<std::string>& words,
                                       const std::vector<std::string_view>& units);

// The ruler's tags in stored order; malformed pieces are skipped.
std::vector<RulerSection> ruler_sections(const daw::Project& project);
std::vector<RulerSection> parse_ruler_sections(std::string_view stored);

}  // namespace tovu::songan
