/*
 * Stateless helpers that either fold a list into one value or build a new list in a fixed order.
 * Most of the folds take a starting value x and hand it back when no item beats it, so the result
 * of one call can serve as the x of the next, and an empty list changes nothing.
 */
#include "imp/list_steps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "text/utf8.h"

namespace tovu::imp {

// A NaN end fails the comparison and is passed over, but a NaN given as x stays, since nothing
// compares greater than it.
double latest_end(double x, std::span<const daw::Note> notes, std::span<const double> event_beats) {
    for (const daw::Note& n : notes)
        if (const double e = n.start + n.len; e > x) x = e;
    // An event counts as one beat long: with x = 5, an event at 4.5 gives 5.5.
    for (double b : event_beats)
        if (b + 1 > x) x = b + 1;
    return x;
}

// The upper bound is exclusive, so a note on the border of two adjoining ranges is counted once.
std::size_t starts_in_range(std::span<const daw::Note> a, std::span<const daw::Note> b, double lo, double hi) {
    std::size_t n = 0;
    for (auto list : {a, b})
        for (const daw::Note& x : list)
            if (lo <= x.start && x.start < hi) ++n;
    return n;
}

std::uint32_t count_sum(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
    std::uint32_t s = 0;
    for (std::uint32_t v : a) s += v;
    for (std::uint32_t v : b) s += v;
    return s;
}

std::vector<std::uint64_t> index_ranges(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t i = a; i < b; ++i) out.push_back(i);
    // The counter runs one above the value pushed, so the unsigned count down to c = 0 ends
    // without wrapping: c = 0, d = 2 gives 1, 0.
    for (std::uint64_t i = d; i > c; --i) out.push_back(i - 1);
    return out;
}

double smallest_present_value(std::span<const OptionalPair> pairs, double x) {
    for (const OptionalPair& p : pairs)
        for (const auto& v : {p.first, p.second})
            if (v && *v < x) x = *v;
    return x;
}

std::vector<double> time_marks(const std::optional<std::pair<double, double>>& leading, std::span<const daw::Note> notes,
                               const std::optional<std::pair<double, double>>& trailing,
                               std::span<const double> event_beats) {
    std::vector<double> out;
    if (leading) out.insert(out.end(), {leading->first, leading->second});
    for (const daw::Note& n : notes) out.insert(out.end(), {n.start, n.start + n.len});
    if (trailing) out.insert(out.end(), {trailing->first, trailing->second});
    out.insert(out.end(), event_beats.begin(), event_beats.end());
    return out;
}

// The starting x need not lie within t of a. With a = 4, t = 1, c = 4.5 and x = 8, the values 3,
// 4.25, 6 move x to 3, then to 4.25, and 6 is out of reach. On a tie the earlier value stays.
double nearest_within_tolerance(std::span<const double> values, double a, double t, double c, double x) {
    for (double v : values)
        if (std::abs(v - a) <= t && std::abs(v - c) < std::abs(x - c)) x = v;
    return x;
}

bool any_within_tolerance(std::span<const double> values, double a, double t) {
    return std::any_of(values.begin(), values.end(), [&](double v) { return std::abs(v - a) <= t; });
}

// A NaN x gives way to the first real number, so the result is NaN only when x and all the values
// are.
double largest_value(std::span<const double> values, double x) {
    for (double v : values)
        if (v > x || std::isnan(x)) x = std::isnan(v) ? x : v;
    return x;
}

double smallest_value(std::span<const double> values, double x) {
    for (double v : values)
        if (v < x || std::isnan(x)) x = std::isnan(v) ? x : v;
    return x;
}

float peak_value(std::span<const float> values, float x) {
    for (float v : values)
        if (v > x || std::isnan(x)) x = std::isnan(v) ? x : v;
    return x;
}

std::optional<float> first_gated_block(std::span<const float> mean_squares) {
    // The 1e-12 floor keeps the logarithm of silence finite, at about -120.7. A block of 1e-7
    // comes to -70.69 and fails, 2e-7 to about -67.7 and passes. The mean square itself is
    // returned, not its loudness.
    for (float p : mean_squares)
        if (10.0f * std::log10(std::max(p, 1e-12f)) - 0.691f > -70.0f) return p;
    return std::nullopt;
}

std::optional<std::size_t> first_positive(std::span<const float> values) {
    // The result is a count of items up to and including the hit: {0, 0, 3} gives 3.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] > 0) return i + 1;
    return std::nullopt;
}

void string_extend_chars(std::string& text, std::span<const char32_t> chars) {
    for (char32_t c : chars) text::utf8_append(text, c);
}

}  // namespace tovu::imp
