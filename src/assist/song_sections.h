// Song sections as the articulation sees them: kinds from section names,
// ruler tags from the project's "sections" entries, and the snapping of raw
// sections to whole bars with their energies.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assist/artic_types.h"

namespace tovu::assist {

// The name trimmed, lower-cased, and stripped of trailing digits, spaces,
// '#', '-' and '_' ("Verse-#3" -> "verse").
std::string section_base_name(std::string_view name);
bool is_section_word(std::string_view name);
SectionKind section_kind_of_name(std::string_view name);

// "intro", "verse", "pre-chorus", "build", "chorus", "drop", "break",
// "bridge", "outro".
std::string_view section_kind_word(SectionKind k);
float section_default_energy(SectionKind k);
float section_energy_base(SectionKind k);

struct RawSection {
    double start = 0;
    double end = 0;
    std::string name;
};

// Sections of every metadata value of the key "sections", in order: entries
// "start:end:name" separated by ';' with start < end.
std::vector<RawSection> ruler_tag_sections(const std::vector<std::string>& values);

// Kinds, energies (measured energy per list position, when known) and bar
// snapping, then sorted and made free of overlaps.
std::vector<ArticSection> section_records(const std::vector<RawSection>& raw,
                                          const std::vector<std::optional<double>>& energies);

}  // namespace tovu::assist
