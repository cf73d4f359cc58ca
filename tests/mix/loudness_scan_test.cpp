// The loudness scan and the gain search: block figures, the documented
// sine loudness, limiting near peaks, and agreement with ffmpeg's ebur128
// on sox tones.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <numbers>
#include <regex>
#include <vector>

#include <unistd.h>

#include "daw/audio_io/audio_decoder.h"
#include "daw/analysis/mix_measure.h"
#include "daw/dsp/true_peak.h"
#include "mix/loudness_scan.h"
#include "mix/mix_job.h"
#include "platform/process_runner.h"
#include "seqhelp/measurement_gates.h"

namespace tovu::mix {
namespace {

// No limiting: a ceiling far above any peak.
constexpr float kOpen = 40.0f;

std::vector<float> sine(double hz, double seconds, float rate, float amp, bool right = true) {
    const std::size_t frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const float v = amp * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
        out[2 * i] = v;
        out[2 * i + 1] = right ? v : 0.0f;
    }
    return out;
}

// The scans take their true peaks a run of frames at a time: the figures
// are those of the estimate taken frame by frame, to the bit, for lengths
// on and off the run's size and through a sample that is not a number.
TEST(LoudnessScan, PeaksInRunsAreTheFrameByFrameFigures) {
    for (std::size_t frames : {1u, 7u, 64u, 65u, 1000u, 4099u}) {
        SCOPED_TRACE(frames);
        std::vector<float> song(frames * 2);
        std::uint32_t noise = 12345;
        for (float& x : song) {
            noise = noise * 1664525u + 1013904223u;
            x = static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
        }
        if (frames > 10) song[9] = NAN;
        const LoudnessScan scan = measure_loudness_true_peak(song, 48000.0f);

        // The scan as it reads frame by frame.
        std::vector<float> peaks((frames + 7) / 8 + 1, 0.0f), energy(peaks.size(), 0.0f);
        daw::KWeightChannel kl = daw::kweight_channel(48000.0f), kr = kl;
        daw::TruePeakFir fir = daw::oversample_fir_new();
        float loudest = 0.0f;
        for (std::size_t j = 0; j < frames + 12; ++j) {
            const float l = j < frames ? song[2 * j] : 0.0f, r = j < frames ? song[2 * j + 1] : 0.0f;
            const float t = daw::lookahead_ring_push(fir, l, r);
            if (t > loudest) loudest = t;
            if (j >= frames + 7) continue;
            if (j < frames) {
                const float yl = kl.tick(l), yr = kr.tick(r);
                energy[j / 8] += yl * yl + yr * yr;
            }
            if (j >= 6 && j - 6 < frames) peaks[(j - 6) / 8] = std::max(peaks[(j - 6) / 8], t);
            if (j >= 6 && j - 5 < frames) peaks[(j - 5) / 8] = std::max(peaks[(j - 5) / 8], t);
        }
        ASSERT_EQ(scan.peaks.size(), peaks.size());
        for (std::size_t b = 0; b < peaks.size(); ++b) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(scan.peaks[b]), std::bit_cast<std::uint32_t>(peaks[b])) << b;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(scan.energy[b]), std::bit_cast<std::uint32_t>(energy[b])) << b;
        }
        const float db = static_cast<float>(20.0 * std::log10(std::max(static_cast<double>(loudest), 1e-9)));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(true_peak_db(song)), std::bit_cast<std::uint32_t>(db));
    }
}

