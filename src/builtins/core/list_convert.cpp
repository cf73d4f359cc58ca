/*
 * Converts between lists of runtime values and plain C++ vectors of numbers, texts, bytes and
 * points, building a new vector in each function. The functions keep no shared state and can be
 * called in any order. Most give one result per input in the same order, putting a zero where a
 * value does not fit; others skip a prefix, group items or read fixed-size records from a flat
 * array. Failure is reported only by collect_f32_range, which answers nothing when an index falls
 * outside its input.
 */
#include "builtins/core/list_convert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "codec/hex.h"
#include "runtime/display.h"

namespace tovu::runtime {

// Half-open: 2 and 5 give 2, 3, 4. The b <= a test comes first because the unsigned b - a would
// otherwise wrap to a huge reserve.
std::vector<Value> list_iota_collect(std::uint64_t a, std::uint64_t b) {
    std::vector<Value> out;
    if (b <= a) return out;
    out.reserve(b - a);
    for (std::uint64_t i = a; i < b; ++i) out.push_back(Value::number(static_cast<double>(i)));
    return out;
}

// Multiples of three over the half-open range: 1 and 4 give 3, 6, 9.
std::vector<Value> collect_range_values_a(std::uint64_t a, std::uint64_t b) {
    std::vector<Value> out;
    if (b <= a) return out;
    out.reserve(b - a);
    for (std::uint64_t i = a; i < b; ++i) out.push_back(Value::number(static_cast<double>(i * 3)));
    return out;
}

// Only the length of the range matters: 2 and 5 give 3, 3, 3.
std::vector<Value> collect_range_values_b(std::uint64_t a, std::uint64_t b) {
    if (b <= a) return {};
    return std::vector<Value>(b - a, Value::number(3));
}

std::vector<Value> collect_signed_range_values(std::int64_t a, std::int64_t b) {
    std::vector<Value> out;
    if (b <= a) return out;
    // Subtracted as unsigned because the signed difference of far-apart bounds can overflow; -2
    // and 3 still give 5.
    out.reserve(static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a));
    for (std::int64_t i = a; i < b; ++i) out.push_back(Value::number(static_cast<double>(i)));
    return out;
}

std::vector<Value> collect_values_from_bytes10(std::vector<double> xs) {
    std::vector<Value> out;
    out.reserve(xs.size());
    for (double x : xs) out.push_back(Value::number(x));
    return out;
}

std::vector<Value> collect_values_from_pairs20(std::vector<float> xs) { return collect_number_values_from_f32(xs); }

std::vector<Value> collect_number_values_from_f32(std::span<const float> xs) {
    std::vector<Value> out;
    out.reserve(xs.size());
    // Widening is exact, so the float nearest 0.1 arrives as about 0.100000001, not as the double
    // 0.1.
    for (float x : xs) out.push_back(Value::number(static_cast<double>(x)));
    return out;
}

std::vector<Value> u32s_to_values(std::span<const std::uint32_t> xs) {
    std::vector<Value> out;
    out.reserve(xs.size());
    for (std::uint32_t x : xs) out.push_back(Value::number(static_cast<double>(x)));
    return out;
}

// Takes the texts by value and moves each into its Value; collect_values_from_records_b copies
// because it only borrows them.
std::vector<Value> collect_dir_entries(std::vector<std::string> texts) {
    std::vector<Value> out;
    out.reserve(texts.size());
    for (std::string& t : texts) out.push_back(Value::str(std::move(t)));
    return out;
}

std::vector<Value> collect_values_from_records_b(std::span<const std::string> texts) {
    std::vector<Value> out;
    out.reserve(texts.size());
    for (const std::string& t : texts) out.push_back(Value::str(t));
    return out;
}

// Stops at the shorter input, so surplus names or values are dropped.
std::vector<std::pair<std::string, Value>> zip_collect_records104(std::vector<std::string> names,
                                                                   std::vector<Value> values) {
    const std::size_t n = std::min(names.size(), values.size());
    std::vector<std::pair<std::string, Value>> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.emplace_back(std::move(names[i]), std::move(values[i]));
    return out;
}

