// The daw_imp_ command family: what the import assistant asks after a song
// was read in (drum kit, instrument picks, the sound catalogue, humanise
// presets, genre mastering) and the import production pipeline itself.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

std::span<const std::string_view> import_command_names();

DawReply import_builtins(DawState& st, std::string_view name, const DawArgs& args);

// Produces the imported tracks first .. first + count (count 0 or less: to
// the last track) for the genre with the stages the option text switches
// on; answers the summary line. Takes the engine lock itself, never while
// it runs other commands.
std::string produce_imported(DawState& st, double first, double count, std::string_view genre,
                             std::string_view options);

}  // namespace tovu::runtime
