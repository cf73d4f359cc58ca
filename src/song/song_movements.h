// Movements of a long song: a pads-only opening, a reflective passage, a
// return to the main tempo and a final lift with a key change, each with
// its tempo and a line that explains it; the movement lines of a song.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "music/song_records.h"

namespace tovu::song {

// At least one movement; together they cover the sections in order.
std::vector<music::Movement> plan_movements(const music::GeneratedSong& song);
music::Movement one_movement_plan(std::size_t sections, double tempo, std::string reason);
// The movement holding section i when the song has two or more.
std::optional<music::Movement> movement_of_section(const music::GeneratedSong& song, std::size_t i);
// "movements=2: lift > main" and one "{name} {tempo} bpm" line each;
// nothing for a single movement.
std::vector<std::string> describe_movements(const music::GeneratedSong& song);

}  // namespace tovu::song
