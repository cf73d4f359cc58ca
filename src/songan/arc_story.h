// The emotional shape of an analysed song in two words: the arc of the
// emotion planner that fits its measured feel best, and the story curve its
// energy follows.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "music/theory_types.h"

namespace tovu::songan {

struct ArcAndStory {
    std::string arc;
    std::string story;
};

// feel: (valence, arousal) per section; missing entries read as (0, 0.5).
ArcAndStory guess_arc_and_story(const std::vector<music::SongSection>& sections,
                                const std::vector<std::pair<float, float>>& feel);

// The story an arc prefers comes from feel::story_word_of_arc.

}  // namespace tovu::songan
