/*
 * Changes the timing and pitch of stereo audio by adding up short windowed grains at a new
 * spacing. pitch_marks places one mark per period on the mono signal; psola_render walks the
 * output, maps each position back to source time, takes the grain at the nearest mark and overlaps
 * it into the result. Mono signal and curve only decide where grains lie and how long they are,
 * while the samples come from the stereo input. Anchors and curve frames are in seconds, marks in
 * sample indices, so all inputs must describe the same recording.
 */
#include "daw/vocal/psola.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

namespace tovu::daw::vocal {

namespace {

// The limits lie just inside the range of long long, since casting a larger double is undefined.
long long floor_index(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.0e18) return std::numeric_limits<long long>::max();
    if (v <= -9.0e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(std::floor(v));
}

// Interpolates between anchors, and runs at normal speed outside them from the nearest end.
// Anchors (0, 0) and (2, 1), output time first, map output 1 to source 0.5 and output 3 to source
// 2. Without anchors, time passes through unchanged.
double psola_lookup(std::span<const TimeAnchor> a, double x, bool forward) {
    if (a.empty()) return x;
    auto xs = [&](std::size_t k) { return forward ? a[k].out_time : a[k].src_time; };
    auto ys = [&](std::size_t k) { return forward ? a[k].src_time : a[k].out_time; };
    if (x <= xs(0)) return ys(0) + (x - xs(0));
    for (std::size_t k = 1; k < a.size(); ++k)
        if (x <= xs(k)) return ys(k - 1) + (ys(k) - ys(k - 1)) * (x - xs(k - 1)) / std::max(xs(k) - xs(k - 1), 1e-9);
    return ys(a.size() - 1) + (x - xs(a.size() - 1));
}

}  // namespace

std::vector<TimeAnchor> time_anchors_from_blobs(std::span<const TimeSegment> segments) {
    std::vector<TimeAnchor> out;
    // Keeps a point only if both times move on by more than 0.1 ms, so the map rises strictly and
    // can be read in either direction. Where one segment ends at the output time the next begins,
    // the second point is dropped, even if its source time jumps.
    auto offer = [&](double o, double s) {
        if (out.empty() || (o > out.back().out_time + 1e-4 && s > out.back().src_time + 1e-4)) out.push_back({o, s});
    };
    for (const TimeSegment& g : segments) {
        offer(g.start, g.src_start);
        offer(g.end, g.src_end);
    }
    return out;
}

double map_out_to_src(std::span<const TimeAnchor> map, double out_time) { return psola_lookup(map, out_time, true); }

// Rebuilds the anchors on each call, then searches them by source time.
double output_time_of_source(std::span<const TimeSegment> segments, double src_time) {
    const auto anchors = time_anchors_from_blobs(segments);
    return psola_lookup(anchors, src_time, false);
}

// Handles each run of voiced frames by itself: choose the polarity, find a first peak, then step
// one period at a time and snap to the strongest sample nearby.
std::vector<long long> pitch_marks(std::span<const float> x, double r, const PitchCurve& curve) {
    std::vector<long long> marks;
    const long long M = static_cast<long long>(x.size());
    if (M == 0) return marks;
    const double T = curve.frame_period;
    const std::size_t F = curve.hz.size();
    long long prev_b = 0;
    bool first_run = true;
    auto val = [&](long long i, int h) {
        const float v = x[static_cast<std::size_t>(i)];
        // NaN ranks below every real sample. Multiplying by h lets the same search for a maximum
        // follow troughs when the wave is stronger downward.
        return std::isnan(v) ? -std::numeric_limits<float>::infinity() : h * v;
    };
    std::size_t i = 0;
    while (i < F) {
        if (!(curve.hz[i] > 0.0f)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < F && curve.hz[j] > 0.0f) ++j;
        const long long a = floor_index(static_cast<double>(i) * T * r);
        const long long b = std::min(floor_index(static_cast<double>(j) * T * r), M);
        const long long P = std::max<long long>(1, floor_index(r / curve.hz[i]));
        // The first run searches from sample 0 even if voicing begins later; later runs start no
        // earlier than the previous one ended.
        const long long s = first_run ? 0 : std::max(a, prev_b);
        first_run = false;
        prev_b = b;
        // Polarity.
        int h = 1;
        {
            const long long from = std::min(s, M - 1);
            // At most four periods decide. A highest value of 0.3 and a lowest of -0.5 give h =
            // -1; a tie stays positive.
            const long long to = std::min(M, std::min(std::max(b, s + 1), s + 4 * P));
            float lo = std::numeric_limits<float>::infinity(), hi = -lo;
            bool any = false;
            for (long long k = from; k < to; ++k) {
                const float v = x[static_cast<std::size_t>(k)];
                if (std::isnan(v)) continue;
                lo = std::min(lo, v), hi = std::max(hi, v), any = true;
            }
            if (any) h = hi >= -lo ? 1 : -1;
        }
        // First mark.
        long long mark = s;
        {
            // One period from the start should hold one main peak. The >= below takes the last of
            // equal samples, and a span under two samples leaves the mark at s.
            const long long end = std::min(s + P, M);
            if (end - s >= 2) {
                float best = -std::numeric_limits<float>::infinity();
                for (long long k = s; k < end; ++k)
                    if (val(k, h) >= best) best = val(k, h), mark = k;
            }
        }
        while (mark < b) {
            marks.push_back(mark);
            const long long fi = floor_index(std::round(static_cast<double>(mark) / r / T));
            // Unvoiced or very low frames fall back to 60 Hz, which keeps the step finite.
            double hz = 60.0;
            if (fi >= 0 && static_cast<std::size_t>(fi) < F) hz = std::max(60.0, static_cast<double>(curve.hz[static_cast<std::size_t>(fi)]));
            const long long L = floor_index(r / hz);
            const long long e = mark + std::max<long long>(L, 8);
            // Searches a fifth of a period either side of the expected place: at 44100 Hz and
            // 220.5 Hz, L is 200 and the next mark lies 160 to 240 samples on. The minimum values
            // keep that span ahead of the current mark.
            const long long d = std::max<long long>(2, L / 5);
            const long long lo = std::max<long long>(e - d, 0), hi = std::min(e + d, M - 1);
            if (hi <= lo) break;
            float best = -std::numeric_limits<float>::infinity();
            long long next = lo;
            for (long long k = lo; k <= hi; ++k)
                if (val(k, h) >= best) best = val(k, h), next = k;
            if (next <= mark) break;  // no progress (NaN-filled span)
            mark = next;
        }
        i = j;
    }
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    return marks;
}

std::vector<float> psola_render(std::span<const float> stereo, std::span<const float> mono, float sample_rate,
                                const PitchCurve& curve, std::span<const TimeAnchor> map,
                                std::span<const float> ratios, std::size_t n) {
    std::vector<float> out(2 * n, 0.0f);
    // Only frames present in both inputs are used. The result still has 2 * n samples, silent if
    // there is no input.
    const std::size_t M = std::min(mono.size(), stereo.size() / 2);
    if (M == 0 || n == 0) return out;
    const double r = sample_rate;
    const double T = curve.frame_period > 0.0 ? curve.frame_period : 0.005;
    const std::vector<long long> marks = pitch_marks(mono.subspan(0, M), r, curve);
    std::vector<float> weight(n, 0.0f);
    std::unordered_map<long long, std::vector<float>> windows;
    const long long nn = static_cast<long long>(n), MM = static_cast<long long>(M);
    double p = 0.0;
    std::size_t grains = 0;
    // Each step is at least 2, so the loop should end well before this second limit; the test
    // keeps 4 * n from overflowing.
    const std::size_t grain_cap = n > std::numeric_limits<std::size_t>::max() / 4 ? n : 4 * n;
    while (p < static_cast<double>(n) && grains < grain_cap) {
        const double tau = map_out_to_src(map, p / r);
        // Times mapped outside the recording take their grain from its nearest edge.
        const double q = std::clamp(tau * r, 0.0, static_cast<double>(M - 1));
        const long long fi = floor_index(std::round(tau / T));
        const bool voiced = fi >= 0 && static_cast<std::size_t>(fi) < curve.hz.size() &&
                            curve.hz[static_cast<std::size_t>(fi)] > 0.0f && !marks.empty();
        long long J = 0, c = 0;
        double hop = 0.0;
        if (voiced) {
            // Ratios are indexed by output time while the curve is indexed by source time, so a
            // pitch change stays in place when the timing is altered. Positions past the ratios
            // keep their pitch.
            const long long ri = floor_index(p / (T * r));
            double rho = ri >= 0 && static_cast<std::size_t>(ri) < ratios.size() ? ratios[static_cast<std::size_t>(ri)] : 1.0;
            if (std::isnan(rho)) rho = 1.0;
            rho = std::clamp(rho, 0.5, 2.0);
            const double K = std::max(r / curve.hz[static_cast<std::size_t>(fi)], 8.0);
            // The grain spans two periods and the ratio changes only the spacing: K = 200 and rho
            // = 2 give 400 samples placed every 100, doubling the pitch while each grain keeps its
            // shape.
            J = floor_index(2.0 * K);
            hop = K / rho;
            const long long target = floor_index(q);
            // Takes the closer neighbour, or the earlier on a tie: target 100 between marks 90 and
            // 110 gives 90.
            auto it = std::lower_bound(marks.begin(), marks.end(), target);
            if (it == marks.begin()) c = marks.front();
            else if (it == marks.end()) c = marks.back();
            else c = (*it - target < target - *(it - 1)) ? *it : *(it - 1);
        } else {
            // Unvoiced sound has no period to follow, so 12 ms grains are placed every 6 ms,
            // centred on the mapped position itself.
            J = floor_index(static_cast<double>(0.012f * static_cast<float>(r)));
            hop = 0.006 * r;
            c = floor_index(q);
        }
        // An odd length gives the grain a true middle sample: J = 400 makes G = 401, and m = 200
        // puts source c on output o0. Windows are cached by this length for the duration of the
        // call.
        const long long G = J | 1;
        auto [wit, made] = windows.try_emplace(G);
        if (made) {
            wit->second.resize(static_cast<std::size_t>(G));
            for (long long m = 0; m < G; ++m)
                wit->second[static_cast<std::size_t>(m)] =
                    0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * (static_cast<float>(m) + 0.5f) / static_cast<float>(G));
        }
        const std::vector<float>& w = wit->second;
        const long long Hw = J / 2;
        const long long o0 = floor_index(p);
        for (long long m = 0; m < G; ++m) {
            const long long o = o0 - Hw + m, s = c - Hw + m;
            // Samples outside either buffer add no weight, so the later division counts only what
            // was mixed in.
            if (o < 0 || o >= nn || s < 0 || s >= MM) continue;
            const float wm = w[static_cast<std::size_t>(m)];
            out[2 * static_cast<std::size_t>(o)] += stereo[2 * static_cast<std::size_t>(s)] * wm;
            out[2 * static_cast<std::size_t>(o) + 1] += stereo[2 * static_cast<std::size_t>(s) + 1] * wm;
            weight[static_cast<std::size_t>(o)] += wm;
        }
        p += std::max(hop, 2.0);
        ++grains;
    }
    for (std::size_t o = 0; o < n; ++o) {
        // Dividing by the summed windows evens out the level where grains crowd or thin out. The
        // floor limits the boost to 4, so a weight of 0.1 is not raised tenfold.
        const float g = 1.0f / std::max(weight[o], 0.25f);
        for (int ch = 0; ch < 2; ++ch) {
            float& v = out[2 * o + static_cast<std::size_t>(ch)];
            v *= g;
            if (!std::isfinite(v)) v = 0.0f;
        }
    }
    return out;
}

}  // namespace tovu::daw::vocal
