#include "mix/loudness_scan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <future>
#include <limits>
#include <span>
#include <utility>

#include "daw/analysis/mix_measure.h"
#include "daw/dsp/true_peak.h"
#include "seqhelp/measurement_gates.h"

namespace tovu::mix {
namespace {

inline void raise_to(float& slot, float v) {
    if (v > slot) slot = v;
}

std::uint64_t saturating_frames(double seconds_times_rate) {
    if (!(seconds_times_rate > 0)) return 0;
    if (seconds_times_rate >= 1.8e19) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(std::floor(seconds_times_rate));
}

double block_lufs(double z) { return seqhelp::block_loudness(z); }

// A guess measured beside the search runs on a thread of its own, or when
// none can be started, where the search waits for it.
constexpr std::launch kGuessLaunch = std::launch::async | std::launch::deferred;

}  // namespace

LoudnessScanner::LoudnessScanner(float sample_rate)
    : left_(daw::kweight_channel(sample_rate > 0 ? sample_rate : 48000.0f)),
      right_(left_),
      fir_(daw::oversample_fir_new()) {
    scan_.rate = sample_rate;
}

namespace {

// Frame j's estimate covers the frames 5 and 6 back: it raises their blocks.
inline void raise_blocks(LoudnessScan& scan, std::uint64_t j, float t) {
    if (j < 6) return;
    const std::uint64_t last = scan.frames;
    if (j - 6 < last) raise_to(scan.peaks[(j - 6) / 8], t);
    if (j - 5 < last) raise_to(scan.peaks[(j - 5) / 8], t);
}

}  // namespace

void LoudnessScanner::add(std::span<const float> stereo) {
    const std::size_t frames = stereo.size() / 2;
    if (frames == 0) return;
    const std::uint64_t first = scan_.frames;
    scan_.frames += frames;
    // Every block the frames reach, and the one after (the tail's).
    const std::size_t blocks = static_cast<std::size_t>((scan_.frames + 7) / 8) + 1;
    if (scan_.peaks.size() < blocks) {
        scan_.peaks.resize(blocks, 0.0f);
        scan_.energy.resize(blocks, 0.0f);
    }
    float peaks[256];
    for (std::size_t at = 0; at < frames; at += std::size(peaks)) {
        const std::size_t n = std::min(frames - at, std::size(peaks));
        daw::lookahead_ring_push_block(fir_, stereo.data() + 2 * at, n, peaks);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t j = first + at + i;
            const float yl = left_.tick(stereo[2 * (at + i)]);
            const float yr = right_.tick(stereo[2 * (at + i) + 1]);
            scan_.energy[j / 8] += yl * yl + yr * yr;
            raise_blocks(scan_, j, peaks[i]);
        }
    }
}

LoudnessScan LoudnessScanner::finish() {
    const std::uint64_t frames = scan_.frames;
    const std::size_t blocks = static_cast<std::size_t>((frames + 7) / 8);
    scan_.peaks.resize(blocks + 1, 0.0f);
    scan_.energy.resize(blocks + 1, 0.0f);
    if (frames > 0)
        for (std::uint64_t j = frames; j < frames + 7; ++j) raise_blocks(scan_, j, daw::lookahead_ring_push(fir_, 0.0f, 0.0f));
    return std::move(scan_);
}

LoudnessScan measure_loudness_true_peak(std::span<const float> stereo, float sample_rate) {
    LoudnessScanner scanner(sample_rate);
    scanner.add(stereo.first(stereo.size() / 2 * 2));
    return scanner.finish();
}

