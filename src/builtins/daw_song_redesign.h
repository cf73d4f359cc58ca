// Reshaping one track's sound from a sentence of sound words: its kind and
// preset, its instrument's parameters, and an effect chain from the genre's
// mix for its part.
#pragma once

#include "builtins/daw_commands.h"

namespace tovu::runtime {

struct DawState;

DawReply song_redesign(DawState& st, const DawArgs& args);

}  // namespace tovu::runtime
