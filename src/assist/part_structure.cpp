/*
 * Reduces each four-beat bar to a sorted set of keys and quarter-beat steps and compares bars by
 * how much of these sets they share. find_loops and detect_structure build on that comparison, so
 * note length and weight do not affect what counts as a repeat. The phrase functions work
 * separately on scored candidates measured in beats. loop_fill_notes cuts one block out with
 * pattern_notes_of_span and lays it end to end, with small changes derived from a seed instead of
 * stored random state.
 */
#include "assist/part_structure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/number_cast.h"

namespace tovu::assist {

namespace {

// Blocks are averaged over their bars, so a long block forgives more. One changed entry among 16
// gives 15/17, about 0.88: too low for a one-bar block, but about 0.985 over eight bars when the
// other seven match.
constexpr double kRepeat = 0.97;

// Clamping in 64 bits first keeps the narrowing cast within range.
std::int32_t sat_i32(double v) {
    const std::int64_t w = platform::saturate_i64(v);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(w, INT32_MIN, INT32_MAX));
}

bool is_empty(const BarSignature& s) { return s.empty(); }

// Compares bar by bar in order. The caller must keep both p + S and q + S within sig, and S above
// 0.
double block_similarity(const std::vector<BarSignature>& sig, std::uint32_t p, std::uint32_t q, std::uint32_t S) {
    double sum = 0;
    for (std::uint32_t k = 0; k < S; ++k) sum += bar_similarity(sig[p + k], sig[q + k]);
    return sum / S;
}

}  // namespace

BarSignature bar_signature(const std::vector<TheoryNote>& notes, std::uint32_t bar) {
    BarSignature out;
    const double b0 = 4.0 * bar;
    for (const auto& n : notes) {
        // The small tolerance puts a note at 3.9999995 into bar 1 as step 0 rather than at the end
        // of bar 0. Written as a negation, the test also drops NaN starts.
        if (!(n.start >= b0 - 0.000001 && n.start < b0 + 4 - 0.000001)) continue;
        out.emplace_back(n.key, sat_i32(std::round((n.start - b0) * 4)));
    }
    // std::unique needs sorted input, and so does the binary search in bar_similarity.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<BarSignature> bar_signatures(const std::vector<TheoryNote>& notes, std::uint32_t from, std::uint32_t to) {
    // One pass over the notes: each lands in its bar (same tolerance as
    // bar_signature).
    std::vector<BarSignature> out(to > from ? to - from : 0);
    for (const auto& n : notes) {
        if (!std::isfinite(n.start)) continue;
        const double b = std::floor((n.start + 0.000001) / 4);
        // The range is checked while b is still a double, because casting a negative or huge value
        // to uint32 would be undefined.
        if (b < from || b >= to) continue;
        const auto bar = static_cast<std::uint32_t>(b);
        const double b0 = 4.0 * bar;
        if (!(n.start >= b0 - 0.000001 && n.start < b0 + 4 - 0.000001)) continue;
        out[bar - from].emplace_back(n.key, sat_i32(std::round((n.start - b0) * 4)));
    }
    for (auto& s : out) {
        std::sort(s.begin(), s.end());
        s.erase(std::unique(s.begin(), s.end()), s.end());
    }
    return out;
}

double bar_similarity(const BarSignature& a, const BarSignature& b) {
    // Two silent bars count as equal, which lets a loop contain rests; a silent bar against a
    // played one scores 0.
    if (a.empty() && b.empty()) return 1;
    if (a.empty() || b.empty()) return 0;
    std::size_t m = 0;
    for (const auto& p : a)
        if (std::binary_search(b.begin(), b.end(), p)) ++m;
    // Shared entries over the size of the union: two bars of 4 entries with 3 in common give 3 /
    // (4 + 4 - 3) = 0.6.
    return static_cast<double>(m) / static_cast<double>(a.size() + b.size() - m);
}

