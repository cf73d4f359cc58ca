/*
 * Holds the non-template list steps: a filter and a pair split that consume lists taken by value,
 * and two counters that continue from a total passed in.
 */
#include "seqhelp/record_steps.h"

#include <algorithm>

namespace tovu::seqhelp {

std::vector<std::string> second_texts(std::vector<std::pair<std::string, std::string>> pairs) {
    return second_members(std::move(pairs));
}

std::vector<std::size_t> valid_positions(std::vector<std::size_t> positions, std::size_t length) {
    std::erase_if(positions, [&](std::size_t p) { return p >= length; });
    return positions;
}

std::uint64_t count_low_third_byte(std::span<const std::array<std::uint8_t, 3>> items, std::uint64_t count) {
    for (const auto& item : items)
        if (item[2] < 120) ++count;
    return count;
}

std::uint64_t count_set_flags(std::span<const std::uint8_t> flags, std::uint64_t count) {
    // Adds the byte's value rather than testing it, so {1, 0, 1} from 5 gives 7.
    for (const std::uint8_t f : flags) count += f;
    return count;
}

}  // namespace tovu::seqhelp
