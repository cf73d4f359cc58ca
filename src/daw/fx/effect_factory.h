// Builds effects from their display names (exact, case-sensitive; no
// aliases) and gives each effect's ordered default parameter table, which a
// new effect slot copies as its parameter list.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "daw/fx/effect.h"
#include "daw/param.h"

namespace tovu::daw {

// Nothing when the name is none of the known effects. The new effect has
// every row of its default table applied through set_param, in order.
std::unique_ptr<Effect> make_effect(std::string_view display_name, float sample_rate);

// Empty for an unknown name.
std::span<const ParamDefault> effect_default_params(std::string_view display_name);

// Every display name the factory knows, in a fixed order.
std::span<const std::string_view> effect_display_names();

}  // namespace tovu::daw
