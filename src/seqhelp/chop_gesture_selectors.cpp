/*
 * Answers yes-or-no questions about bars, edit kinds and magnitudes, and steps through a list of
 * edit codes. The bar tests join a place in a cycle of 4 or 8 bars with bar_ends_inside, while
 * edit_code_listed and edit_kind_excluded serve the choosing templates of the header. Nothing is
 * remembered between calls except the cursor, which the caller owns.
 */
#include "seqhelp/chop_gesture_selectors.h"

namespace tovu::seqhelp {

bool edit_bars_5_of_8(std::uint64_t bar, double span_length) { return bar % 8 == 5 && bar_ends_inside(bar, span_length); }
bool edit_bars_6_of_8(std::uint64_t bar, double span_length) { return bar % 8 == 6 && bar_ends_inside(bar, span_length); }
bool edit_bars_0_of_4(std::uint64_t bar, double span_length) { return bar % 4 == 0 && bar_ends_inside(bar, span_length); }
// In a span of 32 beats bar 4 passes, as it ends at beat 20, but bar 8 ends at 36 and fails.
bool edit_bars_0_of_4_after_first(std::uint64_t bar, double span_length) {
    return bar % 4 == 0 && bar >= 4 && bar_ends_inside(bar, span_length);
}
bool edit_bars_1_of_4(std::uint64_t bar, double span_length) { return bar % 4 == 1 && bar_ends_inside(bar, span_length); }
bool edit_bars_2_of_4(std::uint64_t bar, double span_length) { return bar % 4 == 2 && bar_ends_inside(bar, span_length); }
bool edit_bars_3_of_4(std::uint64_t bar, double span_length) { return bar % 4 == 3 && bar_ends_inside(bar, span_length); }

// An empty reserved compares unequal to every bar number, so without a reservation no bar is
// refused.
bool edit_bars_3_of_4_free(std::uint64_t bar, double span_length, std::optional<std::uint64_t> reserved) {
    return bar % 4 == 3 && reserved != bar && bar_ends_inside(bar, span_length);
}

bool edit_bars_7_of_8_free(std::uint64_t bar, double span_length, std::optional<std::uint64_t> reserved) {
    return bar % 8 == 7 && reserved != bar && bar_ends_inside(bar, span_length);
}

bool edit_code_listed(std::uint8_t code, std::span<const std::uint8_t> list) {
    for (const std::uint8_t c : list)
        if (c == code) return true;
    return false;
}

bool edit_kind_excluded(std::uint8_t kind, std::span<const std::uint8_t> placed) {
    if (kind == 7) {
        // The mask clears the bit worth 4, so 12 turns into 8 and one comparison finds both; it
        // also drops the bits from 32 up, so the test counts on codes below 32.
        for (const std::uint8_t u : placed)
            if ((u & 0x1B) == 8) return true;  // 8 and 12
        return false;
    }
    if (kind == 8 || kind == 12) return edit_code_listed(7, placed);
    if (kind == 9) return edit_code_listed(13, placed);
    if (kind == 13) return edit_code_listed(9, placed);
    return false;
}

std::optional<std::uint8_t> next_edit_kind_skipping(std::span<const std::uint8_t> codes, std::size_t& cursor,
                                                    bool drop_18) {
    while (cursor < codes.size()) {
        // The cursor moves before the test, so skipped codes are used up too: 15, 18, 4 with
        // drop_18 gives 4 and leaves the cursor at 3.
        const std::uint8_t k = codes[cursor++];
        if (k != 15 && !(drop_18 && k == 18)) return k;
    }
    return std::nullopt;
}

bool key_detect_peak(std::size_t index, std::span<const float> values, float maximum) {
    if (index == 0 || index + 1 >= values.size()) return false;
    const float v = values[index];
    // Strict on the left and loose on the right, so a flat top counts once: in 1, 5, 5, 1 only
    // index 1 is a peak.
    return v > 0.2f * maximum && v > values[index - 1] && v >= values[index + 1];
}

}  // namespace tovu::seqhelp
