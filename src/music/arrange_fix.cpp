/*
 * Proposes timing fixes for clips and cuts a song into named sections; the two analyses share no
 * state, and the caller's records are not changed. The clip side infers a start grid and a length
 * grid by majority, rounds each clip within limits, then compares neighbours on a track using the
 * rounded values. The section side scores bars, smooths the scores to find boundaries, names
 * sections by their score against the strongest one, and finally marks drum fills inside those
 * sections.
 */
#include "music/arrange_fix.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tovu::music {

namespace {

bool near_multiple(double x, double m, double d) { return std::fabs(m * std::round(x / m) - x) <= d; }

// Returns a count, not a fraction, which is why callers compare it with 0.7 * n.
double share_near(const std::vector<double>& xs, double m, double d) {
    std::size_t c = 0;
    for (double x : xs) c += near_multiple(x, m, d) ? 1 : 0;
    return static_cast<double>(c);
}

}  // namespace

std::vector<ClipFix> tidy_clip_grid(const std::vector<ClipSpan>& clips, std::uint8_t requests) {
    if (clips.empty()) return {};
    const double n = static_cast<double>(clips.size());
    std::vector<double> starts, lengths;
    for (const ClipSpan& c : clips) {
        starts.push_back(c.start);
        lengths.push_back(c.length);
    }
    // The coarsest grid is tried first because multiples of 4 also count as multiples of 2 and 1.
    // With 4 clips, 3 must lie near a multiple; if no grid gets that many, 0.5 stays.
    double G = 0.5;
    if (share_near(starts, 4, 0.49) >= 0.7 * n) G = 4;
    else if (share_near(starts, 2, 0.25) >= 0.7 * n) G = 2;
    else if (share_near(starts, 1, 0.13) >= 0.7 * n) G = 1;
    double L = 1;
    if (share_near(lengths, 4, 0.49) >= 0.7 * n) L = 4;
    else if (share_near(lengths, 2, 0.25) >= 0.7 * n) L = 2;
    std::vector<ClipFix> fixes;
    for (const ClipSpan& c : clips) {
        // Every clip gets an entry, changed or not, so fixes[i] and clips[i] stay the same clip
        // for the neighbour pass.
        ClipFix f{c.track, c.clip, c.start, c.length, 0};
        if (requests & 1) {
            const double u = std::max(G * std::round(c.start / G), 0.0);
            const double d = std::fabs(u - c.start);
            // Only small moves are made: with G = 4, a start of 5 goes to 4 (1 is within 1.4),
            // while 5.5 stays because 1.5 is too far.
            if (d > 0.0001 && d <= 0.35 * G) {
                f.start = u;
                f.flags |= 1;
            }
        }
        if ((requests & 2) && !c.keep_length) {
            // The lower bound of one grid step keeps a short clip from rounding to length zero.
            double u = std::max(L * std::round(c.length / L), L);
            // Rounding must not cut off content. A length of 4.2 with content to 4.2 on grid 1
            // rounds to 4, is raised to 5, and then fails the distance test below, so the clip
            // keeps its length.
            if (c.content_end > u + 0.000001) u = L * std::ceil(c.content_end / L);
            const double d = std::fabs(u - c.length);
            if (d > 0.0001 && d <= 0.35 * L + 0.000001) {
                f.length = u;
                f.flags |= 2;
            }
        }
        fixes.push_back(f);
    }
    if (requests & (4 | 8)) {
        std::vector<std::size_t> order(fixes.size());
        std::iota(order.begin(), order.end(), 0);
        // Sorts indices rather than the fixes, which keeps the match with clips and the input
        // order of the result.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (fixes[a].track != fixes[b].track) return fixes[a].track < fixes[b].track;
            return fixes[a].start < fixes[b].start;
        });
        for (std::size_t j = 0; j + 1 < order.size(); ++j) {
            ClipFix& A = fixes[order[j]];
            const ClipFix& B = fixes[order[j + 1]];
            if (A.track != B.track || clips[order[j]].keep_length) continue;
            const double V = A.start, F = A.length, W = B.start;
            // Positive O is an overlap, negative O a gap. A clip at 0 with length 4.5 before one
            // at 4 gives 0.5 and is trimmed to 4; with length 3.6 it gives -0.4 and is extended to
            // 4.
            const double O = V + F - W;
            // Overlaps above 1 are left alone, as are trims that would leave less than 0.25 of the
            // clip.
            if ((requests & 4) && W - V >= 0.25 && O <= 1 && O > 0.0001) {
                A.length = W - V;
                A.flags |= 4;
            } else if ((requests & 8) && O >= -0.5 && O < -0.0001) {
                A.length = W - V;
                A.flags |= 8;
            }
        }
    }
    std::vector<ClipFix> out;
    for (const ClipFix& f : fixes)
        if (f.flags) out.push_back(f);
    return out;
}

