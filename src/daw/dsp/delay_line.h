// A fixed ring of samples read at a fractional delay with 4-point
// Catmull-Rom interpolation; the delay line of the reverb core and of the
// modulated effects.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace tovu::daw {

struct DelayLine {
    std::vector<float> buf;  // capacity, at least 16
    std::size_t pos = 0;     // the slot the next write fills

    explicit DelayLine(std::size_t capacity = 16) : buf(capacity < 16 ? 16 : capacity, 0.0f) {}

    std::size_t capacity() const { return buf.size(); }
    void write(float x) {
        buf[pos] = x;
        if (++pos == buf.size()) pos = 0;
    }
};

// A line that holds the whole part of `samples` (none when it is not
// positive, NaN too) and `headroom` samples more; at least 16.
DelayLine delay_line_holding(float samples, std::size_t headroom = 0);

// The Catmull-Rom value at `t` (0..1) between s1 and s2.
inline float delay_line_cubic(float s0, float s1, float s2, float s3, float t) {
    const float c1 = 0.5f * (s2 - s0);
    const float c2 = s0 - 2.5f * s1 + 2.0f * s2 - 0.5f * s3;
    const float c3 = 1.5f * (s1 - s2) + 0.5f * (s3 - s0);
    return ((c3 * t + c2) * t + c1) * t + s1;
}

// The read position of a delay `d` (held to 1 .. cap - 3) behind write
// slot `pos`: cap + pos - d, in [pos + 3, cap + pos - 1].
inline float delay_line_position(std::size_t cap, std::size_t pos, float d) {
    const float hi = static_cast<float>(cap) - 3.0f;
    if (!(d >= 1.0f)) d = 1.0f;  // NaN too
    if (d > hi) d = hi;
    return static_cast<float>(cap + pos) - d;
}

// The line `d` samples back (held to 1 .. capacity - 3) from write slot
// `pos` of a ring of `cap` samples at `b`; a delay of 1 is the sample
// written last. Inline: the reverb tank and the modulated effects read
// several lines a frame.
inline float delay_line_read_at(const float* b, std::size_t cap, std::size_t pos, float d) {
    const float r = delay_line_position(cap, pos, d);
    // r is at least 3, so its whole part is its floor.
    const auto i = static_cast<std::size_t>(r);
    const float t = r - static_cast<float>(i);
    // Every index below is under 2 * cap + 2: conditional subtraction wraps
    // it without dividing.
    auto wrap = [cap](std::size_t k) {
        if (k >= cap) k -= cap;
        if (k >= cap) k -= cap;
        return k;
    };
    return delay_line_cubic(b[wrap(i - 1)], b[wrap(i)], b[wrap(i + 1)], b[wrap(i + 2)], t);
}

inline float delay_line_read(const DelayLine& line, float d) {
    return delay_line_read_at(line.buf.data(), line.buf.size(), line.pos, d);
}

}  // namespace tovu::daw
