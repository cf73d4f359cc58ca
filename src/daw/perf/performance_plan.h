// The arrangement cut into scenes for clip launching: every segment of the
// song becomes a scene, and every track gets one session clip per scene
// holding what it plays there. The session is rebuilt from scratch; the
// arrangement itself is never changed.
#pragma once

#include <cstdint>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw {

// Where the song is cut: 1 every bar, 2 every four bars, 3 at the section
// marks of the project's "sections" metadata, anything else at the edges of
// the arrangement clips. Inner cuts sit on bar lines; the list starts at 0
// and ends at the song end (rounded up to a whole beat, at most 4096).
// Empty when the song has no length.
std::vector<double> performance_boundaries(const Project& p, std::uint8_t mode);

// Replaces the project's scenes, scene grid and session clips with the plan
// for `mode`; a song without length is left as it is.
void plan_performance(Project& p, std::uint8_t mode);

}  // namespace tovu::daw
