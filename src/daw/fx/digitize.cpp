/*
 * Degrades a stereo block frame by frame through seven stages in a fixed order, each blended in by
 * an amount that glides towards the target band_mix derives from the settings. The voicing,
 * crusher, ring, glitch and comb stages work on single samples. The two spectral stages share one
 * overlapped transform: process fills an input ring and plays an output ring, and every 128 frames
 * hop turns the last 512 inputs into new output. The rings, glitch buffer and comb lines advance
 * on every frame, even with their stage off, so a stage that comes in finds current history.
 */
#include "daw/fx/digitize.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "daw/dsp/safe_sample.h"
#include "daw/dsp/svf.h"
#include "daw/fx/sample_count.h"
#include "daw/param.h"

namespace tovu::daw {
namespace {

// Indexes both kNames and p_: set_param stores a value at the index where its name is found, so
// the three orders must stay the same.
enum {
    kTransform, kCharacter, kBand, kCodec, kRobot, kDigitizeBits, kDigitizeRate, kDigitizeRing, kRingHz, kGlitch, kGlitchLen, kComb, kCombHz,
    kNoise, kSeed, kMix, kOut
};

constexpr std::string_view kNames[17] = {"transform", "character", "band",    "codec",      "robot", "bits",
                                         "rate",      "ring",      "ring hz", "glitch",     "glitch len",
                                         "comb",      "comb hz",   "noise",   "seed",       "mix",   "out"};

// hp, lp and peak are frequencies in hertz; drive multiplies the signal ahead of the tanh.
struct Voicing {
    float hp, lp, peak, peak_amount, drive, makeup_db, noise;
};
// The character setting picks the row. Row 0 has almost no colour, and band_mix sends its stage
// amount to 0, so it is heard only while the stage glides out.
constexpr Voicing kVoicings[5] = {
    {20, 20000, 1000, 0, 1, 0, 0},          {300, 3400, 1500, 0.4f, 1.6f, 5, 0.004f},
    {480, 2700, 1200, 0.8f, 6, 3, 0.02f},   {130, 4500, 900, 0.3f, 1.3f, 3, 0.012f},
    {560, 4200, 1800, 2.2f, 4, 2, 0.003f},
};

constexpr std::uint64_t kG = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kC = 0xC2B2AE3D27D4EB4Full;

// Hashes z to a number in [0, 1): the top 24 bits of the product, which a float holds exactly,
// scaled by 2^-24. The same z gives the same draw, so patterns repeat for a given seed and
// counter.
float u(std::uint64_t z) { return static_cast<float>(((z ^ (z >> 31)) * 0xBF58476D1CE4E5B9ull) >> 40) * (1.0f / 16777216.0f); }

float smooth_step(float x) {
    const float y = std::clamp(x, 0.0f, 1.0f);
    return 3.0f * y * y - 2.0f * y * y * y;
}

struct Coeffs {
    float a1, a2, a3, k;
};

// The upper clamp at 0.45 of the sample rate keeps the tangent away from its pole at half the
// rate.
Coeffs coeffs(float f, float fs, float k) {
    const float g = std::tan(std::numbers::pi_v<float> * std::clamp(f, 10.0f, 0.45f * fs) / fs);
    const float a1 = 1.0f / (1.0f + g * (g + k));
    return {a1, g * a1, g * g * a1, k};
}

struct Out {
    float lp, bp, hp;
};

// Runs one filter step on the state pair s[0], s[1]; the high-pass is what remains of x after the
// other two outputs.
Out svf(float* s, float x, const Coeffs& c) {
    const SvfStageOut o = svf_stage(s[0], s[1], x, c.a1, c.a2, c.a3);
    return {o.lp, o.bp, x - c.k * o.bp - o.lp};
}


}  // namespace

// The lowest comb pitch is 60 Hz, and the right channel is 1.3% longer, so a line of sample_rate /
// 40 holds the longest delay: at 48000, about 810 of 1200 frames.
Digitize::Digitize(float sample_rate)
    : comb_{delay_line_holding(sample_rate / 40.0f, 8), delay_line_holding(sample_rate / 40.0f, 8)},
      sample_rate_(sample_rate) {
    constexpr double two_pi = 2.0 * std::numbers::pi;
    // Half a turn is enough, since the butterflies index k * stride, which stays below 256.
    for (std::size_t k = 0; k < 256; ++k) {
        cos_[k] = static_cast<float>(std::cos(two_pi * static_cast<double>(k) / 512.0));
        sin_[k] = static_cast<float>(std::sin(two_pi * static_cast<double>(k) / 512.0));
    }
    for (std::size_t k = 0; k < kFft; ++k) {
        std::uint16_t r = 0;
        // Reverses the nine bits of k, so 1 becomes 256 and 3 becomes 384.
        for (int b = 0; b < 9; ++b) r = static_cast<std::uint16_t>(r | (((k >> b) & 1u) << (8 - b)));
        bitrev_[k] = r;
        window_[k] = static_cast<float>(0.5 - 0.5 * std::cos(two_pi * static_cast<double>(k) / 512.0));
    }
    // Room for two of the longest slices of 0.3 seconds. The floor of 256 leaves half the buffer
    // at 128 or more, so the 64 frame minimum slice in process still fits.
    const std::size_t g = std::max<std::size_t>(saturating_count(std::floor(0.6f * std::min(sample_rate, 192000.0f))), 256);
    glitch_[0].assign(g, 0.0f);
    glitch_[1].assign(g, 0.0f);
}

void Digitize::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    for (std::size_t i = 0; i < 17; ++i)
        if (kNames[i] == name) p_[i] = clamp01(value);
}

