// Pitch gestures chosen for a written part: slides between the notes of a
// gliding lead or bass, scoops on future-bass chords in a drop, the riser's
// climb over a build and the dive of a dubstep laser before the next section.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "compose/gestures.h"
#include "music/song_records.h"

namespace tovu::song {

// (note index in `notes`, bend points) for each note that bends; empty for a
// section past the end.
std::vector<std::pair<std::size_t, compose::Curve>> assign_part_gestures(const music::GeneratedSong& song,
                                                                          std::size_t part, std::size_t section,
                                                                          const std::vector<music::TheoryNote>& notes);

}  // namespace tovu::song
