#include "daw/fx/limiter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "daw/dsp/floats4.h"
#include "daw/dsp/safe_sample.h"
#include "daw/param.h"

namespace tovu::daw {
namespace {

inline float to_meter(float v) { return clamp01(v); }

// An index below twice the ring's size taken into the ring: every index the
// limiter steps is, and a division per frame per ring is a large share of
// its time.
inline std::size_t ring_index(std::size_t i, std::size_t size) { return i >= size ? i - size : i; }

using LimitFloats8 = float __attribute__((vector_size(32)));
using LimitBits8 = std::uint32_t __attribute__((vector_size(32)));

bool limiter_avx() {
    static const bool avx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
    return avx;
}

// A run's input pass eight samples a register where the processor has AVX
// (the build targets SSE2): each lane takes a lane of four's steps, the
// level (the master stage's), the hold's test and the gain, and the
// largest magnitude of finite values is the same in any order. Returns how
// many samples it took; `loudest` and `outside` are the four lanes' own,
// which it goes on from.
template <bool Master>
[[gnu::target("avx")]] std::size_t held_input_by_eight(const float* from, std::size_t samples, float level,
                                                       float e, float* in, Floats4& loudest, Bits4& outside) {
    const LimitFloats8 magnitude = reinterpret_cast<LimitFloats8>(LimitBits8{} + 0x7FFFFFFFu);
    const LimitFloats8 hold = LimitFloats8{} + 8.0f, gain = LimitFloats8{} + e;
    LimitFloats8 most = __builtin_shufflevector(loudest, loudest, 0, 1, 2, 3, 0, 1, 2, 3);
    LimitBits8 past = LimitBits8{};
    std::size_t k = 0;
    for (; k + 8 <= samples; k += 8) {
        LimitFloats8 v;
        std::memcpy(&v, from + k, sizeof v);
        if constexpr (Master) v *= level;
        const LimitFloats8 size =
            reinterpret_cast<LimitFloats8>(reinterpret_cast<LimitBits8>(v) & reinterpret_cast<LimitBits8>(magnitude));
        past |= reinterpret_cast<LimitBits8>(!(size <= hold));
        const LimitFloats8 w = v * gain;
        std::memcpy(in + k, &w, sizeof w);
        const LimitFloats8 m =
            reinterpret_cast<LimitFloats8>(reinterpret_cast<LimitBits8>(w) & reinterpret_cast<LimitBits8>(magnitude));
        most = most < m ? m : most;
    }
    const Floats4 low = __builtin_shufflevector(most, most, 0, 1, 2, 3);
    const Floats4 high = __builtin_shufflevector(most, most, 4, 5, 6, 7);
    loudest = low < high ? high : low;
    outside |= __builtin_shufflevector(past, past, 0, 1, 2, 3) | __builtin_shufflevector(past, past, 4, 5, 6, 7);
    return k;
}

// The delay line's groups of four frames (Limiter::delay_frames), eight at
// a time where the processor has AVX: the same products, min and max in
// the same operand order, so the same values; the output's magnitudes
// gathered in lanes of the same parity (even the left, odd the right).
// The read lies look + 5 frames behind the write or 9 or more ahead of it,
// so no frame of eight reads a place a later one of them writes. `w` is
// where the frames are written in the ring, `r` where they are read; null
// gains are `q` for every frame. Returns how many frames it took.
template <bool Gather>
[[gnu::target("avx")]] std::size_t delay_by_eight(float* w, const float* r, const float* in, float* io,
                                                  const float* gains, float q, float c, std::size_t frames,
                                                  __m128& size, __m128& past) {
    const __m256 high = _mm256_set1_ps(c), low = _mm256_set1_ps(-c), steady = _mm256_set1_ps(q);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)), one = _mm256_set1_ps(1.0f);
    __m256 most = _mm256_setzero_ps(), over = _mm256_setzero_ps();
    std::size_t j = 0;
    for (; j + 8 <= frames; j += 8) {
        _mm256_storeu_ps(w + 2 * j, _mm256_loadu_ps(in + 2 * j));
        _mm256_storeu_ps(w + 2 * j + 8, _mm256_loadu_ps(in + 2 * j + 8));
        __m256 g0 = steady, g1 = steady;
        if (gains) {
            // Each frame's gain for both its samples.
            LimitFloats8 g;
            std::memcpy(&g, gains + j, sizeof g);
            g0 = reinterpret_cast<__m256>(__builtin_shufflevector(g, g, 0, 0, 1, 1, 2, 2, 3, 3));
            g1 = reinterpret_cast<__m256>(__builtin_shufflevector(g, g, 4, 4, 5, 5, 6, 6, 7, 7));
        }
        const __m256 first = _mm256_max_ps(low, _mm256_min_ps(high, _mm256_mul_ps(_mm256_loadu_ps(r + 2 * j), g0)));
        const __m256 second =
            _mm256_max_ps(low, _mm256_min_ps(high, _mm256_mul_ps(_mm256_loadu_ps(r + 2 * j + 8), g1)));
        _mm256_storeu_ps(io + 2 * j, first);
        _mm256_storeu_ps(io + 2 * j + 8, second);
        if constexpr (Gather) {
            const __m256 outs[2] = {first, second};
            for (const __m256& out : outs) {
                const __m256 m = _mm256_and_ps(out, magnitude);
                over = _mm256_or_ps(over, _mm256_cmp_ps(m, one, _CMP_NLT_UQ));
                most = _mm256_max_ps(m, most);
            }
        }
    }
    if constexpr (Gather) {
        // No lane of `most` is NaN (max keeps its second operand over one),
        // so the halves fold in any order.
        size = _mm_max_ps(_mm_max_ps(_mm256_castps256_ps128(most), _mm256_extractf128_ps(most, 1)), size);
        past = _mm_or_ps(past, _mm_or_ps(_mm256_castps256_ps128(over), _mm256_extractf128_ps(over, 1)));
    }
    return j;
}

