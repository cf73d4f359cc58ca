// The tonic a track's notes point to, for effects and skins that follow the
// key of one part.
#pragma once

#include <cstddef>
#include <cstdint>

#include "daw/project/model.h"

namespace tovu::song {

// Each note weighs its length (at least 0.1 beat) in its pitch class; a
// track whose notes weigh under 1 (or an index past the tracks) takes the
// notes of every track that is not drums as well. The best key of that
// profile gives the pitch class.
std::uint8_t track_tonic_estimate(const daw::Project& project, std::size_t track);

}  // namespace tovu::song
