#include "mix/loudness_scan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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
// The gain search waits for this many halvings at a time, and measures up
// to this many of a wait's guesses in one task.
constexpr int kSearchDepth = 3;
constexpr std::size_t kTaskLanes = 4;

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

// What a pass takes besides the gain: the limiter's ceiling and release
// step, and the 100 ms gating steps (a song of three or fewer has none).
struct PassShape {
    double c = 0, k = 0;
    std::size_t w = 0, step = 0, steps = 0;
};

PassShape pass_shape(const LoudnessScan& scan, std::size_t w, float ceiling_db, float release_s) {
    PassShape s;
    const double rate = scan.rate;
    s.c = std::pow(10.0, (ceiling_db - 0.1) / 20.0);
    s.k = 1.0 - std::exp(-8.0 / (std::max(static_cast<double>(release_s), 0.001) * rate));
    s.w = w;
    s.step = std::max<std::size_t>(static_cast<std::size_t>(std::floor(0.1 * rate)) / 8, 1);
    s.steps = scan.peaks.size() / s.step;
    return s;
}

// The integrated loudness of a pass's step sums: the 400 ms blocks, the
// absolute gate and the relative one.
float loudness_of_step_sums(std::span<const double> sums, std::size_t step) {
    const std::size_t steps = sums.size();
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

float loudness_over_windows(const LoudnessScan& scan, std::span<const float> most, std::size_t w, float gain_db,
                            float ceiling_db, float release_s) {
    const std::size_t p = scan.peaks.size();
    const double g = std::pow(10.0, gain_db / 20.0);
    const PassShape shape = pass_shape(scan, w, ceiling_db, release_s);
    const double c = shape.c, k = shape.k;
    const std::size_t step = shape.step, steps = shape.steps;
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
    return loudness_of_step_sums(sums, step);
}

// Several gains' passes in one loop, four gains to a register: each lane
// takes the one-gain pass's operations in its order (no fused steps: the
// wide form asks for AVX, not FMA), so each lane's sums are that pass's.
// A block where no lane's level passes the ceiling needs no quotient.
// The registers' values stay inside this file's functions, never passed
// between files, so the ABI note about AVX vectors does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
using Doubles4 = double __attribute__((vector_size(32)));
using Longs4 = std::int64_t __attribute__((vector_size(32)));

inline bool any_lane(Longs4 m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }

inline Doubles4 load4(const double* p) {
    Doubles4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(double* p, Doubles4 v) { std::memcpy(p, &v, sizeof v); }

// `g` holds 4 * R linear gains; the ring and the registers' values live in
// plain doubles, read and written without asking for the registers'
// alignment.
template <std::size_t R>
[[gnu::always_inline]] inline void step_sums_in_lanes(const LoudnessScan& scan, const float* most,
                                                      const PassShape& s, const double* gains, double* sums) {
    const std::size_t p = scan.peaks.size(), w = s.w, step = s.step;
    const std::size_t summed = s.steps * step;
    const Doubles4 one = Doubles4{} + 1.0, c = Doubles4{} + s.c, k = Doubles4{} + s.k;
    const Doubles4 wide = Doubles4{} + static_cast<double>(w);
    std::vector<double> ring(w * R * 4, 1.0);
    Doubles4 g[R], ring_sum[R], smoothed[R], acc[R];
    for (std::size_t r = 0; r < R; ++r)
        g[r] = load4(gains + 4 * r), ring_sum[r] = wide, smoothed[r] = one, acc[r] = Doubles4{};
    std::size_t ring_pos = 0, sum_at = 0, in_step = 0;
    for (std::size_t n = 0; n < p + w; ++n) {
        const Doubles4 peak = Doubles4{} + static_cast<double>(most[n]);
        double* slot = ring.data() + ring_pos * R * 4;
        for (std::size_t r = 0; r < R; ++r) {
            const Doubles4 level = peak * g[r];
            const Longs4 over = level > c;
            const Doubles4 q = any_lane(over) ? (over ? c / level : one) : one;
            smoothed[r] = q < smoothed[r] ? q : smoothed[r] + (q - smoothed[r]) * k;
            ring_sum[r] += smoothed[r] - load4(slot + 4 * r);
            store4(slot + 4 * r, smoothed[r]);
        }
        if (++ring_pos == w) ring_pos = 0;
        if (n + 1 < w) continue;
        const std::size_t m = n + 1 - w;
        if (m >= summed) continue;
        const Doubles4 e = Doubles4{} + static_cast<double>(scan.energy[m]);
        for (std::size_t r = 0; r < R; ++r) {
            const Doubles4 x = ring_sum[r] / wide;
            const Doubles4 gain = g[r] * (x < one ? x : one);
            acc[r] += e * gain * gain;
        }
        if (++in_step == step) {
            for (std::size_t r = 0; r < R; ++r) {
                for (std::size_t l = 0; l < 4; ++l) sums[(4 * r + l) * s.steps + sum_at] = acc[r][l];
                acc[r] = Doubles4{};
            }
            in_step = 0;
            ++sum_at;
        }
    }
}

template <std::size_t R>
[[gnu::target("avx")]] void step_sums_wide(const LoudnessScan& scan, const float* most, const PassShape& s,
                                           const double* g, double* sums) {
    step_sums_in_lanes<R>(scan, most, s, g, sums);
}

template <std::size_t R>
void step_sums_narrow(const LoudnessScan& scan, const float* most, const PassShape& s, const double* g,
                      double* sums) {
    step_sums_in_lanes<R>(scan, most, s, g, sums);
}

#pragma GCC diagnostic pop

// Gains in lanes of up to eight at a time (two registers): the loudness
// after each, to the bit of loudness_over_windows at that gain.
void loudness_over_windows_at(const LoudnessScan& scan, std::span<const float> most, std::size_t w,
                              std::span<const float> gains_db, float ceiling_db, float release_s,
                              std::span<float> out) {
    const PassShape shape = pass_shape(scan, w, ceiling_db, release_s);
    if (shape.steps <= 3) {
        std::fill(out.begin(), out.end(), -70.0f);
        return;
    }
    static const bool avx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
    constexpr std::size_t kLanes = 8;
    std::vector<double> sums(kLanes * shape.steps);
    for (std::size_t from = 0; from < gains_db.size(); from += kLanes) {
        const std::size_t n = std::min(kLanes, gains_db.size() - from);
        // Idle lanes repeat the first gain of the group.
        double g[kLanes];
        for (std::size_t l = 0; l < kLanes; ++l) g[l] = std::pow(10.0, gains_db[from + (l < n ? l : 0)] / 20.0);
        std::fill(sums.begin(), sums.end(), 0.0);
        if (n <= 4) {
            if (avx) step_sums_wide<1>(scan, most.data(), shape, g, sums.data());
            else step_sums_narrow<1>(scan, most.data(), shape, g, sums.data());
        } else {
            if (avx) step_sums_wide<2>(scan, most.data(), shape, g, sums.data());
            else step_sums_narrow<2>(scan, most.data(), shape, g, sums.data());
        }
        for (std::size_t l = 0; l < n; ++l)
            out[from + l] = loudness_of_step_sums(std::span<const double>(sums).subspan(l * shape.steps, shape.steps),
                                                  shape.step);
    }
}

}  // namespace

float loudness_after_master(const LoudnessScan& scan, float gain_db, float ceiling_db, float release_s,
                            float lookahead_s) {
    if (scan.peaks.empty() || !(scan.rate > 0)) return -70.0f;
    const std::size_t w = lookahead_blocks(scan, lookahead_s);
    return loudness_over_windows(scan, window_peaks(scan, w), w, gain_db, ceiling_db, release_s);
}

void loudness_after_master_at(const LoudnessScan& scan, std::span<const float> gains_db, float ceiling_db,
                              float release_s, float lookahead_s, std::span<float> out) {
    if (scan.peaks.empty() || !(scan.rate > 0)) {
        std::fill(out.begin(), out.end(), -70.0f);
        return;
    }
    const std::size_t w = lookahead_blocks(scan, lookahead_s);
    loudness_over_windows_at(scan, window_peaks(scan, w), w, gains_db, ceiling_db, release_s, out);
}

GainMatch match_master_gain(const LoudnessScan& scan, float target_lufs, float ceiling_db, float release_s,
                            float lookahead_s) {
    // The windows' peaks are the same at every gain: found once.
    const bool measurable = !scan.peaks.empty() && scan.rate > 0;
    const std::size_t w = measurable ? lookahead_blocks(scan, lookahead_s) : 0;
    const std::vector<float> most = measurable ? window_peaks(scan, w) : std::vector<float>{};
    // The loudness after each of a wait's guesses: one pass over the song
    // for a register's worth of lanes, the lanes after the first task's on
    // threads of their own.
    auto measure = [&](std::span<const float> gains, std::span<float> out) {
        if (!measurable) {
            std::fill(out.begin(), out.end(), -70.0f);
            return;
        }
        std::vector<std::future<void>> later;
        for (std::size_t from = kTaskLanes; from < gains.size(); from += kTaskLanes) {
            const std::size_t n = std::min(kTaskLanes, gains.size() - from);
            later.push_back(std::async(kGuessLaunch, [&, from, n] {
                loudness_over_windows_at(scan, most, w, gains.subspan(from, n), ceiling_db, release_s,
                                         out.subspan(from, n));
            }));
        }
        const std::size_t n = std::min(kTaskLanes, gains.size());
        loudness_over_windows_at(scan, most, w, gains.first(n), ceiling_db, release_s, out.first(n));
        for (std::future<void>& f : later) f.get();
    };
    // Each guess is a pass over the whole song. The search is the plain one
    // (the two ends, 22 halvings, the answer measured), but it waits for
    // several of its steps at a time: the guesses every way the next steps
    // may take are measured side by side, and the ends beside the first
    // ones. The halvings' guesses are the plain search's, so it lands on
    // exactly the same gain and loudness.
    constexpr int kHalvings = 22;
    constexpr std::size_t kTree = (std::size_t{1} << kSearchDepth) - 1;
    float lo = -20.0f, hi = 24.0f;
    // Steps still to take; the last one measures the answer and decides
    // nothing.
    int steps = kHalvings + 1;
    bool ends_known = false;
    while (steps > 0) {
        const int depth = std::min(steps, kSearchDepth);
        const std::size_t nodes = (std::size_t{1} << depth) - 1;
        // Node k (from 1) halves [low[k], high[k]]; its children 2k and
        // 2k + 1 halve the lower and the upper half.
        std::array<float, kTree + 1> low{}, high{}, guess{};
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
        // The guesses 1..nodes, then the two ends while they are unknown.
        std::array<float, kTree + 2> gains{}, at{};
        std::copy(guess.begin() + 1, guess.begin() + 1 + static_cast<std::ptrdiff_t>(nodes), gains.begin());
        std::size_t count = nodes;
        if (!ends_known) {
            gains[count++] = 24.0f;
            gains[count++] = -20.0f;
        }
        measure(std::span<const float>(gains).first(count), std::span<float>(at).first(count));
        if (!ends_known) {
            const float top = at[nodes], bottom = at[nodes + 1];
            if (top <= target_lufs) return {24.0f, top};
            if (bottom >= target_lufs) return {-20.0f, bottom};
            ends_known = true;
        }
        for (std::size_t k = 1;;) {
            if (--steps == 0) return {guess[k], at[k - 1]};
            const bool up = at[k - 1] < target_lufs;
            if (up) lo = guess[k];
            else hi = guess[k];
            const std::size_t next = 2 * k + (up ? 1 : 0);
            if (next > nodes) break;
            k = next;
        }
    }
    const float mid = (lo + hi) / 2;
    return {mid, measurable ? loudness_over_windows(scan, most, w, mid, ceiling_db, release_s) : -70.0f};
}

}  // namespace tovu::mix
