// The partial lists of the Zori bank's spectrum-defined tables (one
// amplitude or phase per harmonic, lowest first), the deterministic noise
// the noisy ones draw from, and the steps that build sets of frames: the 16
// frames of one bank table and one cycle read from a multi-frame table.
#pragma once

#include <cstdint>
#include <vector>

namespace tovu::seqhelp {

// 0..1 from a 32-bit value: XOR 0x85EBCA6B, fold the top in, multiply by
// 0x2C1B3C6D, fold again and keep the low 16 bits over 65535.
float partial_noise(std::uint32_t v);

// Partials first..last (both included; nothing when last < first).
using Partial = std::int32_t;
using PartialOut = std::vector<float>;
void saw_stack_amplitude(const float& x, Partial first, Partial last, PartialOut& out);
void saw_stack_phase(const float& x, Partial first, Partial last, PartialOut& out);
// A sawtooth spectrum cut after c partials, the last faded by c's fraction.
void harmonic_sweep_amplitude(const float& c, Partial first, Partial last, PartialOut& out);
void odd_harmonics_amplitude(const float& c, Partial first, Partial last, PartialOut& out);
void even_harmonics_amplitude(const float& x, Partial first, Partial last, PartialOut& out);
void additive_pad_amplitude(const float& x, Partial first, Partial last, PartialOut& out);
void spectral_noise_amplitude(const std::uint32_t& seed, Partial first, Partial last, PartialOut& out);
void spectral_noise_phase(const std::uint32_t& seed, Partial first, Partial last, PartialOut& out);

// One frame per number j in [first, end): the bank's frame of its table at
// position j / 15. `bank(position)` gives one frame.
template <class Bank, class Frame>
void nova_table_frame_set(Bank bank, std::uint32_t first, std::uint32_t end, std::vector<Frame>& out) {
    for (std::uint32_t j = first; j < end; ++j) out.push_back(bank(static_cast<float>(j) / 15.0f));
}

// Samples i in [first, end) of one cycle of n samples: `lookup(position,
// phase)` at phase i / n. A cycle of no samples reads nothing.
template <class Lookup>
void wavetable_cycle_at(Lookup lookup, const float& position, std::uint64_t n, std::uint64_t first, std::uint64_t end,
                        std::vector<float>& out) {
    if (n == 0) return;
    for (std::uint64_t i = first; i < end; ++i)
        out.push_back(lookup(position, static_cast<float>(i) / static_cast<float>(n)));
}

}  // namespace tovu::seqhelp
