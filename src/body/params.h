// The 47 named body parameters, the acoustic sources, and their JSON form
// (format "tovu-body/1").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/value.h"

namespace tovu::body {

struct ParamRow {
    const char* name;
    double def;
    double min;
    double max;
    const char* group;
};

inline constexpr std::size_t kParamCount = 47;
// The rows in index order (0 = height ... 46 = sig_excite).
const ParamRow& param_row(std::size_t i);
const ParamRow* body_param_info(std::string_view name);

using ParamMap = std::map<std::string, double, std::less<>>;
ParamMap param_defaults();
// The map's value; a missing name gives its default, an unknown name 0.
double body_param_get(const ParamMap& params, std::string_view name);
float body_param_f32(const ParamMap& params, std::string_view name);
// Rounded half away from zero, saturated (negative gives 0).
std::uint64_t body_param_count(const ParamMap& params, std::string_view name);
// False for an unknown name; non-finite values store the default, others
// are clamped to the row's range.
bool body_param_set_value(ParamMap& params, std::string_view name, double value);

struct BodySource {
    std::string name = "src";
    float pos[3] = {0, 0, 0};
    float freq = 220;
    float amp = 1;
    float phase = 0;
    float start = 0;
    float dur = 0.02f;
    std::uint8_t waveform = 0;  // 0 ricker, 1 sine_burst, 2 impulse
};

const char* waveform_name(std::uint8_t kind);

// A source with amp 1, phase 0, start 0 and duration 0.02.
BodySource body_source_new(std::string name, const float pos[3], float freq, std::uint8_t waveform);

// Parameter values and sources together; a new one holds the 47 defaults
// and no sources.
struct BodyParams {
    std::vector<BodySource> sources;
    ParamMap values = param_defaults();
};

json::Value body_params_to_json(const ParamMap& params, const std::vector<BodySource>& sources);
// Fails with "missing params" when the value has no "params" object.
std::variant<BodyParams, std::string> body_params_from_json(const json::Value& v);
// The compact text of body_params_to_json.
std::string body_params_json_text(const ParamMap& params, const std::vector<BodySource>& sources);
// A JSON value whose object members are written in ascending key order.
std::string json_sorted_text(const json::Value& v, json::Layout layout);

// Saturating conversions shared by the body code.
std::uint64_t round_count(double v);     // half away from zero, negatives 0
std::uint64_t trunc_count(double v);     // toward zero, negatives and NaN 0
std::uint32_t round_u32(double v);

}  // namespace tovu::body
