/*
 * Filters stereo audio through two sections per channel, sums the squared output into 100 ms
 * blocks and derives loudness from the block means. kweight_filter takes one frame at a time and
 * calls close_block when a block is full, which refreshes the momentary and short-term values and
 * feeds the histogram. loudness_integrated reads only that histogram and changes nothing. A meter
 * has to come from edm_fx_core_new, since a default one has all-zero filter coefficients.
 */
#include "daw/dsp/loudness_meter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovu::daw {
namespace {

// The K-weighting pre-filter: a high shelf of +4 dB around 1.68 kHz. The
// shelf is the BS.1770 one (its lower gain point is not the cookbook
// shelf's), so a 1 kHz tone gets the standard's +0.667 dB and readings agree
// with other BS.1770 meters; the cookbook shape reads up to 0.37 LU low
// between 1 and 3 kHz. At 48 kHz this gives the standard's own coefficients.
KWeightSection pre_filter(float sr) {
    const double f0 = 1681.974450955533;
    const double gain_db = 3.999843853973347;
    const double q = 0.7071752369554196;
    const double k = std::tan(std::numbers::pi * f0 / sr);
    const double vh = std::pow(10.0, gain_db / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    KWeightSection s;
    s.b0 = static_cast<float>((vh + vb * k / q + k * k) / a0);
    s.b1 = static_cast<float>(2.0 * (k * k - vh) / a0);
    s.b2 = static_cast<float>((vh - vb * k / q + k * k) / a0);
    s.a1 = static_cast<float>(2.0 * (k * k - 1.0) / a0);
    s.a2 = static_cast<float>((1.0 - k / q + k * k) / a0);
    return s;
}

// The K-weighting high-pass at 38.1 Hz (the standard's RLB curve).
KWeightSection high_pass(float sr) {
    const double f0 = 38.13547087602444;
    const double q = 0.5003270373238773;
    const double k = std::tan(std::numbers::pi * f0 / sr);
    const double a0 = 1.0 + k / q + k * k;
    KWeightSection s;
    // The numerator is not divided by a0; its coefficients sum to zero, so a constant offset in
    // the input dies away.
    s.b0 = 1.0f;
    s.b1 = -2.0f;
    s.b2 = 1.0f;
    s.a1 = static_cast<float>(2.0 * (k * k - 1.0) / a0);
    s.a2 = static_cast<float>((1.0 - k / q + k * k) / a0);
    return s;
}

inline float section_tick(KWeightSection& k, float x) {
    const float y = k.b0 * x + k.s1;
    // s1 takes the old s2, so it must be updated first.
    k.s1 = k.b1 * x - k.a1 * y + k.s2;
    k.s2 = k.b2 * x - k.a2 * y;
    return y;
}

// Mean of the newest `count` ring entries.
double ring_mean(const LoudnessMeter& m, unsigned count) {
    double sum = 0.0;
    // ring_pos is the slot written next, so the newest entry is one behind it: slot 29 when
    // ring_pos is 0. Adding kRing before subtracting keeps the unsigned values from wrapping.
    const unsigned newest = (m.ring_pos + LoudnessMeter::kRing - 1) % LoudnessMeter::kRing;
    for (unsigned j = 0; j < count; ++j)
        sum += m.ring[(newest + LoudnessMeter::kRing - j) % LoudnessMeter::kRing];
    return count ? sum / count : 0.0;
}

// The 1e-12 floor makes silence read -120.691 instead of minus infinity. With mean_square as its
// first argument std::max passes NaN through, which lets close_block notice it.
double lufs(double mean_square) { return 10.0 * std::log10(std::max(mean_square, 1e-12)) - 0.691; }

void close_block(LoudnessMeter& m) {
    m.ring[m.ring_pos] = m.block_sum / static_cast<double>(m.block_frames);
    m.ring_pos = (m.ring_pos + 1) % LoudnessMeter::kRing;
    const unsigned k = m.ring_count + 1;
    m.ring_count = std::min<unsigned>(k, LoudnessMeter::kRing);
    m.block_sum = 0.0;
    m.block_frames = 0;
    const double m4 = ring_mean(m, std::min(k, 4u));
    m.momentary = static_cast<float>(lufs(m4));
    m.short_term = static_cast<float>(lufs(ring_mean(m, m.ring_count)));
    if (!std::isfinite(m.momentary)) {
        loudness_reset(m);
        // Filter memory that went non-finite would poison every later block.
        for (auto& k : m.sections) k.s1 = k.s2 = 0.0f;
        return;
    }
    // The first three blocks after a reset do not fill 400 ms, so they set momentary but stay out
    // of the histogram. Bins are 0.1 LU wide from -70: -23 LUFS goes to bin 470, and +10 or more
    // to bin 799.
    if (k >= 4 && m.momentary > -70.0f) {
        const double pos = std::floor((static_cast<double>(m.momentary) + 70.0) * 10.0);
        const int bin = static_cast<int>(std::min(pos, 799.0));
        m.counts[bin] += 1;
        m.energies[bin] += m4;
    }
}

}  // namespace

LoudnessMeter edm_fx_core_new(float sample_rate) {
    LoudnessMeter m;
    const KWeightSection pre = pre_filter(sample_rate);
    const KWeightSection hp = high_pass(sample_rate);
    m.sections = {pre, hp, pre, hp};
    const float len = std::floor(0.1f * sample_rate);
    // A rate too low for one frame per block, or NaN, gives 0; kweight_filter then closes a block
    // on each frame.
    m.block_length = len > 0.0f ? static_cast<std::uint64_t>(len) : 0;
    return m;
}

void kweight_filter(LoudnessMeter& m, float left, float right) {
    const float yl = section_tick(m.sections[1], section_tick(m.sections[0], left));
    const float yr = section_tick(m.sections[3], section_tick(m.sections[2], right));
    m.block_sum += static_cast<double>(yl * yl + yr * yr);
    m.block_frames += 1;
    if (m.block_frames >= m.block_length) close_block(m);
}

float loudness_integrated(const LoudnessMeter& m) {
    constexpr int n = LoudnessMeter::kBins;
    double c = 0.0, e = 0.0;
    for (int i = 0; i < n; ++i) {
        c += m.counts[i];
        e += m.energies[i];
    }
    if (c == 0.0) return -70.0f;
    // The relative gate lies 10 LU under the mean of the whole histogram: a mean of -23 gives -33,
    // so the second sum starts at bin 370.
    const double r = 10.0 * std::log10(e / c) - 0.691 - 10.0;
    const double first = std::min(std::floor(std::max(0.0, (r + 70.0) * 10.0)), double(n));
    const int d = static_cast<int>(first);
    double c2 = 0.0, e2 = 0.0;
    for (int i = d; i < n; ++i) {
        c2 += m.counts[i];
        e2 += m.energies[i];
    }
    if (d == n || c2 == 0.0) return -70.0f;
    return static_cast<float>(10.0 * std::log10(e2 / c2) - 0.691);
}

void loudness_reset(LoudnessMeter& m) {
    m.ring.fill(0.0);
    m.ring_count = 0;
    m.block_sum = 0.0;
    m.block_frames = 0;
    m.counts.fill(0);
    m.energies.fill(0.0);
    m.momentary = -70.0f;
    m.short_term = -70.0f;
}

}  // namespace tovu::daw
