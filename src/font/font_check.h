#pragma once
// A look at a font file's table directory before FreeType sees it, so that
// a file that cannot be a usable face is refused with one of the fixed kind
// texts: "MalformedFont", "UnknownMagic", "FaceIndexOutOfBounds",
// "NoHeadTable", "NoHheaTable" or "NoMaxpTable".
#include <optional>
#include <string>
#include <string_view>

namespace tovu::font {

// nullopt when face 0 has a usable head, hhea and maxp table.
std::optional<std::string> check_font_bytes(std::string_view data);

}  // namespace tovu::font
