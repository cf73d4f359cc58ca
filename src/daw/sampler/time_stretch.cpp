/*
 * Overlapping windowed grains are laid down at a fixed output hop while the point they are read
 * from moves through the input at a pace set by the factor, and each grain after the first is
 * nudged to where it best continues the one before. Linear interpolation reads a buffer faster or
 * slower, moving length and pitch together. The pitch shift chains the two so that their length
 * changes cancel. No state is kept between calls.
 */
#include "daw/sampler/time_stretch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "daw/sampler/buffer_kernels.h"

namespace tovu::daw {
namespace {

constexpr std::size_t kGrain = 2048;
constexpr std::size_t kTimeStretchHop = 512;
constexpr std::size_t kRadius = 384;

// Zero, negative and NaN inputs all give 0, since converting a negative or NaN double to an
// unsigned integer is undefined.
std::size_t to_index(double x) { return x > 0 ? static_cast<std::size_t>(x) : 0; }

}  // namespace

std::vector<float> time_stretch(std::span<const float> in, double factor) {
    // From here on there are at least 4096 frames, so subtracting a grain from the frame count
    // below cannot wrap.
    if (in.size() < 8192 || std::fabs(factor - 1.0) < 0.0001) return std::vector<float>(in.begin(), in.end());
    if (!(factor > 0)) return {};
    factor = std::min(factor, 16.0);
    const std::size_t f = in.size() / 2;
    const std::size_t c = std::min(to_index(std::floor(static_cast<double>(f) * factor)), kMaxStretchFrames);
    // The last grain starts before frame c but runs a full grain on, hence the spare room.
    std::vector<float> acc(2 * (c + kGrain), 0.0f), weight(c + kGrain, 0.0f);
    std::array<float, kGrain> w;
    for (std::size_t j = 0; j < kGrain; ++j)
        w[j] = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * static_cast<float>(j) / static_cast<float>(kGrain));
    const std::vector<float> m = quarter_rate_mono(in, 0, in.size() / 8);
    const std::size_t last = f - kGrain;
    const double in_hop = static_cast<double>(kTimeStretchHop) / factor;
    std::size_t prev = 0;
    for (std::size_t u = 0, o = 0; o < c; ++u, o += kTimeStretchHop) {
        // With factor 2 the input hop is 256 frames, so grain 4 lands at output frame 2048 and is
        // read from around input frame 1024.
        const std::size_t g = to_index(std::floor(static_cast<double>(u) * in_hop));
        std::size_t p = std::min(last, g);
        if (u > 0) {
            // The input that would naturally follow the previous grain; the candidate most like it
            // joins without a phase jump.
            const std::size_t r = std::min(last, prev + kTimeStretchHop);
            const std::size_t first = g > kRadius ? g - kRadius : 0;
            // Near the input's end first can pass end; the search is then skipped and p stays at
            // last.
            const std::size_t end = std::min(last, g + kRadius);
            float best = -3.4028235e38f;
            for (std::size_t cand = first; cand <= end; cand += 4) {
                float score = 0.0f;
                const std::size_t a = cand / 4, b = r / 4;
                for (std::size_t k = 0; k < 512; k += 2) {
                    const float x = a + k < m.size() ? m[a + k] : 0.0f;
                    const float y = b + k < m.size() ? m[b + k] : 0.0f;
                    score += x * y;
                }
                if (score > best) {
                    best = score;
                    p = cand;
                }
            }
        }
        prev = p;
        float* dst = acc.data() + 2 * o;
        const float* src = in.data() + 2 * p;
        for (std::size_t j = 0; j < kGrain; ++j) {
            dst[2 * j] += src[2 * j] * w[j];
            dst[2 * j + 1] += src[2 * j + 1] * w[j];
            weight[o + j] += w[j];
        }
    }
    std::vector<float> out(2 * c);
    for (std::size_t i = 0; i < c; ++i) {
        // Dividing by the summed windows evens out the edges, where fewer grains overlap; frame 0,
        // where the window is 0, comes out silent.
        const float gain = weight[i] > 0.001f ? 1.0f / weight[i] : 0.0f;
        out[2 * i] = acc[2 * i] * gain;
        out[2 * i + 1] = acc[2 * i + 1] * gain;
    }
    return out;
}

std::vector<float> resample_by_ratio(std::span<const float> in, double ratio) {
    if (in.size() < 4) return std::vector<float>(in.begin(), in.end());
    if (!(ratio > 0)) return {};
    ratio = std::max(ratio, 1.0 / 16.0);
    const std::size_t f = in.size() / 2;
    // Five frames at ratio 2 give floor(4 / 2) = 2 frames, read at 0 and 2.
    const std::size_t n = std::min(to_index(std::floor(std::max(0.0, static_cast<double>(f - 1) / ratio))), kMaxStretchFrames);
    std::vector<float> out(2 * n);
    for (std::size_t j = 0; j < n; ++j) {
        const double h = static_cast<double>(j) * ratio;
        const std::size_t a = std::min(to_index(std::floor(h)), f - 1);
        const std::size_t b = std::min(a + 1, f - 1);
        const float t = static_cast<float>(h - static_cast<double>(a));
        out[2 * j] = in[2 * a] + (in[2 * b] - in[2 * a]) * t;
        out[2 * j + 1] = in[2 * a + 1] + (in[2 * b + 1] - in[2 * a + 1]) * t;
    }
    return out;
}

std::vector<float> pitch_shift_semitones(std::span<const float> in, double semitones) {
    if (std::fabs(semitones) < 0.001) return std::vector<float>(in.begin(), in.end());
    if (std::isnan(semitones)) return {};
    // These bounds keep r within 1/16 to 16, the range both steps accept, so neither clamps it
    // differently from the other.
    semitones = std::clamp(semitones, -48.0, 48.0);
    // Twelve semitones give r = 2: twice the length at the old pitch, then read at double speed
    // for about the old length an octave up.
    const double r = std::exp2(semitones / 12.0);
    const std::vector<float> stretched = time_stretch(in, r);
    return resample_by_ratio(stretched, r);
}

std::vector<float> stretch_and_shift(std::span<const float> in, double factor, double semitones) {
    const std::vector<float> shifted = pitch_shift_semitones(in, semitones);
    return time_stretch(shifted, factor);
}

}  // namespace tovu::daw
