/*
 * Scans each list from the front, so the earliest duplicate wins; the NaN result compares unequal
 * to itself and must be tested with isnan.
 */
#include "daw/param.h"

#include <limits>

namespace tovu::daw {

float param_value_by_name(std::span<const OwnedParam> params, std::string_view name) {
    for (const auto& p : params)
        if (p.name == name) return p.value;
    return std::numeric_limits<float>::quiet_NaN();
}

std::optional<float> find_param(std::span<const ParamView> params, std::string_view name) {
    for (const auto& p : params)
        if (p.name == name) return p.value;
    return std::nullopt;
}

}  // namespace tovu::daw
