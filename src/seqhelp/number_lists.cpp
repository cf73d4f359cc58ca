/*
 * Converts number lists one element at a time into new lists, and reads a single tagged number as
 * a count.
 */
#include "seqhelp/number_lists.h"

#include "platform/number_cast.h"

namespace tovu::seqhelp {

std::vector<double> u64s_to_f64s(std::vector<std::uint64_t> values) {
    std::vector<double> out;
    out.reserve(values.size());
    // Values above 2^53 may be rounded, as a double cannot hold every integer there.
    for (const std::uint64_t v : values) out.push_back(static_cast<double>(v));
    return out;
}

std::vector<std::uint8_t> low_bytes(std::vector<std::int32_t> values) {
    std::vector<std::uint8_t> out;
    out.reserve(values.size());
    for (const std::int32_t v : values) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFFu));
    return out;
}

std::vector<double> shares_of_total(std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs,
                                    std::uint32_t total) {
    std::vector<double> out;
    out.reserve(pairs.size());
    for (const auto& [count, other] : pairs) {
        (void)other;
        // Both sides are converted first, which avoids integer division: 3 of 4 gives 0.75, not 0.
        out.push_back(static_cast<double>(count) / static_cast<double>(total));
    }
    return out;
}

TaggedCount number_as_count(std::uint32_t tag, double value) {
    // The count is filled in whatever the tag is, so is_number has to be checked before using it.
    return {tag == 0, platform::saturate_u64(value)};
}

}  // namespace tovu::seqhelp
