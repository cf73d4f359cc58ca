// The role of a part guessed from its notes, and the weight a part gets
// when parts are pooled for harmonic analysis.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "music/theory_types.h"

namespace tovu::music {

// "drums", "empty", "pad", "chords", "bass", "arp" or "lead".
std::string_view guess_part_role(const std::vector<TheoryNote>& notes, bool drums);
// The role word (or "empty") and the weight 0..2.21.
std::pair<std::string_view, double> part_role_weight(const std::vector<TheoryNote>& notes);
// Notes per distinct eighth-beat onset; 1 without notes.
double notes_per_onset(const std::vector<TheoryNote>& notes);

}  // namespace tovu::music