// A run's gains from its window's sums (Limiter::limit_frames), four to a
// register where the processor has AVX: each the division, the cap at 1
// and the rounding to float of the loop of two, and their least (of gains
// that are numbers, the same in any order) taken on from `least`. Returns
// how many it took.
[[gnu::target("avx")]] std::size_t gains_by_four(const double* sums, std::size_t n, double look, float* gains,
                                                 float& least) {
    const __m256d one = _mm256_set1_pd(1.0), frames = _mm256_set1_pd(look);
    __m128 low = _mm_set1_ps(least);
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m256d q = _mm256_div_pd(_mm256_loadu_pd(sums + k), frames);
        // 1 < q ? 1 : q, a NaN kept, as minpd takes its operands.
        const __m128 g = _mm256_cvtpd_ps(_mm256_min_pd(one, q));
        _mm_storeu_ps(gains + k, g);
        // g < low ? g : low, as std::min(low, g).
        low = _mm_min_ps(g, low);
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, low);
    for (float v : lanes) least = std::min(least, v);
    return k;
}

}  // namespace

// Each frame's wanted gain, f / peak of the louder of its true peak and the
// one before (a NaN before passes the frame's own), 1 when that is not over
// f; returns how many of the last frames want exactly 1. Four frames a
// register, each lane the one frame's steps: the same values.
std::size_t wanted_gains(const float* peaks, std::size_t n, float before, float f, float* wanted) {
    float shifted[Limiter::kMaxRun];
    shifted[0] = before;
    std::memcpy(shifted + 1, peaks, (n - 1) * sizeof(float));
    const Floats4 threshold = Floats4{} + f;
    const Ints4 lane = {0, 1, 2, 3};
    // Per lane, the last frame that wants less than 1, or -1.
    Ints4 last = Ints4{} - 1;
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        Floats4 tp, prev;
        std::memcpy(&tp, peaks + k, sizeof tp);
        std::memcpy(&prev, shifted + k, sizeof prev);
        // tp < NaN is false: a NaN before passes the frame's own peak.
        const Floats4 peak = tp < prev ? prev : tp;
        const Ints4 over = peak > threshold;
        const Floats4 u = over ? threshold / peak : Floats4{} + 1.0f;
        std::memcpy(wanted + k, &u, sizeof u);
        last = u != 1.0f ? lane + static_cast<std::int32_t>(k) : last;
    }
    std::int32_t last_under = std::max(std::max(last[0], last[1]), std::max(last[2], last[3]));
    for (; k < n; ++k) {
        const float tp = peaks[k];
        const float prev = shifted[k];
        const float peak = std::isnan(prev) ? tp : std::max(tp, prev);
        wanted[k] = peak > f ? f / peak : 1.0f;
        if (wanted[k] != 1.0f) last_under = static_cast<std::int32_t>(k);
    }
    return n - static_cast<std::size_t>(last_under + 1);
}

