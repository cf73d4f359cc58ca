// The comb and all-pass lines of the classic comb-and-all-pass reverb.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tovu::daw {

struct CombLine {
    std::vector<float> line;
    std::size_t index = 0;
    float store = 0.0f;  // the damping low-pass
};

struct AllPassLine {
    std::vector<float> line;
    std::size_t index = 0;
};

// floor((offset + L) * scale) samples for a base length L, saturating: a
// product that is not positive gives an empty line.
std::size_t reverb_line_length(unsigned base, unsigned offset, float scale);

// One line per base length, `reverb_line_length` zeroed samples long, read
// from the start, with its state at rest.
template <class Line>
std::vector<Line> make_reverb_lines(std::span<const unsigned> bases, unsigned offset, float scale) {
    std::vector<Line> out(bases.size());
    for (std::size_t i = 0; i < bases.size(); ++i) out[i].line.assign(reverb_line_length(bases[i], offset, scale), 0.0f);
    return out;
}

}  // namespace tovu::daw
