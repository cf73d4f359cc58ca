// Tracker sheets: the project printed the way a tracker shows it, numbered
// rows down the page and one column per channel with note, instrument and
// volume in every cell.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "daw/project/model.h"
#include "daw/project/tracker_view.h"

namespace tovu::daw::notation {

struct TrackerSheetOptions {
    std::string title;
    std::vector<std::size_t> tracks;
    double rows_per_beat = 4.0;
    std::uint64_t rows = 64;
    std::uint64_t from = 1;
    std::uint64_t to = 0;
    bool hex = true;
    bool dark = false;
    bool landscape = true;
    bool empty = false;
    int font = 0;
};

TrackerSheetOptions parse_tracker_sheet_options(std::string_view text);

// Whether the sheet draws column i: its track is among the chosen ones (all
// when none are), and it has events unless empty columns are asked for.
bool tracker_column_chosen(std::span<const TrackerChannel> columns, const TrackerSheetOptions& options, std::size_t i);

// The page bodies (inside an svg element); none when nothing is printed.
std::vector<std::string> tracker_svg(const Project& project, const TrackerView& view, const TrackerSheetOptions& options);

}  // namespace tovu::daw::notation