Limiter::Limiter(float sample_rate)
    : meter_(edm_fx_core_new(sample_rate)),
      in_fir_(oversample_fir_new()),
      out_fir_(oversample_fir_new()),
      sample_rate_(sample_rate) {
    const float dd = std::floor(0.006f * sample_rate);
    d_ = dd > 0.0f ? static_cast<unsigned>(std::min(dd, 1e8f)) : 0u;
    delay_.assign(2 * (d_ + 16), 0.0f);
    block_.assign(d_ + 3, 1.0f);
    after_.assign(d_ + 3, 1.0f);
    window_.assign(d_ + 4, 1.0);
    const float m = std::floor(0.00185f * sample_rate);
    const unsigned mi = m > 0.0f ? static_cast<unsigned>(std::min(m, 1e8f)) : 0u;
    if (mi != 0 && mi != 1) restart_window(std::min(mi, d_ + 2));
}

bool Limiter::settled_run(const float* peaks, std::size_t frames, float threshold, float rc) const {
    // Every wanted gain in the window so far is 1 and the smoothed gain has
    // kept its value for a whole window, so every frame's target is 1 and
    // its window sum stays. A smoothed gain that a target of 1 leaves as it
    // is: 1 itself, or one so near it that its release step rounds back to
    // it (a gain recovering after a limited passage stops a thousand or
    // more units in the last place short of 1 and stays there).
    if (!quick_runs_ || settled_ < n_ || wanted_ones_ + 1 < n_) return false;
    const float s = smoothed_;
    const float released = s + (1.0f - s) * rc;
    if (1.0f < s || std::bit_cast<std::uint32_t>(released) != std::bit_cast<std::uint32_t>(s)) return false;
    // A frame's peak as the frame-by-frame steps take it is its own true
    // peak or the one before (or not a number, which passes no threshold),
    // so it passes the threshold above which a gain falls below 1 only
    // where one of those does: a run none of whose peaks passes it, nor
    // the one before it, is settled. (A not-a-number peak may make this
    // turn down a run the steps would leave settled; the steps then take
    // it.) No early exit, so it vectorises.
    // Null peaks are a quiet run's zeros, which pass no threshold.
    unsigned loud = prev_peak_ > threshold;
    if (peaks)
        for (std::size_t k = 0; k < frames; ++k) loud |= peaks[k] > threshold;
    return loud == 0;
}

void Limiter::restart_window(unsigned n) {
    n_ = n;
    // The window starts at 1 everywhere.
    settled_ = smoothed_ == 1.0f ? kSettledCap : 0;
    std::fill(window_.begin(), window_.end(), 1.0);
    window_sum_ = n;
    window_index_ = 0;
    std::fill(after_.begin(), after_.end(), 1.0f);
    after_ones_ = true;
    block_place_ = 0;
    block_written_ = 0;
    block_least_ = 1.0f;
    wanted_ones_ = kSettledCap;
}

