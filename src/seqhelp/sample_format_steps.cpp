/*
 * Converts sample lists between number formats by handing a one-sample rule to map_each, so the
 * list functions hold no arithmetic of their own beyond small casts. The rules that narrow
 * floating point to whole numbers deal with NaN first and bound the value before the cast, because
 * converting NaN or an out-of-range value to an integer is undefined. The functions share no state
 * and can be called in any order.
 */
#include "seqhelp/sample_format_steps.h"

#include <algorithm>
#include <cmath>

#include "platform/number_cast.h"
#include "seqhelp/list_map.h"
#include "seqhelp/sample_steps.h"

namespace tovu::seqhelp {

std::int16_t rounded_i16_sample(float x, float gain) {
    // The product is formed in double so that f32 rounding cannot shift a value across a half: x
    // 0.5 at gain 1 gives 16383.5, which rounds to 16384.
    const double v = std::round(static_cast<double>(x) * static_cast<double>(gain) * 32767.0);
    // This test has to stay ahead of the clamp, which would pass NaN through to the cast; an
    // infinite x at gain 0 also ends here.
    if (std::isnan(v)) return 0;
    return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
}

std::int16_t clipped_i16_sample(float x) {
    if (std::isnan(x)) return 0;
    // Scaling by 32767 on both sides makes -1 give -32767. An input of 0.5 gives 16383, since the
    // half is cut off, where rounded_i16_sample gives 16384.
    const float c = std::clamp(x, -1.0f, 1.0f) * 32767.0f;
    return static_cast<std::int16_t>(std::clamp(std::trunc(c), -32768.0f, 32767.0f));
}

std::int32_t scaled_i32_sample(float x, double factor) {
    if (std::isnan(x)) return 0;
    return platform::saturate_i32(static_cast<double>(std::clamp(x, -1.0f, 1.0f)) * factor);
}

std::vector<float> signed_bytes_to_samples(std::span<const std::uint8_t> bytes) {
    return map_each<float>(bytes, signed_byte_sample);
}

std::vector<float> unsigned_bytes_to_samples(std::span<const std::uint8_t> bytes) {
    return map_each<float>(bytes, unsigned_byte_sample);
}

std::vector<float> gained_f64_samples(std::span<const double> samples, float gain) {
    // Narrowing before the gain fixes where rounding happens; multiplying in double first could
    // change the last bit.
    return map_each<float>(samples, [gain](double s) { return static_cast<float>(s) * gain; });
}

std::vector<std::int16_t> rounded_i16_samples(std::span<const float> samples, float gain) {
    return map_each<std::int16_t>(samples, [gain](float s) { return rounded_i16_sample(s, gain); });
}

std::vector<std::int16_t> clipped_i16_samples(std::span<const float> samples) {
    return map_each<std::int16_t>(samples, clipped_i16_sample);
}

std::vector<std::int32_t> scaled_i32_samples(std::span<const float> samples, double factor) {
    return map_each<std::int32_t>(samples,
                                                  [factor](float s) { return scaled_i32_sample(s, factor); });
}

std::vector<std::int16_t> bytes_to_i16_samples(std::span<const std::uint8_t> bytes, std::uint8_t is_signed) {
    return pcm8_to_pcm16(bytes, is_signed != 0);
}

std::vector<float> i32_samples_to_f32(std::span<const std::int32_t> samples) {
    return map_each<float>(samples, i32_sample_to_f32);
}

std::vector<float> i16_samples_to_f32(std::span<const std::int16_t> samples) {
    return map_each<float>(samples, i16_sample_to_f32);
}

std::vector<float> u16_samples_to_f32(std::span<const std::uint16_t> samples) {
    return map_each<float>(samples, u16_sample_to_f32);
}

std::vector<float> f64_to_f32_values(std::span<const double> values) {
    return map_each<float>(values, [](double v) { return static_cast<float>(v); });
}

std::vector<double> f32_to_f64_values(std::span<const float> values) {
    return map_each<double>(values, [](float v) { return static_cast<double>(v); });
}

std::vector<std::int32_t> bytes_to_i32_values(std::span<const std::uint8_t> values) {
    return map_each<std::int32_t>(values, [](std::uint8_t v) { return std::int32_t{v}; });
}

std::vector<std::uint64_t> u32_to_u64_values(std::span<const std::uint32_t> values) {
    return map_each<std::uint64_t>(values, [](std::uint32_t v) { return std::uint64_t{v}; });
}

std::vector<ControllerEvent> controller_events(std::span<const std::pair<std::uint8_t, std::uint8_t>> pairs) {
    return map_each<ControllerEvent>(pairs, [](const auto& p) {
        // The mask drops the top bit instead of limiting the value, so 200 becomes 72, not 127.
        return ControllerEvent{0, 0, static_cast<std::uint8_t>(p.first & 0x7F), static_cast<std::uint8_t>(p.second & 0x7F)};
    });
}

}  // namespace tovu::seqhelp
