/*
 * Moves, parses, sums and picks theory notes, and narrows integer keys to bytes. Each step works
 * on its own copy or builds a new list, so the caller's notes stay as they were unless moved in.
 */
#include "seqhelp/note_rewrites.h"

#include <algorithm>
#include <cmath>

#include "json/number_text.h"
#include "platform/total_order.h"
#include "text/ascii_trim.h"

namespace tovu::seqhelp {

std::vector<music::TheoryNote> moved_theory_notes(std::span<const music::TheoryNote> notes, double offset,
                                                  std::int32_t shift) {
    std::vector<music::TheoryNote> out;
    for (const music::TheoryNote& n : notes) {
        const double start = n.start + offset;
        // Written as a negated test so that a NaN start, which fails every comparison, is dropped
        // too.
        if (!(start >= 0.0)) continue;
        // The sum is taken in 64 bits so that an extreme shift cannot overflow before the clamp.
        const std::int64_t key = std::clamp<std::int64_t>(std::int64_t{n.key} + shift, 0, 127);
        out.push_back({start, n.length, n.weight, static_cast<std::uint8_t>(key)});
    }
    return out;
}

std::vector<music::TheoryNote> shifted_theory_notes(std::vector<music::TheoryNote> notes, double offset) {
    for (music::TheoryNote& n : notes) n.start += offset;
    return notes;
}

std::optional<music::TheoryNote> theory_note_from_text(std::string_view text) {
    std::vector<double> numbers;
    std::size_t from = 0;
    // The <= admits an empty last piece; after the final piece, from becomes size + 1 and the loop
    // ends.
    while (from <= text.size()) {
        std::size_t comma = text.find(',', from);
        if (comma == std::string_view::npos) comma = text.size();
        // A piece that does not parse leaves no gap, so later numbers move up: "0, x, 2, 60" reads
        // as start 0, length 2, key 60.
        if (const auto v = json::parse_decimal(text::ascii_trim(text.substr(from, comma - from)))) numbers.push_back(*v);
        from = comma + 1;
    }
    if (numbers.size() < 3 || !(numbers[1] > 0.0)) return std::nullopt;
    music::TheoryNote n;
    n.start = numbers[0] > 0.0 ? numbers[0] : 0.0;
    n.length = numbers[1];
    // The cast truncates, so 60.9 becomes key 60.
    n.key = static_cast<std::uint8_t>(std::clamp(numbers[2], 0.0, 127.0));
    const double weight = numbers.size() == 3 ? 0.75 : numbers[3];
    n.weight = std::min(std::max(weight, 0.05), 1.0);
    return n;
}

double weighted_length_in_window(std::vector<music::TheoryNote> notes, double window_start, double window_end,
                                 double sum) {
    for (const music::TheoryNote& n : notes)
        if (window_start <= n.start && n.start < window_end) sum += n.weight * n.length;
    return sum;
}

music::TheoryNote earliest_theory_note(std::vector<music::TheoryNote> notes, music::TheoryNote initial) {
    for (const music::TheoryNote& n : notes) {
        // Comparing integer keys instead of doubles gives even NaN starts a fixed place, so the
        // result does not hinge on failed comparisons.
        const std::int64_t a = platform::total_order_key(n.start), b = platform::total_order_key(initial.start);
        if (a < b || (a == b && n.key > initial.key)) initial = n;
    }
    return initial;
}

std::vector<std::uint8_t> clamped_keys(std::vector<std::int32_t> keys) {
    std::vector<std::uint8_t> out;
    out.reserve(keys.size());
    for (const std::int32_t k : keys) out.push_back(static_cast<std::uint8_t>(k <= 0 ? 0 : k >= 127 ? 127 : k));
    return out;
}

}  // namespace tovu::seqhelp
