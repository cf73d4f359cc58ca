#include "song/part_recipes.h"

namespace tovu::song {

std::optional<ArpSteps> recipe_arp_steps(std::string_view, double) { return std::nullopt; }

PerformanceSettings part_performance(std::string_view, std::string_view, music::PartRole, double) { return {}; }

}  // namespace tovu::song
