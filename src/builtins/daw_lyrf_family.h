// The daw_lyrf_ command family: lyrics prepared for singing (the texts for
// a syllabification model and the check of its reply, or the rule-based
// split) and laid onto the notes of a MIDI clip, one syllable's IPA per
// note, previewed or written.
#pragma once

#include <span>
#include <string_view>

#include "builtins/daw_commands.h"

namespace tovu::runtime {

// Every name lyrf_builtins answers.
std::span<const std::string_view> lyrf_command_names();

DawReply lyrf_builtins(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
