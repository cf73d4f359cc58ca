// Choosing a song's emotional arc (the one named, or the one its section
// energies suggest) and planning one feel per section with the arc planner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assist/emotion_arc.h"
#include "daw/project/model.h"
#include "feel/feel_types.h"

namespace tovu::feel {

// Summed note velocity per section over its length (at least 1 beat),
// normalised by the busiest section and kept within 0.05..1.
std::vector<double> section_energies(const std::vector<daw::Track>& tracks, const std::vector<SectionSpan>& sections);

// One of the seven arc names; darker names when minor.
std::string arc_of_energy_curve(const std::vector<double>& energies, bool minor);

assist::EmotionArc plan_song_feel(const std::vector<daw::Track>& tracks, const std::vector<SectionSpan>& sections,
                                  std::string_view requested_arc, std::string_view genre,
                                  const std::vector<std::string>& section_texts, bool minor, std::uint64_t seed);

}  // namespace tovu::feel
