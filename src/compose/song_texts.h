// Small readers of song texts: the build-ups in the project's section list,
// and the lyric texts of a clip's notes as the lyric writers join them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::compose {

// "0:16:Intro;16:32:Build 2;..." -> the (start, end) beats of the sections
// named rise, buildup or build (a trailing number or space ignored), sorted
// by start. Unreadable items are skipped.
std::vector<std::pair<double, double>> build_spans_of_sections(std::string_view sections);

// Each note's lyric for joining: "" and "~" unchanged, anything else with
// its leading "~" removed and one space in front.
std::vector<std::string> clip_lyric_texts(const std::vector<std::string>& lyrics);

}  // namespace tovu::compose
