#include "daw/dsp/delay_line.h"

#include <cmath>

namespace tovu::daw {

float delay_line_read(const DelayLine& line, float d) {
    const std::size_t cap = line.buf.size();
    const float hi = static_cast<float>(cap) - 3.0f;
    if (!(d >= 1.0f)) d = 1.0f;  // NaN too
    if (d > hi) d = hi;
    const float r = static_cast<float>(cap + line.pos) - d;
    const float fl = std::floor(r);
    const float t = r - fl;
    const std::size_t i = static_cast<std::size_t>(fl);
    const float* b = line.buf.data();
    const float s0 = b[(i + cap - 1) % cap];
    const float s1 = b[i % cap];
    const float s2 = b[(i + 1) % cap];
    const float s3 = b[(i + 2) % cap];
    const float c1 = 0.5f * (s2 - s0);
    const float c2 = s0 - 2.5f * s1 + 2.0f * s2 - 0.5f * s3;
    const float c3 = 1.5f * (s1 - s2) + 0.5f * (s3 - s0);
    return ((c3 * t + c2) * t + c1) * t + s1;
}

}  // namespace tovu::daw
