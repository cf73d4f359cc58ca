/*
 * Cuts a span into phrases of one length and describes each by label, energy and place in its run.
 * The length comes from the caller's bars or from scoring five candidates on how well their
 * boundaries fall between notes and how often the rhythm repeats. Onset sets are then compared to
 * give labels, and their density is blended with a fixed arc to give energy. The notes must be
 * sorted by start, since the boundary scoring stops at the first note beyond its reach.
 */
#include "assist/phrase_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/number_cast.h"
#include "seqhelp/onset_steps.h"

namespace tovu::assist {

namespace {

constexpr std::size_t kMaxPhrases = 512;
constexpr std::size_t kMaxWindows = 32;
constexpr std::size_t kMaxRepresentatives = 26;
// Boundary scoring looks at every candidate boundary of the span; a bound
// keeps absurdly long spans from running for ever.
constexpr std::size_t kMaxBoundaries = 4096;

// Scores from 0 to 1 how natural a phrase break at W sounds: 0.2 for a note starting there, plus
// 0.4 to 0.8 depending on the silence before it, or just 0.1 if a note is held across. If the last
// note ends 1 beat before W and another starts on W, the score is 0.2 + 0.6 = 0.8.
double boundary_score(const std::vector<NoteSpan>& notes, double W) {
    bool starts_here = false;
    bool any_before = false;
    bool crosses = false;
    double X = -std::numeric_limits<double>::infinity();
    for (const auto& n : notes) {
        if (n.start > W + 0.3) break;
        if (std::fabs(n.start - W) <= 0.25) starts_here = true;
        if (n.start < W - 0.05) {
            any_before = true;
            const double e = n.start + n.length;
            X = std::max(X, e);
            if (e > W + 0.05) crosses = true;
        }
    }
    double L = starts_here ? 0.2 : 0.0;
    if (crosses) {
        L += 0.1;
    } else {
        const double K = any_before ? 0.4 + 0.4 * std::clamp((W - X) / 2, 0.0, 1.0) : 0.8;
        L = std::min(L + K, 1.0);
    }
    return L;
}

}  // namespace

std::vector<std::uint32_t> onset_set(const std::vector<NoteSpan>& notes, double window_start, double from,
                                     double to) {
    return seqhelp::onset_steps_between(notes, window_start, from, to);
}

double rhythm_similarity(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.empty() && b.empty()) return 1;
    if (a.empty() || b.empty()) return 0;
    std::size_t i = 0, j = 0, inter = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) {
            ++inter;
            ++i;
            ++j;
        } else if (a[i] < b[j]) {
            ++i;
        } else {
            ++j;
        }
    }
    // The union is both sizes less the shared steps, which requires sets without duplicates. {0,
    // 4, 8, 12} against {0, 4, 8, 14} shares 3 of 5 and gives 0.6, just enough for a common label
    // below.
    return static_cast<double>(inter) / static_cast<double>(a.size() + b.size() - inter);
}

