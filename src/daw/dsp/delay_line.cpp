#include "daw/dsp/delay_line.h"

#include <cmath>

namespace tovu::daw {

DelayLine delay_line_holding(float samples, std::size_t headroom) {
    const float n = std::floor(samples);
    return DelayLine((n > 0.0f ? static_cast<std::size_t>(n) : 0) + headroom);
}

float delay_line_read(const DelayLine& line, float d) {
    const std::size_t cap = line.buf.size();
    const float hi = static_cast<float>(cap) - 3.0f;
    if (!(d >= 1.0f)) d = 1.0f;  // NaN too
    if (d > hi) d = hi;
    const float r = static_cast<float>(cap + line.pos) - d;
    const float fl = std::floor(r);
    const float t = r - fl;
    // r lies in [pos + 3, cap + pos - 1], so every index below is under
    // 2 * cap + 2: conditional subtraction wraps it without dividing.
    const std::size_t i = static_cast<std::size_t>(fl);
    auto wrap = [cap](std::size_t k) {
        if (k >= cap) k -= cap;
        if (k >= cap) k -= cap;
        return k;
    };
    const float* b = line.buf.data();
    const float s0 = b[wrap(i - 1)];
    const float s1 = b[wrap(i)];
    const float s2 = b[wrap(i + 1)];
    const float s3 = b[wrap(i + 2)];
    const float c1 = 0.5f * (s2 - s0);
    const float c2 = s0 - 2.5f * s1 + 2.0f * s2 - 0.5f * s3;
    const float c3 = 1.5f * (s1 - s2) + 0.5f * (s3 - s0);
    return ((c3 * t + c2) * t + c1) * t + s1;
}

}  // namespace tovu::daw
