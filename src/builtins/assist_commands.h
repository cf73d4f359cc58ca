// Adapter between the workstation's command values and the assistant's
// command bodies (assist/commands.h); the workstation's command dispatcher
// routes the names for which is_assist_command() is true here.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "builtins/daw_value.h"

namespace tovu::runtime {

std::optional<DawValue> run_assist_daw_command(std::string_view name, const std::vector<DawValue>& args);

}  // namespace tovu::runtime
