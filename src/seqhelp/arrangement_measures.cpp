/*
 * Finds the highest count per field over a list of bars, then scores each bar against such maxima.
 * One scan serves the three maxima, told by a member pointer which field to read, and
 * bar_energy_scores takes their results as plain numbers, so they are worked out before it runs.
 */
#include "seqhelp/arrangement_measures.h"

namespace tovu::seqhelp {

namespace {

// The start value is also a floor: from 1, counts 0, 3, 2 give 3, and an empty list gives 1.
template <class Field>
std::uint64_t bar_most(std::span<const music::BarFeatures> bars, std::uint64_t start, Field field) {
    for (const music::BarFeatures& b : bars)
        if (b.*field > start) start = b.*field;
    return start;
}

}  // namespace

std::uint64_t bar_most_active_tracks(std::span<const music::BarFeatures> bars, std::uint64_t start) {
    return bar_most(bars, start, &music::BarFeatures::tracks_playing);
}

std::uint64_t bar_most_notes(std::span<const music::BarFeatures> bars, std::uint64_t start) {
    return bar_most(bars, start, &music::BarFeatures::notes);
}

std::uint64_t bar_most_drum_hits(std::span<const music::BarFeatures> bars, std::uint64_t start) {
    return bar_most(bars, start, &music::BarFeatures::drum_hits);
}

void bar_energy_scores(std::span<const music::BarFeatures> bars, const double& tracks, const double& notes,
                       const double& drums, std::vector<double>& out) {
    for (const music::BarFeatures& b : bars) out.push_back(music::bar_energy_score(b, tracks, notes, drums));
}

}  // namespace tovu::seqhelp
