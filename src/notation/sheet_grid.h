// The grid (piano-roll) style of the printed score: one lane of tiles per
// part, time to the right and pitch upward.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "notation/engrave.h"
#include "notation/lyric_mark.h"
#include "notation/staff_plan.h"
#include "daw/project/model.h"

namespace tovu::daw::notation {

struct GridPart {
    std::vector<SheetNote> notes;  // inside the printed range
    std::size_t track = 0;
    bool drums = false;
};

// How the grid style closes a page and reaches the body being written.
struct GridPageSink {
    std::function<void()> close_page;
    std::function<std::string&()> body;
};

// Draws every system; returns the number of lanes.
std::size_t lay_out_grid_style(const Project& project, const std::vector<GridPart>& parts, EngraveContext& ctx,
                               double page_w, double page_h, std::uint64_t first_bar, std::uint64_t last_bar,
                               const LyricProvider& lyrics, const GridPageSink& sink);

// Row 0 (C, crash) .. 7 (K, kick) of a General MIDI drum key.
int grid_drum_row(std::uint8_t key);

}  // namespace tovu::daw::notation
