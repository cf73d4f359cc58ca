// Folding and list-building steps over notes, beat events, texts and
// sample values: latest ends, counts in a beat range, extremes that skip
// NaN, nearest values within a tolerance and the loudness gate test.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "daw/project/model.h"

namespace tovu::imp {

// max of x, every note's end and every event beat + 1 (NaN skipped).
double latest_end(double x, std::span<const daw::Note> notes, std::span<const double> event_beats);
// Notes of both lists with lo <= start < hi.
std::size_t starts_in_range(std::span<const daw::Note> a, std::span<const daw::Note> b, double lo, double hi);
// The sum of the counts, wrapping at 2^32.
std::uint32_t count_sum(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b);
// a, a+1, .., b-1, then d-1, d-2, .., c.
std::vector<std::uint64_t> index_ranges(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d);
// Up to n items from the end, backwards.
template <class T>
std::vector<T> last_items_reversed(const std::vector<T>& items, std::size_t n) {
    std::vector<T> out;
    for (std::size_t i = items.size(); i-- > 0 && out.size() < n;) out.push_back(items[i]);
    return out;
}
struct OptionalPair {
    std::optional<double> first, second;
};
double smallest_present_value(std::span<const OptionalPair> pairs, double x);
// The leading pair, each note's start and end, the trailing pair, then
// each event beat.
std::vector<double> time_marks(const std::optional<std::pair<double, double>>& leading, std::span<const daw::Note> notes,
                               const std::optional<std::pair<double, double>>& trailing,
                               std::span<const double> event_beats);
// Among the values within t of a, the one closest to c; x stays unless a
// value is strictly closer.
double nearest_within_tolerance(std::span<const double> values, double a, double t, double c, double x);
bool any_within_tolerance(std::span<const double> values, double a, double t);
double largest_value(std::span<const double> values, double x);
double smallest_value(std::span<const double> values, double x);
float peak_value(std::span<const float> values, float x);
// The first mean square above the absolute loudness gate (-70 LUFS).
std::optional<float> first_gated_block(std::span<const float> mean_squares);
// The position after the first value above 0.
std::optional<std::size_t> first_positive(std::span<const float> values);
// Appends each scalar value as UTF-8.
void string_extend_chars(std::string& text, std::span<const char32_t> chars);

}  // namespace tovu::imp
