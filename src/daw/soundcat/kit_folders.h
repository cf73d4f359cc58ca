// Folders of the user's samples that hold a drum kit: a kick and a snare,
// directly or in sub-folders. The walk reads at most four levels below each
// sample folder and looks at no more than 40,000 audio files in all.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tovu::daw {

// Paths with forward slashes, shallowest first, then by path; at most
// max_count of them.
std::vector<std::string> find_drum_kit_folders(const std::vector<std::string>& folders, std::size_t max_count);

}  // namespace tovu::daw
