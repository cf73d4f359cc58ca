// The daw_cloud_ command family: sign-in, account check and project upload
// as one background job at a time, its poll, and the lyric texts.
#pragma once

#include <string_view>

#include "builtins/daw_commands.h"

namespace tovu::runtime {

DawReply daw_cloud_family(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
