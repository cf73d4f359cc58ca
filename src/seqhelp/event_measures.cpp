/*
 * Reads single fields or grid positions out of note events in list order, and folds keys into a
 * highest or lowest value.
 */
#include "seqhelp/event_measures.h"

#include "platform/number_cast.h"

namespace tovu::seqhelp {

void event_keys_wide(Events events, std::vector<std::uint32_t>& out) {
    for (const music::TheoryNote& e : events) out.push_back(e.key);
}

void event_start_key_pairs(Events events, std::vector<std::pair<double, double>>& out) {
    for (const music::TheoryNote& e : events) out.emplace_back(e.start, static_cast<double>(e.key));
}

void event_starts_on_eighths(Events events, std::vector<double>& out) {
    // A start of 0.3 scales to 2.4, rounds to 2 and comes back as 0.25.
    for (const music::TheoryNote& e : events) out.push_back(std::round(e.start * 8.0) / 8.0);
}

void event_start_ticks(Events events, std::vector<std::int64_t>& out) {
    // A start of 0.5 becomes 24.
    for (const music::TheoryNote& e : events) out.push_back(platform::round_i64(e.start * 48.0));
}

// The starting value is also a floor, returned when the list is empty or no key exceeds it, so
// results can be chained across lists.
std::uint8_t event_highest_key(Events events, std::uint8_t start) {
    for (const music::TheoryNote& e : events)
        if (e.key > start) start = e.key;
    return start;
}

std::uint8_t event_lowest_key(Events events, std::uint8_t start) {
    for (const music::TheoryNote& e : events)
        if (e.key < start) start = e.key;
    return start;
}

}  // namespace tovu::seqhelp
