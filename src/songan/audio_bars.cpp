/*
 * Reduces frames to one set of measures per bar, then finds the song's sections from them. Each
 * bar becomes a vector of 25 columns, and comparing all pairs gives a similarity matrix. That
 * matrix and the bar intensities drive novelty, novelty gives the boundaries, and the segments
 * between boundaries are grouped and merged. Rise and build are filled in last, because they need
 * the final section lengths. Positions in the grid are in frames, and the curves must have one
 * value for each frame.
 */
#include "songan/audio_bars.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tovu::songan {

namespace {

// Twelve standardised columns at this weight add up to a variance of 1, so the chroma block and
// the band block count equally in the similarity. Intensity alone adds 0.8 squared, or 0.64.
constexpr double kBandWeight = 0.2886751345948129;  // 1 / sqrt(12)
constexpr double kIntensityWeight = 0.8;

double mean_over(const std::vector<double>& v, std::size_t from, std::size_t to) {
    if (to <= from) return 0;
    double s = 0;
    for (std::size_t i = from; i < to; ++i) s += v[i];
    return s / static_cast<double>(to - from);
}

// Each value over the largest, clamped to 0..1; all 0 when the largest is
// (nearly) 0.
void over_largest(std::vector<double>& v) {
    double largest = 0;
    for (double x : v)
        if (x > largest) largest = x;
    for (double& x : v) x = largest > 1e-12 ? std::clamp(x / largest, 0.0, 1.0) : 0.0;
}

// Negative and NaN-free zero positions land on frame 0, which keeps the cast to an unsigned type
// in range.
std::size_t frame_index(double x) { return x <= 0 ? 0 : static_cast<std::size_t>(std::llround(x)); }

}  // namespace

double bar_similarity(const std::vector<double>& a, const std::vector<double>& b) {
    double dot = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        dot += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    // With no direction to compare, the result is the neutral middle, the same as for vectors at
    // right angles.
    if (!(aa > 0) || !(bb > 0)) return 0.5;
    return 0.5 + 0.5 * dot / std::sqrt(aa * bb);
}

// Slides a window centred on the edge before bar b along the diagonal. Similarity within the bars
// before or within those after raises the score, and similarity across the edge lowers it. The
// first and last bar have no full comparison and stay 0.
std::vector<double> bar_novelty(const std::vector<std::vector<double>>& s, const std::vector<double>& intensity) {
    const std::size_t n = s.size();
    std::vector<double> out(n, 0.0);
    const std::size_t k_half = n >= 16 ? 4 : 2;
    for (std::size_t b = 1; b + 1 < n; ++b) {
        // The half-width shrinks near both ends so that rows and columns b - w to b + w - 1 stay
        // inside the matrix: with 20 bars it is 1 at bar 1 and 4 at bar 10.
        const std::size_t w = std::min({b, k_half, n - b});
        const double wd = static_cast<double>(w);
        const double sigma = 0.75 * wd;
        // Each column j < w is taken with its mirror 2w - 1 - j: the two
        // share one weight and have opposite signs, so bars that all look
        // alike cancel exactly instead of leaving rounding noise that could
        // pass for a change.
        double sum = 0;
        for (std::size_t i = 0; i < 2 * w; ++i)
            for (std::size_t j = 0; j < w; ++j) {
                // Distances run from the centre of a cell to the edge, so they are never 0 and are
                // symmetric on both sides, as the mirrored columns require.
                const double di = static_cast<double>(i) - wd + 0.5, dj = static_cast<double>(j) - wd + 0.5;
                const double g = std::exp(-(di * di + dj * dj) / (2 * sigma * sigma));
                const double near = s[b - w + i][b - w + j], far = s[b - w + i][b + w - 1 - j];
                sum += i < w ? g * (near - far) : g * (far - near);
            }
        const double after = mean_over(intensity, b, std::min(b + 2, n));
        const double before = mean_over(intensity, b >= 2 ? b - 2 : 0, b);
        // Negative sums, where bars resemble the other side more than their own, count as no
        // change. Dividing by the squared half-width keeps narrow windows near the ends comparable
        // with wide ones.
        out[b] = std::max(sum, 0.0) / (wd * wd) + 0.8 * std::fabs(after - before);
    }
    return out;
}

