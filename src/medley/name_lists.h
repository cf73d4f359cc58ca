// Name lists with repeat counts, as the medley summary writes them.
#pragma once

#include <string>
#include <vector>

namespace tovu::medley {

// "a x3, b": first-appearance order, a count after repeated names.
std::string count_names(const std::vector<std::string>& names);

}  // namespace tovu::medley
