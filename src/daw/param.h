// Parameter values as instruments and effects exchange them: a name and a
// value normalised to 0..1. Names are matched byte for byte everywhere.
#pragma once

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::daw {

// A parameter whose name lives at least as long as the object that lists it
// (for built-in tables: as long as the program).
struct ParamView {
    std::string_view name;
    float value = 0.0f;
};

// A parameter with an owned name, as saved with a project.
struct OwnedParam {
    std::string name;
    float value = 0.0f;
    bool operator==(const OwnedParam&) const = default;
};

// One row of a constant default table.
struct ParamDefault {
    std::string_view name;
    float value = 0.0f;
};

using ParamViews = std::vector<ParamView>;
using OwnedParams = std::vector<OwnedParam>;

// Setters never store a value that is not finite; this is the common check.
inline bool param_value_usable(float v) { return std::isfinite(v); }

inline float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The value of the first pair named exactly `name`, or NaN when none is.
float param_value_by_name(std::span<const OwnedParam> params, std::string_view name);

// The first value named exactly `name` in a list of views, or nothing.
std::optional<float> find_param(std::span<const ParamView> params, std::string_view name);

}  // namespace tovu::daw