struct Limiter::LanePeaks {
    __m128 size = _mm_setzero_ps();
    __m128 past = _mm_setzero_ps();
    // Four samples (two frames) of the output: |x|'s running maxima, and
    // !(|x| < 1) gathered, as the clamp to full scale takes them.
    void take(__m128 out) {
        const __m128 magnitude = _mm_and_ps(out, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
        past = _mm_or_ps(past, _mm_cmpnlt_ps(magnitude, _mm_set1_ps(1.0f)));
        size = _mm_max_ps(magnitude, size);
    }
};

// Each frame goes into the delay line and the one look + 5 frames back
// comes out at its gain, clamped to the ceiling, frame after frame (a frame
// may read what an earlier one of the run wrote). Between the places where
// the write or the read wraps round the ring both move on by one: no ring
// index to take on every frame. Null gains are `q` for every frame.
std::size_t Limiter::delay_frames(float* io, const float* in, const float* gains, float q, std::size_t frames,
                                  unsigned look, float c, LanePeaks* peaks) {
    // The peaks gathered in a local: the output's stores may alias a
    // vector in memory as far as the compiler knows, which kept it there.
    LanePeaks gathered;
    if (peaks) gathered = *peaks;
    float* ring = delay_.data();
    const std::size_t length = delay_.size() / 2;
    std::size_t write = write_;
    std::size_t read = ring_index(write + length - look - 5, length);
    const __m128 high = _mm_set1_ps(c), low = _mm_set1_ps(-c), steady = _mm_set1_ps(q);
    for (std::size_t k = 0; k < frames;) {
        const std::size_t stretch = std::min({frames - k, length - write, length - read});
        float* w = ring + 2 * write;
        const float* r = ring + 2 * read;
        std::size_t j = 0;
        if (limiter_avx()) {
            const float* g = gains ? gains + k : nullptr;
            j = peaks ? delay_by_eight<true>(w, r, in + 2 * k, io + 2 * k, g, q, c, stretch, gathered.size,
                                             gathered.past)
                      : delay_by_eight<false>(w, r, in + 2 * k, io + 2 * k, g, q, c, stretch, gathered.size,
                                              gathered.past);
            k += j;
        }
        // Four frames at a time: the read is look + 5 >= 6 frames behind the
        // write round the ring and the ring is longer than look + 9, so no
        // frame of four reads a place another of them writes, and writing
        // the four before reading them reads what frame by frame reads.
        for (; j + 4 <= stretch; j += 4, k += 4) {
            _mm_storeu_ps(w + 2 * j, _mm_loadu_ps(in + 2 * k));
            _mm_storeu_ps(w + 2 * j + 4, _mm_loadu_ps(in + 2 * k + 4));
            __m128 g0 = steady, g1 = steady;
            if (gains) {
                // Each frame's gain for both its samples.
                const __m128 g = _mm_loadu_ps(gains + k);
                g0 = _mm_unpacklo_ps(g, g);
                g1 = _mm_unpackhi_ps(g, g);
            }
            // x < low ? low : (high < x ? high : x), NaN kept, as minps and
            // maxps take their operands in this order; the products are
            // never subnormal under flush-to-zero, and without it the two
            // forms are the same, so no subnormal is flushed by them.
            const __m128 first = _mm_max_ps(low, _mm_min_ps(high, _mm_mul_ps(_mm_loadu_ps(r + 2 * j), g0)));
            const __m128 second = _mm_max_ps(low, _mm_min_ps(high, _mm_mul_ps(_mm_loadu_ps(r + 2 * j + 4), g1)));
            _mm_storeu_ps(io + 2 * k, first);
            _mm_storeu_ps(io + 2 * k + 4, second);
            if (peaks) {
                gathered.take(first);
                gathered.take(second);
            }
        }
        for (; j < stretch; ++j, ++k) {
            w[2 * j] = in[2 * k];
            w[2 * j + 1] = in[2 * k + 1];
            const float g = gains ? gains[k] : q;
            const float left = std::clamp(r[2 * j] * g, -c, c);
            const float right = std::clamp(r[2 * j + 1] * g, -c, c);
            io[2 * k] = left;
            io[2 * k + 1] = right;
            // The frame in lanes 0 and 1, silence (which moves no peak) in
            // the others. Made from the values, not read back from the
            // output as a double, which the compiler may read before the
            // float stores.
            if (peaks) gathered.take(_mm_setr_ps(left, right, 0.0f, 0.0f));
        }
        write = ring_index(write + stretch, length);
        read = ring_index(read + stretch, length);
    }
    if (peaks) *peaks = gathered;
    return write;
}

void Limiter::close_block() {
    // A block whose least wanted gain is 1 wants 1 everywhere (no frame
    // wants more, and the least passes over a gain that is not a number as
    // the loop below does): the least from each place on is 1, which the
    // places already hold after such a block or a restart.
    if (block_least_ == 1.0f) {
        if (!after_ones_) std::fill(after_.begin(), after_.begin() + n_, 1.0f);
        after_ones_ = true;
    } else {
        // Places a settled run passed and left unwritten want 1. None is
        // left here as it stands (a settled run follows a window of ones,
        // so the blocks it closes have a least of 1, and the frame chain
        // writes every place it passes), but the scan reads them all.
        std::fill(block_.begin() + block_written_, block_.begin() + n_, 1.0f);
        float least = 1.0f;
        for (unsigned i = n_; i-- > 0;) after_[i] = least = std::min(least, block_[i]);
        after_ones_ = false;
    }
    block_place_ = 0;
    block_written_ = 0;
    block_least_ = 1.0f;
}

void Limiter::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float v = clamp01(value);
    if (name == "gain") {
        gain_db_ = 24.0f * v;
    } else if (name == "ceiling") {
        ceiling_db_ = 6.0f * v - 6.0f;
    } else if (name == "release") {
        release_s_ = 0.01f * std::pow(100.0f, v);
    } else if (name == "lookahead") {
        const float t = std::clamp(0.0045f * v + 0.0005f, 0.0005f, 0.006f);
        lookahead_s_ = t;
        const float mf = std::floor(t * sample_rate_);
        unsigned m = mf > 0.0f ? static_cast<unsigned>(std::min(mf, 1e8f)) : 0u;
        if (m == 0) m = 1;
        m = std::min(m, d_ + 2);
        if (m != n_) restart_window(m);
    }
}

