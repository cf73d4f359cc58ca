/*
 * Holds parameters in one flat list that starts as a copy of the kind's defaults and grows when an
 * unknown name is set. The text configuration sits beside that list, and reset() leaves it alone.
 */
#include "daw/inst/stand_in_instrument.h"

namespace tovu::daw {

StandInInstrument::StandInInstrument(const StandInKind& kind) : kind_(kind) { reset(); }

void StandInInstrument::reset() {
    values_.clear();
    values_.reserve(kind_.defaults.size());
    for (const auto& d : kind_.defaults) values_.push_back({std::string(d.name), d.value});
}

ParamViews StandInInstrument::params() const {
    ParamViews out;
    out.reserve(values_.size());
    for (const auto& p : values_) out.push_back({p.name, p.value});
    return out;
}

void StandInInstrument::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    for (auto& p : values_) {
        if (p.name == name) {
            // An out-of-range value is pulled in rather than refused: 1.7 is stored as 1.0.
            p.value = clamp01(value);
            return;
        }
    }
    // Not known yet: kept, so that nothing a project holds is dropped.
    values_.push_back({std::string(name), clamp01(value)});
}

std::vector<double> StandInInstrument::command(std::string_view name, std::span<const double>,
                                               std::string_view text) {
    if (name == "load" || name == "load_config") config_ = std::string(text);
    return {};
}

std::string StandInInstrument::query(std::string_view key) const {
    if (key == "config") return config_;
    return {};
}

void StandInInstrument::set_params(std::span<const OwnedParam> pairs) {
    // The reset has to precede the base call, or it would wipe out the pairs just handed over.
    if (kind_.full_state_load) reset();
    Instrument::set_params(pairs);
}

}  // namespace tovu::daw
