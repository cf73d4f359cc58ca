// The options text every sheet-music command takes: "key=value" pieces
// separated by ';'. The parser never fails; what it does not understand
// keeps its default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::daw::notation {

struct SheetOptions {
    std::vector<std::uint64_t> tracks;  // 0-based track indices; empty: every track
    std::string title;                  // empty: the caller's default
    std::uint64_t bars = 4;             // bars per system, 1..16
    std::uint64_t from = 1;             // first bar printed, 1-based
    std::uint64_t to = 0;               // last bar printed, inclusive; 0: to the end
    bool landscape = true;
    bool lyrics = true;
    bool names = true;
    bool octaves = true;
    bool dark = false;
    bool square = false;
    bool style = true;  // staff notation; false: the grid style
    int font = 1;       // 0 plain, 1 TDQDaemon, 2 TDQChesilin
    int scheme = 0;     // 0 default, 1 pastel, 2 ink, 3 track
};

SheetOptions parse_sheet_options(std::string_view text);

}  // namespace tovu::daw::notation
