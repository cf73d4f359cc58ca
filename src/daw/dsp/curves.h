// Small numeric helpers shared by the synthesizers and effects: parameter
// time curves, window values and reproducible random values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovu::daw {

// 0.02 * 2^(11x) for x held to 0..1: 0.02 .. 40.96.
float time_curve_short(float x);
// 0.0005 * 30000^x for x held to 0..1: 0.0005 .. 15.
float time_curve_long(float x);

// Hann window values 0.5 - 0.5 cos(2 pi (i + 0.5) / n) for i in [first, last).
std::vector<float> hann_values(std::size_t n, std::size_t first, std::size_t last);

// `count` values from a 64-bit xorshift* generator, each in 0.12 .. 0.88;
// `state` advances in place (a zero state stays zero and gives 0.12).
std::vector<float> random_values(std::uint64_t& state, std::size_t count);

}  // namespace tovu::daw
