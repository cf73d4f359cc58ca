// The daw_cloud_ command family: sign-in, account check and project upload
// as one background job at a time, its poll, and the lyric texts.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

DawReply daw_cloud_family(DawState& st, std::string_view name, const DawArgs& args);

// The names daw_cloud_family answers.
std::span<const std::string_view> daw_cloud_command_names();

}  // namespace tovu::runtime
