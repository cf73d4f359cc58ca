// One-cycle waveforms, sine and cosine tables and Hann windows, filled over
// a half-open range of point indices [first, end): evaluating a step over
// 0..2048 (or 0..n) yields the whole table, over a sub-range that part of it.
// Each step appends one value per index to `out`, in index order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tovu::seqhelp {

// 2048-point cycles in single precision: i * 2pi * (1/2048).
void sine_cycle_2048(std::uint64_t first, std::uint64_t end, std::vector<float>& out);
void inverted_sine_cycle_2048(std::uint64_t first, std::uint64_t end, std::vector<float>& out);
void cosine_cycle_2048(std::uint64_t first, std::uint64_t end, std::vector<float>& out);

// Sum over k of amplitudes[k] * sin(2pi (k + 1) i / 2048), starting at -0.0
// (so no amplitudes give -0.0 everywhere).
void harmonic_sum_cycle(std::uint64_t first, std::uint64_t end, std::span<const float> amplitudes,
                        std::vector<float>& out);

// n-point tables: sine and cosine in double precision narrowed to float,
// the periodic Hann window in single precision. n = 0 gives NaN.
void sine_table(std::uint64_t first, std::uint64_t end, std::uint64_t n, std::vector<float>& out);
void cosine_table(std::uint64_t first, std::uint64_t end, std::uint64_t n, std::vector<float>& out);
void hann_window(std::uint64_t first, std::uint64_t end, std::uint64_t n, std::vector<float>& out);

// The fixed tables the oscillators and spectral tools start from; 2048 and
// 512 are powers of two, so dividing by them is the same as multiplying by
// their reciprocals and these are the general steps at those lengths.
inline void sine_table_2048(std::uint64_t first, std::uint64_t end, std::vector<float>& out) {
    sine_cycle_2048(first, end, out);
}
inline void cosine_table_2048(std::uint64_t first, std::uint64_t end, std::vector<float>& out) {
    cosine_cycle_2048(first, end, out);
}
inline void sine_table_n(std::uint64_t first, std::uint64_t end, std::uint64_t n, std::vector<float>& out) {
    sine_table(first, end, n, out);
}
inline void cosine_table_n(std::uint64_t first, std::uint64_t end, std::uint64_t n, std::vector<float>& out) {
    cosine_table(first, end, n, out);
}
inline void hann_window_2048(std::uint64_t first, std::uint64_t end, std::vector<float>& out) {
    hann_window(first, end, 2048, out);
}
inline void hann_window_512(std::uint64_t first, std::uint64_t end, std::vector<float>& out) {
    hann_window(first, end, 512, out);
}

// A frame summed directly from its partial amplitudes, A[0] the fundamental.
inline void nova_frame_from_partials(std::span<const float> amplitudes, std::uint64_t first, std::uint64_t end,
                                     std::vector<float>& out) {
    harmonic_sum_cycle(first, end, amplitudes, out);
}

}  // namespace tovu::seqhelp
