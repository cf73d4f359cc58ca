// The compressors a new project's master chain and a new track's chain
// start with, each added only when the chain has none yet.
#pragma once

#include "daw/project/model.h"

namespace tovu::daw {

// A "Compressor" first in the master chain unless one is already there.
void ensure_master_compressor(Project& p, float sample_rate);
// A "Compressor" first in the track's chain unless one is already there.
void add_default_compressor(Track& t, float sample_rate);

}  // namespace tovu::daw
