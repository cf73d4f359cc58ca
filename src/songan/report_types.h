// The records both song analyses share: one note part handed in, the feel
// of one section, and the bar measures of note parts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/song_records.h"
#include "music/theory_types.h"

namespace tovu::songan {

struct ReportPart {
    std::string name;
    std::string sound;
    std::vector<music::TheoryNote> notes;
    music::PartRole role = music::kRoleLead;
};

struct SectionFeel {
    float valence = 0;  // -1 sad .. 1 happy
    float arousal = 0;  // calm .. excited
    bool minor = false;
};

// A bar is four beats: bar b covers beats 4b .. 4b + 4, and a note that
// starts within this much before a bar line belongs to the next bar.
inline constexpr double kBarEps = 1e-6;

}  // namespace tovu::songan