std::vector<Value> collect_values_skip_n(const std::vector<Value>& values, std::size_t n) {
    // Keeps begin() + n within the vector; skipping everything or more gives an empty list.
    if (n >= values.size()) return {};
    return std::vector<Value>(values.begin() + static_cast<std::ptrdiff_t>(n), values.end());
}

// Each record becomes an inner list of five numbers.
std::vector<Value> collect_u32_from_bytes(std::span<const std::array<std::uint32_t, 5>> records) {
    std::vector<Value> out;
    out.reserve(records.size());
    for (const auto& r : records) out.push_back(Value::list(u32s_to_values(r)));
    return out;
}

// Each record becomes a two-item list of the name and its bytes as lowercase hex: 0A FF gives
// "0aff".
std::vector<Value> collect_triples_from_pairs(
    std::span<const std::pair<std::string, std::vector<std::uint8_t>>> records) {
    std::vector<Value> out;
    out.reserve(records.size());
    for (const auto& [name, bytes] : records) {
        std::vector<Value> pair;
        pair.reserve(2);
        pair.push_back(Value::str(name));
        pair.push_back(Value::str(codec::hex_encode_lower(bytes)));
        out.push_back(Value::list(std::move(pair)));
    }
    return out;
}

// Takes only real numbers; anything else becomes 0 so that positions still line up.
// collect_u32_from_values instead lets value_as_number decide what counts as a number.
std::vector<float> values_to_f32s(const std::vector<Value>& values) {
    std::vector<float> out;
    out.reserve(values.size());
    for (const Value& v : values) out.push_back(v.is_number() ? static_cast<float>(v.as_number()) : 0.0f);
    return out;
}

std::vector<float> collect_u32_from_values(const std::vector<Value>& values) {
    std::vector<float> out;
    out.reserve(values.size());
    for (const Value& v : values) {
        auto n = value_as_number(v);
        out.push_back(n ? static_cast<float>(n.value()) : 0.0f);
    }
    return out;
}

std::vector<std::uint64_t> collect_words_from_values(const std::vector<Value>& values) {
    std::vector<std::uint64_t> out;
    out.reserve(values.size());
    for (const Value& v : values) {
        std::uint64_t w = 0;
        if (v.is_number()) {
            double d = v.as_number();
            // Copies the bits of the double, not its value: 1.0 gives 0x3FF0000000000000. A
            // non-number gives 0, the same word as 0.0.
            std::memcpy(&w, &d, sizeof w);
        }
        out.push_back(w);
    }
    return out;
}

std::vector<std::uint8_t> collect_bytes_from_values(const std::vector<Value>& values) {
    std::vector<std::uint8_t> out;
    out.reserve(values.size());
    for (const Value& v : values) {
        std::uint8_t b = 0;
        // NaN and both infinities give 0, so infinity does not become 255. Finite numbers are
        // clamped before the cast, which would be undefined out of range: 300 gives 255, -5 gives
        // 0, 12.9 gives 12.
        if (v.is_number() && std::isfinite(v.as_number())) {
            double d = std::clamp(v.as_number(), 0.0, 255.0);
            b = static_cast<std::uint8_t>(d);
        }
        out.push_back(b);
    }
    return out;
}

std::vector<std::string> print_collect_texts(const std::vector<Value>& values) {
    std::vector<std::string> out;
    out.reserve(values.size());
    for (const Value& v : values) out.push_back(value_to_string(v));
    return out;
}

std::vector<std::string> print_color_collect_texts(const std::vector<Value>& values, std::size_t n) {
    std::vector<std::string> out;
    if (n >= values.size()) return out;
    out.reserve(values.size() - n);
    for (std::size_t i = n; i < values.size(); ++i) out.push_back(value_to_string(values[i]));
    return out;
}

