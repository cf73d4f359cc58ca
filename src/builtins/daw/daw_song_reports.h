// The song commands beside the build: playing a song with feel, a sung
// track's expression, a requested song's key plan and figures, the medley mix
// figures, melodic decoration and variations, song cycles and the tuning
// check of a track's instrument.
#pragma once

#include <optional>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

struct DawState;

// Nothing when the name is not one of these commands.
std::optional<DawReply> song_report_command(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
