/*
 * Fills lists of amplitudes or phases for a range of partials, one value per partial, appended to
 * the caller's list. Each public function supplies a formula that each_partial runs over the
 * range, and the random-looking ones draw on partial_noise. No generator state is kept, so the
 * same inputs give the same spectrum again.
 */
#include "seqhelp/partial_spectra.h"

#include <algorithm>
#include <cmath>

namespace tovu::seqhelp {

namespace {

constexpr float kPartialTwoPi = 6.2831855f;

float partial_clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

template <class Value>
void each_partial(Partial first, Partial last, PartialOut& out, Value value) {
    // The range includes last, and the 64-bit counter can step past the largest 32-bit value
    // without wrapping.
    for (std::int64_t h = first; h <= last; ++h) out.push_back(value(static_cast<std::uint32_t>(h)));
}

}  // namespace

// Hashes v into 0..1, both ends included, from the low 16 bits of the mixed word; the
// multiplication wraps by design of unsigned arithmetic.
float partial_noise(std::uint32_t v) {
    v ^= 0x85EBCA6Bu;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    const std::uint32_t r = (v ^ (v >> 12)) & 0xFFFFu;
    return static_cast<float>(r) / 65535.0f;
}

void saw_stack_amplitude(const float& x, Partial first, Partial last, PartialOut& out) {
    each_partial(first, last, out, [&](std::uint32_t h) {
        // At x = 0 this is a plain 1 / h. At x = 1 a noise of 1 would give 2.5, which the cap
        // holds to 2. As h divides, the range has to begin at 1 for finite values.
        return (1.0f / static_cast<float>(h)) * std::min(1.0f + 1.5f * x * partial_noise(h * 1401181199u), 2.0f);
    });
}

void saw_stack_phase(const float& x, Partial first, Partial last, PartialOut& out) {
    each_partial(first, last, out,
                 [&](std::uint32_t h) { return kPartialTwoPi * x * partial_noise(h * 147926629u + 387276957u); });
}

void harmonic_sweep_amplitude(const float& c, Partial first, Partial last, PartialOut& out) {
    each_partial(first, last, out, [&](std::uint32_t k) {
        const float h = static_cast<float>(k);
        // Partials fade in as c rises: with c = 3.25, partial 3 is full at 1/3, partial 4 gets
        // 0.25 / 4 = 0.0625 and partial 5 is silent.
        return partial_clamp(c - h + 1.0f, 0.0f, 1.0f) / h;
    });
}

void odd_harmonics_amplitude(const float& c, Partial first, Partial last, PartialOut& out) {
    each_partial(first, last, out, [&](std::uint32_t k) {
        const float h = static_cast<float>(k);
        return k % 2 == 1 ? partial_clamp(c - h + 1.0f, 0.0f, 1.0f) / h : 0.0f;
    });
}

void even_harmonics_amplitude(const float& x, Partial first, Partial last, PartialOut& out) {
    each_partial(first, last, out, [&](std::uint32_t k) {
        const float h = static_cast<float>(k);
        if (k == 1) return 1.0f;
        // x crossfades from odd to even partials: at 0 the evens are silent, at 1 the odds above
        // the fundamental are.
        return k % 2 == 1 ? 0.3f * (1.0f - x) / h : x / std::pow(h, 0.8f);
    });
}

void additive_pad_amplitude(const float& x, Partial first, Partial last, PartialOut& out) {
    each_partial(first, last, out, [&](std::uint32_t k) {
        const float h = static_cast<float>(k);
        const float d = k <= 4 ? 1.0f : 0.15f * std::fabs(std::sin(0.7f * h)) + x;
        // A larger x also slows the decay, from exp(-h / 6) at 0 to exp(-h / 36) at 1.
        return (d / h) * std::exp(-h / (30.0f * x + 6.0f));
    });
}

void spectral_noise_amplitude(const std::uint32_t& seed, Partial first, Partial last, PartialOut& out) {
    each_partial(first, last, out, [&](std::uint32_t h) {
        // The unsigned difference wraps modulo 2^32, so a small seed with a large h is still a
        // valid hash input.
        return partial_noise(seed * 906908087u - h * 776500471u) / std::sqrt(static_cast<float>(h));
    });
}

void spectral_noise_phase(const std::uint32_t& seed, Partial first, Partial last, PartialOut& out) {
    each_partial(first, last, out,
                 [&](std::uint32_t h) { return kPartialTwoPi * partial_noise(seed * 683130215u - h * 161265237u); });
}

}  // namespace tovu::seqhelp
