// The theory command family (daw_th_...): key regions, chord charts, note
// classes, devices, a summary and next-chord suggestions of one MIDI clip,
// read from a cached analysis, plus key retune and note autocorrect.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw_commands.h"

namespace tovu::runtime {

// Every name theory_builtins answers.
std::span<const std::string_view> theory_command_names();

DawReply theory_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
