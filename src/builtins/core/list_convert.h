// Conversions between the runtime's Value lists and plain arrays that the
// built-ins share. Each produces a new list in input order, sized once; the
// rule each one applies (what a non-number becomes, how floats narrow, how a
// range is counted) is part of its callers' behaviour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

// ---- Values from plain data ----
std::vector<Value> list_iota_collect(std::uint64_t a, std::uint64_t b);           // a .. b-1
std::vector<Value> collect_range_values_a(std::uint64_t a, std::uint64_t b);      // 3a .. 3(b-1)
std::vector<Value> collect_range_values_b(std::uint64_t a, std::uint64_t b);      // b-a copies of 3
std::vector<Value> collect_signed_range_values(std::int64_t a, std::int64_t b);   // a .. b-1
std::vector<Value> collect_values_from_bytes10(std::vector<double> xs);
std::vector<Value> collect_values_from_pairs20(std::vector<float> xs);
std::vector<Value> collect_number_values_from_f32(std::span<const float> xs);
std::vector<Value> u32s_to_values(std::span<const std::uint32_t> xs);
std::vector<Value> collect_dir_entries(std::vector<std::string> texts);
std::vector<Value> collect_values_from_records_b(std::span<const std::string> texts);
// Fields paired by position; surplus names or values are dropped.
std::vector<std::pair<std::string, Value>> zip_collect_records104(std::vector<std::string> names,
                                                                   std::vector<Value> values);
// Copies of the elements after the first n (lists inside shared).
std::vector<Value> collect_values_skip_n(const std::vector<Value>& values, std::size_t n);
// Each record a List of its five numbers.
std::vector<Value> collect_u32_from_bytes(std::span<const std::array<std::uint32_t, 5>> records);
// Each record a List [name, lower-case hex of the bytes].
std::vector<Value> collect_triples_from_pairs(
    std::span<const std::pair<std::string, std::vector<std::uint8_t>>> records);

// ---- plain data from Values ----
// A Number narrowed to f32; anything else 0.
std::vector<float> values_to_f32s(const std::vector<Value>& values);
// value_as_number (a Str parsed) narrowed to f32; a failure gives 0.
std::vector<float> collect_u32_from_values(const std::vector<Value>& values);
// The bit pattern of a Number; anything else 0.
std::vector<std::uint64_t> collect_words_from_values(const std::vector<Value>& values);
// A finite Number clamped to [0, 255], then truncated; anything else 0.
std::vector<std::uint8_t> collect_bytes_from_values(const std::vector<Value>& values);
// Display texts (print, join).
std::vector<std::string> print_collect_texts(const std::vector<Value>& values);
inline std::vector<std::string> join_collect_texts(const std::vector<Value>& values) {
    return print_collect_texts(values);
}
// Display texts of the values after the first n.
std::vector<std::string> print_color_collect_texts(const std::vector<Value>& values, std::size_t n);

// ---- texts from numbers ----
// Integral values below 10,000,000 in magnitude with one decimal ("3.0");
// others in the shortest plain decimal form; "NaN", "inf", "-inf".
std::vector<std::string> convert_collect_numbers(std::span<const float> xs);
std::vector<std::string> convert_collect_numbers_2(std::span<const std::int32_t> xs);
std::vector<std::string> u64s_to_strings(std::span<const std::uint64_t> xs);
// Digit values cut into groups of g (0 read as 1), each group a text.
std::vector<Value> collect_key_argument_bytes(std::span<const std::uint8_t> digits, std::size_t g);

// ---- points ----
using Point2 = std::array<float, 2>;
using Point3 = std::array<float, 3>;
std::vector<Point2> tex_voronoi_collect(std::uint32_t seed, std::uint32_t start, std::uint32_t end);
// The first two values of every complete group of n (n at least 2).
std::vector<Point2> convert_svg_collect_coords(std::span<const float> flat, std::size_t n);
std::vector<Point3> body_collect_vec3(std::span<const float> flat, std::size_t n, float a, float b, float k,
                                      Point3 offset);
std::vector<Point3> body_collect_vec3_2(std::span<const float> flat, std::size_t n, float a, float b);
using Contour = std::vector<Point2>;
std::vector<Contour> px_collect_items(const std::vector<Contour>& contours, float dx, float dy);
std::vector<Contour> glyph_outline_scale_collect(const std::vector<Contour>& contours, float f);
struct Rotation {
    float cos = 1, sin = 0;
};
std::vector<Point3> game3d_collect_a(std::span<const Point3> points, Rotation rx, Rotation ry, Rotation rz, float k,
                                     Point3 t);
// For positions [a, b): 1 / values[indices[j + o]] as f32. An index list
// position or a value index outside its list gives nothing.
std::optional<std::vector<float>> collect_f32_range(std::uint64_t a, std::uint64_t b, std::uint64_t o,
                                                    std::span<const double> indices,
                                                    std::span<const double> values);
// RGBA pixels -> white ARGB words with the pixel's alpha.
std::vector<std::uint32_t> collect_i32_from_bytes(std::span<const std::uint8_t> rgba);

// ---- texts and bytes ----
std::vector<std::uint8_t> collect_bytes_lowercase(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> collect_bytes_from_range(std::span<const std::uint8_t> bytes, std::uint8_t from,
                                                   std::uint8_t to);

}  // namespace tovu::runtime
