// The medley laid out on the project timeline: planned sections with the
// build and break sections inserted between them, and the notes each plays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "daw/project/model.h"
#include "medley/medley_plan.h"

namespace tovu::medley {

struct TimelineSection {
    std::uint8_t tag = 1;            // 1 planned, 0 inserted transition
    std::size_t plan_index = 0;      // planned: its plan section
    std::size_t related_index = 0;   // transition: the plan section it borrows
    std::uint8_t transition = 255;   // 255 planned, 1 build, 2 break
    const char* name = "verse";      // intro, verse, drop, break, outro, build
    double start = 0.0, end = 0.0;   // project beats
    double energy = 0.5;
    std::uint8_t tonic = 0;
    bool minor = false;
};

struct SectionNotes {
    std::vector<daw::Note> drums;
    std::vector<daw::Note> harmony;  // bass, pad, stab
    std::vector<daw::Note> melody;   // lead, arp
};

}  // namespace tovu::medley
