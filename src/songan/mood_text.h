// The one-sentence description of a song's mood and energy, opened by the
// caption of its story.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::songan {

// "Rising", "Everything falls away", "A dream", "A battle", "A journey", and
// "A hero's quest" for any other word.
std::string_view story_caption(std::string_view story);

std::string describe_mood(std::string_view story, const std::vector<std::string>& labels,
                          const std::vector<std::pair<float, float>>& feel, const std::vector<bool>& minor,
                          const std::vector<double>& tension);

}  // namespace tovu::songan
