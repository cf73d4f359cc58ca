// Which part plays in which section of a planned song, with the sentences
// that explain it; the pause before a section that follows a build; the
// spans a riser sweep fills.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "music/song_records.h"

namespace tovu::song {

struct LayerPlan {
    std::vector<std::vector<bool>> playing;  // [part][section]
    std::vector<std::string> lines;
};

LayerPlan plan_section_layers(const music::GeneratedSong& song);
void set_intro_players(std::vector<std::vector<bool>>& playing, const std::vector<std::size_t>& chosen,
                       const std::vector<std::string>& names);
double gap_before_next_section(const music::GeneratedSong& song, std::size_t i);
// (start beat, length) spans from the song's start.
std::vector<std::pair<double, double>> riser_windows(const music::GeneratedSong& song);

}  // namespace tovu::song