// The divisors must not be zero. With 2 of 4 tracks, 10 of 20 notes, 4 of 8 hits and a kick, the
// score is 0.175 + 0.125 + 0.125 + 0.15 = 0.575.
double bar_energy_score(const BarFeatures& b, double A, double N, double D) {
    return 0.35 * static_cast<double>(b.tracks_playing) / A + 0.25 * static_cast<double>(b.notes) / N +
           0.25 * static_cast<double>(b.drum_hits) / D + (b.kicks ? 0.15 : 0.0);
}

SectionMap arrange_sections(const std::vector<BarFeatures>& bars) {
    SectionMap map;
    const std::size_t n = bars.size();
    if (n == 0) return map;
    std::uint64_t mt = 0, mn = 0, md = 0;
    for (const BarFeatures& b : bars) {
        mt = std::max(mt, b.tracks_playing);
        mn = std::max(mn, b.notes);
        md = std::max(md, b.drum_hits);
    }
    // A maximum of zero becomes 1, so a song without drums or notes does not divide by zero.
    const double ft = mt ? static_cast<double>(mt) : 1.0, fn = mn ? static_cast<double>(mn) : 1.0,
                 fd = md ? static_cast<double>(md) : 1.0;
    std::vector<double> score(n), smooth(n);
    for (std::size_t k = 0; k < n; ++k) score[k] = bar_energy_score(bars[k], ft, fn, fd);
    // Averages each bar with its neighbours, two bars at the song's ends instead of three, so one
    // odd bar is less likely to make a boundary.
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t a = k > 0 ? k - 1 : 0, b = std::min(k + 1, n - 1);
        double s = 0;
        for (std::size_t i = a; i <= b; ++i) s += score[i];
        smooth[k] = s / static_cast<double>(b - a + 1);
    }
    std::vector<std::uint64_t> bounds{0};
    for (std::size_t k = 1; k < n; ++k) {
        const std::uint64_t last = bounds.back();
        const auto tp = static_cast<std::int64_t>(bars[k].tracks_playing),
                   tq = static_cast<std::int64_t>(bars[k - 1].tracks_playing);
        const bool change = std::fabs(smooth[k] - smooth[k - 1]) > 0.14 || std::llabs(tp - tq) > 1 ||
                            ((bars[k].drum_hits == 0) != (bars[k - 1].drum_hits == 0));
        // Bars count from 0, and a section needs at least 4 bars before the next cut. Multiples of
        // 8 cut on a change or after 8 bars; other even bars need a change.
        if (k % 8 == 0) {
            if ((change || k - last >= 8) && k - last >= 4) bounds.push_back(k);
        } else if (k % 2 == 0) {
            if (change && k - last >= 4) bounds.push_back(k);
        } else if (change && k - last >= 4 && k + 1 < n &&
                   std::find(bounds.begin(), bounds.end(), k + 1) == bounds.end()) {
            // A change on an odd bar is moved to the next even one: with the last cut at 0, a
            // change at bar 5 cuts at 6.
            bounds.push_back(k + 1);
        }
    }
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        SectionSpan s;
        s.start = bounds[i];
        s.end = i + 1 < bounds.size() ? bounds[i + 1] : n;
        double sum = 0;
        for (std::uint64_t b = s.start; b < s.end; ++b) sum += score[b];
        s.score = s.end > s.start ? sum / static_cast<double>(s.end - s.start) : 0.0;
        map.sections.push_back(s);
    }
    // Only the last section can be shorter than 4 bars; it joins the one before, whose score
    // remains the mean of its earlier bars.
    if (map.sections.size() > 1 && map.sections.back().end - map.sections.back().start < 4) {
        map.sections.pop_back();
        map.sections.back().end = n;
    }
    std::size_t drummed = 0, four = 0;
    for (const BarFeatures& b : bars)
        if (b.drum_hits > 0) {
            ++drummed;
            if (b.kicks >= 4) ++four;
        }
    const char* peak = drummed > 0 && static_cast<double>(four) >= 0.6 * static_cast<double>(drummed) ? "drop" : "chorus";
    // The small floor keeps a silent song's zero scores from passing the peak test below.
    double U = 0.000001;
    for (const SectionSpan& s : map.sections) U = std::max(U, s.score);
    bool peak_seen = false;
    const std::size_t count = map.sections.size();
    for (std::size_t i = 0; i < count; ++i) {
        SectionSpan& s = map.sections[i];
        const double M = s.score, P = i > 0 ? map.sections[i - 1].score : 0.0,
                     N = i + 1 < count ? map.sections[i + 1].score : 0.0;
        std::size_t with_drums = 0;
        for (std::uint64_t b = s.start; b < s.end; ++b) with_drums += bars[b].drum_hits > 0 ? 1 : 0;
        const double drums = s.end > s.start ? static_cast<double>(with_drums) / static_cast<double>(s.end - s.start) : 0;
        const bool last = i + 1 == count, first = i == 0;
        // A build must gain more than 0.2 in smoothed energy and lead into a section near the top
        // score.
        const bool rising = !last && s.end - s.start > 1 && smooth[s.end - 1] - smooth[s.start] > 0.2 && N >= 0.78 * U;
        // The first match wins, so order matters: a rising section is a build even at peak level.
        // With U = 0.8, peaks start at 0.656 and a closing section below 0.48 is an outro.
        if (count == 1) s.name = "main";
        else if (first && (M < 0.6 * U || drums < 0.5) && !(M >= 0.82 * U)) s.name = "intro";
        else if (last && M < 0.6 * U) s.name = "outro";
        else if (rising) s.name = "build";
        else if (M >= 0.82 * U) {
            s.name = peak;
            peak_seen = true;
        } else if (peak_seen && M < 0.55 * U && N >= 0.7 * U) s.name = drums < 0.4 ? "breakdown" : "bridge";
        else if (!first && P >= 0.7 * U && M < 0.45 * U && !last) s.name = "breakdown";
        else s.name = last ? "outro" : "verse";
    }
    for (std::size_t i = 0; i < count; ++i) {
        const SectionSpan& s = map.sections[i];
        std::vector<std::uint64_t> hits;
        for (std::uint64_t b = s.start; b < s.end; ++b) hits.push_back(bars[b].drum_hits);
        std::sort(hits.begin(), hits.end());
        // The section's median hit count is its normal drum level, held to at least 1 so sparse
        // sections still have a usable threshold.
        const double D = std::max<double>(hits.empty() ? 0.0 : static_cast<double>(hits[hits.size() / 2]), 1.0);
        for (std::uint64_t m = s.start + 1; m < s.end; ++m) {
            if (i == 0 && m < 2) continue;
            const std::uint64_t next = m + 1;
            // Fills are sought only in the bar before a multiple of 4 or before the section's end.
            if (!(next % 4 == 0 || next == s.end)) continue;
            const double h = static_cast<double>(bars[m].drum_hits);
            // With a median of 8, 13 hits pass alone (limit 12.8), while 10 pass only if the next
            // bar opens with a crash (limit 9.6).
            const bool busy = h >= 6 && h >= 1.6 * D;
            const bool crash = next < n && bars[next].crash_on_downbeat && h >= 1.2 * D;
            if (busy || crash) map.fills.emplace_back(m, next);
        }
    }
    return map;
}

}  // namespace tovu::music
