// The chop patterns of every planned section of a medley cut from one vocal
// (no a-cappella): each section's chops are arranged against the notes its
// own parts play, breakcore adds a drum break per section, and the chop edit
// pass runs over the sections that hold chops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "daw/analysis/chop_tuning.h"
#include "daw/chops/chop_set.h"
#include "daw/project/model.h"
#include "medley/acap_finish.h"
#include "medley/medley_plan.h"
#include "medley/phrase.h"
#include "medley/timeline.h"

namespace tovu::medley {

struct SectionChopNotes {
    std::vector<daw::Note> chops, layer, breaks;
};

struct SectionChopInput {
    const std::vector<Phrase>* phrases = nullptr;  // what the parts play
    std::span<const MedleySection> plan;
    std::span<const TimelineSection> timeline;
    std::span<const SectionNotes> notes;       // per timeline section
    std::span<const std::size_t> songs;        // per timeline section: its song index
    std::span<const daw::chops::ChopSlice> slices;  // the single vocal's chops
    bool has_source = false;                   // a single-vocal chop source was cut
    std::uint32_t sample_rate = 44100;
    std::uint64_t seed = 0;
    double tempo = 120;
    int chops_mode = 0;  // 0 off, 1 chops, 2 breakcore
    bool chop_slicer = true;
    std::string genre;   // the genre row's name
    std::string edits;   // the edits option text
    daw::ChopTuning tuning;
};

struct SectionChopStage {
    std::vector<SectionChopNotes> sections;  // per plan section
    std::vector<SectionChopNotes> arranged;  // the same before the edit pass
    std::vector<std::vector<daw::Note>> edited;  // per plan section
    BeatRangeList sweeps, echoes, pockets;       // medley beats
    std::vector<std::uint8_t> applied;
};

SectionChopStage arrange_medley_section_chops(const SectionChopInput& in);

}  // namespace tovu::medley