float Digitize::param_by_name(std::string_view name) const {
    for (std::size_t i : {kBand, kDigitizeBits, kDigitizeRate, kDigitizeRing, kComb, kSeed})
        if (kNames[i] == name) return p_[i];
    return 0.0f;
}

std::vector<float> Digitize::meters() const { return std::vector<float>(amount_, amount_ + 7); }

// The transform setting opens each stage over its own range, times that stage's level setting. At
// transform 0.5 with codec 0.6, the codec target is 0.6 * smooth_step(0.636), about 0.42, while
// robot and glitch are still 0. The crusher has no level of its own; process scales its bits and
// rate instead.
std::array<float, 7> Digitize::band_mix() const {
    const float t = p_[kTransform];
    // A character of exactly 1 gives 5, one past the last row, hence the cap.
    const unsigned row = std::min(static_cast<unsigned>(std::floor(5.0f * p_[kCharacter])), 4u);
    return {row == 0 ? 0.0f : p_[kBand] * smooth_step(t / 0.3f),
            p_[kCodec] * smooth_step((t - 0.15f) / 0.55f),
            p_[kRobot] * smooth_step(2.0f * (t - 0.5f)),
            smooth_step((t - 0.35f) / 0.55f),
            p_[kDigitizeRing] * smooth_step(2.0f * (t - 0.5f)),
            p_[kGlitch] * smooth_step((t - 0.6f) / 0.4f),
            p_[kComb] * smooth_step((t - 0.25f) / 0.55f)};
}

