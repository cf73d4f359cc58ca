#include "daw/dsp/reverb_lines.h"

#include <cmath>

namespace tovu::daw {

std::size_t reverb_line_length(unsigned base, unsigned offset, float scale) {
    const float n = (static_cast<float>(offset) + static_cast<float>(base)) * scale;
    if (!(n > 0.0f)) return 0;
    // Far beyond any audio rate; held rather than overflowing.
    if (n >= 16777216.0f) return 16777216u;
    return static_cast<std::size_t>(n);
}

}  // namespace tovu::daw
