// The printed score as pages: systems of bars stacked down A4 pages, each
// page with its header and footer, and where every staff and head landed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "notation/engrave.h"
#include "notation/lyric_mark.h"
#include "notation/sheet_options.h"
#include "daw/project/model.h"

namespace tovu::daw::notation {

inline constexpr const char* kUiFontStack = "'Segoe UI',Arial,sans-serif";

struct PageMarks {
    std::vector<StaffPlacement> staves;
    std::vector<HeadPlacement> heads;
};

struct SheetLayout {
    std::vector<std::string> pages;  // page bodies, without the svg element
    std::vector<PageMarks> marks;    // one per page in staff style, empty in grid style
    std::uint64_t bar_count = 1;
    std::uint64_t part_count = 0;
};

// Reads the project only; the caller holds the engine lock. The lyric
// provider is asked only when the options' `lyrics` is on.
SheetLayout layout_score_pages(const Project& project, const SheetOptions& options, const LyricProvider& lyrics);

// The font stack of the options' `font`: plain, TDQDaemon or TDQChesilin.
const char* sheet_font_stack(int font);

// Bar numbers (and tempo labels) above one staff-style system.
void draw_bar_numbers(std::string& out, const Project& project, const SheetPalette& palette, double top,
                      std::uint64_t first_bar, std::uint64_t bar_count, double bar_width);

// The title block and legend of the first page, or the running title of a
// later one.
void draw_page_header(std::string& out, const EngraveContext& ctx, double page_width, const Project& project,
                      bool first_page, std::size_t page_number, std::size_t page_count, std::uint64_t bar_count,
                      double duration_seconds);

void draw_legend_line(std::string& out, double left, double top, const SheetPalette& palette, int index,
                      std::string_view text);

}  // namespace tovu::daw::notation