void Digitize::fft(float* re, float* im, bool inverse) const {
    for (std::size_t k = 0; k < kFft; ++k) {
        const std::size_t r = bitrev_[k];
        // Swapping only when k < r exchanges each pair once; without the test the second visit
        // would undo it.
        if (k < r) {
            std::swap(re[k], re[r]);
            std::swap(im[k], im[r]);
        }
    }
    // Radix-2 butterflies over doubling sizes; the inverse differs only in the sign of the sine
    // and in the final scaling.
    for (std::size_t size = 2; size <= kFft; size *= 2) {
        const std::size_t half = size / 2, stride = kFft / size;
        for (std::size_t start = 0; start < kFft; start += size) {
            for (std::size_t k = 0; k < half; ++k) {
                const float c = cos_[k * stride];
                const float s = inverse ? sin_[k * stride] : -sin_[k * stride];
                const std::size_t a = start + k, b = a + half;
                const float tr = re[b] * c - im[b] * s;
                const float ti = re[b] * s + im[b] * c;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
    if (inverse) {
        constexpr float scale = 1.0f / 512.0f;
        for (std::size_t k = 0; k < kFft; ++k) {
            re[k] *= scale;
            im[k] *= scale;
        }
    }
}

// i is the oldest input position and also the next output position to be played. Each hop adds to
// the 384 frames that earlier hops began and starts the last 128 anew.
void Digitize::hop(std::size_t i, float a2, float a3) {
    if (!(a2 > 0.0f) && !(a3 > 0.0f)) {
        // Clears only the newest quarter, so the tails of earlier hops still play out and no stale
        // output comes round again.
        for (std::size_t k = 384; k < kFft; ++k) out_[0][(i + k) % kFft] = out_[1][(i + k) % kFft] = 0.0f;
        return;
    }
    const std::uint64_t s = static_cast<std::uint64_t>(static_cast<std::uint32_t>(1000.0f * p_[kSeed]));
    const std::uint64_t h = ++hop_number_;
    // One draw for both channels decides whether this hop freezes: at a2 = 1, about 30% of hops
    // do.
    const float q = u(((s ^ 0x51ull) * kC) ^ (h * kG));
    const float bw = 0.55f * a2;
    // First bin of the codec's fade-out, which takes 12 bins: 256 when a2 is near 0, about 56 at
    // a2 = 1.
    const float top = std::max((1.0f - 0.78f * a2) * 256.0f, 12.0f);
    const float step_db = 13.0f * a2;
    const bool hold = 0.3f * a2 > q;
    for (int ch = 0; ch < 2; ++ch) {
        for (std::size_t k = 0; k < kFft; ++k) {
            re_[k] = in_[ch][(i + k) % kFft] * window_[k];
            im_[k] = 0.0f;
        }
        fft(re_.data(), im_.data(), false);
        for (std::size_t j = 0; j <= 256; ++j) {
            const float m = std::sqrt(re_[j] * re_[j] + im_[j] * im_[j]);
            // The phase as a unit vector, kept apart so that the magnitude can be changed alone; a
            // near-empty bin gets phase 0 instead of a division by almost zero.
            const float ur = m > 1e-12f ? re_[j] / m : 1.0f;
            const float ui = m > 1e-12f ? im_[j] / m : 0.0f;
            float mag = m;
            if (a2 > 0.0f) {
                const float jf = static_cast<float>(j);
                float d = m;
                if (jf > top) d *= std::max(0.0f, 1.0f - (jf - top) / 12.0f);
                // Rounds the level to whole steps in decibels: with 13 dB steps, -20 dB becomes
                // -26 dB. The test on d keeps the logarithm off zero.
                if (step_db > 0.3f && d > 1e-9f)
                    d = std::pow(10.0f, std::round(20.0f * std::log10(d) / step_db) * step_db / 20.0f);
                if (hold) {
                    // A frozen bin repeats its stored magnitude under the current phase, and the
                    // memory stays as it was.
                    mag = memory_[ch][j];
                } else {
                    const float r = u((h * 0x316B3A0FA4F9B893ull + j * kG) ^ (s * kC));
                    // Higher bins drop more often: at a2 = 1, from about 14% at bin 0 to 55% at
                    // bin 256. The draw does not depend on the channel, so both lose the same
                    // bins.
                    const bool dropped = r < (0.25f + 0.75f * jf / 256.0f) * bw;
                    // The memory share smears magnitudes over time, so a dropped bin fades rather
                    // than cutting off.
                    mag = memory_[ch][j] * bw + (dropped ? 0.0f : d) * (1.0f - bw);
                    memory_[ch][j] = mag;
                }
            }
            float br = mag * ur, bi = mag * ui;
            if (a3 > 0.0f) {
                // Replaces the phase by zero with alternating signs. The alternation shifts the
                // result by 256 samples, putting the pulse at the window's centre instead of its
                // edges, where the window is zero.
                br = (j % 2 ? -mag : mag) * a3 + br * (1.0f - a3);
                bi *= 1.0f - a3;
            }
            re_[j] = br;
            im_[j] = bi;
            // Mirrors the conjugate so that the inverse comes out real; bins 0 and 256 are their
            // own mirrors.
            if (j >= 1 && j <= 255) {
                re_[kFft - j] = br;
                im_[kFft - j] = -bi;
            }
        }
        fft(re_.data(), im_.data(), true);
        for (std::size_t k = 0; k < kFft; ++k) {
            // The window is applied twice, and its square summed over four overlapping hops is
            // 1.5.
            const float v = re_[k] * window_[k] / 1.5f;
            float& o = out_[ch][(i + k) % kFft];
            // The last 128 positions hold output already played, so they are overwritten, not
            // added to.
            o = k < 384 ? o + v : v;
            if (!std::isfinite(o)) o = 0.0f;
        }
    }
}

void Digitize::process(std::span<float> block) {
    const float fs = sample_rate_;
    const std::array<float, 7> target = band_mix();
    // A one-pole glide with a time constant of 20 ms.
    const float c = 1.0f - std::exp(-1.0f / (0.02f * fs));
    const Voicing& vo = kVoicings[std::min(static_cast<unsigned>(std::floor(5.0f * p_[kCharacter])), 4u)];
    const Coeffs hp = coeffs(vo.hp, fs, 1.3f), lp = coeffs(vo.lp, fs, 1.3f), pk = coeffs(vo.peak, fs, 0.35f);
    const float makeup = std::pow(10.0f, vo.makeup_db / 20.0f);
    // An out setting of 0.5 is unity, and the ends are 12 dB down and up.
    const float out_gain = std::pow(10.0f, (p_[kOut] - 0.5f) * 24.0f / 20.0f);
    // The ring runs from 30 to 1920 Hz, the comb from 60 to 1920 Hz.
    const float ring_inc = 30.0f * std::exp2(6.0f * p_[kRingHz]) / fs;
    const float comb_hz = 60.0f * std::exp2(5.0f * p_[kCombHz]);
    const float delay[2] = {std::max(fs / comb_hz, 1.0f), std::max(1.013f * fs / comb_hz, 1.0f)};
    const std::size_t glen = glitch_[0].size();
    const float gl = p_[kGlitchLen];
    // From 20 to 300 ms, never under 64 frames nor over half the buffer, so the modulo by slice
    // below never divides by zero.
    const std::size_t slice =
        std::min(std::max<std::size_t>(saturating_count((0.02f + 0.28f * gl * gl) * fs), 64), glen / 2);
    const float noise_amount = (1.6f * p_[kNoise] + 0.2f) * vo.noise;
    const float drive_norm = 1.0f / std::max(std::tanh(vo.drive), 0.3f);
    const std::uint64_t s = static_cast<std::uint64_t>(static_cast<std::uint32_t>(1000.0f * p_[kSeed]));
    const float mix = p_[kMix];
    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        for (int k = 0; k < 7; ++k) {
            // In single precision the glide stalls a few ulps short of its
            // target, above the snap distance; a step that no longer moves
            // the amount snaps it too, so every stage arrives.
            const float next = amount_[k] + (target[k] - amount_[k]) * c;
            amount_[k] = std::fabs(target[k] - next) < 1e-5f || next == amount_[k] ? target[k] : next;
        }
        const float dry[2] = {safe_sample(block[2 * f]), safe_sample(block[2 * f + 1])};
        float v[2] = {dry[0], dry[1]};
        const float peak = std::max(std::fabs(v[0]), std::fabs(v[1]));
        // Rises in roughly 100 frames and falls in roughly 2500; it scales the hiss, which
        // therefore dies away with the input.
        env_ += (peak - env_) * (peak > env_ ? 0.01f : 0.0004f);

        const float a1 = amount_[0];
        if (a1 > 0.0f) {
            // A xorshift generator: from a nonzero state it never reaches zero, where it would
            // stick.
            noise_ ^= noise_ << 13;
            noise_ ^= noise_ >> 17;
            noise_ ^= noise_ << 5;
            const float hiss = std::min(12.0f * env_, 1.0f) *
                               (2.0f * static_cast<float>(noise_) / 4294967296.0f - 1.0f) * noise_amount;
            for (int ch = 0; ch < 2; ++ch) {
                float* st = filt_[ch];
                // Each of the five filter passes has its own state pair in st; the high-pass and
                // low-pass run twice for a steeper band edge.
                float y = svf(st + 0, v[ch], hp).hp;
                y = svf(st + 2, y, lp).lp;
                y = svf(st + 4, y, hp).hp;
                y = svf(st + 6, y, lp).lp;
                y = y + vo.peak_amount * svf(st + 8, y, pk).bp;
                y = std::tanh(vo.drive * y) * drive_norm * makeup + hiss;
                // A slow average of the shaped signal, subtracted to remove its constant offset.
                dc_[ch] += (y - dc_[ch]) * 0.0015f;
                y -= dc_[ch];
                v[ch] = y * a1 + dry[ch] * (1.0f - a1);
            }
        }

        const float a2 = amount_[1], a3 = amount_[2];
        in_[0][ring_] = v[0];
        in_[1][ring_] = v[1];
        // Read before ring_ moves on: what plays here went in 512 frames earlier.
        const float spectral[2] = {out_[0][ring_], out_[1][ring_]};
        ring_ = (ring_ + 1) % kFft;
        // ring_ has already advanced, so hop receives the position of the oldest sample.
        if (++hop_count_ == 128) {
            hop_count_ = 0;
            hop(ring_, a2, a3);
        }
        if (a2 > 0.0f || a3 > 0.0f) {
            // The amounts already shape the spectrum itself, so the delayed signal takes over
            // fully from an amount of 1/6.
            const float m = std::min(6.0f * std::max(a2, a3), 1.0f);
            for (int ch = 0; ch < 2; ++ch) v[ch] = spectral[ch] * m + v[ch] * (1.0f - m);
        }

        const float a4 = amount_[3];
        if (a4 > 0.0f) {
            const float r = p_[kDigitizeRate] * a4, b = p_[kDigitizeBits] * a4;
            // Frames per held sample, from 1 to 31.
            const float every = r * r * 30.0f + 1.0f;
            hold_count_ += 1.0f;
            if (hold_count_ >= every) {
                // Subtracting keeps the fraction, so with r = 0.5 the 8.5 frame period alternates
                // between 9 and 8 frames.
                hold_count_ -= every;
                held_[0] = v[0];
                held_[1] = v[1];
            }
            if (r > 0.001f) {
                v[0] = held_[0];
                v[1] = held_[1];
            }
            if (b > 0.001f) {
                // Steps per unit of amplitude: nearly 2^15 for a tiny b, only 4 at b = 1.
                const float q = std::exp2(15.0f - 13.0f * b);
                for (float& x : v) x = std::round(x * q) / q;
            }
        }

        const float a5 = amount_[4];
        if (a5 > 0.0f) {
            ring_phase_ += ring_inc;
            ring_phase_ -= std::floor(ring_phase_);
            const float sn = std::sin(2.0f * std::numbers::pi_v<float> * ring_phase_);
            for (float& x : v) x = x * (1.0f - a5) + sn * x * a5 * 1.4f;
        }

        const float a6 = amount_[5];
        glitch_[0][glitch_write_] = v[0];
        glitch_[1][glitch_write_] = v[1];
        // A replay under way finishes its slices even after the amount has reached 0.
        if (a6 > 0.0f || glitching_) {
            // A lower glitch length can leave the position beyond the new, shorter slice.
            if (slice_pos_ >= slice) slice_pos_ %= slice;
            // Replays start and end only on slice boundaries, where the fade below is at zero.
            if (slice_pos_ == 0) {
                const std::uint64_t n = ++slice_counter_;
                const float r = u((n * kG) ^ ((s ^ 0x9E3ull) * kC));
                if (!glitching_ && 0.6f * a6 > r) {
                    // Goes back one slice from the write position, wrapping: at 1000 with a 4800
                    // frame slice in 28800, it starts at 25000.
                    replay_start_ = (glitch_write_ + glen - slice) % glen;
                    // One to three repeats.
                    replays_ = static_cast<unsigned>(std::floor(3.0f * u((n * kG) ^ ((s ^ 0x77ull) * kC)))) + 1;
                    glitching_ = true;
                } else if (glitching_) {
                    // The last repeat has been played once the count was 1. The boundary that ends
                    // a replay cannot start another, so a live slice follows.
                    const unsigned was = replays_;
                    if (replays_ > 0) --replays_;
                    if (was <= 1) glitching_ = false;
                }
            }
            if (glitching_) {
                const float p = static_cast<float>(slice_pos_);
                // Fades over 48 frames at both ends of the slice to avoid clicks; a 64 frame slice
                // peaks at two thirds.
                const float e = std::min({p / 48.0f, 1.0f, (static_cast<float>(slice) - p) / 48.0f});
                for (int ch = 0; ch < 2; ++ch)
                    v[ch] = v[ch] * (1.0f - e) + glitch_[ch][(replay_start_ + slice_pos_) % glen] * e;
            }
            slice_pos_ = (slice_pos_ + 1) % slice;
        }
        glitch_write_ = (glitch_write_ + 1) % glen;

        const float a7 = amount_[6];
        if (a7 > 0.0f) {
            // Feedback grows with the amount, from 0.55 to 0.95.
            const float fb = 0.55f + 0.4f * a7;
            for (int ch = 0; ch < 2; ++ch) {
                const float rd = delay_line_read(comb_[ch], delay[ch]);
                // A low-pass inside the loop, so high frequencies ring for less time than low
                // ones.
                comb_z_[ch] += (rd - comb_z_[ch]) * 0.6f;
                if (!std::isfinite(comb_z_[ch])) comb_z_[ch] = 0.0f;
                const float w = comb_z_[ch] * fb + v[ch];
                // The clamp bounds what circulates, and a non-finite value is dropped before it
                // can feed back for good.
                comb_[ch].write(std::isfinite(w) ? std::clamp(w, -4.0f, 4.0f) : 0.0f);
                v[ch] = w * a7 * (1.0f - 0.6f * fb) + v[ch] * (1.0f - a7);
            }
        } else {
            // Feeding silence pushes old sound out of the lines, so it does not return when the
            // comb comes back.
            comb_[0].write(0.0f);
            comb_[1].write(0.0f);
        }

        for (int ch = 0; ch < 2; ++ch) block[2 * f + ch] = safe_sample((mix * v[ch] + (1.0f - mix) * dry[ch]) * out_gain);
    }
}

std::unique_ptr<Effect> digitize_new(float sample_rate) { return std::make_unique<Digitize>(sample_rate); }

}  // namespace tovu::daw
