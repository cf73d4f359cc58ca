/*
 * Repairs the text if needed, then decodes it character by character, replacing markup and copying
 * allowed characters as their original bytes.
 */
#include "text/xml_text.h"

#include "text/utf8.h"

namespace tovu::text {

std::string xml_escape(std::string_view text, XmlQuotes quotes) {
    // Declared outside the branch because `text` may view it until the function returns.
    std::string repaired;
    if (!utf8_valid(text)) {
        repaired = utf8_lossy(text);
        text = repaired;
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t from = i;
        const char32_t c = utf8_decode(text, i);
        // Each entity case continues the for loop, so only ordinary characters reach the XML check
        // below.
        switch (c) {
            case '&': out += "&amp;"; continue;
            case '<': out += "&lt;"; continue;
            case '>': out += "&gt;"; continue;
            case '"':
                out += quotes == XmlQuotes::keep ? "\"" : "&quot;";
                continue;
            case '\'':
                out += quotes == XmlQuotes::escape_both ? "&apos;" : "'";
                continue;
            default: break;
        }
        if (xml_char_allowed(c)) out.append(text.substr(from, i - from));
    }
    return out;
}

}  // namespace tovu::text