namespace {

// Blocks in the limiter's look-ahead window; a window longer than the song
// behaves as one that covers it.
std::size_t lookahead_blocks(const LoudnessScan& scan, float lookahead_s) {
    const std::size_t p = scan.peaks.size();
    const std::uint64_t u =
        std::max<std::uint64_t>(saturating_frames(static_cast<double>(lookahead_s) * scan.rate), 1);
    return static_cast<std::size_t>(std::min<std::uint64_t>(u / 8 + (u % 8 != 0), p + 1));
}

// The largest peak of each window of w blocks ending at block n, for n
// from 0 to p + w - 1 (blocks past the song and peaks that are not numbers
// count as silence). The limiter's need at a block, 1 or ceiling / level,
// falls as the level rises, so the smallest need over a window is the need
// of its largest peak: the same value at any gain, found once.
std::vector<float> window_peaks(const LoudnessScan& scan, std::size_t w) {
    const std::size_t p = scan.peaks.size();
    std::vector<float> most(p + w);
    std::size_t cap = 1;
    while (cap < w + 2) cap <<= 1;
    const std::size_t mask = cap - 1;
    std::vector<std::pair<std::size_t, float>> window(cap);
    std::size_t head = 0, tail = 0;  // candidates at head..tail-1 (mod cap), each below the one before
    for (std::size_t n = 0; n < p + w; ++n) {
        float peak = 0.0f;
        if (n < p && scan.peaks[n] == scan.peaks[n]) peak = scan.peaks[n];
        while (tail != head && window[(tail - 1) & mask].second <= peak) --tail;
        window[tail & mask] = {n, peak};
        ++tail;
        while (window[head & mask].first + w <= n) ++head;
        most[n] = window[head & mask].second;
    }
    return most;
}

float loudness_over_windows(const LoudnessScan& scan, std::span<const float> most, std::size_t w, float gain_db,
                            float ceiling_db, float release_s) {
    const std::size_t p = scan.peaks.size();
    const double rate = scan.rate;
    const double g = std::pow(10.0, gain_db / 20.0);
    const double c = std::pow(10.0, (ceiling_db - 0.1) / 20.0);
    const double k = 1.0 - std::exp(-8.0 / (std::max(static_cast<double>(release_s), 0.001) * rate));

    // The gating steps of 100 ms; a song of three or fewer has no block.
    const std::size_t step = std::max<std::size_t>(static_cast<std::size_t>(std::floor(0.1 * rate)) / 8, 1);
    const std::size_t steps = p / step;
    if (steps <= 3) return -70.0f;

    std::vector<double> ring(w, 1.0);
    double ring_sum = static_cast<double>(w);
    std::size_t ring_pos = 0;
    double smoothed = 1.0;
    // Each block's limited energy goes straight into its step's sum, in
    // block order.
    std::vector<double> sums(steps, 0.0);
    const std::size_t summed = steps * step;
    std::size_t sum_at = 0, in_step = 0;
    for (std::size_t n = 0; n < p + w; ++n) {
        // The smallest need over the look-ahead window.
        const double level = static_cast<double>(most[n]) * g;
        const double q = level > c ? c / level : 1.0;
        smoothed = q < smoothed ? q : smoothed + (q - smoothed) * k;
        ring_sum += smoothed - ring[ring_pos];
        ring[ring_pos] = smoothed;
        if (++ring_pos == w) ring_pos = 0;
        if (n + 1 >= w) {
            const std::size_t m = n + 1 - w;
            if (m < summed) {
                const double gain = g * std::min(1.0, ring_sum / static_cast<double>(w));
                sums[sum_at] += static_cast<double>(scan.energy[m]) * gain * gain;
                if (++in_step == step) in_step = 0, ++sum_at;
            }
        }
    }

    std::vector<double> z(steps - 3);
    for (std::size_t j = 0; j + 3 < steps; ++j)
        z[j] = (sums[j] + sums[j + 1] + sums[j + 2] + sums[j + 3]) / (32.0 * static_cast<double>(step));
    double kept_sum = 0;
    std::size_t kept = 0;
    for (double v : z)
        if (block_lufs(v) > -70.0) kept_sum += v, ++kept;
    if (kept == 0) return -70.0f;
    const double gate = block_lufs(kept_sum / static_cast<double>(kept)) - 10.0;
    double sum = 0;
    std::size_t count = 0;
    for (double v : z)
        if (block_lufs(v) > -70.0 && block_lufs(v) > gate) sum += v, ++count;
    if (count == 0) return -70.0f;
    return static_cast<float>(block_lufs(sum / static_cast<double>(count)));
}

}  // namespace