inline void Limiter::take_coefficients() {
    // Compared bit for bit, so that a setting that is not a number is taken
    // again as the formulas take it; the test in line, as every block makes
    // it, the powers out of line.
    const std::array<float, 4> settings = {gain_db_, ceiling_db_, release_s_, sample_rate_};
    if (coefficients_ready_ && std::memcmp(settings.data(), coefficients_for_.data(), sizeof settings) == 0) return;
    compute_coefficients(settings);
}

[[gnu::noinline]] void Limiter::compute_coefficients(const std::array<float, 4>& settings) {
    coefficients_ready_ = true;
    coefficients_for_ = settings;
    k_.gain = std::pow(10.0f, gain_db_ / 20.0f);
    k_.threshold = std::pow(10.0f, (ceiling_db_ - 0.1f) / 20.0f);
    k_.ceiling = std::pow(10.0f, ceiling_db_ / 20.0f);
    k_.release = 1.0f - std::exp(-1.0f / (release_s_ * sample_rate_));
}

void Limiter::process(std::span<float> block) {
    limit_frames<false>(block.data(), block.data(), block.size() / 2, 1.0f, nullptr);
}

Limiter::OutputPeaks Limiter::process_into(std::span<const float> in, float level, float* out) {
    OutputPeaks peaks;
    limit_frames<true>(in.data(), out, in.size() / 2, level, &peaks);
    return peaks;
}

