// Number lists made wider or smaller, element by element, keeping length
// and order; the steps that take their list by value consume it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tovu::seqhelp {

std::vector<double> u64s_to_f64s(std::vector<std::uint64_t> values);

// The low 8 bits of each value: 300 -> 44, -1 -> 255.
std::vector<std::uint8_t> low_bytes(std::vector<std::int32_t> values);

// count / total in f64 for each (count, other) pair; a total of 0 gives what
// the division gives (infinity, or NaN for 0 / 0).
std::vector<double> shares_of_total(std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs,
                                    std::uint32_t total);

// A tagged number (tag 0 is a number) read as a count: whether it was a
// number, and its value truncated with saturation (negative and NaN 0).
struct TaggedCount {
    bool is_number = false;
    std::uint64_t count = 0;
};
TaggedCount number_as_count(std::uint32_t tag, double value);

}  // namespace tovu::seqhelp
