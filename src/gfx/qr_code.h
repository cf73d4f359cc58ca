// QR code module matrices (ISO/IEC 18004, error-correction level M) through
// libqrencode, for the key built-ins' row texts and the SVG QR pictures.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::gfx {

// One text per row, top row first, "1" for a dark module and "0" for a light
// one, no quiet zone. The encoder picks the segment modes and the smallest
// version that holds the bytes; the empty text gives a version-1 symbol.
// Nothing when no version holds the text.
std::optional<std::vector<std::string>> qr_module_rows(std::string_view text);

}  // namespace tovu::gfx
