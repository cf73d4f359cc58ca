/*
 * Maps words to fixed musical choices: a section name to its kind, and a genre to a pump amount or
 * an arpeggio. The genre lookups compare whole strings and have a fallback for unknown words. A
 * genre may be known to one lookup and not to the other: "dubstep" has a pump amount but no
 * arpeggio style.
 */
#include "recipes/section_kinds.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "music/step_copies.h"

namespace tovu::recipes {

namespace {

using namespace std::string_view_literals;

template <std::size_t N>
bool section_kinds_one_of(std::string_view w, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), w) != words.end();
}

}  // namespace

std::string_view section_kind_text(SectionKind k) {
    switch (k) {
        case SectionKind::Low: return "low";
        case SectionKind::Mid: return "mid";
        case SectionKind::Build: return "build";
        case SectionKind::Drop: return "drop";
        case SectionKind::Out: return "out";
    }
    // Reached only by a value cast from outside the enum.
    return "mid";
}

SectionKind recipe_section_of_word(std::string_view w) {
    // The word table lives with the theory core, where the note filters of
    // the workstation read it too.
    const std::string_view kind = music::recipe_section_of_word(w);
    if (kind == "low") return SectionKind::Low;
    if (kind == "build") return SectionKind::Build;
    if (kind == "drop") return SectionKind::Drop;
    if (kind == "out") return SectionKind::Out;
    // Both "mid" and any other text end here, so a new kind in the word table needs its own test
    // above.
    return SectionKind::Mid;
}

// The tables hold full names, so "deep house" gets 0.4 and not the 0.6 of "house". An unknown
// genre gets 0.
double genre_sidechain_amount(std::string_view g) {
    static constexpr std::array k85{"dubstep"sv, "hardstyle"sv, "drum and bass"sv};
    static constexpr std::array k60{"trap"sv,      "house"sv,     "trance"sv,      "techno"sv,      "garage"sv,
                                    "hyperpop"sv,  "synthwave"sv, "acid techno"sv, "future bass"sv, "witch house"sv};
    static constexpr std::array k40{"dub"sv,    "pop"sv,      "disco"sv,     "hip hop"sv,
                                    "afrobeat"sv, "chiptune"sv, "reggaeton"sv, "deep house"sv};
    static constexpr std::array k25{"lofi"sv, "ambient"sv, "cinematic"sv};
    if (section_kinds_one_of(g, k85)) return 0.85;
    if (g == "breakbeat") return 0.7;
    if (section_kinds_one_of(g, k60)) return 0.6;
    if (section_kinds_one_of(g, k40)) return 0.4;
    if (section_kinds_one_of(g, k25)) return 0.25;
    return 0.0;
}

std::optional<ArpStyle> genre_arp_style(std::string_view g, double amount) {
    // NaN is replaced first because clamp would let it through; as 0 it picks the lowest tier.
    const double a = std::isnan(amount) ? 0.0 : std::clamp(amount, 0.0, 1.0);
    static constexpr std::array kPopLike{"pop"sv, "house"sv, "deep house"sv, "hyperpop"sv, "future bass"sv};
    if (section_kinds_one_of(g, kPopLike)) return a >= 0.6 ? ArpStyle{"pingpong", 1.0 / 3.0, 2} : ArpStyle{"up", 0.5, 1};
    // Thresholds are inclusive and tested from the top, so their order matters: 0.75 gives two
    // octaves, while 0.5 gives one octave in quarter-beat steps.
    if (g == "trance") {
        if (a >= 0.75) return ArpStyle{"updown", 0.25, 2};
        if (a >= 0.45) return ArpStyle{"up", 0.25, 1};
        return ArpStyle{"up", 0.5, 1};
    }
    if (g == "techno" || g == "acid techno") return a >= 0.5 ? ArpStyle{"up", 0.25, 1} : ArpStyle{"up", 0.5, 1};
    if (g == "chiptune") return a >= 0.7 ? ArpStyle{"up", 1.0 / 6.0, 2} : ArpStyle{"updown", 0.25, 1};
    if (g == "synthwave") return a >= 0.6 ? ArpStyle{"up", 0.25, 2} : ArpStyle{"updown", 0.5, 1};
    return std::nullopt;
}

}  // namespace tovu::recipes
