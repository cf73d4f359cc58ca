// Small tables and conversions the synthesizers share: the tempo-synced
// note divisions and their lookup from a 0..1 value, the partials of the
// basic wave pairs the bank loader builds single cycles from, and the
// reading of one key=value pair of a patch text.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tovu::daw {

struct TempoDivision {
    std::string_view name;
    float beats;
};
// "1/32" .. "4bar" in this order (not sorted by length); "T" is a triplet,
// "." a dotted length.
inline constexpr std::array<TempoDivision, 16> kTempoDivisions = {{
    {"1/32", 0.125f},      {"1/16T", 0.16666667f}, {"1/16", 0.25f},       {"1/16.", 0.375f},
    {"1/8T", 0.33333334f}, {"1/8", 0.5f},          {"1/8.", 0.75f},       {"1/4T", 0.6666667f},
    {"1/4", 1.0f},         {"1/4.", 1.5f},         {"1/2T", 1.3333334f},  {"1/2", 2.0f},
    {"1/2.", 3.0f},        {"1bar", 4.0f},         {"2bar", 8.0f},        {"4bar", 16.0f},
}};

// round(x * 16) (halves away from zero, negative and NaN as 0): 0 is no
// division, otherwise the beats of row min(n, 16).
std::optional<float> division_beats(float x);

// Amplitudes of harmonics 0..32 (index 0 always 0) of basic wave pair
// `shape` (0..3), its first or second wave.
std::array<float, 33> wave_partials(unsigned shape, bool second);

// (key with underscores read as blanks, value) when the value text is a
// number with nothing around it; nothing otherwise.
std::optional<std::pair<std::string, float>> patch_param_pair(std::string_view key,
                                                              std::string_view value);

}  // namespace tovu::daw
