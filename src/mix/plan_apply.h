// What applying one suggestion of the mix plan does to the project:
// faders, pans, EQ and compressor settings (adding the effect when the
// chain has none), space and width moves, and the master level, limiter
// and bus settings.
#pragma once

#include "daw/project/model.h"
#include "mix/mix_moves.h"

namespace tovu::mix {

// True when the suggestion counts as applied: its kind is one the project
// can take, it carries enough values and (for most kinds) its track exists.
bool apply_mix_move(daw::Project& project, const MixMove& move, float sample_rate);

}  // namespace tovu::mix