std::vector<std::string> convert_collect_numbers(std::span<const float> xs) {
    std::vector<std::string> out;
    out.reserve(xs.size());
    for (float x : xs) {
        if (std::isnan(x)) {
            out.emplace_back("NaN");
            continue;
        }
        if (std::isinf(x)) {
            out.emplace_back(x < 0 ? "-inf" : "inf");
            continue;
        }
        char buf[64];
        // Without a precision, to_chars writes the fewest digits that read back as the same float;
        // fixed rules out an exponent.
        auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
        std::string s(buf, r.ptr);
        // Whole numbers below ten million get a ".0": 2 gives "2.0", while 16777216 stays
        // "16777216".
        if (x == std::trunc(x) && std::fabs(x) < 10000000.0f && s.find('.') == std::string::npos) s += ".0";
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<std::string> convert_collect_numbers_2(std::span<const std::int32_t> xs) {
    std::vector<std::string> out;
    out.reserve(xs.size());
    for (std::int32_t x : xs) out.push_back(std::to_string(x));
    return out;
}

std::vector<std::string> u64s_to_strings(std::span<const std::uint64_t> xs) {
    std::vector<std::string> out;
    out.reserve(xs.size());
    for (std::uint64_t x : xs) out.push_back(std::to_string(x));
    return out;
}

std::vector<Value> collect_key_argument_bytes(std::span<const std::uint8_t> digits, std::size_t g) {
    // A group size of 0 would divide by zero below and keep the loop from advancing.
    if (g == 0) g = 1;
    std::vector<Value> out;
    out.reserve((digits.size() + g - 1) / g);
    for (std::size_t i = 0; i < digits.size(); i += g) {
        std::string s;
        const std::size_t end = std::min(digits.size(), i + g);
        s.reserve(end - i);
        // Setting the bits 0x30 turns 0 to 9 into the characters "0" to "9". With g = 2 the digits
        // 1, 2, 3, 4, 5 give "12", "34", "5"; the last group may be short.
        for (std::size_t k = i; k < end; ++k) s += static_cast<char>(digits[k] | 0x30);
        out.push_back(Value::str(std::move(s)));
    }
    return out;
}

namespace {
// Mixes the high bits into the low ones before and after the multiplication, which wraps modulo
// 2^32.
std::uint32_t voronoi_hash(std::uint32_t v) {
    std::uint32_t t = (v ^ (v >> 16)) * 73244475u;
    return t ^ (t >> 16);
}
}  // namespace

// Each point depends only on seed and its index, so the range 0 to 10 gives the same points as 0
// to 5 followed by 5 to 10.
std::vector<Point2> tex_voronoi_collect(std::uint32_t seed, std::uint32_t start, std::uint32_t end) {
    std::vector<Point2> out;
    if (end <= start) return out;
    out.reserve(end - start);
    // Scales a 32-bit hash to 0 through 1. The top end can be reached, since the largest hashes
    // round up to 2^32 as floats.
    constexpr float kScale = 1.0f / 4294967296.0f;
    for (std::uint32_t i = start; i < end; ++i) {
        std::uint32_t c = i + seed * 1234567891u;
        out.push_back({static_cast<float>(voronoi_hash(c)) * kScale,
                       static_cast<float>(voronoi_hash(c + 3332144926u)) * kScale});
    }
    return out;
}

std::vector<Point2> convert_svg_collect_coords(std::span<const float> flat, std::size_t n) {
    // n is the stride from one point to the next; at least 2 keeps flat[i + 1] inside the record.
    // Seven floats with n = 3 give two points, from items 0, 1 and 3, 4, and the leftover is
    // ignored.
    if (n < 2) n = 2;
    std::vector<Point2> out;
    out.reserve(flat.size() / n);
    for (std::size_t i = 0; i + n <= flat.size(); i += n) out.push_back({flat[i], flat[i + 1]});
    return out;
}

std::vector<Point3> body_collect_vec3(std::span<const float> flat, std::size_t n, float a, float b, float k,
                                      Point3 t) {
    if (n < 3) n = 3;
    std::vector<Point3> out;
    out.reserve(flat.size() / n);
    for (std::size_t i = 0; i + n <= flat.size(); i += n) {
        const float x = flat[i], y = flat[i + 1], z = flat[i + 2];
        // Mixes x and z by a and b (a turn about the y axis when they are a cosine and a sine),
        // flips y, scales by k and then adds t. With a = 1, b = 0, k = 2 and t = (10, 10, 0), the
        // point (1, 2, 3) becomes (12, 6, 6).
        out.push_back({(x * a + z * b) * k + t[0], t[1] - y * k, (z * a - x * b) * k + t[2]});
    }
    return out;
}

// The same turn and y flip as body_collect_vec3 without scale or shift: a = 0, b = 1 takes (1, 2,
// 3) to (3, -2, -1).
std::vector<Point3> body_collect_vec3_2(std::span<const float> flat, std::size_t n, float a, float b) {
    if (n < 3) n = 3;
    std::vector<Point3> out;
    out.reserve(flat.size() / n);
    for (std::size_t i = 0; i + n <= flat.size(); i += n) {
        const float x = flat[i], y = flat[i + 1], z = flat[i + 2];
        out.push_back({x * a + z * b, -y, z * a - x * b});
    }
    return out;
}

// Subtracts dx and dy, so (dx, dy) becomes the origin. An empty contour stays in the list, keeping
// contour indexes the same.
std::vector<Contour> px_collect_items(const std::vector<Contour>& contours, float dx, float dy) {
    std::vector<Contour> out;
    out.reserve(contours.size());
    for (const Contour& c : contours) {
        Contour moved;
        moved.reserve(c.size());
        for (const Point2& p : c) moved.push_back({p[0] - dx, p[1] - dy});
        out.push_back(std::move(moved));
    }
    return out;
}

std::vector<Contour> glyph_outline_scale_collect(const std::vector<Contour>& contours, float f) {
    std::vector<Contour> out;
    out.reserve(contours.size());
    for (const Contour& c : contours) {
        Contour scaled;
        scaled.reserve(c.size());
        for (const Point2& p : c) scaled.push_back({p[0] * f, p[1] * f});
        out.push_back(std::move(scaled));
    }
    return out;
}

// Turns about x, then y, then z, each step using the coordinates the one before produced, and only
// then scales and shifts. Another order would give other points.
std::vector<Point3> game3d_collect_a(std::span<const Point3> points, Rotation rx, Rotation ry, Rotation rz, float k,
                                     Point3 t) {
    std::vector<Point3> out;
    out.reserve(points.size());
    for (const Point3& p : points) {
        float x = p[0], y = p[1], z = p[2];
        float y1 = y * rx.cos - z * rx.sin, z1 = y * rx.sin + z * rx.cos;
        float x2 = x * ry.cos + z1 * ry.sin, z2 = z1 * ry.cos - x * ry.sin;
        float x3 = x2 * rz.cos - y1 * rz.sin, y3 = x2 * rz.sin + y1 * rz.cos;
        out.push_back({x3 * k + t[0], y3 * k + t[1], z2 * k + t[2]});
    }
    return out;
}

std::optional<std::vector<float>> collect_f32_range(std::uint64_t a, std::uint64_t b, std::uint64_t o,
                                                    std::span<const double> indices,
                                                    std::span<const double> values) {
    std::vector<float> out;
    if (b <= a) return out;
    // Positions come from program data: every read is checked.
    if (o > indices.size() || b - 1 >= indices.size() - o) return std::nullopt;
    out.reserve(b - a);
    for (std::uint64_t j = a; j < b; ++j) {
        const std::uint64_t idx = number_to_index(indices[j + o]);
        if (idx >= values.size()) return std::nullopt;
        // Stores the reciprocal, divided as double and then narrowed: 4 gives 0.25, and 0 gives an
        // infinity.
        out.push_back(static_cast<float>(1.0 / values[idx]));
    }
    return out;
}

// Keeps only each pixel's fourth byte, placed in the top 8 bits over 24 set bits: 0x80 gives
// 0x80FFFFFF. An incomplete last pixel is ignored.
std::vector<std::uint32_t> collect_i32_from_bytes(std::span<const std::uint8_t> rgba) {
    std::vector<std::uint32_t> out;
    out.reserve(rgba.size() / 4);
    for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4)
        out.push_back((static_cast<std::uint32_t>(rgba[i + 3]) << 24) | 0xFFFFFFu);
    return out;
}

// Changes ASCII capitals only; bytes of multi-byte UTF-8 characters lie above that range and pass
// through.
std::vector<std::uint8_t> collect_bytes_lowercase(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    for (std::uint8_t& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c + 32);
    return out;
}

std::vector<std::uint8_t> collect_bytes_from_range(std::span<const std::uint8_t> bytes, std::uint8_t from,
                                                   std::uint8_t to) {
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    for (std::uint8_t& c : out)
        if (c == from) c = to;
    return out;
}

}  // namespace tovu::runtime
