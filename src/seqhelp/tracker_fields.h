// Reading rules of tracker module headers: fixed-width name fields that end
// at the first zero byte, byte tables that may run past a short file, and
// order lists whose entries must name an existing pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovu::seqhelp {

// Appends the field's bytes up to the first zero; bytes outside 32..126
// become spaces so a name never carries control bytes.
void printable_field_text(std::span<const std::uint8_t> field, std::string& out);

// data[64 + i] for i in [first, end), 0 past the end of the data (the
// channel table of a module header).
void header_byte_table_at_64(std::span<const std::uint8_t> data, std::size_t first, std::size_t end,
                             std::vector<std::uint8_t>& out);

// From `position` up to `order_count`, the next order entry (offset 80 + i)
// below max(pattern_count, 1), moving `position` past it; entries naming a
// missing pattern are skipped, and bytes past the end of the data read 0.
std::optional<std::uint8_t> next_valid_order_entry(std::span<const std::uint8_t> data, std::size_t& position,
                                                   std::size_t order_count, const std::uint32_t& pattern_count);

}  // namespace tovu::seqhelp
