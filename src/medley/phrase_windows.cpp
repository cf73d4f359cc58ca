/*
 * Splits a beat range into adjoining windows that cover it from end to end. A given bar count
 * fixes the length; otherwise candidate lengths are scored by how well their inner boundaries fall
 * between notes and how often their rhythm returns, with a lean towards 8 bars. Onsets are pairs
 * of start and length in beats and must be sorted by start.
 */
#include "medley/phrase_windows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace tovu::medley {

namespace {

// How cleanly a phrase boundary at W falls between notes.
double boundary_quality(double w, const std::vector<std::pair<double, double>>& onsets) {
    if (onsets.empty()) return 0.5;
    bool any_before = false, crosses = false, near = false;
    double latest_end = -std::numeric_limits<double>::infinity();
    for (const auto& [start, len] : onsets) {
        if (!(start <= w + 0.3)) break;
        if (std::fabs(start - w) <= 0.25) near = true;
        if (start < w - 0.05) {
            any_before = true;
            const double end = start + len;
            if (end > latest_end) latest_end = end;
            if (end > w + 0.05) crosses = true;
        }
    }
    const double base = near ? 0.2 : 0.0;
    if (crosses) return base + 0.1;
    // Silence before the boundary raises the score until it reaches 2 beats. If the last note ends
    // 1 beat earlier, gap is 0.4 + 0.4 * 0.5 = 0.6, and an onset near w lifts the result to 0.8.
    const double gap = any_before ? 0.4 + 0.4 * std::clamp((w - latest_end) * 0.5, 0.0, 1.0) : 0.8;
    return std::min(1.0, base + gap);
}

// Compares rhythm only: each full window becomes a set of quarter-beat slots, and pitch plays no
// part. At most 32 windows are compared, which bounds the pairwise work.
double repetition(double a, double b, double step, const std::vector<std::pair<double, double>>& onsets) {
    std::vector<std::set<long long>> sets;
    for (double w = a; w + step <= b + 1e-9 && sets.size() < 32; w += step) {
        std::set<long long> s;
        for (const auto& [start, len] : onsets)
            if (start >= w - 1e-6 && start < w + step - 1e-6)
                s.insert(std::max(0LL, static_cast<long long>(std::llround((start - w) * 4.0))));
        sets.push_back(std::move(s));
    }
    if (sets.size() < 2) return 0.0;
    std::size_t repeats = 0;
    for (std::size_t i = 1; i < sets.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            double sim = 1.0;
            if (!sets[i].empty() || !sets[j].empty()) {
                std::size_t common = 0;
                for (long long v : sets[i]) common += sets[j].count(v);
                const std::size_t all = sets[i].size() + sets[j].size() - common;
                sim = static_cast<double>(common) / static_cast<double>(all);
            }
            // Shared slots over all slots used by either window: 4 shared of 5 is 0.8 and just
            // counts. Two empty windows count as equal.
            if (sim >= 0.8) {
                ++repeats;
                break;
            }
        }
    }
    // The first window has nothing before it, hence the minus 1. In a pattern A A B A two of three
    // later windows repeat, giving 2 / 3 * 0.4, about 0.27.
    return static_cast<double>(repeats) / static_cast<double>(sets.size() - 1) * 0.4;
}

}  // namespace

std::vector<std::pair<double, double>> segment_phrase_windows(double a, double b,
                                                              const std::vector<std::pair<double, double>>& onsets,
                                                              double bars) {
    std::vector<std::pair<double, double>> out;
    const double span = b - a;
    if (!(span > 0.5)) return out;
    double h = 0.0;
    if (bars >= 1.0) {
        h = std::min(std::max(std::round(bars) * 4.0, 4.0), 256.0);
    } else {
        h = std::min(span, 16.0);
        double best = -std::numeric_limits<double>::max();
        for (double cand : {4.0, 8.0, 16.0, 32.0, 64.0}) {
            const double step = 4.0 * cand;
            // Candidates longer than the range are passed over, but 4 bars is always tried, so a
            // short range still gets a score.
            if (cand > 4.0 && step > span + 1e-9) continue;
            const double nphr = std::max(1.0, std::floor(span / step));
            double sum = 0.0;
            std::size_t count = 0;
            for (double w = a + step; w < b - 1e-9; w += step) {
                sum += boundary_quality(w, onsets);
                ++count;
            }
            // A candidate without inner boundaries gets a neutral 0.5 in place of an average over
            // nothing.
            const double j = count == 0 ? 0.5 : sum / static_cast<double>(count);
            const double score = j + repetition(a, b, step, onsets) - 0.08 * std::fabs(std::log2(cand / 8.0)) -
                                 (nphr > 16.0 ? 0.3 : 0.0);
            if (score > best + 1e-9) {
                best = score;
                h = std::min(step, span);
            }
        }
    }
    const double s = std::min(h, std::max(span, 1.0));
    std::vector<double> bounds{a};
    // A remainder under 3.99 beats joins the last window: 34 beats cut by 16 gives 0 to 16 and 16
    // to 34. After 512 bounds the last window takes all that is left.
    for (double w = a + s; b - 3.99 > w && bounds.size() < 512; w += s) bounds.push_back(w);
    bounds.push_back(b);
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) out.emplace_back(bounds[i], bounds[i + 1]);
    return out;
}

}  // namespace tovu::medley
