// A fixed ring of samples read at a fractional delay with 4-point
// Catmull-Rom interpolation; the delay line of the reverb core and of the
// modulated effects.
#pragma once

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

// The line `d` samples back (held to 1 .. capacity - 3); a delay of 1 is the
// sample written last.
float delay_line_read(const DelayLine& line, float d);

}  // namespace tovu::daw
