// A tracker module played row by row and tick by tick into workstation
// notes: one note group per instrument (and per channel for channels whose
// sound moves while a note holds, which also get pitch, volume and filter
// curves), a tempo map and the song length. Four rows make one beat, or
// more (or fewer) when the song is faster (or slower) than the tempo range
// holds at four; the tracker's speed and tempo become the project tempo.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tracker/tracker_module.h"
#include "daw/project/model.h"

namespace tovu::daw::tracker {

struct NoteGroup {
    bool has_channel = false;
    std::uint32_t channel = 0;
    std::vector<Note> notes;
    std::vector<std::pair<double, float>> bend_points, volume_points, cutoff_points, reso_points;
    std::uint32_t instrument = 0;
    float bend_range = 2.0f;
};

struct PlayedModule {
    std::vector<NoteGroup> groups;
    std::vector<TempoPoint> tempo_map;
    double length_beats = 0.0;
    // Rows in a beat: 4, or a power of two that keeps every tempo of the
    // song within kModuleMinBpm..kModuleMaxBpm.
    double rows_per_beat = 4.0;
};

// The tempo range a module's beat is fitted to: the range a project tempo
// is held to when a song is imported.
inline constexpr double kModuleMinBpm = 20.0;
inline constexpr double kModuleMaxBpm = 300.0;

// Songs longer than this many rows (or skipped order entries) stop there.
inline constexpr std::uint32_t kMaxPlaySteps = 400000;
// Nor does a song play more channel-ticks than this (some seventeen times
// a dense ten-minute song): a small file of slow rows on many channels must
// not keep an import busy for minutes.
inline constexpr std::uint64_t kMaxPlayWork = std::uint64_t{1} << 24;

PlayedModule module_to_project(const TrackerModule& m);

// An Impulse Tracker filter cutoff (0..127) on the sampler's 0..1 scale.
float it_cutoff_to_unit(float c);

}  // namespace tovu::daw::tracker
