// Story arcs: named shapes of energy and valence over a medley.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::medley {

// (energy, valence) at position x in 0..1; the word is compared as given.
std::pair<double, double> story_arc_curve(std::string_view word, double x);
// One clamped (energy, valence) pair per section.
std::vector<std::pair<double, double>> arc_section_moods(std::string_view word, std::size_t n, double bias);
// The arc word itself when it names an arc, else one read from the story,
// its mood, or the seed.
std::string resolve_story_arc(std::string_view arc_word, std::string_view story, std::uint64_t seed);

}  // namespace tovu::medley
