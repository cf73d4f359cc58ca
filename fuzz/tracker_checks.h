// Checks shared by the tracker module fuzz targets: what a reader builds
// keeps its shape and stays in proportion to the bytes, and playing it
// into notes gives notes within their ranges.
#pragma once

#include <cmath>
#include <cstddef>

#include "tracker/tracker_module.h"
#include "tracker/tracker_playback.h"
#include "fuzz_input.h"

namespace tovu::fuzz {

inline void check_tracker_module(const daw::tracker::TrackerModule& m, std::size_t size) {
    FUZZ_CHECK(m.channels >= 1);
    std::size_t cells = 0, frames = 0;
    for (const auto& p : m.patterns)
        for (const auto& row : p) {
            FUZZ_CHECK(row.size() == m.channels);
            cells += row.size();
        }
    for (const auto& in : m.instruments) {
        FUZZ_CHECK(in.sample_map.empty() || in.sample_map.size() == 128);
        for (const auto& s : in.samples) frames += s.pcm.size();
    }
    FUZZ_CHECK(cells <= (std::size_t{1} << 16) + size * 64);
    FUZZ_CHECK(frames <= (std::size_t{1} << 16) + size * 8 || frames <= size * 8);
    const daw::tracker::PlayedModule played = daw::tracker::module_to_project(m);
    FUZZ_CHECK(!played.tempo_map.empty());
    FUZZ_CHECK(std::isfinite(played.length_beats) && played.length_beats >= 0.0);
    for (const auto& g : played.groups) {
        FUZZ_CHECK(g.bend_range >= 1.0f && g.bend_range <= 24.0f);
        for (const auto& n : g.notes) {
            FUZZ_CHECK(n.key <= 127);
            FUZZ_CHECK(n.len >= 0.03 - 1e-12 && std::isfinite(n.start));
            FUZZ_CHECK(n.vel >= 0.0f && n.vel <= 1.0f);
        }
        for (const auto& [b, v] : g.bend_points) FUZZ_CHECK(v >= 0.0f && v <= 1.0f);
        for (const auto& [b, v] : g.cutoff_points) FUZZ_CHECK(v >= 0.0f && v <= 1.0f);
    }
}

}  // namespace tovu::fuzz