// The scan frame by frame, one true-peak estimate at a time: the plain
// formula the scanner must match.
LoudnessScan plain_scan(std::span<const float> stereo, float rate) {
    LoudnessScan scan;
    const std::size_t frames = stereo.size() / 2;
    scan.peaks.assign((frames + 7) / 8 + 1, 0.0f);
    scan.energy.assign((frames + 7) / 8 + 1, 0.0f);
    scan.frames = frames;
    scan.rate = rate;
    if (frames == 0) return scan;
    daw::KWeightChannel kl = daw::kweight_channel(rate), kr = kl;
    daw::TruePeakFir fir = daw::oversample_fir_new();
    for (std::size_t j = 0; j < frames + 7; ++j) {
        const float l = j < frames ? stereo[2 * j] : 0.0f;
        const float r = j < frames ? stereo[2 * j + 1] : 0.0f;
        const float t = daw::lookahead_ring_push(fir, l, r);
        if (j < frames) {
            const float yl = kl.tick(l), yr = kr.tick(r);
            scan.energy[j / 8] += yl * yl + yr * yr;
        }
        if (j >= 6 && j - 6 < frames) scan.peaks[(j - 6) / 8] = std::max(scan.peaks[(j - 6) / 8], t);
        if (j >= 6 && j - 5 < frames) scan.peaks[(j - 5) / 8] = std::max(scan.peaks[(j - 5) / 8], t);
    }
    return scan;
}

// The loudness after the master model by the plain steps: every block's
// need, the window's smallest by a scan of the window, the smoothed gain,
// every block's limited energy, then the 100 ms sums.
float plain_loudness_after(const LoudnessScan& scan, float gain_db, float ceiling_db, float release_s,
                           float lookahead_s) {
    const std::size_t p = scan.peaks.size();
    const double rate = scan.rate;
    const double g = std::pow(10.0, gain_db / 20.0);
    const double c = std::pow(10.0, (ceiling_db - 0.1) / 20.0);
    const std::uint64_t u = std::max<std::uint64_t>(static_cast<std::uint64_t>(std::floor(lookahead_s * rate)), 1);
    const std::size_t w = static_cast<std::size_t>(std::min<std::uint64_t>(u / 8 + (u % 8 != 0), p + 1));
    const double k = 1.0 - std::exp(-8.0 / (std::max(static_cast<double>(release_s), 0.001) * rate));
    std::vector<double> need(p + w, 1.0);
    for (std::size_t n = 0; n < p; ++n) {
        const double level = static_cast<double>(scan.peaks[n]) * g;
        if (level > c) need[n] = c / level;
    }
    std::vector<double> e(p, 0.0), ring(w, 1.0);
    double ring_sum = static_cast<double>(w), smoothed = 1.0;
    for (std::size_t n = 0; n < p + w; ++n) {
        double q = need[n];
        for (std::size_t i = n + 1 >= w ? n + 1 - w : 0; i < n; ++i) q = std::min(q, need[i]);
        smoothed = q < smoothed ? q : smoothed + (q - smoothed) * k;
        ring_sum += smoothed - ring[n % w];
        ring[n % w] = smoothed;
        if (n + 1 >= w && n + 1 - w < p) {
            const double gain = g * std::min(1.0, ring_sum / static_cast<double>(w));
            e[n + 1 - w] = static_cast<double>(scan.energy[n + 1 - w]) * gain * gain;
        }
    }
    const std::size_t step = std::max<std::size_t>(static_cast<std::size_t>(std::floor(0.1 * rate)) / 8, 1);
    const std::size_t steps = p / step;
    if (steps <= 3) return -70.0f;
    std::vector<double> sums(steps, 0.0);
    for (std::size_t s = 0; s < steps; ++s)
        for (std::size_t b = s * step; b < s * step + step; ++b) sums[s] += e[b];
    std::vector<double> z;
    for (std::size_t j = 0; j + 3 < steps; ++j)
        z.push_back((sums[j] + sums[j + 1] + sums[j + 2] + sums[j + 3]) / (32.0 * static_cast<double>(step)));
    auto lufs = [](double v) { return -0.691 + 10.0 * std::log10(std::max(v, 1e-12)); };
    double kept_sum = 0;
    std::size_t kept = 0;
    for (double v : z)
        if (lufs(v) > -70.0) kept_sum += v, ++kept;
    if (kept == 0) return -70.0f;
    const double gate = lufs(kept_sum / static_cast<double>(kept)) - 10.0;
    double sum = 0;
    std::size_t count = 0;
    for (double v : z)
        if (lufs(v) > -70.0 && lufs(v) > gate) sum += v, ++count;
    return count == 0 ? -70.0f : static_cast<float>(lufs(sum / static_cast<double>(count)));
}

