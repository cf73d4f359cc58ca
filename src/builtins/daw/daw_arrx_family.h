// The arrangement family (daw_arrx_...): moving, swapping, repeating,
// removing and resizing sections, builds and breakdowns, part presence,
// drum feel, tempo over a span, automation and harmony layers from words,
// and sound words on a track's instrument.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

std::span<const std::string_view> arrx_command_names();
DawReply arrx_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
