/*
 * Builds the mono source signal and turns it into tables that can be read at a fractional
 * position. default_growl_source synthesises raw samples, while load_growl_source_file decodes and
 * resamples a file and passes the result on to analyse_growl_source. The analysis levels the
 * signal, then fills one smoothed spectrum and one row of band levels per frame.
 * source_envelope_at and source_band_at later blend two neighbouring frames, with position 0 as
 * the first frame and 1 as the last.
 */
#include "daw/fx/vizazed_source.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "daw/audio_io/audio_decoder.h"
#include "daw/dsp/fft.h"
#include "daw/sampler/buffer_kernels.h"
#include "seqhelp/timing_key_steps.h"

namespace tovu::daw {
namespace {

constexpr float kPiF = 3.14159265f;
constexpr std::size_t kN = 2048;

struct Lookup {
    std::size_t lo, hi;
    float w;
};

// Splits a 0..1 position into two frame indices and a blend weight. With count 5 and pos 0.6, x is
// 2.4, giving lo 2, hi 3 and w 0.4; pos 1 gives lo and hi 4 with w 0. A count of zero would wrap
// in count - 1, so callers return early on an empty source.
Lookup lookup(std::size_t count, float pos) {
    const float x = std::clamp(pos, 0.0f, 1.0f) * static_cast<float>(count - 1);
    const auto lo = static_cast<std::size_t>(x);
    return {lo, std::min(lo + 1, count - 1), x - static_cast<float>(lo)};
}

}  // namespace

// A 110 Hz sawtooth plus a little noise feeds two parallel resonators whose centres glide through
// the five rows of kVowels. Halfway through, s is 2, so the centres are exactly 300 and 2300 Hz.
// The generator seed is fixed, so a given rate yields the same samples on each call.
std::vector<float> default_growl_source(float sr) {
    const auto n = static_cast<std::size_t>(3.0f * sr);
    std::vector<float> out(n);
    constexpr float kVowels[5][2] = {{800, 1200}, {450, 2000}, {300, 2300}, {500, 900}, {320, 800}};
    constexpr float k = 0.0338983f;
    float phase = 0.0f;
    std::uint32_t x = 12648430u;
    float a[2][3] = {}, c1[2] = {}, c2[2] = {};
    for (std::size_t i = 0; i < n; ++i) {
        const float s = 4.0f * static_cast<float>(i) / static_cast<float>(n);
        // Capped at 3 because row h + 1 is read as well.
        const auto h = std::min<std::size_t>(static_cast<std::size_t>(s), 3);
        const float fr = s - static_cast<float>(h);
        if (i % 64 == 0)
            for (int f = 0; f < 2; ++f) {
                // Coefficients are refreshed every 64 samples, starting at i = 0 before their
                // first use. The upper clamp keeps tan() away from its pole at half the sample
                // rate.
                const float hz = std::clamp(kVowels[h][f] + (kVowels[h + 1][f] - kVowels[h][f]) * fr, 30.0f, 0.45f * sr);
                const float g = std::tan(kPiF * hz / sr);
                a[f][0] = 1.0f / (g * (g + k) + 1.0f);
                a[f][1] = g * a[f][0];
                a[f][2] = g * a[f][1];
            }
        // 34.55752 is 2 pi x 5.5, so the pitch wavers 1.2 % around 110 Hz at 5.5 Hz.
        const float v = std::sin(static_cast<float>(i) * 34.55752f / sr);
        phase += (v * 0.012f + 1.0f) * 110.0f / sr;
        phase -= std::floor(phase);
        const float saw = (2.0f * phase - 1.0f) * 0.8f;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // 24 bits fit a float exactly; the result lies in -0.06 .. 0.06.
        const float noise = (static_cast<float>(x & 0xFFFFFFu) / 16777215.0f - 0.5f) * 0.12f;
        const float u = saw + noise;
        float y = 0.0f;
        for (int f = 0; f < 2; ++f) {
            const float e = u - c2[f];
            const float band = a[f][0] * c1[f] + a[f][1] * e;
            const float low = c2[f] + a[f][1] * c1[f] + a[f][2] * e;
            c1[f] = 2.0f * band - c1[f];
            c2[f] = 2.0f * low - c2[f];
            y += (f == 0 ? 1.0f : 0.6f) * k * band;
        }
        out[i] = y;
    }
    return out;
}

std::array<std::size_t, 25> growl_band_edges(float sr) {
    std::array<std::size_t, 25> e{};
    auto bin = [&](float hz) { return std::min<std::size_t>(static_cast<std::size_t>(hz * 2048.0f / sr), 1024); };
    auto centre = [](int b) { return 50.0f * std::pow(240.0f, static_cast<float>(b) / 23.0f); };
    e[0] = bin(50.0f / 1.15f);
    for (int b = 1; b <= 23; ++b) e[b] = bin(std::sqrt(centre(b) * centre(b - 1)));
    e[24] = bin(12000.0f * 1.15f);
    return e;
}

GrowlSource analyse_growl_source(std::vector<float> samples, std::string name, float sr) {
    const auto cap = static_cast<std::size_t>(20.0f * sr);
    if (samples.size() > cap) samples.resize(cap);
    // The floor lets a silent source divide without producing NaN.
    float peak = 1e-6f;
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    for (float& v : samples) v = v / peak * 0.7f;
    const std::size_t len = samples.size();
    // The hop grows with length so that there are at most 384 frames. 20 s at 48000 Hz gives
    // (960000 - 2048) / 383 = 2501 and 384 frames; 3 s stays at hop 512 with 278 frames. Input of
    // 2048 samples or fewer, even none, gives one zero-padded frame.
    const std::size_t hop = std::max<std::size_t>(512, (len > kN ? len - kN : 0) / 383);
    const std::size_t frames = len <= kN ? 1 : (len - kN) / hop + 1;

    GrowlSource out;
    out.name = std::move(name);
    out.frame_count = frames;
    out.envelopes.assign(frames * kGrowlBins, 0.0f);
    out.bands.assign(frames, {});
    const auto edges = growl_band_edges(sr);
    const Fft2048Plan& plan = fft2048_plan();
    std::vector<float> re(kN), im(kN), mag;
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t j = 0; j < kN; ++j) {
            const std::size_t at = f * hop + j;
            const float w = 0.5f - 0.5f * std::cos(2.0f * kPiF * static_cast<float>(j) / 2048.0f);
            re[j] = (at < len ? samples[at] : 0.0f) * w;
            im[j] = 0.0f;
        }
        fft2048_planned(plan, re, im, false);
        mag = spectrum_magnitudes(re, im, 0, kGrowlBins - 1);
        float* env = &out.envelopes[f * kGrowlBins];
        // Running mean over j - 6 .. j + 6, clipped at the ends.
        float sum = 0.0f;
        for (std::size_t j = 0; j <= 6; ++j) sum += mag[j];
        for (std::size_t j = 0; j < kGrowlBins; ++j) {
            const std::size_t lo = j >= 6 ? j - 6 : 0, hi = std::min<std::size_t>(j + 6, 1024);
            // Near the ends fewer bins are summed, so the divisor shrinks too: 7 at j = 0, 13 from
            // j = 6.
            env[j] = std::max(sum, 0.0f) / static_cast<float>(hi - lo + 1);
            if (j + 7 <= 1024) sum += mag[j + 7];
            if (j >= 6) sum -= mag[j - 6];
            // Repeated adding and subtracting can round slightly below zero.
            if (sum < 0.0f) sum = 0.0f;
        }
        for (std::size_t b = 0; b < 24; ++b) {
            const std::size_t lo = edges[b];
            // hi is inclusive and at least lo + 1 unless lo is already 1024, so narrow low bands
            // are never empty and neighbours share their edge bin. Edges 1, 2, 3 give bins 1..2
            // and 2..3.
            const std::size_t hi = std::max(lo, std::min<std::size_t>(1024, std::max(edges[b + 1], lo + 1)));
            float s = 0.0f;
            for (std::size_t j = lo; j <= hi; ++j) s += env[j];
            out.bands[f][b] = s / static_cast<float>(hi - lo + 1);
        }
    }
    out.bands = band_magnitudes(out.bands, seqhelp::band_frames_peak(out.bands, 1e-9f));
    out.samples = std::move(samples);
    return out;
}

