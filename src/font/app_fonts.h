#pragma once
// Font files lent to the system text renderer (fontconfig, which librsvg and
// pango draw with) next to the installed fonts: in this process, and in the
// SVG renderer's helper process for every picture drawn afterwards.
#include <string>
#include <vector>

namespace tovu::font {

// Replaces the files lent by the previous call with these. Each file is
// checked with check_font_bytes first; a file that does not read or check is
// left out. One entry per path, in order: the first family name of the
// file's first face, or "" when the file was left out or names no family.
std::vector<std::string> lend_font_files(const std::vector<std::string>& paths);

}  // namespace tovu::font
