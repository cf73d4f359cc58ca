#include "daw/analysis/mix_measure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "daw/dsp/loudness_meter.h"
#include "daw/dsp/real_fft.h"
#include "seqhelp/measurement_gates.h"

namespace tovu::daw {

namespace {

constexpr std::size_t kMinFrames = 2048;
constexpr std::size_t kBlock = 2048;

double db_power(double p) { return 10.0 * std::log10(std::max(p, 1e-12)); }

// Band edges in Hz; each band holds its lower edge and not its upper one.
constexpr std::array<double, 7> kBandEdges = {20, 60, 250, 800, 2500, 6000, 20000};

void measure_spectrum(std::span<const float> stereo, std::size_t frames, float rate, MixMeasure& m) {
    std::vector<float> window(kBlock);
    for (std::size_t i = 0; i < kBlock; ++i)
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kBlock));
    RealFft fft(kBlock);
    std::vector<float> x(kBlock);
    std::vector<std::complex<float>> spec(fft.bins());
    std::vector<double> power(kBlock / 2, 0.0);
    bool counted = false;
    for (std::size_t o = 0; o + kBlock <= frames; o += kBlock) {
        double energy = 0;
        for (std::size_t i = 0; i < kBlock; ++i) {
            x[i] = (stereo[2 * (o + i)] + stereo[2 * (o + i) + 1]) * 0.5f * window[i];
            energy += static_cast<double>(x[i]) * x[i];
        }
        if (!(db_power(2.0 * energy / kBlock) > -55.0)) continue;
        counted = true;
        fft.forward(x, spec);
        for (std::size_t k = 0; k < kBlock / 2; ++k) power[k] += std::norm(spec[k]);
    }
    if (!counted) return;
    std::array<double, 6> bands{};
    double weighted = 0, total_power = 0;
    for (std::size_t k = 1; k < kBlock / 2; ++k) {
        const double f = static_cast<double>(k) * rate / kBlock;
        for (std::size_t b = 0; b < 6; ++b)
            if (f >= kBandEdges[b] && f < kBandEdges[b + 1]) bands[b] += power[k];
        weighted += power[k] * f;
        total_power += power[k];
    }
    double t = 0;
    for (double b : bands) t += b;
    t = std::max(t, 1e-30);
    float* fields[6] = {&m.band_sub, &m.band_low, &m.band_low_mid, &m.band_mid, &m.band_presence, &m.band_air};
    for (std::size_t b = 0; b < 6; ++b) *fields[b] = static_cast<float>(db_power(bands[b] / t));
    m.centroid_hz = static_cast<float>(weighted / std::max(total_power, 1e-30));
}

KWeightBiquad kw_from_section(const KWeightSection& k) {
    KWeightBiquad q;
    q.b0 = k.b0;
    q.b1 = k.b1;
    q.b2 = k.b2;
    q.a1 = k.a1;
    q.a2 = k.a2;
    return q;
}

}  // namespace

// The running meter's filter design, which agrees with the standard (and
// with ffmpeg's ebur128) at every rate.
KWeightChannel kweight_channel(float rate) {
    const LoudnessMeter meter = edm_fx_core_new(rate);
    KWeightChannel c;
    c.shelf = kw_from_section(meter.sections[0]);
    c.high_pass = kw_from_section(meter.sections[1]);
    return c;
}