TEST(LoudnessScan, EmptyAndShortBuffers) {
    const LoudnessScan empty = measure_loudness_true_peak({}, 48000);
    EXPECT_EQ(empty.peaks, std::vector<float>{0.0f});
    EXPECT_EQ(empty.energy, std::vector<float>{0.0f});
    for (float g : {-20.0f, 0.0f, 24.0f}) EXPECT_EQ(loudness_after_master(empty, g, -1, 0.1f, 0.002f), -70.0f);
    const GainMatch m = match_master_gain(empty, -14, -1, 0.1f, 0.002f);
    EXPECT_EQ(m.gain_db, 24.0f);
    EXPECT_EQ(m.loudness, -70.0f);

    // 0.35 s at 48 kHz: three 100 ms steps, no gating block.
    const auto short_song = sine(997, 0.35, 48000, 1.0f);
    const LoudnessScan s = measure_loudness_true_peak(short_song, 48000);
    EXPECT_EQ(s.frames, 16800u);
    EXPECT_EQ(s.peaks.size(), 16800u / 8 + 1);
    EXPECT_EQ(s.energy.back(), 0.0f);
    EXPECT_EQ(loudness_after_master(s, 0, kOpen, 0.1f, 0.002f), -70.0f);
    // An odd value at the end is ignored.
    std::vector<float> odd(2 * 9 + 1, 0.5f);
    EXPECT_EQ(measure_loudness_true_peak(odd, 48000).frames, 9u);
    EXPECT_EQ(measure_loudness_true_peak(odd, 48000).peaks.size(), 3u);
}

// The K-weighting follows the standard (as ffmpeg's ebur128 does): a
// full-scale 997 Hz sine reads 0 LUFS in both channels, -3.01 in one.
TEST(LoudnessScan, FullScaleSineBothAndOneChannel) {
    const auto both = sine(997, 5, 48000, 1.0f);
    EXPECT_NEAR(loudness_after_master(measure_loudness_true_peak(both, 48000), 0, kOpen, 0.1f, 0.002f), 0.0, 0.05);
    const auto left = sine(997, 5, 48000, 1.0f, false);
    EXPECT_NEAR(loudness_after_master(measure_loudness_true_peak(left, 48000), 0, kOpen, 0.1f, 0.002f), -3.01, 0.05);
    // Gain moves an unlimited song by the same number of decibels.
    const LoudnessScan s = measure_loudness_true_peak(both, 48000);
    EXPECT_NEAR(loudness_after_master(s, -10, kOpen, 0.1f, 0.002f), -10.0, 0.05);
}

TEST(LoudnessScan, QuarterRateSineHasATruePeakAboveItsSamples) {
    std::vector<float> x;
    for (int i = 0; i < 4000; ++i) {
        const float v = (i % 4 < 2) ? 0.7071f : -0.7071f;
        x.push_back(v);
        x.push_back(v);
    }
    const LoudnessScan s = measure_loudness_true_peak(x, 48000);
    const float top = *std::max_element(s.peaks.begin(), s.peaks.end());
    EXPECT_NEAR(top, 1.016f, 0.01f);
}

// The scanner fed in pieces gives the plain frame-by-frame scan to the bit.
TEST(LoudnessScan, PiecesScanAsTheWholeBuffer) {
    std::vector<float> x = sine(997, 0.5, 48000, 0.8f);
    for (std::size_t i = 0; i < x.size(); i += 7) x[i] += 0.3f * static_cast<float>((i * 7919) % 13) / 13.0f;
    for (std::size_t frames : {std::size_t{0}, std::size_t{5}, std::size_t{23997}, x.size() / 2}) {
        const std::span<const float> song = std::span<const float>(x).first(2 * frames);
        const LoudnessScan whole = plain_scan(song, 48000);
        EXPECT_EQ(measure_loudness_true_peak(song, 48000).peaks, whole.peaks) << frames;
        for (std::size_t piece : {std::size_t{2}, std::size_t{14}, std::size_t{1000}, std::size_t{32768}}) {
            LoudnessScanner scanner(48000);
            for (std::size_t at = 0; at < song.size(); at += piece) scanner.add(song.subspan(at, std::min(piece, song.size() - at)));
            const LoudnessScan got = scanner.finish();
            EXPECT_EQ(got.frames, whole.frames) << frames << " by " << piece;
            EXPECT_EQ(got.peaks, whole.peaks) << frames << " by " << piece;
            EXPECT_EQ(got.energy, whole.energy) << frames << " by " << piece;
        }
    }
}

