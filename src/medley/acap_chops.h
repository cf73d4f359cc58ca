// The chop parts of a medley with a-cappellas: a chop part per section that
// has no full vocal (or leads into a drop without one), the chop edits over
// all sections, the echo throws and calls and responses of the sections the
// vocal sings, and the clearing of chops under a vocal that comes back in a
// drop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "daw/chops/chop_arrange.h"
#include "medley/acap_plan.h"

namespace tovu::medley {

struct MedleyChopOptions {
    std::string genre;      // the genre preset row's name
    bool breakcore = false;
    bool chop_slicer = true;
    std::string edits;      // the edits option text
    std::uint64_t seed = 0;
    double medley_tempo = 120;
};

using BeatRanges = std::vector<std::pair<double, double>>;

struct AcapellaChopNotes {
    // Per section: (chop notes, chop layer notes) and the edit notes.
    std::vector<std::pair<std::vector<daw::Note>, std::vector<daw::Note>>> sections;
    std::vector<std::vector<daw::Note>> edits;
    BeatRanges sweeps, echoes, throws;  // medley beats
};

struct MedleyChopStage {
    std::vector<AcapellaChopNotes> acapellas;
    BeatRanges shared;
    std::vector<std::vector<std::uint8_t>> codes;  // per section
    std::vector<std::uint8_t> applied;
    std::array<std::uint64_t, 4> totals{};  // retuned, in tune, unvoiced, rekeyed
    std::vector<float> shifts;              // cents of the retuned chops
    std::size_t removed_under_vocal = 0;
    bool any_part = false;
};

// The chop style the parts are arranged with.
daw::chops::ChopPartSettings medley_chop_style(const MedleyChopOptions& options);

MedleyChopStage run_medley_chops(const std::vector<Acapella>& records, const VocalPlan& plan,
                                 const std::vector<VocalPlanSection>& sections, const MedleyChopOptions& options);

// Appends the stutter lead-ins to the chop notes of their sections.
void add_lead_ins(MedleyChopStage& stage, const std::vector<std::vector<std::vector<daw::Note>>>& lead_ins);

}  // namespace tovu::medley
