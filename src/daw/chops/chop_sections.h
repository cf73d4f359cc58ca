// Song sections as the vocal-chop tools see them: the class and energy level
// of a section name, the stored "start:end:name;..." text, the user's section
// filter, the energy of each section from the accompaniment's notes, and the
// peak (chorus) ranges.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw::chops {

struct BeatSection {
    double start = 0;
    double end = 0;
    std::string name;
    bool operator==(const BeatSection&) const = default;
};

// 0 peak (chorus, drop, hook, final), 1 build-up (build, riser, lift, pre...),
// 2 break (break, bridge), 3 anything else. Build-up is tested first, so
// "Pre-Chorus" and "Prelude" are build-ups.
std::uint8_t section_energy_of_name(std::string_view name);
// "hot", "build", "break" or "calm".
std::string_view section_class_word(std::uint8_t cls);
// 0.25 .. 0.95 by the first matching word of the name.
double section_energy_level(std::string_view name);

// The "sections" metadata text: entries split at ';', pieces at ':', pieces
// not trimmed; entries of at least three pieces whose first two read as
// numbers with start < end. Sorted by start (stable).
std::vector<BeatSection> parse_sections_text(std::string_view text);

// Sort by start under the total order of doubles, equal starts kept in order.
void sort_sections(std::vector<BeatSection>& sections);

// "*"/"all" every section; "auto"/"" sections not of class 3 (every section
// from density 0.75); otherwise any filter word (split at ',' and ' ') inside
// the lowered name.
bool section_matches_filter(std::string_view name, std::string_view filter, double density);

// Per section: 0.35 x min(1, notes starting inside / max(length, 1) / 3)
// + 0.65 x level of its name, within 0.05..1.
std::vector<double> section_energies(std::span<const BeatSection> sections, std::span<const Note> a,
                                     std::span<const Note> b);

// (start, end) of each peak section, in order.
std::vector<std::pair<double, double>> peak_section_ranges(std::span<const BeatSection> sections);

}  // namespace tovu::daw::chops
