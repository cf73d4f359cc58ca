// Audio samples between 8-bit, 16-bit, 32-bit whole-number and floating-point
// forms, tracker module envelopes as sampler envelope points, and MIDI
// controller events. Every step keeps the order and gives one output per
// input, except the peak fold. (The chop-kit pads are the kit builder's own
// step: `daw::kit_pads_from_chops` in `daw/chops/chop_kit.h`; the 8-bit to
// 16-bit widening is `pcm8_to_pcm16` in `sample_steps.h`.)
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace tovu::seqhelp {

// b / 128 with b read as signed: -128 gives -1, 127 gives 0.9921875.
inline float signed_byte_sample(std::uint8_t b) { return static_cast<float>(static_cast<std::int8_t>(b)) * 0.0078125f; }
// (b - 128) / 128: 0 gives -1, 128 gives 0.
inline float unsigned_byte_sample(std::uint8_t b) {
    return static_cast<float>(static_cast<std::int8_t>(static_cast<std::uint8_t>(b - 128))) * 0.0078125f;
}
// round(x * gain * 32767), halves away from zero, kept in -32768..32767 (NaN 0).
std::int16_t rounded_i16_sample(float x, float gain);
// x kept in -1..1, times 32767, truncated (NaN 0).
std::int16_t clipped_i16_sample(float x);
// x kept in -1..1, times the factor, truncated with saturation (NaN 0).
std::int32_t scaled_i32_sample(float x, double factor);
inline float i32_sample_to_f32(std::int32_t s) { return static_cast<float>(static_cast<double>(s) * 0x1p-31); }
inline float i16_sample_to_f32(std::int16_t s) { return static_cast<float>(s) * 0x1p-15f; }
inline float u16_sample_to_f32(std::uint16_t s) { return static_cast<float>(static_cast<std::int32_t>(s) - 32768) * 0x1p-15f; }

std::vector<float> signed_bytes_to_samples(std::span<const std::uint8_t> bytes);
std::vector<float> unsigned_bytes_to_samples(std::span<const std::uint8_t> bytes);
// Each sample narrowed to f32, then times the export gain.
std::vector<float> gained_f64_samples(std::span<const double> samples, float gain);
std::vector<std::int16_t> rounded_i16_samples(std::span<const float> samples, float gain);
std::vector<std::int16_t> clipped_i16_samples(std::span<const float> samples);
std::vector<std::int32_t> scaled_i32_samples(std::span<const float> samples, double factor);
// Signed: two's complement times 256; otherwise offset binary, (b - 128) * 256.
std::vector<std::int16_t> bytes_to_i16_samples(std::span<const std::uint8_t> bytes, std::uint8_t is_signed);
std::vector<float> i32_samples_to_f32(std::span<const std::int32_t> samples);
std::vector<float> i16_samples_to_f32(std::span<const std::int16_t> samples);
std::vector<float> u16_samples_to_f32(std::span<const std::uint16_t> samples);

std::vector<float> f64_to_f32_values(std::span<const double> values);
std::vector<double> f32_to_f64_values(std::span<const float> values);
std::vector<std::int32_t> bytes_to_i32_values(std::span<const std::uint8_t> values);
std::vector<std::uint64_t> u32_to_u64_values(std::span<const std::uint32_t> values);

struct ModuleEnvelopePoint {
    std::uint16_t tick = 0;
    float value = 0;
};
struct ModuleByteEnvelopePoint {
    std::uint16_t tick = 0;
    std::uint8_t value = 0;  // 0..64
};
using EnvPoint = std::array<float, 2>;  // time in seconds, value
// (tick * seconds per tick, value), in f32. Any point record with a 16-bit
// `tick` and a float `value` serves (the module import's own included), in
// any list.
template <class Points>
std::vector<EnvPoint> module_envelope_points(const Points& points, float seconds_per_tick) {
    std::vector<EnvPoint> out;
    out.reserve(std::size(points));
    for (const auto& p : points) out.push_back({static_cast<float>(p.tick) * seconds_per_tick, p.value});
    return out;
}
// (tick * seconds per tick, value / 64), the value a byte 0..64.
template <class Points>
std::vector<EnvPoint> module_byte_envelope_points(const Points& points, float seconds_per_tick) {
    std::vector<EnvPoint> out;
    out.reserve(std::size(points));
    for (const auto& p : points)
        out.push_back({static_cast<float>(p.tick) * seconds_per_tick, static_cast<float>(p.value) * 0.015625f});
    return out;
}
template <class Points>
std::uint8_t peak_envelope_byte(const Points& points, std::uint8_t running) {
    for (const auto& p : points) running = std::max(running, p.value);
    return running;
}

struct ControllerEvent {
    std::uint32_t delta = 0;
    std::uint8_t channel = 0;
    std::uint8_t controller = 0;
    std::uint8_t value = 0;
    bool operator==(const ControllerEvent&) const = default;
};
// Delta 0, channel 0, both bytes masked to 7 bits.
std::vector<ControllerEvent> controller_events(std::span<const std::pair<std::uint8_t, std::uint8_t>> pairs);

}  // namespace tovu::seqhelp
