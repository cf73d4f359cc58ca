// Font files that travel inside the printed pages: @font-face rules with
// the font bytes as data addresses, and the family name a font declares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::daw::notation {

struct FontEntry {
    std::string bytes;
    std::string family;      // the CSS family the pages name
    std::string media_type;  // "font/otf" or "font/ttf"
};

std::string base64_text(std::string_view bytes);

// One @font-face rule a line, in list order.
std::string font_face_css(const std::vector<FontEntry>& fonts);
// The same, forwarded for the sheet pages.
std::string sheet_font_css(const std::vector<FontEntry>& fonts);

// The two score faces read from a fonts folder ("Viravo.vaz" as TDQDaemon,
// "Zurodivi.zar" as TDQChesilin); missing files are left out.
std::vector<FontEntry> score_fonts_in_folder(const std::string& folder);
std::string font_css_from_folder(const std::string& folder);

// The family name in a TrueType or OpenType file or collection: the
// typographic family (name 16) first, else the family (name 1).
std::optional<std::string> font_family_name(std::string_view bytes);

}  // namespace tovu::daw::notation