template <bool Master>
void Limiter::limit_frames(const float* src, float* dst, std::size_t frames, float level, OutputPeaks* output) {
    take_coefficients();
    LanePeaks lanes;
    LanePeaks* const gather = Master ? &lanes : nullptr;
    const float e = k_.gain;
    const float f = k_.threshold;
    const float c = k_.ceiling;
    const float rc = k_.release;
    float block_reduction = 0.0f;
    float least_q = 1.0f;
    // In runs: the true peaks of a run's input are found before its frames
    // are limited, and its output's peaks and loudness after, as the same
    // frame-by-frame sequence of values.
    for (std::size_t run = 0; run < frames; run += kRun) {
        const std::size_t n = std::min(kRun, frames - run);
        // The run's input, and where its output goes.
        const float* from = src + 2 * run;
        float* io = dst + 2 * run;
        float in[2 * kRun];
        float peaks[kRun];
        // A run whose samples, and the ring's that its first estimates
        // read, are so quiet that no estimate can pass f: zeros stand for
        // the estimates. A frame's wanted gain reads its estimate and the
        // one before only as `peak > f` and f / peak of the louder, so any
        // estimates at or under f, zeros among them, want what these would.
        // The input is finite (safe samples times a finite gain), so the
        // largest magnitude is taken four lanes at a time in any order.
        const Floats4 magnitude = reinterpret_cast<Floats4>(Bits4{} + 0x7FFFFFFFu);
        const Floats4 ring_loudest = Floats4{} + lookahead_ring_loudest(in_fir_);
        Floats4 loudest = ring_loudest;
        // Most runs lie within the safe samples' hold (finite, at most 8 in
        // magnitude), where a safe sample is the sample: the run's input and
        // its largest magnitude in one pass that checks it. Another run is
        // taken again through the safe samples.
        std::size_t k = 0;
        Bits4 outside = Bits4{};
        if (limiter_avx()) k = held_input_by_eight<Master>(from, 2 * n, level, e, in, loudest, outside);
        const Floats4 hold = Floats4{} + 8.0f, gain = Floats4{} + e;
        for (; k + 4 <= 2 * n; k += 4) {
            Floats4 v;
            std::memcpy(&v, from + k, sizeof v);
            if constexpr (Master) v *= level;
            const Floats4 size =
                reinterpret_cast<Floats4>(reinterpret_cast<Bits4>(v) & reinterpret_cast<Bits4>(magnitude));
            outside |= reinterpret_cast<Bits4>(!(size <= hold));
            const Floats4 w = v * gain;
            std::memcpy(in + k, &w, sizeof w);
            const Floats4 m = reinterpret_cast<Floats4>(reinterpret_cast<Bits4>(w) & reinterpret_cast<Bits4>(magnitude));
            loudest = loudest < m ? m : loudest;
        }
        const bool held = (outside[0] | outside[1] | outside[2] | outside[3]) == 0;
        float most = std::max(std::max(loudest[0], loudest[1]), std::max(loudest[2], loudest[3]));
        // The master stage's level, as its own pass took it before.
        const auto input = [&](std::size_t j) { return Master ? from[j] * level : from[j]; };
        for (; k < 2 * n; ++k) {
            in[k] = safe_sample(input(k)) * e;
            most = std::max(most, std::abs(in[k]));
        }
        if (!held) {
            for (std::size_t j = 0; j < 2 * n; ++j) in[j] = safe_sample(input(j)) * e;
            loudest = ring_loudest;
            std::size_t j = 0;
            for (; j + 4 <= 2 * n; j += 4) {
                Floats4 v;
                std::memcpy(&v, in + j, sizeof v);
                v = reinterpret_cast<Floats4>(reinterpret_cast<Bits4>(v) & reinterpret_cast<Bits4>(magnitude));
                loudest = loudest < v ? v : loudest;
            }
            most = std::max(std::max(loudest[0], loudest[1]), std::max(loudest[2], loudest[3]));
            for (; j < 2 * n; ++j) most = std::max(most, std::abs(in[j]));
        }
        const bool quiet = std::isfinite(e) && most * in_fir_.gain_bound <= f;
        if (quiet) lookahead_ring_push_only(in_fir_, in, n);
        else lookahead_ring_push_block(in_fir_, in, n, peaks);
        if (settled_run(quiet ? nullptr : peaks, n, f, rc)) {
            // Every frame wants gain 1: the smoothed gain, the window and
            // its sum stay, and each frame is read from the delay at the
            // same gain.
            const float q = static_cast<float>(std::min(window_sum_ / n_, 1.0));
            write_ = delay_frames(io, in, nullptr, q, n, n_, c, gather);
            prev_peak_ = quiet ? 0.0f : peaks[n - 1];
            frame_counter_ += n;
            // Each frame wanted gain 1: their places of the block are
            // written only when a run of the frame chain reads the block.
            for (std::size_t left = n; left > 0;) {
                const std::size_t take = std::min<std::size_t>(left, n_ - block_place_);
                block_place_ += static_cast<unsigned>(take);
                left -= take;
                if (block_place_ == n_) close_block();
            }
            wanted_ones_ = std::min<std::uint64_t>(wanted_ones_ + n, kSettledCap);
            // The index is under n_ and a run is at most 64 frames: most
            // steps wrap at most once, without the division.
            const std::size_t next_index = window_index_ + n;
            window_index_ = static_cast<unsigned>(next_index < n_              ? next_index
                                                  : next_index < 2 * std::size_t{n_} ? next_index - n_
                                                                                     : next_index % n_);
            settled_ = std::min<std::uint64_t>(settled_ + n, kSettledCap);
            least_q = std::min(least_q, q);
        } else {
            // The frames' wanted gains, then the least of each one's window,
            // then the smoothed gains, one chain from frame to frame kept in
            // locals (the block and the rings may alias the members as far
            // as the compiler knows), then the delay line read at them.
            if (quiet) std::fill(peaks, peaks + n, 0.0f);
            const unsigned look = n_;
            if (block_written_ < block_place_)
                std::fill(block_.begin() + block_written_, block_.begin() + block_place_, 1.0f);
            float wanted[kRun];
            const float prev_peak = peaks[n - 1];
            const std::size_t ones = wanted_gains(peaks, n, prev_peak_, f, wanted);
            wanted_ones_ = ones == n ? std::min<std::uint64_t>(wanted_ones_ + n, kSettledCap) : ones;
            float gains[kRun];
            double sums[kRun];
            float smoothed = smoothed_;
            double window_sum = window_sum_;
            unsigned window_index = window_index_;
            double* window = window_.data();
            float* block = block_.data();
            const float* after = after_.data();
            unsigned place = block_place_;
            float block_least = block_least_;
            const double look_d = look;
            float smooths[kRun];
            for (std::size_t k = 0; k < n;) {
                // A stretch of frames in which neither the block's place nor
                // the window's index reaches the look-ahead, so neither is
                // tested frame by frame. A frame's target is read before its
                // block closes, and nothing of the block is read by the
                // smoothing, so the close waits for the stretch's end.
                const std::size_t end = k + std::min<std::size_t>(n - k, std::min(look - place, look - window_index));
                for (; k < end; ++k, ++place, ++window_index) {
                    const float u = wanted[k];
                    block[place] = u;
                    block_least = std::min(block_least, u);
                    const float target = std::min(after[place + 1], block_least);
                    const float released = smoothed + (target - smoothed) * rc;
                    smoothed = target < smoothed ? target : released;
                    smooths[k] = smoothed;
                    const double kept_gain = smoothed;
                    window_sum += kept_gain - window[window_index];
                    window[window_index] = kept_gain;
                    sums[k] = window_sum;
                }
                if (place == look) {
                    block_place_ = place;
                    block_written_ = place;
                    block_least_ = block_least;
                    close_block();
                    place = 0;
                    block_least = 1.0f;
                }
                if (window_index == look) window_index = 0;
            }
            block_place_ = place;
            block_written_ = place;
            block_least_ = block_least;
            // The run's last frames whose smoothed gain has the last one's
            // bits, counted after the chain rather than inside it.
            const std::uint32_t last_bits = std::bit_cast<std::uint32_t>(smoothed);
            std::size_t still = 0;
            while (still < n && std::bit_cast<std::uint32_t>(smooths[n - 1 - still]) == last_bits) ++still;
            const bool kept = still == n && std::bit_cast<std::uint32_t>(smoothed_) == last_bits;
            const std::uint64_t settled = kept ? std::min<std::uint64_t>(settled_ + n, kSettledCap) : still;
            // The gains from the window's sums, a division each that no
            // frame's steps wait for: apart from the chain above, they go
            // four to a register where the processor has AVX, two otherwise.
            using Doubles2 = double __attribute__((vector_size(16)));
            std::size_t k = 0;
            if (limiter_avx()) k = gains_by_four(sums, n, look_d, gains, least_q);
            const std::size_t least_taken = k;
            for (; k + 2 <= n; k += 2) {
                Doubles2 q;
                std::memcpy(&q, sums + k, sizeof q);
                q /= look_d;
                q = 1.0 < q ? Doubles2{} + 1.0 : q;
                gains[k] = static_cast<float>(q[0]);
                gains[k + 1] = static_cast<float>(q[1]);
            }
            for (; k < n; ++k) {
                const double q = sums[k] / look_d;
                gains[k] = static_cast<float>(1.0 < q ? 1.0 : q);
            }
            for (std::size_t k = least_taken; k < n; ++k) least_q = std::min(least_q, gains[k]);
            smoothed_ = smoothed;
            prev_peak_ = prev_peak;
            window_sum_ = window_sum;
            window_index_ = window_index;
            frame_counter_ += n;
            settled_ = settled;
            write_ = delay_frames(io, in, gains, 1.0f, n, look, c, gather);
        }
        if (meter_output_) {
            lookahead_ring_push_block(out_fir_, io, n, peaks);
            for (std::size_t k = 0; k < n; ++k) {
                if (!std::isnan(peaks[k])) out_peak_hold_ = std::max(out_peak_hold_, peaks[k]);
                kweight_filter(meter_, io[2 * k], io[2 * k + 1]);
            }
        }
    }
    if ((frame_counter_ % 65536) < frames) {
        double sum = 0.0;
        for (unsigned i = 0; i < n_; ++i) sum += window_[i];
        window_sum_ = sum;
    }
    // The reduction in dB falls as the gain rises, so the block's largest
    // reduction is that of its smallest gain: one logarithm per block.
    // A block whose every gain is 1 reduces by -20 log10(1) = -0, which
    // leaves the +0 it starts from.
    // A settled passage's blocks all have the least gain of one window's
    // sum, so the logarithm is taken again only when its bits move.
    if (frames > 0 && !(least_q == 1.0f)) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(least_q);
        if (bits != reduction_least_bits_) {
            reduction_least_bits_ = bits;
            reduction_of_least_ = std::max(0.0f, -20.0f * std::log10(std::max(least_q, 1e-9f)));
        }
        block_reduction = reduction_of_least_;
    }
    if constexpr (Master) {
        output->left = std::max(lanes.size[0], lanes.size[2]);
        output->right = std::max(lanes.size[1], lanes.size[3]);
        output->within = _mm_movemask_ps(lanes.past) == 0;
    }
    block_reduction_ = block_reduction;
    const float decayed = 0.9f * reduction_display_;
    reduction_display_ = std::isnan(decayed) ? block_reduction : std::max(block_reduction, decayed);
    if (frames != hold_frames_) {
        hold_frames_ = frames;
        hold_decay_ = std::pow(0.9995f, static_cast<float>(frames));
    }
    out_peak_hold_ *= hold_decay_;
}