std::vector<PhraseSpan> articulation_points(double start, double end, const std::vector<NoteSpan>& notes,
                                            double bars) {
    std::vector<PhraseSpan> out;
    const double span = end - start;
    if (!(span > 0.5) || !std::isfinite(span)) return out;
    std::vector<NoteSpan> in;
    for (const auto& n : notes)
        if (n.start >= start - 1e-6 && n.start < end) in.push_back(n);

    double H = 0;
    if (bars >= 1) {
        // The inner limit makes an infinite bar count finite before rounding. 2.5 bars round to 3
        // and give 12 beats; the result stays within 1 to 64 bars.
        H = std::clamp(std::round(std::min(bars, 1e6)) * 4, 4.0, 256.0);
    } else {
        double best = -std::numeric_limits<double>::infinity();
        H = std::min(span, 16.0);
        for (double cb : {4.0, 8.0, 16.0, 32.0, 64.0}) {
            const double U = 4 * cb;
            // Candidates longer than the span are skipped except the shortest, so at least one is
            // scored even on a very short span.
            if (U > span + 1e-9 && cb != 4.0) continue;
            double sum = 0;
            std::size_t count = 0;
            for (std::size_t k = 1; count < kMaxBoundaries; ++k) {
                const double W = start + static_cast<double>(k) * U;
                if (!(W < end - 1e-9)) break;
                sum += in.empty() ? 0.5 : boundary_score(in, W);
                ++count;
            }
            const double J = count == 0 ? 0.5 : sum / static_cast<double>(count);
            std::vector<std::vector<std::uint32_t>> windows;
            for (std::size_t k = 0; k < kMaxWindows; ++k) {
                const double ws = start + static_cast<double>(k) * U;
                const double we = start + static_cast<double>(k + 1) * U;
                if (!(we <= end + 1e-9)) break;
                windows.push_back(seqhelp::onset_steps_in_span(in, ws, we));
            }
            double I = 0;
            if (windows.size() >= 2) {
                std::size_t repeats = 0;
                // Counts windows whose rhythm closely matches some earlier window. If each one
                // after the first does, the candidate earns the full 0.4.
                for (std::size_t k = 1; k < windows.size(); ++k) {
                    for (std::size_t j = 0; j < k; ++j) {
                        if (rhythm_similarity(windows[k], windows[j]) >= 0.8) {
                            ++repeats;
                            break;
                        }
                    }
                }
                I = 0.4 * static_cast<double>(repeats) / static_cast<double>(windows.size() - 1);
            }
            const double P = std::max(std::floor(span / U), 1.0) > 16 ? 0.3 : 0.0;
            // The logarithm favours 8 bars: 4 or 16 bars lose 0.08 and 64 bars lose 0.24. A length
            // that would cut the span into more than 16 phrases loses another 0.3.
            const double score = J + I - 0.08 * std::fabs(std::log2(cb / 8)) - P;
            // The margin lets a tie stay with the shorter length, which was tried first.
            if (score > best + 1e-9) {
                best = score;
                H = std::min(U, span);
            }
        }
    }

    const double step = std::min(H, std::max(span, 1.0));
    std::vector<double> bounds{start};
    for (std::size_t k = 1; bounds.size() < kMaxPhrases; ++k) {
        const double b = start + static_cast<double>(k) * step;
        // A boundary needs about a bar after it, otherwise the remainder joins the previous
        // phrase. With 34 beats and a step of 16, the one at 32 is dropped and the last phrase
        // runs from 16 to 34.
        if (!(b < end - 3.99)) break;
        bounds.push_back(b);
    }
    bounds.push_back(end);
    const std::size_t n = bounds.size() - 1;

    std::vector<std::vector<std::uint32_t>> sets;
    sets.reserve(n);
    seqhelp::onset_steps_per_span(in, bounds, sets);

    std::vector<std::uint8_t> labels(n, 0);
    if (!in.empty()) {
        std::vector<std::size_t> reps;
        for (std::size_t i = 0; i < n; ++i) {
            if (reps.empty()) {
                reps.push_back(i);
                labels[i] = 0;
                continue;
            }
            double best = -1;
            std::size_t best_label = 0;
            for (std::size_t r = 0; r < reps.size(); ++r) {
                const double s = rhythm_similarity(sets[i], sets[reps[r]]);
                // On equal similarity the later representative wins.
                if (s >= best) {
                    best = s;
                    best_label = r;
                }
            }
            // Once 26 representatives exist, a new rhythm takes the closest label instead of
            // opening another, so labels stay within 0 to 25 and fit the 32 counters of seen.
            if (best >= 0.6 || reps.size() >= kMaxRepresentatives) {
                labels[i] = static_cast<std::uint8_t>(best_label);
            } else {
                labels[i] = static_cast<std::uint8_t>(reps.size());
                reps.push_back(i);
            }
        }
    } else {
        // Without notes the labels follow a made-up song form: 0, 0, 1, 0, 2, 2, 3, 2, and again
        // from the start every eight phrases.
        static constexpr std::uint8_t kPattern[4] = {0, 0, 1, 0};
        for (std::size_t k = 0; k < n; ++k) labels[k] = kPattern[k % 4] + ((k % 8) >= 4 ? 2 : 0);
    }

    std::vector<double> density(n, 0);
    double dmax = 0;
    for (std::size_t i = 0; i < n; ++i) {
        density[i] = static_cast<double>(sets[i].size()) / std::max(bounds[i + 1] - bounds[i], 1.0);
        dmax = std::max(dmax, density[i]);
    }

    std::array<std::uint8_t, 32> seen{};
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        PhraseSpan p;
        p.start = bounds[i];
        p.end = bounds[i + 1];
        const double x = ((p.start + p.end) / 2 - start) / span;
        // The exponent moves the peak of the sine past the middle, to about 69% of the span, and
        // the arc stays between 0.3 and 1.
        double e = 0.3 + 0.7 * std::sin(std::numbers::pi * std::pow(x, 1.9));
        if (dmax > 0) e = 0.6 * e + 0.4 * density[i] / dmax;
        p.energy = static_cast<float>(std::clamp(e, 0.0, 1.0));
        p.label = labels[i];
        std::uint8_t& c = seen[labels[i] & 31];
        p.occurrence = c;
        // Stops at 255 so that the count does not wrap back to a first occurrence.
        if (c < 255) ++c;
        // The last phrase also counts as ending a run, so a user that needs a following phrase
        // must check for one itself.
        p.ends_run = i + 1 == n || labels[i + 1] != labels[i];
        out.push_back(p);
    }
    return out;
}

}  // namespace tovu::assist
