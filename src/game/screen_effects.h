// Post effects on a finished frame: a fisheye lens that magnifies the middle
// of the picture, and trails that blend the previous result into the frame.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/context.h"

namespace tovu::game {

// Strength is clamped to 0..3; below 0.01, a canvas under 4 x 4 or an
// inconsistent one changes nothing. `snapshot` receives the frame as it was.
void screen_lens(gfx::Canvas& canvas, float strength, std::vector<std::uint32_t>& snapshot);
// Persistence is clamped to 0..0.95. With a trail of the canvas's size and
// persistence above 0 the frame and the trail are blended into both;
// otherwise the trail restarts from the frame.
void screen_trail(gfx::Canvas& canvas, float persistence, std::vector<std::uint32_t>& trail);

}  // namespace tovu::game