std::vector<LoopSpan> find_loops(const std::vector<TheoryNote>& notes, std::uint32_t bars) {
    std::vector<LoopSpan> spans;
    bars = std::min(bars, kMaxStructureBars);
    if (notes.empty() || bars == 0) return spans;
    const auto sig = bar_signatures(notes, 0, bars);
    std::uint32_t start = 0;
    while (start < bars) {
        while (start < bars && is_empty(sig[start])) ++start;
        if (start >= bars) break;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> best;  // (S, reps)
        for (std::uint32_t S : {1u, 2u, 4u, 8u}) {
            if (start + S > bars) continue;
            // Each further block is compared with the first one, not with its neighbour, so small
            // changes cannot add up unnoticed along a loop.
            std::uint32_t reps = 1;
            while (start + S * (reps + 1) <= bars && block_similarity(sig, start + S * reps, start, S) >= kRepeat) ++reps;
            // The period covering the most bars wins, and a tie keeps the shorter one: eight equal
            // bars become period 1 with 8 repeats, not period 2 with 4.
            if (reps >= 2 && (!best || reps * S > best->first * best->second)) best = std::make_pair(S, reps);
        }
        if (best) {
            spans.push_back({start, best->first, best->second, 0});
            start += best->first * best->second;
            continue;
        }
        // Without a loop the span takes up to four bars, ends early before two silent bars in a
        // row, and then loses silent bars at its end. Its first bar has notes, so it keeps at
        // least one bar and the outer loop moves on.
        std::uint32_t end = std::min(bars, start + 4);
        for (std::uint32_t i = start + 1; i < std::min(bars, start + 4); ++i) {
            if (i + 1 < bars && is_empty(sig[i]) && is_empty(sig[i + 1])) {
                end = i;
                break;
            }
        }
        while (end > start + 1 && is_empty(sig[end - 1])) --end;
        spans.push_back({start, end - start, 1, 0});
        start = end;
    }
    struct Rep {
        std::uint32_t start, period, group;
    };
    // Holds the first span of each group. Later spans are compared with that one, and only when
    // the periods match, so group numbers follow the order of first appearance.
    std::vector<Rep> reps;
    for (auto& s : spans) {
        bool found = false;
        for (const auto& r : reps) {
            if (r.period == s.period && r.period != 0 && block_similarity(sig, s.start, r.start, r.period) >= kRepeat) {
                s.group = r.group;
                found = true;
                break;
            }
        }
        if (!found) {
            s.group = static_cast<std::uint32_t>(reps.size());
            reps.push_back({s.start, s.period, s.group});
        }
    }
    return spans;
}

std::optional<StructureGuess> detect_structure(const std::vector<TheoryNote>& notes, std::uint32_t bars) {
    bars = std::min(bars, kMaxStructureBars);
    if (bars <= 1 || notes.size() <= 3) return std::nullopt;
    const auto sig = bar_signatures(notes, 0, bars);
    std::optional<StructureGuess> best;
    for (std::uint32_t P : {1u, 2u, 4u, 8u}) {
        const std::uint32_t blocks = bars / P;
        if (blocks <= 1) continue;
        double top = -1;
        std::uint32_t top_j = 0;
        for (std::uint32_t j = 0; j < blocks; ++j) {
            double sum = 0;
            for (std::uint32_t k = 0; k < blocks; ++k)
                if (k != j) sum += block_similarity(sig, P * j, P * k, P);
            // Each block is scored by its mean similarity to the others; at least two blocks are
            // certain here, so the divisor is not 0.
            const double t = sum / (blocks - 1);
            if (t > top) {
                top = t;
                top_j = j;
            }
        }
        // A longer period must beat the current one by more than 0.08: with 0.90 for two bars,
        // 0.95 for four bars is not enough.
        if (!best || top > best->score + 0.08) best = StructureGuess{P, P * top_j, top};
    }
    return best;
}

PhrasePlacement placement_of_candidate(const PhraseCandidate& c, std::size_t index) {
    PhrasePlacement p;
    p.source = index;
    p.start = c.start;
    std::int64_t bars = std::max<std::int64_t>(platform::round_i64((c.end - c.start) / 4), 1);
    // Lengths above four bars round up to a multiple of 8 and stop at 32: 5 becomes 8, 9 becomes
    // 16, 40 becomes 32.
    if (bars > 4) bars = std::min<std::int64_t>((bars + 7) / 8 * 8, 32);
    p.bars = static_cast<std::uint32_t>(bars);
    return p;
}

