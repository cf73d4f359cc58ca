/*
 * Decodes name fields, a byte table and order entries from raw header bytes, appending to or
 * advancing state that the caller owns.
 */
#include "seqhelp/tracker_fields.h"

#include <algorithm>

namespace tovu::seqhelp {

void printable_field_text(std::span<const std::uint8_t> field, std::string& out) {
    for (std::uint8_t c : field) {
        if (c == 0) break;
        out.push_back(c >= 32 && c <= 126 ? static_cast<char>(c) : ' ');
    }
}

void header_byte_table_at_64(std::span<const std::uint8_t> data, std::size_t first, std::size_t end,
                             std::vector<std::uint8_t>& out) {
    for (std::size_t i = first; i < end; ++i) {
        const std::size_t at = 64 + i;
        out.push_back(at < data.size() ? data[at] : 0);
    }
}

std::optional<std::uint8_t> next_valid_order_entry(std::span<const std::uint8_t> data, std::size_t& position,
                                                   std::size_t order_count, const std::uint32_t& pattern_count) {
    // With a pattern count of 0 the limit is still 1, so entry 0 stays valid, as do the zeros read
    // past the data.
    const std::uint32_t limit = std::max<std::uint32_t>(pattern_count, 1);
    while (position < order_count) {
        // The position moves on before the entry is judged, so a skipped entry is not read again
        // and the next call resumes after the returned one.
        const std::size_t at = 80 + position++;
        const std::uint8_t v = at < data.size() ? data[at] : 0;
        if (v < limit) return v;
    }
    return std::nullopt;
}

}  // namespace tovu::seqhelp