float analysis_loudness(std::span<const float> stereo, float sample_rate) {
    if (!(sample_rate > 0)) return -70.0f;
    const std::size_t frames = stereo.size() / 2;
    const std::size_t block = static_cast<std::size_t>(std::floor(0.4 * sample_rate));
    const std::size_t hop = static_cast<std::size_t>(std::floor(0.1 * sample_rate));
    if (block == 0 || hop == 0 || frames < block) return -70.0f;
    // The running sum of the K-weighted frame energies, kept only where a
    // block starts or ends: memory follows the block count, not the frames.
    const std::size_t count_blocks = (frames - block) / hop + 1;
    std::vector<double> at_start(count_blocks), at_end(count_blocks);
    KWeightChannel left = kweight_channel(sample_rate), right = left;
    double running = 0;
    std::size_t next_start = 0, next_end = 0;
    for (std::size_t f = 0; f <= frames; ++f) {
        while (next_start < count_blocks && next_start * hop == f) at_start[next_start++] = running;
        while (next_end < count_blocks && next_end * hop + block == f) at_end[next_end++] = running;
        if (f == frames) break;
        const float yl = left.tick(stereo[2 * f]);
        const float yr = right.tick(stereo[2 * f + 1]);
        running += static_cast<double>(yl * yl + yr * yr);
    }
    std::vector<float> powers(count_blocks);
    for (std::size_t b = 0; b < count_blocks; ++b)
        powers[b] = static_cast<float>((at_end[b] - at_start[b]) / static_cast<double>(block));
    auto lufs = [](float g) { return seqhelp::block_loudness_f32(g); };
    double kept_sum = 0;
    std::size_t kept = 0;
    for (float g : powers)
        if (lufs(g) > -70.0f) kept_sum += g, ++kept;
    if (kept == 0) return -70.0f;
    const double gate = db_power(kept_sum / static_cast<double>(kept)) - 0.691 - 10.0;
    double sum = 0;
    std::size_t count = 0;
    for (float g : powers)
        if (lufs(g) > -70.0f && lufs(g) > gate) sum += g, ++count;
    if (count == 0) return -70.0f;
    return static_cast<float>(db_power(sum / static_cast<double>(count)) - 0.691);
}

MixMeasure measure_mix(std::span<const float> stereo, float sample_rate) {
    MixMeasure m;
    const std::size_t frames = stereo.size() / 2;
    if (frames < kMinFrames || !(sample_rate > 0)) return m;
    double peak = 0, power = 0, mid = 0, side = 0, lr = 0, ll = 0, rr = 0;
    std::uint64_t clipped = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        const double l = stereo[2 * f], r = stereo[2 * f + 1];
        if (std::fabs(l) > peak) peak = std::fabs(l);
        if (std::fabs(r) > peak) peak = std::fabs(r);
        if (std::fabs(l) >= 0.999 || std::fabs(r) >= 0.999) ++clipped;
        power += (l * l + r * r) / 2;
        mid += ((l + r) / 2) * ((l + r) / 2);
        side += ((l - r) / 2) * ((l - r) / 2);
        lr += l * r;
        ll += l * l;
        rr += r * r;
    }
    m.clipped_frames = clipped;
    m.peak_db = static_cast<float>(20.0 * std::log10(std::max(peak, 1e-9)));
    m.rms_db = static_cast<float>(db_power(power / static_cast<double>(frames)));
    m.side_to_mid_db = static_cast<float>(db_power(side) - db_power(mid));
    m.correlation = static_cast<float>(lr / (std::sqrt(ll * rr) + 1e-12));
    m.crest_db = m.peak_db - m.rms_db;
    m.loudness_lufs = analysis_loudness(stereo, sample_rate);

    const std::size_t block = static_cast<std::size_t>(std::floor(0.1 * sample_rate));
    if (block > 0 && frames >= block) {
        std::size_t blocks = 0, playing = 0;
        double playing_energy = 0;
        for (std::size_t k = 0; (k + 1) * block <= frames; ++k) {
            double q = 0;
            for (std::size_t f = k * block; f < (k + 1) * block; ++f) {
                const double l = stereo[2 * f], r = stereo[2 * f + 1];
                q += (l * l + r * r) / 2;
            }
            q /= static_cast<double>(block);
            ++blocks;
            if (db_power(q) > -55.0) {
                ++playing;
                playing_energy += q * static_cast<double>(block);
            }
        }
        m.active_share = static_cast<float>(static_cast<double>(playing) / static_cast<double>(blocks));
        if (playing > 0)
            m.active_level_db = static_cast<float>(
                10.0 * std::log10(playing_energy / (static_cast<double>(block) * static_cast<double>(playing))));
    }
    measure_spectrum(stereo, frames, sample_rate, m);
    return m;
}

}  // namespace tovu::daw
