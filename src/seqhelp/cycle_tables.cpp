/*
 * Fills lists with single-cycle sines and cosines, harmonic sums and Hann windows. Each public
 * function wraps its formula in a lambda that depends only on the index and hands it to
 * fill_range, which does the looping and appending. No state passes between points, so consecutive
 * sub-ranges appended to one list match a single full pass.
 */
#include "seqhelp/cycle_tables.h"

#include <cmath>

namespace tovu::seqhelp {
namespace {

constexpr float kCycleTwoPi = 6.2831855f;
// A power of two, so multiplying by it rounds nothing at these sizes.
constexpr float kCycleStep = 0.00048828125f;  // 1 / 2048

template <class F>
void fill_range(std::uint64_t first, std::uint64_t end, std::vector<float>& out, F value) {
    // Earlier contents of the list stay, and a reversed range adds nothing.
    for (std::uint64_t i = first; i < end; ++i) out.push_back(value(i));
}

}  // namespace

void sine_cycle_2048(std::uint64_t first, std::uint64_t end, std::vector<float>& out) {
    fill_range(first, end, out,
               [](std::uint64_t i) { return std::sin(static_cast<float>(i) * kCycleTwoPi * kCycleStep); });
}

void inverted_sine_cycle_2048(std::uint64_t first, std::uint64_t end, std::vector<float>& out) {
    // Negates the phase, not the result; index 0 therefore gives -0.0.
    fill_range(first, end, out,
               [](std::uint64_t i) { return std::sin(static_cast<float>(i) * -kCycleTwoPi * kCycleStep); });
}

void cosine_cycle_2048(std::uint64_t first, std::uint64_t end, std::vector<float>& out) {
    fill_range(first, end, out,
               [](std::uint64_t i) { return std::cos(static_cast<float>(i) * kCycleTwoPi * kCycleStep); });
}

void harmonic_sum_cycle(std::uint64_t first, std::uint64_t end, std::span<const float> amplitudes,
                        std::vector<float>& out) {
    // The span is only a view, so it must not refer to the storage of `out`, which may move as
    // values are appended.
    fill_range(first, end, out, [amplitudes](std::uint64_t i) {
        const float t = static_cast<float>(i) * kCycleStep;
        // Adding to -0.0 keeps a first term of -0.0, which +0.0 would turn positive.
        float sum = -0.0f;
        for (std::size_t k = 0; k < amplitudes.size(); ++k)
            sum += amplitudes[k] * std::sin(static_cast<float>(k + 1) * kCycleTwoPi * t);
        return sum;
    });
}

void sine_table(std::uint64_t first, std::uint64_t end, std::uint64_t n, std::vector<float>& out) {
    const double len = static_cast<double>(n);
    fill_range(first, end, out, [len](std::uint64_t i) {
        return static_cast<float>(std::sin(static_cast<double>(i) * 6.283185307179586 / len));
    });
}

void cosine_table(std::uint64_t first, std::uint64_t end, std::uint64_t n, std::vector<float>& out) {
    const double len = static_cast<double>(n);
    fill_range(first, end, out, [len](std::uint64_t i) {
        return static_cast<float>(std::cos(static_cast<double>(i) * 6.283185307179586 / len));
    });
}

void hann_window(std::uint64_t first, std::uint64_t end, std::uint64_t n, std::vector<float>& out) {
    const float len = static_cast<float>(n);
    fill_range(first, end, out, [len](std::uint64_t i) {
        // Dividing by n, not n - 1, leaves out the closing zero: for n = 512, index 0 gives 0 and
        // index 256 gives 1.
        return 0.5f - std::cos((static_cast<float>(i) * kCycleTwoPi) / len) * 0.5f;
    });
}

}  // namespace tovu::seqhelp
