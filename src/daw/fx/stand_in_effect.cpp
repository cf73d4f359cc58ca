/*
 * Stores what it is given and hands it back: set_param overwrites entries seeded from the default
 * table, while load_text and command keep whole texts for state_text and query.
 */
#include "daw/fx/stand_in_effect.h"

namespace tovu::daw {

// name_ is a view, so the characters behind display_name must outlive the effect. Parameter names
// are copied.
StandInEffect::StandInEffect(std::string_view display_name,
                             std::span<const ParamDefault> defaults, bool takes_source)
    : name_(display_name), takes_source_(takes_source) {
    values_.reserve(defaults.size());
    for (const auto& d : defaults) values_.push_back({std::string(d.name), d.value});
}

void StandInEffect::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    for (auto& p : values_) {
        if (p.name == name) {
            p.value = clamp01(value);
            return;
        }
    }
}

bool StandInEffect::load_text(std::string_view text) {
    if (!takes_source_) return false;
    source_ = std::string(text);
    return true;
}

std::vector<double> StandInEffect::command(std::string_view name, std::span<const double>,
                                           std::string_view text) {
    // Any other command changes nothing and returns the same empty list.
    if (name == "load_config") config_ = std::string(text);
    return {};
}

std::string StandInEffect::query(std::string_view key) const {
    if (key == "config") return config_;
    return {};
}

}  // namespace tovu::daw