// The prediction after the master model is the plain steps' to the bit,
// limited or not, for short and long look-ahead windows.
TEST(LoudnessScan, PredictionIsThePlainStepsBitForBit) {
    std::vector<float> song = sine(330, 3, 48000, 0.2f);
    for (std::size_t f = 0; f < song.size() / 2; f += 17000)
        for (std::size_t k = 0; k < 900 && f + k < song.size() / 2; ++k)
            song[2 * (f + k)] = song[2 * (f + k) + 1] = 0.95f * std::sin(static_cast<float>(k) * 0.2f);
    const LoudnessScan s = measure_loudness_true_peak(song, 48000);
    for (float gain : {-20.0f, 0.0f, 7.5f, 24.0f})
        for (float lookahead : {0.0f, 0.002f, 0.0047f, 0.05f})
            for (float ceiling : {-1.0f, -9.0f}) {
                const float got = loudness_after_master(s, gain, ceiling, 0.1f, lookahead);
                const float want = plain_loudness_after(s, gain, ceiling, 0.1f, lookahead);
                EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
                    << gain << " dB, look-ahead " << lookahead << ", ceiling " << ceiling << ": " << got << " vs " << want;
            }
}

TEST(LoudnessScan, CeilingAndGainSearch) {
    // Quiet verses with loud hits: limiting touches only the blocks near
    // the hits, so it lowers the loudness a little, not by the full gap.
    std::vector<float> song = sine(220, 8, 48000, 0.1f);
    for (std::size_t f = 0; f < song.size() / 2; f += 24000)
        for (std::size_t k = 0; k < 480 && f + k < song.size() / 2; ++k) song[2 * (f + k)] = song[2 * (f + k) + 1] = 0.9f;
    const LoudnessScan s = measure_loudness_true_peak(song, 48000);
    const float open = loudness_after_master(s, 0, kOpen, 0.1f, 0.002f);
    const float limited = loudness_after_master(s, 0, -12, 0.1f, 0.002f);
    EXPECT_LT(limited, open);
    EXPECT_GT(limited, open - 6);
    // Pushing into the limiter raises the prediction ever more slowly.
    const float a = loudness_after_master(s, 12, -1, 0.1f, 0.002f);
    const float b = loudness_after_master(s, 18, -1, 0.1f, 0.002f);
    const float c = loudness_after_master(s, 24, -1, 0.1f, 0.002f);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c - b, 6.0f);

    const GainMatch m = match_master_gain(s, -14, -1, 0.1f, 0.002f);
    EXPECT_GT(m.gain_db, -20);
    EXPECT_LT(m.gain_db, 24);
    EXPECT_NEAR(m.loudness, -14, 0.01);
    // Louder than +24 dB can make it: +24 and what that reaches.
    const GainMatch loud = match_master_gain(s, 10, -1, 0.1f, 0.002f);
    EXPECT_EQ(loud.gain_db, 24.0f);
    EXPECT_EQ(loud.loudness, c);
    // Quieter than -20 dB: -20.
    EXPECT_EQ(match_master_gain(s, -80, -1, 0.1f, 0.002f).gain_db, -20.0f);
    // A look-ahead beyond any song still ends.
    EXPECT_LE(loudness_after_master(s, 0, -1, 0.1f, 1e30f), open);
}

