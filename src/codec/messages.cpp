/*
 * Builds the fault texts that contain numbers or names; the fixed ones are constants in the
 * header. Most go through one helper that writes the argument position, so their wording stays
 * uniform.
 */
#include "codec/messages.h"

#include <cstdint>

namespace tovu::codec {
namespace {
// rest must bring its own leading space.
std::string arg(std::size_t n, const char* rest) { return "argument " + std::to_string(n) + rest; }
}  // namespace

std::string missing_argument(std::size_t n) { return "missing argument " + std::to_string(n); }
std::string argument_must_be_string(std::size_t n) { return arg(n, " must be a string"); }
std::string argument_not_valid_hex(std::size_t n) { return arg(n, " is not valid hex"); }
std::string argument_must_be_number(std::size_t n) { return arg(n, " must be a number"); }
// The maximum is inclusive: n = 2 and max = 255 give "argument 2 must be an integer in 0..=255".
std::string argument_must_be_int_in_range(std::size_t n, std::uint64_t max) {
    return arg(n, " must be an integer in 0..=") + std::to_string(max);
}
std::string argument_must_be_bytes(std::size_t n, std::size_t width, std::size_t got) {
    return arg(n, " must be ") + std::to_string(width) + " bytes (got " + std::to_string(got) + ")";
}
std::string argument_must_be_list(std::size_t n) { return arg(n, " must be a list"); }
std::string list_item_must_be_hex_string(std::size_t k) {
    return "list item " + std::to_string(k) + " must be a hex string";
}
std::string list_item_not_valid_hex(std::size_t k) {
    return "list item " + std::to_string(k) + " is not valid hex";
}
std::string argument_not_u256_decimal(std::size_t n) { return arg(n, " is not an unsigned 256-bit decimal"); }
std::string argument_must_be_decimal_string(std::size_t n) { return arg(n, " must be a decimal string"); }

// The printed end is exclusive: start 5, count 10 and length 8 give "range 5..15 out of bounds
// (length 8)".
std::string fmt_saturating_sum(std::uint64_t start, std::uint64_t count, std::uint64_t length) {
    std::uint64_t end = start + count;
    // A wrapped sum would print an end below the start, so the largest 64-bit value is shown
    // instead.
    if (end < start) end = UINT64_MAX;
    return "range " + std::to_string(start) + ".." + std::to_string(end) + " out of bounds (length " +
           std::to_string(length) + ")";
}

std::string named_error_text(std::string_view builtin, std::string_view message) {
    std::string s;
    // The extra 2 is for the ": " between the parts.
    s.reserve(builtin.size() + 2 + message.size());
    s.append(builtin).append(": ").append(message);
    return s;
}

}  // namespace tovu::codec
