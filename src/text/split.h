// Splitting a text view at a separator byte.
#pragma once

#include <string_view>
#include <vector>

namespace tovu::text {

// Every piece between separators, empty ones included: "a::b" gives "a", "",
// "b", and "" gives one empty piece. The pieces view `s`.
std::vector<std::string_view> split(std::string_view s, char sep);

}  // namespace tovu::text
