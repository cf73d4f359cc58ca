/*
 * Builds finished tables from raw single cycles and reads them back at a position and phase. The
 * build goes one way: pick the frames, bring them to 2048 samples, take out each mean, divide by
 * one common peak, then transform each frame once and cut nine band-limited copies from its
 * spectrum. Reading blends two neighbouring frames and touches those copies only, never the
 * transform. The splitting, cutting and spectral helpers return plain frames, which must pass
 * through the builder before they can be read. Nothing is kept between calls.
 */
#include "daw/wavetable/wavetable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "daw/dsp/fft.h"
#include "seqhelp/partial_spectra.h"

namespace tovu::daw {
namespace {

constexpr std::size_t kWavetableN = kWavetableFrameSize;

inline float wavetable_clamp_unit(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Index of a sample in a 2048-sample cycle and the fraction past it; the
// phase may be any finite number.
inline std::size_t cycle_index(float phase, float& frac) {
    const float x = phase * static_cast<float>(kWavetableN);
    const float fl = std::floor(x);
    frac = x - fl;
    // fmod keeps the sign, so the mask below does the wrapping of negative phases: phase -0.25
    // gives fl = -512, and -512 & 2047 = 1536. The mask is a valid modulo only while kWavetableN
    // is a power of two.
    const auto i = static_cast<std::int64_t>(std::fmod(fl, static_cast<float>(kWavetableN)));
    return static_cast<std::size_t>(i & static_cast<std::int64_t>(kWavetableN - 1));
}

inline float read_cycle(const WavetableFrame& f, std::size_t i0, float t) {
    const float a = f[i0];
    // Sample 2047 is followed by sample 0, so the cycle closes on itself.
    const float b = f[(i0 + 1) & (kWavetableN - 1)];
    return a + (b - a) * t;
}

}  // namespace

// A cubic in Horner form through the two inner points: t = 0 gives p1 and t = 1 gives p2, with
// slope (p2 - p0) / 2 at p1. Neighbouring pieces therefore join without a step or a kink.
float catmull_rom(float p0, float p1, float p2, float p3, float t) {
    const float a3 = 1.5f * (p1 - p2) + 0.5f * (p3 - p0);
    const float a2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
    const float a1 = 0.5f * (p2 - p0);
    return ((a3 * t + a2) * t + a1) * t + p1;
}

WavetableFrame resample_cycle(std::span<const float> cycle, std::size_t target) {
    const std::size_t len = cycle.size();
    if (len == target) return WavetableFrame(cycle.begin(), cycle.end());
    WavetableFrame out(target, 0.0f);
    if (len == 0) return out;
    const auto L = static_cast<std::int64_t>(len);
    // The second modulo is for k - 1 = -1, where % alone would stay negative; the index becomes
    // len - 1.
    auto at = [&](std::int64_t i) { return cycle[static_cast<std::size_t>(((i % L) + L) % L)]; };
    for (std::size_t i = 0; i < target; ++i) {
        // Going from 1024 to 2048 samples, i = 2047 lands on x = 1023.5 and reads samples 1022,
        // 1023, 0 and 1.
        const float x = static_cast<float>(i) * static_cast<float>(len) / static_cast<float>(target);
        const float g = std::floor(x);
        const float t = x - g;
        const auto k = static_cast<std::int64_t>(g);
        out[i] = catmull_rom(at(k - 1), at(k), at(k + 1), at(k + 2), t);
    }
    return out;
}

std::vector<WavetableFrame> split_into_frames(std::span<const float> samples,
                                              std::size_t frame_length) {
    std::vector<WavetableFrame> out;
    // With a zero length the loop would never advance.
    if (frame_length == 0) return out;
    for (std::size_t k = 0; k + frame_length <= samples.size(); k += frame_length)
        out.emplace_back(samples.begin() + static_cast<std::ptrdiff_t>(k),
                         samples.begin() + static_cast<std::ptrdiff_t>(k + frame_length));
    return out;
}

std::vector<WavetableFrame> thin_frames(std::span<const WavetableFrame> frames, std::size_t from,
                                        std::size_t to) {
    std::vector<WavetableFrame> out;
    if (frames.empty()) return out;
    const std::size_t n = frames.size();
    // For 100 frames, k = 1, 2 and 63 pick frames 1, 3 and 99. k must stay at 63 or below, or the
    // index can pass the last frame.
    for (std::size_t k = from; k < to; ++k) out.push_back(frames[k * (n - 1) / 63]);
    return out;
}

std::variant<Wavetable, std::string> wavetable_from_samples(
    std::span<const WavetableFrame> input, std::string name) {
    std::vector<WavetableFrame> kept;
    for (const auto& f : input)
        if (f.size() > 3) kept.push_back(f);
    if (kept.empty()) return std::string("no frames");
    // Thinning comes first so that at most 64 frames are resampled and transformed.
    if (kept.size() > kWavetableMaxFrames) kept = thin_frames(kept, 0, kWavetableMaxFrames);
    Wavetable table;
    table.name = std::move(name);
    for (auto& f : kept) {
        // A sample that is not a number would spread through the transform
        // into every copy of the frame: it is read as silence.
        for (float& s : f)
            if (!std::isfinite(s)) s = 0.0f;
        // Samples near the float range overflow in the resampler and the
        // mean removal; the table is normalised at the end anyway, so such
        // a frame is brought down first (ordinary frames are left as read).
        float frame_peak = 0.0f;
        for (float s : f) frame_peak = std::max(frame_peak, std::fabs(s));
        if (frame_peak > 1e30f)
            for (float& s : f) s = static_cast<float>(static_cast<double>(s) / frame_peak);
        table.frames.push_back(f.size() == kWavetableN ? std::move(f) : resample_cycle(f, kWavetableN));
    }
    float peak = 0.0f;
    for (auto& f : table.frames) {
        double sum = 0.0;
        for (float s : f) sum += s;
        // Each frame loses its own mean, summed in double to limit rounding over 2048 additions.
        // This has to precede the peak, because removing an offset changes the largest sample.
        const auto mean = static_cast<float>(sum / static_cast<double>(kWavetableN));
        for (float& s : f) {
            s -= mean;
            peak = std::max(peak, std::fabs(s));
        }
    }
    // Checked before the division, which would otherwise raise rounding noise to full scale or
    // divide by zero.
    if (!(peak >= 1e-6f)) return std::string("the table is silent");
    // One peak for the whole table keeps the loudness between frames: peaks of 0.5 and 0.25 become
    // 1.0 and 0.5.
    for (auto& f : table.frames)
        for (float& s : f) s /= peak;
    std::vector<float> re(kWavetableN), im(kWavetableN), lre(kWavetableN), lim(kWavetableN);
    table.mips.reserve(table.frames.size() * kWavetableLevels);
    for (const auto& f : table.frames) {
        std::copy(f.begin(), f.end(), re.begin());
        std::fill(im.begin(), im.end(), 0.0f);
        // One forward transform per frame serves all nine levels.
        fft_radix2(re, im, false);
        // Levels are appended in order within each frame, which is the layout mip() computes its
        // index from.
        for (unsigned h_limit : kWavetableLevelHarmonics) {
            // Harmonic k lives in bins k and 2048 - k. The cap keeps the pair clear of bin 1024,
            // which is its own mirror.
            const std::size_t h = std::min<std::size_t>(h_limit, 1023);
            std::fill(lre.begin(), lre.end(), 0.0f);
            std::fill(lim.begin(), lim.end(), 0.0f);
            for (std::size_t k = 1; k <= h; ++k) {
                lre[k] = re[k];
                lim[k] = im[k];
                // A real signal needs both mirror bins. With one missing, the harmonic would come
                // back at half strength, with the rest in lim. Bin 0 is left at zero, so the
                // copies carry no DC.
                lre[kWavetableN - k] = re[kWavetableN - k];
                lim[kWavetableN - k] = im[kWavetableN - k];
            }
            fft_radix2(lre, lim, true);
            table.mips.push_back(lre);
        }
    }
    return table;
}

float wavetable_read(const Wavetable& table, float position, std::size_t level, float phase) {
    if (table.frames.empty() || !std::isfinite(phase)) return 0.0f;
    const std::size_t frames = table.frames.size();
    std::size_t k = 0;
    float blend = 0.0f;
    if (frames > 1) {
        const float p = static_cast<float>(frames - 1) * wavetable_clamp_unit(position);
        // The limit of frames - 2 keeps k + 1 valid at the far end: with 4 frames, position 1
        // gives p = 3, k = 2 and blend = 1, which is frame 3 alone. Position 0.5 gives k = 1 and
        // blend 0.5.
        k = std::min(static_cast<std::size_t>(p), frames - 2);
        blend = p - static_cast<float>(k);
    }
    level = std::min<std::size_t>(level, kWavetableLevels - 1);
    float t = 0.0f;
    const std::size_t i0 = cycle_index(phase, t);
    const float a = read_cycle(table.mip(k, level), i0, t);
    if (blend > 0.0f) {
        const float b = read_cycle(table.mip(k + 1, level), i0, t);
        return a + blend * (b - a);
    }
    return a;
}

float wavetable_lookup(const Wavetable& table, float position, float phase) {
    return wavetable_read(table, position, 0, phase);
}

float knee_warp(float p, float w) {
    // The negated test also sends a NaN warp down the unchanged path.
    if (!(w >= 0.001f)) return p;
    const float q = 0.5f - 0.45f * w;
    // Two straight lines meeting at (q, 0.5). For w = 0.5, q is 0.275, so p = 0.1375 reads phase
    // 0.25. w is expected in 0..1; q would reach zero a little above that.
    return p < q ? 0.5f * p / q : 0.5f + 0.5f * (p - q) / (1.0f - q);
}

std::vector<float> wavetable_cycle(const Wavetable& table, float position, std::size_t n) {
    std::vector<float> out;
    out.reserve(n);
    seqhelp::wavetable_cycle_at([&table](float p, float phase) { return wavetable_lookup(table, p, phase); },
                                position, n, 0, n, out);
    return out;
}

std::vector<float> wavetable_cycle_warped(const Wavetable& table, float position, float warp,
                                          std::size_t n) {
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = wavetable_lookup(
            table, position, knee_warp(static_cast<float>(i) / static_cast<float>(n), warp));
    return out;
}

std::vector<WavetableFrame> spectral_frames(std::span<const double> numbers) {
    // An odd last number is ignored.
    const std::size_t h_count = numbers.size() / 2;
    std::vector<WavetableFrame> frames(16, WavetableFrame(kWavetableN, 0.0f));
    constexpr double kTwoPi = 6.283185307179586476925286766559;
    for (std::size_t f = 0; f < 16; ++f) {
        const double x = static_cast<double>(f) / 15.0;
        for (std::size_t n = 0; n < kWavetableN; ++n) {
            double sum = 0.0;
            for (std::size_t h = 0; h < h_count; ++h) {
                // With numbers {1, 0, 0, 0.5}, H is 2: frame 0 is a plain fundamental, frame 15
                // only harmonic 2 at 0.5. The sum is not scaled here; the builder does that.
                const double a = (1.0 - x) * numbers[h] + x * numbers[h + h_count];
                if (a != 0.0)
                    sum += a * std::sin(kTwoPi * static_cast<double>((h + 1) * n) / 2048.0);
            }
            frames[f][n] = static_cast<float>(sum);
        }
    }
    return frames;
}

WavetableFrame cut_cycle(std::span<const float> audio, double start, double period) {
    WavetableFrame out(kWavetableN, 0.0f);
    if (audio.empty()) return out;
    const auto last = static_cast<std::int64_t>(audio.size()) - 1;
    auto at = [&](double i) {
        // Reads beyond either end repeat the edge sample, so a cycle cut near the end of the audio
        // stays within the buffer.
        const double c = std::isfinite(i) ? std::clamp(i, 0.0, static_cast<double>(last)) : 0.0;
        return audio[static_cast<std::size_t>(c)];
    };
    for (std::size_t i = 0; i < kWavetableN; ++i) {
        const double p = start + static_cast<double>(i) * period / 2048.0;
        const double g = std::floor(p);
        const auto t = static_cast<float>(p - g);
        out[i] = catmull_rom(at(g - 1), at(g), at(g + 1), at(g + 2), t);
    }
    return out;
}

}  // namespace tovu::daw
