// The 48 built-in wavetables of the Zori instrument. No table is stored as
// samples: each is computed from its formula (16 frames along a morph
// position x = k / 15) the first time anything asks for it, then shared
// read-only for the rest of the process.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/wavetable/wavetable.h"

namespace tovu::daw {

struct NovaTableEntry {
    std::string_view name;
    std::string_view category;
};

// The 48 tables in number order ("Basic Shapes" first, "Formant Pulse" last).
std::span<const NovaTableEntry> nova_table_list();

// The shared table of a number; numbers above 47 give table 47.
WavetablePtr nova_bank_table(unsigned number);

// One raw frame (2048 samples, before DC removal and scaling) of table
// i (0..47) at morph position x.
WavetableFrame nova_bank_frame(unsigned i, float x);

// sum A_h sin(2 pi h n / 2048) for h = 1..min(m, 1023), through the inverse FFT.
WavetableFrame harmonics_to_frame(std::span<const float> amplitudes);
// The same with a phase per harmonic (0 past the list).
WavetableFrame harmonics_with_phases_to_frame(std::span<const float> amplitudes,
                                              std::span<const float> phases);

using Formants = std::array<std::pair<float, float>, 3>;  // (Hz, amplitude)
// Vowel position 0, 0.25, 0.5, 0.75, 1: A, E, I, O, U, blended between.
Formants vowel_formants(float position);
Formants interpolate_formants(const Formants& a, const Formants& b, float u);
// A_h = (0.015 + W(h)) / h^0.6 for h = 1..200 through harmonics_to_frame.
WavetableFrame formant_source_frame(std::span<const std::pair<float, float>> formants, float f0,
                                    float q);
// A 32-bit hash mapped to 0..1.
float table_hash01(std::uint32_t n);

}  // namespace tovu::daw
