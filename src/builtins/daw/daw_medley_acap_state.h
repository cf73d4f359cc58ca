// What the a-cappella steps of the medley build keep between themselves:
// the a-cappella records, the vocal plan, the chop parts, the treated lines
// and the tracks they made.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "builtins/daw/daw_medley_build.h"
#include "daw/analysis/chop_tuning.h"
#include "medley/acap_chops.h"
#include "medley/acap_plan.h"
#include "medley/acap_record.h"
#include "medley/acap_sampler.h"
#include "medley/acap_tracks.h"
#include "medley/acap_treat.h"
#include "medley/section_chops.h"

namespace tovu::runtime {

struct MedleyAcapState {
    std::vector<medley::Acapella> records;
    std::vector<medley::VocalPlanSection> sections;  // per timeline section
    medley::VocalPlan plan;
    medley::MedleyChopStage chops;
    medley::VocalTreatments treated;
    medley::AcapellaTrackMaps tracks;
    medley::ChopTrackSlots chop_tracks;
    daw::ChopTuning tuning;
    std::optional<medley::SingleChopSource> source;  // chops without a-cappella
    medley::SectionChopStage section_chops;
};

// The state, made on first use.
MedleyAcapState& medley_acap_state(MedleyBuild& b);

}  // namespace tovu::runtime
