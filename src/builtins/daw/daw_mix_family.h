// The daw_mix_ command family, the workstation's mixing assistant: a
// background analysis that renders and measures every track and the
// master, its listings, the loudness target, track roles and mix style,
// the language-model pairing, and the plan of suggestions and its
// application.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

// Every name mix_builtins answers.
std::span<const std::string_view> mix_command_names();

DawReply mix_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
