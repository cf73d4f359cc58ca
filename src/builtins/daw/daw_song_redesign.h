// Reshaping one track's sound from a sentence of sound words: its kind and
// preset, its instrument's parameters, an effect chain from the genre's mix
// for its part, and the mix's Zarad skin in the song's drops.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "builtins/daw/daw_commands.h"
#include "daw/project/model.h"
#include "recipes/recipe_automation.h"

namespace tovu::runtime {

struct DawState;

DawReply song_redesign(DawState& st, const DawArgs& args);

// The skin over every drop section of the track: section i (counting every
// section) is cut with the seed first_seed + 977 * i. A track whose
// instrument has no filter cutoff, or no notes in a drop, is left as it is.
// The caller holds the engine lock.
void skin_drops(daw::Project& p, std::size_t track, const std::vector<recipes::SectionSpan>& sections,
                std::string_view skin, float strength, std::uint64_t first_seed);

}  // namespace tovu::runtime
