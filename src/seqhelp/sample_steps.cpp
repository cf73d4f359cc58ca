/*
 * Computes curves, level summaries, reduced sample lists and harmonic frames, each into a fresh
 * vector. Several functions take an index range a..b, so a caller can produce a long result in
 * pieces and join them in order. The two curve functions include b, while the resampling, RMS and
 * down-mix steps stop before it.
 */
#include "seqhelp/sample_steps.h"

#include <algorithm>
#include <cmath>

namespace tovu::seqhelp {

std::vector<double> log_spaced_frequencies(double top, std::int64_t a, std::int64_t b) {
    std::vector<double> out;
    // Index 0 gives 40 and index 12 gives top, with equal ratios between; top 640 gives 160 at
    // index 6.
    for (std::int64_t i = a; i <= b; ++i) out.push_back(40.0 * std::pow(top / 40.0, static_cast<double>(i) / 12.0));
    return out;
}

std::vector<std::pair<float, float>> quadratic_curve_points(float k, std::int64_t a, std::int64_t b) {
    std::vector<std::pair<float, float>> out;
    for (std::int64_t i = a; i <= b; ++i) {
        const float t = static_cast<float>(i) / 6.0f;
        out.emplace_back(t, k * t * t);
    }
    return out;
}

std::vector<float> resample_to_64_points(std::span<const float> values, std::size_t n, std::size_t a, std::size_t b) {
    std::vector<float> out;
    // Multiplying before the division spreads the picks to both ends: with n = 128, index 1 reads
    // 2 and index 63 reads 127. It needs n of at least 1 and no larger than the list.
    for (std::size_t i = a; i < b; ++i) out.push_back(values[i * (n - 1) / 63]);
    return out;
}

std::vector<float> block_rms(std::span<const float> samples, std::size_t n, std::size_t a, std::size_t b) {
    std::vector<float> out;
    for (std::size_t j = a; j < b; ++j) {
        // Both ends are held to the size, so a last block may be short: 10 samples with n = 4 make
        // block 2 cover 8..10, and its mean divides by 2.
        const std::size_t from = std::min(j * n, samples.size()), to = std::min((j + 1) * n, samples.size());
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        out.push_back(to > from ? static_cast<float>(std::sqrt(sum / static_cast<double>(to - from))) : 0.0f);
    }
    return out;
}

std::vector<float> downmix_every_fourth_frame(std::span<const float> stereo, std::size_t a, std::size_t b) {
    std::vector<float> out;
    // Four frames of two channels make a stride of 8; the + 1 in the bound makes sure the right
    // sample exists too.
    for (std::size_t k = a; k < b && 8 * k + 1 < stereo.size(); ++k) out.push_back((stereo[8 * k] + stereo[8 * k + 1]) * 0.5f);
    return out;
}

std::vector<std::int16_t> pcm8_to_pcm16(std::span<const std::uint8_t> samples, bool is_signed) {
    std::vector<std::int16_t> out;
    out.reserve(samples.size());
    for (std::uint8_t s : samples) {
        const int v = is_signed ? static_cast<int>(static_cast<std::int8_t>(s)) : static_cast<int>(s) - 128;
        out.push_back(static_cast<std::int16_t>(v * 256));
    }
    return out;
}

std::vector<std::vector<float>> harmonic_frames_scaled(std::span<const std::uint32_t> counts,
                                                       const HarmonicTable& table, float scale) {
    std::vector<std::vector<float>> out;
    const std::size_t size = table.sine.size();
    for (std::uint32_t count : counts) {
        std::vector<float> frame(2048, 0.0f);
        // 32 is the last index of the amplitude table, so higher counts give the same frame as 32.
        const std::uint32_t top = std::min<std::uint32_t>(count, 32);
        // A sine table shorter than 2048 leaves the frame at zero, which keeps one frame per count
        // and the wrapped index in bounds.
        if (size >= 2048)
            for (std::size_t i = 0; i < 2048; ++i) {
                float sum = 0.0f;
                for (std::uint32_t k = 1; k <= top; ++k) sum += table.amplitudes[k] * table.sine[(k * i) % 2048];
                frame[i] = sum / scale;
            }
        out.push_back(std::move(frame));
    }
    return out;
}

}  // namespace tovu::seqhelp
