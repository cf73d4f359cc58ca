// Conversions between float samples and the integer codes of audio files.
//
// Float samples to integer codes: clamped to -1..1, scaled by the full-scale
// value (32,767 or 8,388,607) and cut toward zero; NaN gives 0. No dither.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tovu::daw {

inline std::int32_t sample_to_int(float s, int bits) {
    if (std::isnan(s)) return 0;
    const float c = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
    if (bits == 24) return static_cast<std::int32_t>(static_cast<double>(c) * 8388607.0);
    double v = static_cast<double>(c) * 32767.0;
    if (v < -32768.0) v = -32768.0;
    return static_cast<std::int32_t>(v);
}

// sample_to_int(in[k], 16) for each of n values, eight at a time, as the
// little-endian bytes of a 16-bit WAV file's data (2 n bytes).
void samples_to_pcm16(const float* in, std::size_t n, std::uint8_t* out);

// One little-endian WAV sample to float: PCM (format 1) of 8, 16, 24 or 32
// bits scaled to -1..1, IEEE float (format 3) of 32 or 64 bits as stored.
inline float wav_sample_to_float(const unsigned char* p, std::uint16_t format, std::uint16_t bits) {
    if (format == 3) {
        if (bits == 32) {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
        double d;
        std::memcpy(&d, p, 8);
        return static_cast<float>(d);
    }
    switch (bits) {
        case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16: return static_cast<float>(static_cast<std::int16_t>(p[0] | (p[1] << 8))) / 32768.0f;
        case 24: {
            const auto v = static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8) |
                                                     (static_cast<std::uint32_t>(p[1]) << 16) |
                                                     (static_cast<std::uint32_t>(p[2]) << 24));
            return static_cast<float>(v >> 8) / 8388608.0f;
        }
        default: {
            const auto v = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
            return static_cast<float>(v) / 2147483648.0f;
        }
    }
}

}  // namespace tovu::daw
