// The arrangement clips as the grid tidier sees them.
#pragma once

#include <vector>

#include "daw/project/model.h"
#include "music/arrange_fix.h"

namespace tovu::arrange {

// One span per arrangement clip of every track (audio included), in track
// then clip order; a looping or audio clip keeps its length.
std::vector<music::ClipSpan> arrangement_clip_spans(const daw::Project& p);

}  // namespace tovu::arrange
