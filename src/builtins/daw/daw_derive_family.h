// The sound variation commands (daw_derive_...): a track instrument's
// parameters offered to a language model and moved by its reply, or moved
// a little at random without one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/daw/daw_commands.h"
#include "daw/param.h"

namespace tovu::daw {
class Instrument;
}

namespace tovu::runtime {

std::span<const std::string_view> derive_command_names();
DawReply derive_builtins(DawState& st, std::string_view name, const DawArgs& args);

// Names a variation may move: no "x " or "m<digit> " name, no transport,
// level or routing name ("vol", "pan", "t1"...).
bool derive_param_changeable(std::string_view name);
// Up to 24 changeable parameters in parameter order: the first 14 of the
// usual names, the rest drawn by the variant number.
daw::OwnedParams pick_variable_params(const daw::Instrument& inst, std::uint64_t variant);
// {"cutoff": 0.50, "resonance": 0.20}
std::string param_values_text(const daw::OwnedParams& params);

}  // namespace tovu::runtime
