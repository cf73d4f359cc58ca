// The daw_wt_ command family: wavetable files into the wavetable
// synthesizers (Zarad, Razuv, Zori), and any sound (a clip, a note played on
// a track, an audio file) resampled into a wavetable file that a target
// synthesizer track then plays.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

std::span<const std::string_view> wt_command_names();

DawReply wt_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