float loudness_after_master(const LoudnessScan& scan, float gain_db, float ceiling_db, float release_s,
                            float lookahead_s) {
    if (scan.peaks.empty() || !(scan.rate > 0)) return -70.0f;
    const std::size_t w = lookahead_blocks(scan, lookahead_s);
    return loudness_over_windows(scan, window_peaks(scan, w), w, gain_db, ceiling_db, release_s);
}

GainMatch match_master_gain(const LoudnessScan& scan, float target_lufs, float ceiling_db, float release_s,
                            float lookahead_s) {
    // The windows' peaks are the same at every gain: found once.
    const bool measurable = !scan.peaks.empty() && scan.rate > 0;
    const std::size_t w = measurable ? lookahead_blocks(scan, lookahead_s) : 0;
    const std::vector<float> most = measurable ? window_peaks(scan, w) : std::vector<float>{};
    auto f = [&](float x) {
        return measurable ? loudness_over_windows(scan, most, w, x, ceiling_db, release_s) : -70.0f;
    };
    // Each guess is a pass over the whole song. The search is the plain one
    // (the two ends, 22 halvings, the answer measured), but it waits for
    // three of its steps at a time: the guesses every way the next three
    // steps may take are measured side by side, and the ends beside the
    // first three. The halvings' guesses are the plain search's, so it
    // lands on exactly the same gain and loudness.
    constexpr int kHalvings = 22;
    constexpr int kDepth = 3;
    constexpr std::size_t kTree = (std::size_t{1} << kDepth) - 1;
    float lo = -20.0f, hi = 24.0f;
    // Steps still to take; the last one measures the answer and decides
    // nothing.
    int steps = kHalvings + 1;
    bool ends_known = false;
    while (steps > 0) {
        const int depth = std::min(steps, kDepth);
        const std::size_t nodes = (std::size_t{1} << depth) - 1;
        // Node k (from 1) halves [low[k], high[k]]; its children 2k and
        // 2k + 1 halve the lower and the upper half.
        std::array<float, kTree + 1> low{}, high{}, guess{}, at{};
        low[1] = lo;
        high[1] = hi;
        for (std::size_t k = 1; k <= nodes; ++k) {
            guess[k] = (low[k] + high[k]) / 2;
            if (2 * k + 1 > nodes) continue;
            low[2 * k] = low[k];
            high[2 * k] = guess[k];
            low[2 * k + 1] = guess[k];
            high[2 * k + 1] = high[k];
        }
        // Slots 2..nodes: the guesses below the first; then the two ends.
        std::array<std::future<float>, kTree + 3> later;
        for (std::size_t k = 2; k <= nodes; ++k) later[k] = std::async(kGuessLaunch, f, guess[k]);
        if (!ends_known) {
            later[kTree + 1] = std::async(kGuessLaunch, f, 24.0f);
            later[kTree + 2] = std::async(kGuessLaunch, f, -20.0f);
        }
        at[1] = f(guess[1]);
        for (std::size_t k = 2; k <= nodes; ++k) at[k] = later[k].get();
        if (!ends_known) {
            const float top = later[kTree + 1].get();
            const float bottom = later[kTree + 2].get();
            if (top <= target_lufs) return {24.0f, top};
            if (bottom >= target_lufs) return {-20.0f, bottom};
            ends_known = true;
        }
        for (std::size_t k = 1;;) {
            if (--steps == 0) return {guess[k], at[k]};
            const bool up = at[k] < target_lufs;
            if (up) lo = guess[k];
            else hi = guess[k];
            const std::size_t next = 2 * k + (up ? 1 : 0);
            if (next > nodes) break;
            k = next;
        }
    }
    return {(lo + hi) / 2, f((lo + hi) / 2)};
}

}  // namespace tovu::mix