// Picks local peaks above the mean, then accepts them greedily from the highest score down, so a
// strong peak removes weaker ones close to it. An all-zero novelty gives no boundaries, since a
// peak must exceed the mean strictly.
std::vector<std::uint64_t> section_boundaries(const std::vector<double>& novelty) {
    const std::size_t n = novelty.size();
    std::vector<std::uint64_t> accepted;
    if (n == 0) return accepted;
    double largest = 1e-9, mean = 0;
    for (double v : novelty) {
        largest = std::max(largest, v);
        mean += v;
    }
    mean /= static_cast<double>(n);
    double var = 0;
    for (double v : novelty) var += (v - mean) * (v - mean);
    const double sd = std::sqrt(var / static_cast<double>(n));
    struct Candidate {
        std::uint64_t bar;
        double score;
    };
    std::vector<Candidate> candidates;
    // The range leaves a neighbour on both sides of b and at least 2 bars after it.
    for (std::size_t b = 2; b + 2 <= n; ++b) {
        const double v = novelty[b];
        if (v >= novelty[b - 1] && v >= novelty[b + 1] && v > mean + 0.35 * sd)
            candidates.push_back({b, v + (b % 4 == 0 ? 0.15 * largest : 0.0)});
    }
    // Stable, so equal scores keep song order and the earlier bar is accepted first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    for (const Candidate& c : candidates) {
        if (c.bar < 4 || n - c.bar < 2) continue;
        bool apart = true;
        for (std::uint64_t a : accepted)
            if ((a > c.bar ? a - c.bar : c.bar - a) < 4) apart = false;
        if (apart) accepted.push_back(c.bar);
    }
    std::sort(accepted.begin(), accepted.end());
    return accepted;
}

// Group numbers follow the order of first appearance. A group is represented by its first segment
// alone; later members don't shift it, so a slow drift across segments can't pull different music
// into one group.
std::vector<std::uint64_t> group_segments(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& segments,
                                          const std::vector<std::vector<double>>& s) {
    std::vector<std::uint64_t> group(segments.size(), 0);
    std::vector<std::size_t> representative;
    for (std::size_t u = 0; u < segments.size(); ++u) {
        if (u == 0) {
            representative.push_back(0);
            continue;
        }
        double best = -1;
        std::size_t best_group = 0;
        for (std::size_t g = 0; g < representative.size(); ++g) {
            const auto& r = segments[representative[g]];
            const std::uint64_t len = std::min(segments[u].second, r.second);
            double sum = 0;
            // Compares bar by bar from both starts over the shorter length: an 8-bar and a 4-bar
            // segment are judged on their first 4 bars.
            for (std::uint64_t k = 0; k < len; ++k) sum += s[segments[u].first + k][r.first + k];
            const double sim = len > 0 ? sum / static_cast<double>(len) : 0.0;
            if (sim >= best) {
                best = sim;
                best_group = g;
            }
        }
        // On the 0..1 scale of bar_similarity, 0.85 is a cosine of 0.7.
        if (best >= 0.85) {
            group[u] = best_group;
        } else {
            group[u] = representative.size();
            representative.push_back(u);
        }
    }
    return group;
}

// Expects segments in song order without gaps, since a joined section is described only by its
// start and its length.
std::vector<music::SectionStats> merge_segments(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& segments,
                                               const std::vector<std::uint64_t>& groups,
                                               const std::vector<double>& intensity,
                                               const std::vector<double>& active) {
    std::vector<music::SectionStats> out;
    auto mean_of = [](const std::vector<double>& v, std::uint64_t start, std::uint64_t bars) {
        return mean_over(v, static_cast<std::size_t>(start), static_cast<std::size_t>(start + bars));
    };
    for (std::size_t u = 0; u < segments.size() && u < groups.size(); ++u) {
        const auto [start, bars] = segments[u];
        const double energy = mean_of(intensity, start, bars);
        if (!out.empty()) {
            music::SectionStats& prev = out.back();
            // Compares with the energy of the whole section built so far, not only its last
            // segment. Two 8-bar segments may join to 16 bars; a further 4-bar one starts a new
            // section.
            if (prev.group == groups[u] && std::fabs(prev.energy - energy) < 0.12 && prev.bars + bars <= 16) {
                prev.bars += bars;
                // Measured again over all joined bars, so a long segment weighs more than a short
                // one.
                prev.energy = mean_of(intensity, prev.start_bar, prev.bars);
                prev.activity = mean_of(active, prev.start_bar, prev.bars);
                continue;
            }
        }
        music::SectionStats st;
        st.start_bar = start;
        st.bars = bars;
        st.group = groups[u];
        st.energy = energy;
        st.activity = mean_of(active, start, bars);
        out.push_back(st);
    }
    return out;
}

