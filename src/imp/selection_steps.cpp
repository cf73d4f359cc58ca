/*
 * Free predicates, comparators and one summing step, none of which keeps state. The float
 * comparators go through total_order, which ranks any two values, NaN included, and so gives a
 * sort the consistent order that plain < cannot promise.
 */
#include "imp/selection_steps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tovu::imp {

namespace {

// IEEE 754 total order of f32 through its bit pattern.
std::int32_t total_key(float v) {
    std::int32_t i = 0;
    static_assert(sizeof i == sizeof v);
    std::memcpy(&i, &v, sizeof i);
    // Negative floats grow in bit pattern as they fall in value, so their lower 31 bits are
    // flipped to reverse them. This puts -0.0 at -1, just below +0.0 at 0.
    return i < 0 ? static_cast<std::int32_t>(i ^ 0x7FFFFFFF) : i;
}

std::strong_ordering total_order(float a, float b) {
    // A NaN distance (from a NaN value) always sorts last, whatever its sign.
    const bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb) return na == nb ? std::strong_ordering::equal : na ? std::strong_ordering::greater : std::strong_ordering::less;
    return total_key(a) <=> total_key(b);
}

}  // namespace

// The tolerance widens the start only, so a value just before a border belongs to both neighbours:
// 3.9999995 is in 0 to 4 and in 4 to 8.
bool in_span_lenient_start(double s, double e, double x) { return x >= s - 0.000001 && x < e; }
// Both ends move by the same amount, so adjoining spans do not share a value: 3.9999995 falls only
// in 4 to 8.
bool in_span_shifted(double s, double e, double x) { return x >= s - 0.000001 && x < e - 0.000001; }
bool in_half_open_range(double lo, double hi, double x) { return x >= lo && x < hi; }
bool at_least_limit_minus_one(double limit, double x) { return x >= limit - 1; }
bool inside_margin(double limit, double x) { return x > 0.01 && x < limit - 0.01; }
bool note_starts_before(double t, const daw::Note& n) { return t > n.start; }

bool same_pitch_class(std::uint8_t k, std::uint8_t m) { return m % 12 == k % 12; }

// All four limits are inclusive, and a window whose low limit is above its high one matches
// nothing.
bool key_vel_in_window(std::uint8_t key, std::uint8_t vel, const KeyVelWindow& w) {
    return w.low_key <= key && key <= w.high_key && w.low_vel <= vel && vel <= w.high_vel;
}

bool step_count_at_least_half(std::span<const std::uint64_t, 16> counts, std::uint64_t total, std::uint32_t step) {
    // Doubling the count avoids rounding half of an odd total: of 5, a count of 3 passes and 2
    // does not. A total of 0 passes for any step. Steps wrap, so 18 reads slot 2.
    return 2 * counts[step % 16] >= total;
}

bool not_plain_articulation_word(bool any_word, std::string_view word) {
    if (any_word) return true;
    return word != "open" && word != "gate" && word != "swell" && word != "pluck";
}

bool list_empty_or_contains(std::string_view text, const std::vector<std::string>& list) {
    return list.empty() || !not_in_list(list, text);
}

bool not_in_list(const std::vector<std::string>& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) == list.end();
}

bool has_json_extension(std::string_view path) {
    // Only the part after the last '/' is examined, so a dot in a folder name does not count, and
    // a path ending in '/' has no extension.
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "..") return false;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view ext = name.substr(dot + 1);
    if (ext.size() != 4) return false;
    constexpr std::string_view kJson = "json";
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = ext[i] >= 'A' && ext[i] <= 'Z' ? static_cast<char>(ext[i] - 'A' + 'a') : ext[i];
        if (c != kJson[i]) return false;
    }
    return true;
}

double span_weighted_length_sum_step(double s, double e, double sum, const music::TheoryNote& n) {
    // The start alone decides, and the whole length counts even beyond e: in the span 0 to 4, a
    // note at 3 with length 2 and weight 0.5 adds 1.
    return s <= n.start && n.start < e ? sum + n.length * n.weight : sum;
}

// The 64-bit counterpart of total_key, compared directly, so the place of a NaN follows its sign
// bit.
std::strong_ordering order_by_second_total(double a, double b) {
    auto key = [](double v) {
        std::int64_t i = 0;
        std::memcpy(&i, &v, sizeof i);
        return i < 0 ? static_cast<std::int64_t>(i ^ 0x7FFFFFFFFFFFFFFFLL) : i;
    };
    return key(a) <=> key(b);
}

std::strong_ordering order_by_nearness(float target, float a, float b) {
    // Equal distances on either side of the target compare equal, which leaves ties to the sort.
    return total_order(std::abs(a - target), std::abs(b - target));
}

std::strong_ordering order_by_log_ratio_nearness(float target, float a, float b) {
    // Distance is measured as a ratio: for a target of 100, 180 is nearer than 50, though 50 is
    // closer by subtraction. A value of 0 gives an infinite distance, and a negative ratio gives
    // NaN, which sorts last.
    return total_order(std::abs(std::log(a / target)), std::abs(std::log(b / target)));
}

}  // namespace tovu::imp
