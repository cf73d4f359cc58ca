// Single steps of list processing and small tests that the workstation's
// commands use on their own: picking evenly spaced items, resampling,
// tuning offsets, bit tests of numeric arguments, and the like. Each is a
// pure function of its inputs.
#pragma once

#include <compare>
#include <iterator>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw {

// --- list steps ---

// For each index i of [first, last): the position floor(i (L - 1) / 63).
std::vector<std::size_t> pick_64_positions(std::size_t count, std::size_t first, std::size_t last);
// For each index i of [first, last): the position floor(i n / 6).
std::vector<std::size_t> pick_by_sixths_positions(std::size_t n, std::size_t first, std::size_t last);
// (v[2j] + v[2j + 1]) / 2 for each output index j of [first, last).
std::vector<float> halve_by_pairs(std::span<const float> v, std::size_t first, std::size_t last);
// Linear interpolation at i * step for each i of [first, last), positions
// held below `bound`.
std::vector<float> resample_linear(std::span<const float> v, std::size_t bound, float step, std::size_t first,
                                   std::size_t last);
// 100 j + offset[j] for each degree j of [first, last) (within 0..11).
std::vector<float> degree_cents(std::span<const float, 12> offsets, std::size_t first, std::size_t last);
// (start, start + 4 bars, name) of section k; nothing past the names.
std::optional<std::tuple<double, double, std::string>> section_span_at(std::span<const std::string> names,
                                                                       std::span<const double> starts,
                                                                       std::uint32_t bars, std::size_t k);
// 0.5 - 0.5 cos(2 pi (i + 0.5) / N) for each i of [first, last).
std::vector<float> hann_fill(std::size_t n, std::size_t first, std::size_t last);
// sqrt(0.5 - 0.5 cos(2 pi i / 2048)) for each i of [first, last).
std::vector<float> sqrt_hann_2048(std::size_t first, std::size_t last);

// --- tests ---

// Bit (b mod 32) of list[p + 3] taken as an unsigned 32-bit integer.
bool mask_arg_bit(std::span<const double> values, std::size_t p, std::uint32_t bit);
bool value_bit_set(float x, std::uint32_t bit);
bool is_chops_name(std::string_view text);
bool is_rise_word(std::string_view word);
bool track_not_drums(const Track& t);
bool within_32(double t, double r);
bool track_has_clips(const Project& p, std::size_t track);
bool both_finite(double a, float b);
bool non_negative_and_finite(double a, double b);
bool starts_in_range(std::span<const double> starts, std::size_t k, double lo, double hi);
inline bool flag_is_clear(const std::pair<std::size_t, bool>& entry) { return !entry.second; }
inline bool text_equals(std::string_view a, std::string_view b) { return a == b; }
template <class C>
bool is_non_empty(const C& item) {
    return std::size(item) != 0;
}
// The item is not that very object (identity, not equal content).
template <class T>
bool differs_from(const T* object, const T* item) {
    return object != item;
}
// The extension (as is_song_file_path finds it) is exactly "tovu".
bool is_tovu_source_path(std::string_view path);

// --- other steps ---

// Ordering of |ln(a / r)| against |ln(b / r)|; NaN distances sort last.
std::partial_ordering cmp_log_distance(double r, double a, double b);
// 10^((12 v - 12) / 20) for the first "output" entry; 1 without one.
float output_gain_of(std::span<const OwnedParam> params);

// --- services for other subsystems ---

// Song files the folder scan offers: mid, midi, xm, it, mod, s3m (any case).
bool is_song_file_path(std::string_view path);
// False when the item is the very object of a taken entry or the first
// member of a pair; identity, not equal content.
template <class T>
bool not_yet_taken(std::span<const T* const> taken, std::span<const std::pair<const T*, const T*>> pairs,
                   const T* item) {
    for (const T* t : taken)
        if (t == item) return false;
    for (const auto& p : pairs)
        if (p.first == item) return false;
    return true;
}
// The first entry whose low 24 bits, as six lower-case hex digits, equal
// the text.
std::optional<std::size_t> find_by_hex_code(std::span<const std::uint32_t> codes, std::string_view text);

}  // namespace tovu::daw
