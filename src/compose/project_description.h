// A song told in words: a headline (energy, style, key, tempo, progression)
// and one sentence per kind of part, with the same findings as key=value
// fields a part spec reader takes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "music/song_records.h"

namespace tovu::compose {

// (story, fields). A project without notes answers
// "An empty project: nothing to describe yet." and empty fields.
std::pair<std::string, std::string> describe_project(const std::vector<music::PartNotes>& parts, double bpm);

}  // namespace tovu::compose