float Limiter::block_gain() {
    const float reduction = block_reduction_;
    if (reduction == 0.0f) return 1.0f;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(reduction);
    if (bits != gain_reduction_bits_) {
        gain_reduction_bits_ = bits;
        gain_of_reduction_ = std::pow(10.0f, -reduction / 20.0f);
    }
    return gain_of_reduction_;
}

void Limiter::reset_meter() {
    loudness_reset(meter_);
    out_peak_hold_ = 0.0f;
}

std::vector<float> Limiter::meters() const {
    const float tp_db = 20.0f * std::log10(std::max(out_peak_hold_, 1e-9f));
    return {to_meter(reduction_display_ / 24.0f), to_meter((meter_.momentary + 60.0f) / 60.0f),
            to_meter((meter_.short_term + 60.0f) / 60.0f),
            to_meter((loudness_integrated(meter_) + 60.0f) / 60.0f),
            to_meter((tp_db + 60.0f) / 60.0f)};
}

std::vector<double> Limiter::command(std::string_view name, std::span<const double>,
                                     std::string_view) {
    if (name == "reset") {
        reset_meter();
        return {1.0};
    }
    if (name == "meter") {
        return {reduction_display_, meter_.momentary, meter_.short_term,
                loudness_integrated(meter_),
                20.0 * std::log10(std::max(static_cast<double>(out_peak_hold_), 1e-9))};
    }
    return {};
}

}  // namespace tovu::daw
