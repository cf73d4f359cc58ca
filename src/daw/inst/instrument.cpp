/*
 * Fallbacks that build the richer calls from an instrument's simpler virtual ones, so overriding
 * the simpler call changes both.
 */
#include "daw/inst/instrument.h"

namespace tovu::daw {

void Instrument::note_on_expr(std::uint8_t key, float velocity, float, float, float) {
    note_on(key, velocity);
}

void Instrument::note_on_lyric(std::uint8_t key, float velocity, float pan, float cutoff,
                               float reso, std::string_view, float) {
    // An instrument that overrides only note_on_expr still receives a lyric note's pan, cutoff and
    // reso.
    note_on_expr(key, velocity, pan, cutoff, reso);
}

std::optional<float> Instrument::get_param(std::string_view name) const {
    const ParamViews list = params();
    return find_param(list, name);
}

OwnedParams Instrument::params_owned() const {
    const ParamViews list = params();
    OwnedParams out;
    out.reserve(list.size());
    for (const auto& p : list) out.push_back({std::string(p.name), p.value});
    return out;
}

void Instrument::set_params(std::span<const OwnedParam> pairs) {
    // Order matters: when a name occurs twice, the later value is set last.
    for (const auto& p : pairs) set_param(p.name, p.value);
}

}  // namespace tovu::daw
