// Step offsets in cents above the tonic of the regular tunings, for steps
// [first, end), appended to `out`; single precision throughout.
#pragma once

#include <cstdint>
#include <vector>

namespace tovu::seqhelp {

inline constexpr float kOctaveCents = 1200.0f;
inline constexpr float kTritaveCents = 1901.955f;  // a 3:1 ratio

// i * period / n: n equal steps of a period (multiplied before dividing).
void equal_period_step_cents(std::uint64_t first, std::uint64_t end, std::uint64_t n, float period,
                             std::vector<float>& out);
// n equal steps of the octave.
void edo_step_cents(std::uint64_t first, std::uint64_t end, std::uint64_t n, std::vector<float>& out);
// i * 240 and i * 200.
void five_edo_step_cents(std::int32_t first, std::int32_t end, std::vector<float>& out);
void whole_tone_step_cents(std::int32_t first, std::int32_t end, std::vector<float>& out);
// Thirteen equal steps of the tritave.
void bohlen_pierce_step_cents(std::int32_t first, std::int32_t end, std::vector<float>& out);
// 1200 * log2(i / 8): harmonics 8 to 15 as steps within an octave.
void harmonic_step_cents(std::int32_t first, std::int32_t end, std::vector<float>& out);

}  // namespace tovu::seqhelp