// Works in passes: raw measures for each bar, then scaling against the whole song, then similarity
// and sections. The scaling needs every bar's raw value first. Without bars or frames the result
// is empty.
AudioBars measure_audio_bars(const AudioFrames& frames, const OnsetCurves& curves, const AudioBarGrid& grid) {
    AudioBars out;
    const std::size_t n = static_cast<std::size_t>(grid.bar_count);
    const std::size_t fc = frames.count;
    if (n == 0 || fc == 0) return out;
    out.db.resize(n);
    out.centroid.resize(n);
    out.flatness.resize(n);
    out.low.resize(n);
    out.hats.resize(n);
    out.kick.resize(n);
    out.chroma.resize(n);
    // Columns 0 to 11 hold chroma, 12 to 23 the log band powers and 24 the intensity, which is
    // filled in only once it is known for the whole song.
    std::vector<std::vector<double>> vectors(n, std::vector<double>(25, 0.0));
    for (std::size_t b = 0; b < n; ++b) {
        const double bd = static_cast<double>(b);
        const std::size_t s = std::min(frame_index(grid.first_downbeat + bd * grid.bar_length), fc - 1);
        const std::size_t e = std::min(frame_index(grid.first_downbeat + (bd + 1) * grid.bar_length), fc);
        // The start is at most the last frame and the end is at least one past the start, so even
        // a bar beyond the audio or shorter than a frame averages one frame.
        const std::size_t last = std::min(std::max(e, s + 1), fc);
        const double c = static_cast<double>(std::max<std::size_t>(last - s, 1));
        double power = 0, centroid = 0, flat = 0, low = 0;
        std::array<double, 12> chroma{};
        std::array<double, 12> bands{};
        for (std::size_t i = s; i < last; ++i) {
            const float* f = frames.frame(i);
            power += f[kFramePower];
            centroid += f[kFrameCentroid];
            flat += f[kFrameFlatness];
            low += static_cast<double>(f[kFrameSub]) + f[kFrameLowMid];
            for (std::size_t k = 0; k < 12; ++k) {
                chroma[k] += f[kFrameChroma + k];
                bands[k] += f[kFrameBands + k];
            }
        }
        // The small addend keeps the logarithm finite; total silence reads as -120 dB.
        out.db[b] = 10 * std::log10(power / c + 1e-12);
        out.centroid[b] = centroid / c;
        out.flatness[b] = flat / c;
        out.low[b] = low / c;
        double hats = 0;
        // Counts peaks of the high onset curve above 0.12. The range leaves out the first and last
        // frame of the song because both neighbours are read, and a flat top counts once, at its
        // last frame.
        for (std::size_t i = std::max<std::size_t>(s, 1); i < std::min(e, fc - 1); ++i)
            if (curves.high[i] > 0.12 && curves.high[i - 1] <= curves.high[i] && curves.high[i + 1] < curves.high[i])
                ++hats;
        out.hats[b] = hats;
        double kick = 0;
        for (int j = 0; j < 4; ++j) {
            const double t = grid.first_downbeat + bd * grid.bar_length + j * grid.beat_period;
            // Takes the best of three positions, so a hit one frame off the beat still counts.
            // Averaged over the four beats, one full-strength kick in a bar gives 0.25.
            kick += std::max({curve_at(curves.low, t), curve_at(curves.low, t + 1), curve_at(curves.low, t - 1)});
        }
        out.kick[b] = 0.25 * kick;
        double length = 0;
        for (double x : chroma) length += x * x;
        length = std::sqrt(length);
        // A bar without pitched sound keeps a chroma of zeros instead of dividing by zero.
        if (length <= 1e-9) length = 1e-9;
        for (std::size_t k = 0; k < 12; ++k) {
            vectors[b][k] = chroma[k] / length;
            vectors[b][12 + k] = std::log10(bands[k] / c + 1e-12);
            out.chroma[b][k] = vectors[b][k];
        }
    }

    // Song-wide normalisations and the combined intensity.
    const double loudest = *std::max_element(out.db.begin(), out.db.end());
    std::vector<double> hats = out.hats, bright = out.centroid;
    over_largest(hats);
    over_largest(bright);
    out.intensity.resize(n);
    for (std::size_t b = 0; b < n; ++b) {
        // Loudness is judged within the 24 dB below the loudest bar: 12 dB below gives 0.5, and 24
        // dB or more gives 0.
        const double energy = std::clamp((out.db[b] - (loudest - 24)) / 24, 0.0, 1.0);
        out.intensity[b] = 0.65 * energy + 0.2 * hats[b] + 0.15 * bright[b];
    }
    // The weighted mix need not reach 1, so it is scaled again to put the strongest bar at 1.
    over_largest(out.intensity);
    const double strongest_kick = std::max(1e-9, *std::max_element(out.kick.begin(), out.kick.end()));
    out.active.resize(n);
    // Relative to the song's own strongest bar. The floor above makes a song without low onsets
    // inactive throughout.
    for (std::size_t b = 0; b < n; ++b) out.active[b] = out.kick[b] / strongest_kick > 0.3 ? 1.0 : 0.0;

    // Standardised bar vectors and their similarity.
    for (std::size_t b = 0; b < n; ++b) vectors[b][24] = out.intensity[b];
    for (std::size_t k = 0; k < 25; ++k) {
        double mean = 0;
        for (std::size_t b = 0; b < n; ++b) mean += vectors[b][k];
        mean /= static_cast<double>(n);
        double var = 0;
        for (std::size_t b = 0; b < n; ++b) var += (vectors[b][k] - mean) * (vectors[b][k] - mean);
        // A column that is the same in every bar has no spread; the floor keeps it near 0 instead
        // of dividing by zero.
        const double sd = std::max(std::sqrt(var / static_cast<double>(n)), 1e-6);
        const double weight = k < 24 ? kBandWeight : kIntensityWeight;
        for (std::size_t b = 0; b < n; ++b) vectors[b][k] = (vectors[b][k] - mean) * weight / sd;
    }
    std::vector<std::vector<double>> sim(n, std::vector<double>(n, 0.5));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) sim[i][j] = bar_similarity(vectors[i], vectors[j]);

    const std::vector<std::uint64_t> bounds = section_boundaries(bar_novelty(sim, out.intensity));
    // The segments cover every bar from 0 to n once and in order, which merge_segments relies on.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> segments;
    std::uint64_t from = 0;
    for (std::uint64_t b : bounds) {
        if (b > from) segments.emplace_back(from, b - from);
        from = b;
    }
    if (n > from) segments.emplace_back(from, n - from);
    const std::vector<std::uint64_t> groups = group_segments(segments, sim);

    out.sections = merge_segments(segments, groups, out.intensity, out.active);

    for (std::size_t i = 0; i < out.sections.size(); ++i) {
        music::SectionStats& st = out.sections[i];
        const std::size_t s = static_cast<std::size_t>(st.start_bar);
        const std::size_t len = static_cast<std::size_t>(st.bars);
        const std::size_t e = s + len;
        const std::size_t h = std::max<std::size_t>(len / 2, 1);
        // Mean intensity of the last half less that of the first: 8 bars compare 4 with 4. A
        // single bar compares with itself and gives 0.
        st.rise = mean_over(out.intensity, e - std::min(h, e), e) - mean_over(out.intensity, s, std::min(s + h, n));
        // A build leads into something, so the last section keeps 0, as does a single bar, which
        // has no halves to compare.
        if (i + 1 == out.sections.size() || len < 2) continue;
        bool brighter = mean_over(out.centroid, e - h, e) - mean_over(out.centroid, s, s + h) > 0.004;
        if (!brighter) brighter = mean_over(out.flatness, e - h, e) - mean_over(out.flatness, s, s + h) > 0.01;
        // At least 1, so a section that starts without hats needs 2 in its last bar, not just any,
        // to count as gaining them.
        const double hats_start = std::max(out.hats[s], 1.0);
        const double hats_end = out.hats[e - 1];
        const double low_start = mean_over(out.low, s, std::min(s + 2, e));
        // Doubled, so the tests below require the low end to fall to less than half: from 0.4 at
        // the start to under 0.2 at the end.
        const double low_end = 2 * std::max(mean_over(out.low, e >= 2 ? e - 2 : 0, e), 1e-12);
        const bool more_hats = hats_end >= 1.4 * hats_start;
        // A falling low end is required in every case. With it, brightness and more hats together
        // give 1, and either one alone gives 0.6.
        if (brighter) {
            if (low_end < low_start) st.build = more_hats ? 1.0 : 0.6;
        } else if (more_hats && low_end < low_start) {
            st.build = 0.6;
        }
    }
    return out;
}

}  // namespace tovu::songan
