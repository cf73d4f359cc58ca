// The curves effects show through their meters and the delay-line banks
// they build: an EQ's response from 20 Hz to 20 kHz, a volume shaper's gain
// over one cycle, the pitch classes of a 12-bit set, a gate's open steps,
// and banks of equal delay lines with a least length.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace tovu::seqhelp {

// Point i at f = 20 x 1000^(i / 63) Hz: (level_db(f) + 24) / 48 held to
// 0..1, so -24 dB shows as 0 and +24 dB as 1.
template <class LevelDb>
void eq_response_curve(std::int32_t first, std::int32_t end, LevelDb level_db, std::vector<float>& out) {
    for (std::int32_t i = first; i < end; ++i) {
        const float f = 20.0f * std::pow(1000.0f, static_cast<float>(i) / 63.0f);
        out.push_back(std::clamp((level_db(f) + 24.0f) / 48.0f, 0.0f, 1.0f));
    }
}

// Point i reads the 257-entry shape table at (i / 64 + phase) of the cycle,
// interpolating between entries: 1 - (1 - shape) x depth.
void shaper_gain_curve(std::int32_t first, std::int32_t end, std::span<const float, 257> table, const float& phase,
                       const float& depth, std::vector<float>& out);

// 1 for each pitch class whose bit (taken modulo 16) is set, else 0.
void pitch_class_flags(std::uint8_t first, std::uint8_t end, const std::uint16_t& set, std::vector<float>& out);

// 1 for each step the gate opens at (counted from `offset` steps on when
// that is above 0), else 0.
template <class OpenAt>
void gate_step_flags(std::uint64_t first, std::uint64_t end, const std::int64_t& offset, OpenAt open_at,
                     std::vector<float>& out) {
    const std::uint64_t from = offset > 0 ? static_cast<std::uint64_t>(offset) : 0;
    for (std::uint64_t i = first; i < end; ++i) out.push_back(open_at(i + from) ? 1.0f : 0.0f);
}

// One line per number of max(length, least) samples, each made as
// Line(samples, settings...).
template <class Line, class... Settings>
void delay_bank(std::uint64_t first, std::uint64_t end, const std::uint64_t& length, std::uint64_t least,
                std::vector<Line>& out, const Settings&... settings) {
    for (std::uint64_t i = first; i < end; ++i) out.emplace_back(std::max(length, least), settings...);
}
template <class Line>
void delay_bank_min16(std::uint64_t first, std::uint64_t end, const std::uint64_t& length, std::vector<Line>& out) {
    delay_bank(first, end, length, 16, out);
}
template <class Line>
void delay_bank_min8(std::uint64_t first, std::uint64_t end, const std::uint64_t& length, std::vector<Line>& out) {
    delay_bank(first, end, length, 8, out);
}
// Lines carrying the two settings 8.0 and 0.7 after their samples.
template <class Line>
void delay_bank_min8_tuned(std::uint64_t first, std::uint64_t end, const std::uint64_t& length,
                           std::vector<Line>& out) {
    delay_bank(first, end, length, 8, out, 8.0f, 0.7f);
}

}  // namespace tovu::seqhelp
