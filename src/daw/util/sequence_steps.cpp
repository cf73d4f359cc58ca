/*
 * Implements self-contained list steps and predicates, with no call order between them. The steps
 * that fill a vector take a half-open output range [first, last), so one slice holds the same
 * elements as that part of a full run, and an empty or reversed range gives an empty vector. Two
 * local helpers carry the shared rules: as_u32 limits numbers before the bit tests, and
 * extension_of splits paths for both file-type tests.
 */
#include "daw/util/sequence_steps.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::daw {

std::vector<std::size_t> pick_64_positions(std::size_t count, std::size_t first, std::size_t last) {
    std::vector<std::size_t> out;
    // The unsigned count - 1 would wrap round for zero, so an empty list leaves first.
    if (count == 0) return out;
    // Index 0 gives 0 and index 63 gives count - 1, so both ends are picked; with count 100, i =
    // 32 gives 3168 / 63 = 50. Lists shorter than 64 repeat positions.
    for (std::size_t i = first; i < last; ++i) out.push_back(i * (count - 1) / 63);
    return out;
}

std::vector<std::size_t> pick_by_sixths_positions(std::size_t n, std::size_t first, std::size_t last) {
    std::vector<std::size_t> out;
    // The divisor is the number of parts, so n = 10 gives 0, 1, 3, 5, 6, 8 for i = 0..5, and i = 6
    // gives n itself, one past the last item.
    for (std::size_t i = first; i < last; ++i) out.push_back(i * n / 6);
    return out;
}

std::vector<float> halve_by_pairs(std::span<const float> v, std::size_t first, std::size_t last) {
    std::vector<float> out;
    // The second test admits complete pairs only: five values give at most two means and the fifth
    // is dropped.
    for (std::size_t j = first; j < last && 2 * j + 1 < v.size(); ++j) out.push_back((v[2 * j] + v[2 * j + 1]) * 0.5f);
    return out;
}

std::vector<float> resample_linear(std::span<const float> v, std::size_t bound, float step, std::size_t first,
                                   std::size_t last) {
    std::vector<float> out;
    if (bound == 0 || v.empty()) return out;
    // Held to the real length, so that bound - 1 below can be read.
    bound = std::min(bound, v.size());
    for (std::size_t i = first; i < last; ++i) {
        const float c = static_cast<float>(i) * step;
        std::size_t k = c > 0.0f ? static_cast<std::size_t>(std::floor(c)) : 0;
        // Past the end, k and k1 both become bound - 1 and the blend settles on the last value.
        // Inside, step 0.75 and i = 3 give c = 2.25, thus 0.25 * v[3] + 0.75 * v[2].
        k = std::min(k, bound - 1);
        const std::size_t k1 = std::min(k + 1, bound - 1);
        const float r = c - std::trunc(c);
        out.push_back(r * v[k1] + (1.0f - r) * v[k]);
    }
    return out;
}

std::vector<float> degree_cents(std::span<const float, 12> offsets, std::size_t first, std::size_t last) {
    std::vector<float> out;
    for (std::size_t j = first; j < last && j < 12; ++j) out.push_back(100.0f * static_cast<float>(j) + offsets[j]);
    return out;
}

std::optional<std::tuple<double, double, std::string>> section_span_at(std::span<const std::string> names,
                                                                       std::span<const double> starts,
                                                                       std::uint32_t bars, std::size_t k) {
    // The two lists may differ in length, so k must lie within both.
    if (k >= names.size() || k >= starts.size()) return std::nullopt;
    return std::make_tuple(starts[k], starts[k] + 4.0 * bars, names[k]);
}

// The half-sample shift makes the window symmetric with no zero at either end: n = 4 gives about
// 0.146, 0.854, 0.854, 0.146.
std::vector<float> hann_fill(std::size_t n, std::size_t first, std::size_t last) {
    std::vector<float> out;
    for (std::size_t i = first; i < last; ++i)
        out.push_back(static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / n)));
    return out;
}

// Index 0 gives 0 and index 1024 gives 1. The squares of two values 1024 apart add up to 1, so
// applying the window twice at half overlap keeps the level.
std::vector<float> sqrt_hann_2048(std::size_t first, std::size_t last) {
    std::vector<float> out;
    for (std::size_t i = first; i < last; ++i)
        out.push_back(static_cast<float>(std::sqrt(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / 2048.0))));
    return out;
}

