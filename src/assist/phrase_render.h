// The articulation renderer that follows the phrasing of the track it rides:
// quieter phrases move less, phrases of other rhythms vary the pattern, fills
// lead into new phrases and risers sit at the ends of runs.
#pragma once

#include <vector>

#include "assist/artic_types.h"

namespace tovu::assist {

// Patterns it does not shape itself, and spans without phrases, render as
// render_pattern_plain does. The points are finished (finish_points).
std::vector<AutoPoint> render_articulation(const ArticPattern& pattern, const ArticContext& ctx);

}  // namespace tovu::assist