// The search measures guesses ahead of its halvings, side by side; it must
// land on exactly the gain and loudness of halving one guess at a time.
// The prediction written out the plain way: the limiter's need at each
// block, and the smallest need over the look-ahead window kept block by
// block, then the smoothed gain, the energy under it and the gated sum.
float plain_loudness_after_master(const LoudnessScan& scan, float gain_db, float ceiling_db, float release_s,
                                  float lookahead_s) {
    const std::size_t p = scan.peaks.size();
    if (p == 0 || !(scan.rate > 0)) return -70.0f;
    const double rate = scan.rate;
    const double g = std::pow(10.0, gain_db / 20.0);
    const double c = std::pow(10.0, (ceiling_db - 0.1) / 20.0);
    const double frames = static_cast<double>(lookahead_s) * rate;
    const std::uint64_t u =
        std::max<std::uint64_t>(frames >= 1.8e19 ? ~std::uint64_t{0} : frames > 0 ? static_cast<std::uint64_t>(frames) : 0, 1);
    const std::size_t w = static_cast<std::size_t>(std::min<std::uint64_t>(u / 8 + (u % 8 != 0), p + 1));
    const double k = 1.0 - std::exp(-8.0 / (std::max(static_cast<double>(release_s), 0.001) * rate));
    const std::size_t step = std::max<std::size_t>(static_cast<std::size_t>(std::floor(0.1 * rate)) / 8, 1);
    const std::size_t steps = p / step;
    if (steps <= 3) return -70.0f;
    std::vector<double> need(p + w, 1.0);
    for (std::size_t n = 0; n < p; ++n) {
        const double level = static_cast<double>(scan.peaks[n]) * g;
        if (level > c) need[n] = c / level;
    }
    std::deque<std::size_t> lowest;
    std::vector<double> ring(w, 1.0);
    double ring_sum = static_cast<double>(w), smoothed = 1.0;
    std::size_t ring_pos = 0;
    std::vector<double> sums(steps, 0.0);
    for (std::size_t n = 0; n < p + w; ++n) {
        while (!lowest.empty() && need[lowest.back()] >= need[n]) lowest.pop_back();
        lowest.push_back(n);
        while (lowest.front() + w <= n) lowest.pop_front();
        const double q = need[lowest.front()];
        smoothed = q < smoothed ? q : smoothed + (q - smoothed) * k;
        ring_sum += smoothed - ring[ring_pos];
        ring[ring_pos] = smoothed;
        if (++ring_pos == w) ring_pos = 0;
        if (n + 1 >= w && n + 1 - w < steps * step) {
            const double gain = g * std::min(1.0, ring_sum / static_cast<double>(w));
            sums[(n + 1 - w) / step] += static_cast<double>(scan.energy[n + 1 - w]) * gain * gain;
        }
    }
    auto lufs = [](double z) { return seqhelp::block_loudness(z); };
    std::vector<double> z(steps - 3);
    for (std::size_t j = 0; j + 3 < steps; ++j)
        z[j] = (sums[j] + sums[j + 1] + sums[j + 2] + sums[j + 3]) / (32.0 * static_cast<double>(step));
    double kept_sum = 0, sum = 0;
    std::size_t kept = 0, count = 0;
    for (double v : z)
        if (lufs(v) > -70.0) kept_sum += v, ++kept;
    if (kept == 0) return -70.0f;
    const double gate = lufs(kept_sum / static_cast<double>(kept)) - 10.0;
    for (double v : z)
        if (lufs(v) > -70.0 && lufs(v) > gate) sum += v, ++count;
    if (count == 0) return -70.0f;
    return static_cast<float>(lufs(sum / static_cast<double>(count)));
}

