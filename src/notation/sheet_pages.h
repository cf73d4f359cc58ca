// Page wrappers of the printed score and the notes a track prints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "notation/staff_plan.h"
#include "daw/project/model.h"

namespace tovu::daw::notation {

// A track's MIDI notes as printed: loop repeats unrolled (at most 512),
// cut at the clip or loop window, at least 0.05 beats long, sorted by start
// then key.
std::vector<SheetNote> extract_sheet_notes(const std::vector<Clip>& clips);

// Every page body in one HTML document that prints one page per sheet.
std::string print_page_html(std::string_view title, const std::vector<std::string>& pages, bool landscape,
                            std::string_view style);

// One page body as a standalone SVG file.
std::string svg_document(std::string_view body, bool landscape, std::string_view style);

}  // namespace tovu::daw::notation