std::vector<PhrasePlacement> plan_phrase_placements(const std::vector<PhraseCandidate>& cands, double song_beats,
                                                    const std::vector<std::pair<double, double>>& marks) {
    std::vector<PhrasePlacement> out;
    if (cands.empty()) return out;
    std::vector<std::size_t> order(cands.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort lets the earlier candidate win when scores are equal.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return cands[a].score > cands[b].score; });
    order.resize(std::min<std::size_t>(order.size(), 2));
    // The best two were chosen by score; this puts them back into song order.
    if (order.size() == 2 && cands[order[1]].start < cands[order[0]].start) std::swap(order[0], order[1]);
    for (std::size_t i : order) out.push_back(placement_of_candidate(cands[i], i));
    const double song_bars = std::ceil(song_beats / 4);
    if (song_bars > 63 && out.size() == 1 && out[0].bars > 3) {
        const double c = out[0].bars;
        const double s = out[0].start;
        // The repeat has to leave four bars (16 beats) free after the first appearance ends.
        const double earliest = s + 4 * c + 16;
        std::optional<double> g;
        for (const auto& m : marks) {
            // A mark inside a bar moves up to the next bar line. The first mark in list order that
            // fits is taken, and the repeat may run up to 8 beats past the song's end.
            const double gg = std::ceil(m.first / 4) * 4;
            if (earliest <= gg && 4 * c + gg <= song_beats + 8) {
                g = gg;
                break;
            }
        }
        if (!g) {
            // Without a fitting mark, aim at 62% of the song, rounded to 32 beats: 256 beats give
            // 158.72, which becomes 160.
            const double gg = std::round(0.62 * song_beats / 32) * 32;
            if (earliest <= gg && 4 * c + gg <= song_beats + 8) g = gg;
        }
        if (g) {
            PhrasePlacement r;
            r.repeat_of = out[0].source;
            r.start = *g;
            r.bars = out[0].bars;
            out.push_back(r);
        }
    }
    return out;
}

std::vector<TheoryNote> pattern_notes_of_span(const std::vector<TheoryNote>& notes, std::uint32_t period,
                                              std::uint32_t start_bar) {
    std::vector<TheoryNote> out;
    const double from = 4.0 * start_bar;
    // Adding as double avoids wrap-around of the 32-bit bar numbers.
    const double to = 4.0 * (static_cast<double>(start_bar) + period);
    for (const auto& n : notes) {
        if (!(n.start >= from - 0.000001 && n.start < to - 0.000001)) continue;
        TheoryNote m = n;
        m.start -= from;
        out.push_back(m);
    }
    return out;
}

std::vector<TheoryNote> loop_fill_notes(const std::vector<TheoryNote>& notes, double length, std::uint32_t period,
                                        std::uint32_t start_bar, std::uint32_t seed) {
    std::vector<TheoryNote> out;
    const auto pattern = pattern_notes_of_span(notes, period, start_bar);
    const double P = 4.0 * period;
    if (pattern.empty() || !(P > 0)) return out;
    // Rounding up covers a partial last block: 18 beats with a 16-beat block need 2 repeats, and
    // notes starting beyond the length are skipped below.
    const std::uint64_t R = std::min(platform::saturate_u64(std::ceil(length / P)), kMaxFillRepeats);
    if (R == 0) return out;
    std::uint32_t rep_seed = seed;
    for (std::uint64_t r = 0; r < R; ++r, rep_seed += 40503u) {
        const std::uint64_t t = r + 1;
        // Counting from 1, repeats 4, 8, 12 are fills and 8, 16 also get an accent; the remaining
        // even ones (2, 6, 10) vary the weights.
        const bool fill = r > 0 && t % 4 == 0;
        const bool accent = r > 0 && t % 8 == 0;
        const bool varied = !fill && r % 2 == 1;
        for (std::size_t k = 0; k < pattern.size(); ++k) {
            // Depends only on the seed, the repeat and the note's index, so equal input gives
            // equal notes. The unsigned arithmetic may wrap, which is well defined.
            const std::uint32_t n = rep_seed + static_cast<std::uint32_t>(k) * 0x9E3779B1u;
            const TheoryNote& src = pattern[k];
            TheoryNote note = src;
            note.start = static_cast<double>(r) * P + src.start;
            if (note.start >= length - 0.000001) continue;
            // A fill changes just the last four beats of the block: some notes off the beat drop
            // out and the pattern's last note goes up an octave, with the limit of 116 keeping the
            // key at 127 or below.
            if (fill && src.start >= P - 4) {
                if (std::fabs(std::fmod(src.start, 1.0)) > 0.01 && n % 3 == 0) continue;
                if (k + 1 == pattern.size() && note.key < 116) note.key = static_cast<std::uint8_t>(note.key + 12);
            }
            if (accent && src.start < 0.01) note.weight = std::min(note.weight + 0.1, 1.0);
            // n % 5 gives a factor from 0.94 to 1.06 in steps of 0.03.
            if (varied) note.weight = std::min(1.0, std::max(0.05, note.weight * ((n % 5) * 0.03 + 0.94)));
            note.length = std::max(std::min(src.length, length - note.start), 0.03);
            out.push_back(note);
        }
    }
    return out;
}

}  // namespace tovu::assist
