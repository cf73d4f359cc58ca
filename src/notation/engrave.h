// Engraving of one system (a row of whole 4/4 bars) of one part as SVG
// elements: staves, clefs, bar lines, rests, heads, stems, beams, flags and
// the lyric line. Coordinates are page units; a staff space is 9.5.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "notation/lyric_mark.h"
#include "notation/sheet_options.h"
#include "notation/staff_plan.h"
#include "daw/project/model.h"

namespace tovu::daw::notation {

struct SheetPalette {
    std::uint32_t paper = 0xfbfaf6;
    std::uint32_t ink = 0x1a1f2b;
    std::uint32_t rule = 0xd5d8de;
    std::uint32_t shade = 0xeceef2;
};

SheetPalette sheet_palette(bool dark);

struct StaffPlacement {
    std::size_t page_index = 0;
    std::vector<PlacedStaff> staves;
    std::size_t track_index = 0;
    double start_beat = 0.0;
    double end_beat = 0.0;
    double first_bar_x = 216.0;
    double bar_width = 0.0;
    double top = 0.0;
    double bottom = 0.0;
};

struct HeadPlacement {
    std::size_t page_index = 0;
    std::size_t track_index = 0;
    double beat = 0.0;
    double x = 0.0;
    double y = 0.0;
    std::uint8_t key = 0;
};

struct EngraveContext {
    std::string lyric_font;
    SheetOptions options;
    SheetPalette palette;
    std::vector<StaffPlacement> staff_placements;
    std::vector<HeadPlacement> head_placements;
    std::size_t page_index = 0;
};

struct EngravedSystem {
    std::string svg;
    double height = 0.0;
};

struct SystemSpan {
    double start_beat = 0.0;  // a multiple of 4
    std::uint64_t bar_count = 1;
    double bar_width = 0.0;
    double top_y = 0.0;
    bool show_time_signature = false;
    bool is_last_system = false;
};

// `track_index` must index `tracks`.
EngravedSystem render_score_svg(EngraveContext& ctx, const std::vector<Track>& tracks, std::size_t track_index,
                                const std::vector<SheetNote>& notes, bool is_drums,
                                const std::vector<LyricMark>& lyrics, const SystemSpan& span);

// The printed label of a part: "Piano (piano)" becomes "Piano", then at
// most two lines of about 17 characters.
std::vector<std::string> part_name_lines(std::string_view name);

struct SnappedLength {
    double beats = 4.0;
    int value = 0;  // 0 whole, 1 half, 2 quarter, 3 eighth, 4 sixteenth, 5 thirty-second
    bool dotted = false;
};
// The nearest plain or dotted value; ties go to the longer one.
SnappedLength snap_length(double beats);

struct BarRest {
    double start = 0.0;  // beats
    double beats = 4.0;  // 4, 2, 1, 0.5, 0.25 or 0.125
};
// The rests of the 4/4 bar from `bar_start` around the notes' [start, end)
// spans, read on the thirty-second grid: a whole rest for an empty bar,
// else the longest value that fits from each place on a beat of its own
// length. With the notes' shown values they fill the bar.
std::vector<BarRest> bar_rests(const std::vector<std::pair<double, double>>& notes, double bar_start);

}  // namespace tovu::daw::notation