// The windows' largest peaks found once stand for the smallest needs over
// each window at every gain: the prediction is the plain one to the bit,
// with silences, lone spikes, peaks that are not numbers, look-aheads of
// one block to longer than the song, and gains from far under the
// ceiling to far over it.
TEST(LoudnessScan, WindowPeaksGiveThePlainNeedsToTheBit) {
    std::vector<float> mix = sine(110, 2, 48000, 0.2f);
    const std::vector<float> burst = sine(2500, 0.7, 48000, 0.9f);
    mix.insert(mix.end(), 24000, 0.0f);
    mix.insert(mix.end(), burst.begin(), burst.end());
    for (std::size_t at : {1000u, 77777u, 150001u}) mix[2 * at] = 0.99f;
    LoudnessScan s = measure_loudness_true_peak(mix, 48000);
    LoudnessScan odd = s;
    odd.peaks[40] = std::numeric_limits<float>::quiet_NaN();
    odd.peaks[41] = std::numeric_limits<float>::infinity();
    odd.peaks[9000] = std::numeric_limits<float>::quiet_NaN();
    for (const LoudnessScan* scan : {&s, &odd})
        for (const float lookahead : {0.0f, 0.0001f, 0.002f, 0.0105f, 0.2f, 1e30f})
            for (const float gain : {-20.0f, -3.5f, 0.0f, 6.25f, 24.0f}) {
                const float got = loudness_after_master(*scan, gain, -1, 0.1f, lookahead);
                const float want = plain_loudness_after_master(*scan, gain, -1, 0.1f, lookahead);
                EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want))
                    << lookahead << " " << gain << " " << got << " " << want;
            }
}

// Several gains measured in one pass, in lanes, are each the one-gain
// prediction to the bit: counts from one gain to past two groups of eight
// (idle lanes in the last register), gains under and far over the ceiling
// (so the quotient is taken in some lanes of a block and not in others),
// peaks that are not numbers or infinite, look-aheads from one block to
// longer than the song, a song too short to measure and an empty scan.
TEST(LoudnessScan, GainsInLanesAreTheOneGainPredictionsBitForBit) {
    std::vector<float> mix = sine(110, 2, 48000, 0.2f);
    const std::vector<float> burst = sine(2500, 0.7, 48000, 0.9f);
    mix.insert(mix.end(), 24000, 0.0f);
    mix.insert(mix.end(), burst.begin(), burst.end());
    for (std::size_t at : {1000u, 77777u, 150001u}) mix[2 * at] = 0.99f;
    LoudnessScan s = measure_loudness_true_peak(mix, 48000);
    LoudnessScan odd = s;
    odd.peaks[40] = std::numeric_limits<float>::quiet_NaN();
    odd.peaks[41] = std::numeric_limits<float>::infinity();
    odd.peaks[9000] = std::numeric_limits<float>::quiet_NaN();
    const LoudnessScan short_one = measure_loudness_true_peak(sine(440, 0.3, 48000, 0.5f), 48000);
    const LoudnessScan empty;
    const std::vector<float> all = {-20.0f, 24.0f, 2.0f, -3.5f, 13.0f, 0.0f, 6.25f, 18.5f, -11.0f,
                                    9.75f,  22.0f, 1.0f, 16.0f, -7.0f, 4.5f, 20.5f, 11.0f};
    for (const LoudnessScan* scan : std::initializer_list<const LoudnessScan*>{&s, &odd, &short_one, &empty})
        for (const float lookahead : {0.0001f, 0.002f, 0.2f, 1e30f})
            for (const float ceiling : {-1.0f, -6.0f}) {
                std::vector<float> want;
                for (const float gain : all) want.push_back(loudness_after_master(*scan, gain, ceiling, 0.05f, lookahead));
                for (const std::size_t count : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 12u, 16u, 17u}) {
                    const std::span<const float> gains(all.data(), count);
                    std::vector<float> got(count, 123.0f);
                    loudness_after_master_at(*scan, gains, ceiling, 0.05f, lookahead, got);
                    for (std::size_t i = 0; i < count; ++i)
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want[i]))
                            << "gain " << gains[i] << " of " << count << ", look-ahead " << lookahead << ", ceiling "
                            << ceiling << ": " << got[i] << " against " << want[i];
                }
            }
}

