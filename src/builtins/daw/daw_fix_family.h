// The project repair family (daw_fix_..., daw_arr_...): note fixing in
// passes, the clip grid tidy, song sections and section tags, naming after
// sections, gluing, slicing and folding clips; each repair as a scan that
// answers rows and an apply that answers a count.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

std::span<const std::string_view> fix_command_names();
DawReply fix_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
