// The daw_rvc_ and daw_singer_ command family: singing-voice jobs run by
// outside Python programs the user installs (a voice-conversion install,
// the Tovu Singer script, a ZediDUD model). At most one job exists in the
// process; the tovu program polls it, and a finished job's audio replaces
// a clip's audio or lands on a new track.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

// Every name rvc_builtins answers.
std::span<const std::string_view> rvc_command_names();

DawReply rvc_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
