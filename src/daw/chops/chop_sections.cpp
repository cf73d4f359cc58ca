/*
 * Classifies song sections by words found in their lowered names and builds the rest on that.
 * Stored text is parsed into sections sorted by start; the filter and the peak ranges use the
 * class of a name, while the energies blend its level with how densely notes start inside the
 * section. The class and the level come from separate word tests, so a new section word has to be
 * considered in both.
 */
#include "daw/chops/chop_sections.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include "json/number_text.h"
#include "text/text_case.h"
#include "text/split.h"

namespace tovu::daw::chops {

namespace {

bool has(std::string_view s, std::string_view w) { return s.find(w) != std::string_view::npos; }

}  // namespace

std::uint8_t section_energy_of_name(std::string_view name) {
    const std::string n = text::utf8_to_lower(name);
    if (has(n, "build") || has(n, "riser") || has(n, "lift") || (n.size() >= 3 && n.starts_with("pre")) ||
        has(n, "pre-") || has(n, "pre "))
        return 1;
    // Tested before the break words, so a name holding both "drop" and "break" counts as a peak.
    if (has(n, "chorus") || has(n, "drop") || has(n, "hook") || has(n, "final")) return 0;
    if (has(n, "break") || has(n, "bridge")) return 2;
    return 3;
}

std::string_view section_class_word(std::uint8_t cls) {
    switch (cls) {
        case 0: return "hot";
        case 1: return "build";
        case 2: return "break";
        default: return "calm";
    }
}

double section_energy_level(std::string_view name) {
    const std::string n = text::utf8_to_lower(name);
    if (has(n, "drop") || has(n, "final")) return 0.95;
    if (has(n, "chorus") || has(n, "hook")) return 0.85;
    if (has(n, "build") || has(n, "riser") || has(n, "lift")) return 0.7;
    if (n.starts_with("pre") || has(n, "pre-")) return 0.6;
    if (has(n, "verse")) return 0.5;
    if (has(n, "break") || has(n, "bridge")) return 0.35;
    return 0.25;
}

void sort_sections(std::vector<BeatSection>& sections) {
    // A plain < would break the ordering stable_sort needs if a start were NaN; strong_order ranks
    // NaN too.
    std::stable_sort(sections.begin(), sections.end(), [](const BeatSection& a, const BeatSection& b) {
        return std::strong_order(a.start, b.start) < 0;
    });
}

std::vector<BeatSection> parse_sections_text(std::string_view text) {
    std::vector<BeatSection> out;
    for (std::string_view entry : text::split(text, ';')) {
        const std::vector<std::string_view> pieces = text::split(entry, ':');
        if (pieces.size() < 3) continue;
        const std::optional<double> s = json::parse_decimal(pieces[0]);
        const std::optional<double> e = json::parse_decimal(pieces[1]);
        // The negated comparison also rejects NaN bounds, which a test for start >= end would let
        // through.
        if (!s || !e || !(*s < *e)) continue;
        out.push_back({*s, *e, std::string(pieces[2])});
    }
    sort_sections(out);
    return out;
}

bool section_matches_filter(std::string_view name, std::string_view filter, double density) {
    const std::string f = text::utf8_to_lower(text::utf8_trim(filter));
    const std::string n = text::utf8_to_lower(name);
    if (f == "*" || f == "all") return true;
    if (f == "auto" || f.empty()) return density >= 0.75 || section_energy_of_name(name) != 3;
    std::size_t from = 0;
    // Runs one step past the end so the last word is tested as well. Empty words, as between the
    // comma and space of "drop, verse", are skipped because an empty string is found in any name.
    for (std::size_t i = 0; i <= f.size(); ++i) {
        if (i < f.size() && f[i] != ',' && f[i] != ' ') continue;
        const std::string_view word = std::string_view(f).substr(from, i - from);
        if (!word.empty() && has(n, word)) return true;
        from = i + 1;
    }
    return false;
}

std::vector<double> section_energies(std::span<const BeatSection> sections, std::span<const Note> a,
                                     std::span<const Note> b) {
    std::vector<double> out;
    for (const BeatSection& s : sections) {
        std::size_t count = 0;
        for (std::span<const Note> list : {a, b})
            for (const Note& n : list)
                if (n.start >= s.start && n.start < s.end) ++count;
        // Three note starts per beat count as full density. A 16-beat "Verse" with 24 notes has
        // density 24 / 16 / 3 = 0.5 and energy 0.35 x 0.5 + 0.65 x 0.5 = 0.5. The floor of 1 on
        // the length avoids dividing by zero.
        const double density = static_cast<double>(count) / std::max(s.end - s.start, 1.0) / 3.0;
        const double energy = 0.35 * std::min(1.0, density) + 0.65 * section_energy_level(s.name);
        out.push_back(std::clamp(energy, 0.05, 1.0));
    }
    return out;
}

std::vector<std::pair<double, double>> peak_section_ranges(std::span<const BeatSection> sections) {
    std::vector<std::pair<double, double>> out;
    for (const BeatSection& s : sections)
        if (section_energy_of_name(s.name) == 0) out.emplace_back(s.start, s.end);
    return out;
}

}  // namespace tovu::daw::chops
