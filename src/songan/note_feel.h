// How one section of a song given as note parts feels: valence from its
// chords, cadence, register, tension and out-of-key notes; arousal from its
// energy.
#pragma once

#include <cstdint>
#include <vector>

#include "music/song_records.h"
#include "songan/report_types.h"

namespace tovu::songan {

struct NoteFeelSetup {
    const std::vector<ReportPart>* parts = nullptr;
    std::uint8_t mode = 0;
    std::uint8_t tonic = 0;
    double largest_energy = 1e-9;
    const std::vector<double>* bar_tension = nullptr;
};

SectionFeel section_feel_of_notes(const NoteFeelSetup& setup, const music::SectionStats& section);

}  // namespace tovu::songan