namespace {

// The negated comparison also catches NaN. Both limits come before the cast because converting an
// out-of-range double is undefined: -1 gives 0, 3.9 gives 3, 5e9 gives 4294967295.
std::uint32_t as_u32(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

// The extension of the last path component; none for a component without
// ".", one whose only "." leads it, and "..".
std::optional<std::string_view> extension_of(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "..") return std::nullopt;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    // A trailing dot gives an empty extension, which is not the same as none.
    return name.substr(dot + 1);
}

}  // namespace

bool mask_arg_bit(std::span<const double> values, std::size_t p, std::uint32_t bit) {
    // Written as a subtraction because p + 3 could wrap. Five values with p = 1 leave four, so
    // index 4 is read; p = 2 leaves three and is refused.
    if (p > values.size() || values.size() - p <= 3) return false;
    return (as_u32(values[p + 3]) >> (bit % 32)) & 1u;
}

bool value_bit_set(float x, std::uint32_t bit) { return (as_u32(x) >> (bit % 32)) & 1u; }

bool is_chops_name(std::string_view t) { return t.starts_with("Chops") || t.starts_with("Vocal Chops"); }

bool is_rise_word(std::string_view w) { return w == "rise" || w == "build" || w == "buildup"; }

bool track_not_drums(const Track& t) { return t.instrument_kind != "drums"; }

// One-sided: a t before r passes however far away it is.
bool within_32(double t, double r) { return t - r < 32.0; }

bool track_has_clips(const Project& p, std::size_t track) {
    return track < p.tracks.size() && !p.tracks[track].clips.empty();
}

bool both_finite(double a, float b) { return std::isfinite(a) && std::isfinite(b); }

bool non_negative_and_finite(double a, double b) { return std::isfinite(a) && a >= 0.0 && std::isfinite(b); }

bool starts_in_range(std::span<const double> starts, std::size_t k, double lo, double hi) {
    // The lower edge has a slack of a millionth for rounding and the upper edge is strict: for 16
    // to 32, 15.9999995 is in and 32 is out.
    return k < starts.size() && lo - 0.000001 <= starts[k] && starts[k] < hi;
}

bool is_tovu_source_path(std::string_view path) {
    auto ext = extension_of(path);
    return ext && *ext == "tovu";
}

// Compares ratios rather than differences: with r = 440, a = 220 lies 0.693 away and b = 660 lies
// 0.405 away, so the result is greater.
std::partial_ordering cmp_log_distance(double r, double a, double b) {
    const double da = std::fabs(std::log(a / r)), db = std::fabs(std::log(b / r));
    const bool na = std::isnan(da), nb = std::isnan(db);
    if (na || nb) {
        // Two NaN distances count as equal, so the result is never unordered and can serve a sort.
        if (na && nb) return std::partial_ordering::equivalent;
        return na ? std::partial_ordering::greater : std::partial_ordering::less;
    }
    return da <=> db;
}

// The value maps linearly to decibels: 0 gives -12 dB (about 0.251), 0.5 gives -6 dB and 1 gives
// unity gain.
float output_gain_of(std::span<const OwnedParam> params) {
    for (const OwnedParam& p : params)
        if (p.name == "output") return std::pow(10.0f, (12.0f * p.value - 12.0f) / 20.0f);
    return 1.0f;
}

bool is_song_file_path(std::string_view path) {
    auto ext = extension_of(path);
    if (!ext) return false;
    const std::string e = text::utf8_to_lower(text::utf8_lossy(*ext));
    return e == "mid" || e == "midi" || e == "xm" || e == "it" || e == "mod" || e == "s3m";
}

std::optional<std::size_t> find_by_hex_code(std::span<const std::uint32_t> codes, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // The top byte is ignored and leading zeros stay: 0xFF00A0C8 matches "00a0c8". Text in
        // upper case or of another length finds nothing.
        const std::uint32_t c = codes[i] & 0xFFFFFFu;
        char s[6];
        for (int d = 0; d < 6; ++d) s[d] = kHex[(c >> (4 * (5 - d))) & 15];
        if (text == std::string_view(s, 6)) return i;
    }
    return std::nullopt;
}

}  // namespace tovu::daw
