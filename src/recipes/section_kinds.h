// Small lookups shared by the recipe code and the song tools: the kind of a
// song section's name, a genre's sidechain pump amount and a genre's
// arpeggio style. Words compare byte for byte; callers canonicalise first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovu::recipes {

enum class SectionKind : std::uint8_t { Low = 0, Mid = 1, Build = 2, Drop = 3, Out = 4 };

// "low", "mid", "build", "drop" or "out".
std::string_view section_kind_text(SectionKind k);
// Any word not in the table is Mid ("Chorus" and "chorus 2" included).
SectionKind recipe_section_of_word(std::string_view word);

double genre_sidechain_amount(std::string_view genre);

struct ArpStyle {
    std::string shape;  // "up", "updown" or "pingpong"
    double step_beats = 0.5;
    std::uint32_t octaves = 1;
};
// Nothing for a genre without an arpeggio style; the amount is clamped to 0..1.
std::optional<ArpStyle> genre_arp_style(std::string_view genre, double amount);
// The name the song generator calls the arpeggio style by.
inline std::optional<ArpStyle> recipe_pattern_steps(std::string_view name, double amount) {
    return genre_arp_style(name, amount);
}

}  // namespace tovu::recipes