TEST(LoudnessScan, GainSearchTakesTheStepsOfPlainHalving) {
    std::vector<float> mix = sine(110, 3, 48000, 0.2f);
    const std::vector<float> burst = sine(2500, 1, 48000, 0.9f);
    mix.insert(mix.end(), burst.begin(), burst.end());
    const LoudnessScan s = measure_loudness_true_peak(mix, 48000);
    auto f = [&](float x) { return loudness_after_master(s, x, -1, 0.1f, 0.002f); };
    // Targets on both sides of the range and spread through it, so that the
    // search goes every way through the guesses it measures side by side.
    std::vector<float> targets = {-40.0f, -16.0f, -11.0f, -9.5f, -6.0f, 20.0f};
    const float quietest = f(-20.0f), loudest = f(24.0f);
    for (int i = 1; i < 24; ++i) targets.push_back(quietest + (loudest - quietest) * static_cast<float>(i) / 24.0f);
    targets.push_back(quietest);
    targets.push_back(loudest);
    for (const float target : targets) {
        SCOPED_TRACE(target);
        float lo = -20.0f, hi = 24.0f, want = 0.0f;
        if (f(hi) <= target) {
            want = hi;
        } else if (f(lo) >= target) {
            want = lo;
        } else {
            for (int i = 0; i < 22; ++i) {
                const float mid = (lo + hi) / 2;
                if (f(mid) < target) lo = mid;
                else hi = mid;
            }
            want = (lo + hi) / 2;
        }
        const GainMatch m = match_master_gain(s, target, -1, 0.1f, 0.002f);
        EXPECT_EQ(m.gain_db, want);
        EXPECT_EQ(m.loudness, f(want));
    }
}

bool has_tool(const std::string& name) {
    const auto r = platform::run_process({"sh", "-c", "command -v " + name});
    return r.started && r.exit_code == 0;
}

TEST(LoudnessScan, AgreesWithFfmpegEbur128) {
    if (!has_tool("sox") || !has_tool("ffmpeg")) GTEST_SKIP() << "sox or ffmpeg is not installed";
    const auto dir = std::filesystem::temp_directory_path() / ("tovu-mixscan-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Tones, noise and a song-like mix of a bass and a hat pattern with gaps.
    const std::vector<std::vector<std::string>> sounds = {
        {"synth", "6", "sine", "1000", "gain", "-6"},
        {"synth", "6", "sine", "100", "gain", "-20"},
        {"synth", "6", "pinknoise", "gain", "-15"},
        {"synth", "8", "sine", "55", "sine", "6000", "tremolo", "2", "90", "gain", "-9"},
        {"-r", "44100", "synth", "6", "sine", "440", "gain", "-3"},
    };
    int n = 0;
    for (const auto& args : sounds) {
        const std::string path = (dir / (std::to_string(n++) + ".wav")).string();
        std::vector<std::string> cmd = {"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", path};
        std::vector<std::string> effect = args;
        if (effect.front() == "-r") {
            cmd[3] = effect[1];
            effect.erase(effect.begin(), effect.begin() + 2);
        }
        cmd.insert(cmd.end(), effect.begin(), effect.end());
        auto made = platform::run_process(cmd);
        ASSERT_TRUE(made.started && made.exit_code == 0) << made.error;
        auto oracle = platform::run_process(
            {"sh", "-c", "ffmpeg -hide_banner -nostats -i \"$0\" -af ebur128 -f null - 2>&1", path});
        ASSERT_TRUE(oracle.started);
        const std::regex integrated(R"(I:\s+(-?[0-9.]+) LUFS)");
        std::string last;
        for (auto it = std::sregex_iterator(oracle.out.begin(), oracle.out.end(), integrated);
             it != std::sregex_iterator(); ++it)
            last = (*it)[1].str();
        ASSERT_FALSE(last.empty()) << oracle.out;
        auto head = daw::decode_audio_head(path, 60);
        ASSERT_TRUE(std::holds_alternative<daw::AudioHead>(head));
        const auto& a = std::get<daw::AudioHead>(head).audio;
        const LoudnessScan s = measure_loudness_true_peak(a.stereo, static_cast<float>(a.rate));
        EXPECT_NEAR(loudness_after_master(s, 0, kOpen, 0.1f, 0.002f), std::stod(last), 0.1) << path;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tovu::mix