std::optional<GrowlSource> load_growl_source_file(const std::string& path, float sr) {
    auto decoded = decode_audio_file(path);
    auto* audio = std::get_if<DecodedAudio>(&decoded);
    if (!audio || audio->stereo.size() < 128) return std::nullopt;
    const std::size_t d = audio->stereo.size() / 2;
    const std::vector<float> mono = mono_mixdown(audio->stereo, 2);
    const float ratio = static_cast<float>(audio->rate) / sr;
    // Written as a negation so that NaN is rejected too, before ratio is used as a divisor.
    if (!(ratio > 0.0f) || !std::isfinite(ratio)) return std::nullopt;
    const auto count = std::min(static_cast<std::size_t>(20.0f * sr), static_cast<std::size_t>(static_cast<float>(d) / ratio));
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Linear interpolation in source frames. From 44100 to 48000 Hz the ratio is 0.91875, so
        // output 1 takes 0.08125 of frame 0 and 0.91875 of frame 1. Indices past the end repeat
        // the last frame.
        const float p = static_cast<float>(i) * ratio;
        const auto whole = static_cast<std::size_t>(p);
        const std::size_t idx = std::min(whole, d - 1), next = std::min(whole + 1, d - 1);
        const float t = p - static_cast<float>(whole);
        out[i] = t * mono[next] + (1.0f - t) * mono[idx];
    }
    return analyse_growl_source(std::move(out), path, sr);
}

// Writes at most kGrowlBins values and leaves a longer span's tail untouched, except that an empty
// source fills the whole span with 1.
void source_envelope_at(const GrowlSource& s, float pos, std::span<float> out) {
    const std::size_t n = std::min(out.size(), kGrowlBins);
    if (s.frame_count == 0) {
        std::fill(out.begin(), out.end(), 1.0f);
        return;
    }
    const Lookup l = lookup(s.frame_count, pos);
    const float* lo = &s.envelopes[l.lo * kGrowlBins];
    const float* hi = &s.envelopes[l.hi * kGrowlBins];
    for (std::size_t j = 0; j < n; ++j) out[j] = hi[j] * l.w + lo[j] * (1.0f - l.w);
}

// band is not range-checked and must be below 24.
float source_band_at(const GrowlSource& s, float pos, std::size_t band) {
    if (s.frame_count == 0) return 1.0f;
    const Lookup l = lookup(s.frame_count, pos);
    return (1.0f - l.w) * s.bands[l.lo][band] + l.w * s.bands[l.hi][band];
}

}  // namespace tovu::daw
