// The factory presets of the effects. A preset names only the parameters
// that differ from the effect's defaults; applying one first returns every
// parameter to its default.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "daw/param.h"

namespace tovu::daw {

struct EffectPreset {
    std::string_view name;
    std::span<const ParamDefault> pairs;  // empty: the effect's default setting
};

// The presets of an effect, in list order; empty for effects without
// presets and for unknown names.
std::span<const EffectPreset> effect_presets(std::string_view display_name);

// Applies preset `index` of `display_name` to a slot whose parameter list is
// `slot_params`, through `set(position, value)`: first every row of the
// default table at its own position, then each pair of the preset at the
// slot's position of that name (names the slot lacks are skipped). False,
// with nothing set, when the index is out of range.
bool apply_effect_preset(std::string_view display_name, std::size_t index,
                         std::span<const OwnedParam> slot_params,
                         const std::function<void(std::size_t, float)>& set);

}  // namespace tovu::daw
