// What the part writers ask of the sound and part recipes: a genre's
// arpeggio steps and a part's performance settings, read from the recipe
// library's plans.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "music/theory_types.h"
#include "song/song_grid.h"

namespace tovu::song {

struct ArpSteps {
    std::string shape;  // "up", "updown", ...
    double step = 0.25;
    std::int32_t octaves = 1;
};

struct PerformanceSettings {
    std::vector<std::string> techniques;
    bool glide = false;
    bool bend_slides = false;
    ApproachSettings approach;
};

std::optional<ArpSteps> recipe_arp_steps(std::string_view genre, double amount);
PerformanceSettings part_performance(std::string_view genre, std::string_view part, music::PartRole role,
                                     double tempo);

}  // namespace tovu::song
