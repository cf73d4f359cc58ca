// Spelling a looping MIDI clip out as plain notes, one copy per pass.
#pragma once

#include "daw/project/model.h"

namespace tovu::arrange {

// Notes are written while fewer than this many exist when a pass begins.
inline constexpr std::size_t kMaxBakedNotes = 200000;
// At most this many passes are walked, written or not.
inline constexpr std::uint64_t kMaxBakePasses = 200000;

// Does nothing for an audio clip or a loop shorter than 0.25 beat.
// Otherwise the notes before the loop end are repeated pass by pass up to
// the clip end (copies reaching past it are cut there) and the loop is
// cleared. A loop without notes, or a pass count beyond the cap, stops the
// walk instead of running through empty passes.
void bake_clip_loop(daw::Clip& clip);

}  // namespace tovu::arrange
