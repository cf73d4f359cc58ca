/*
 * Cuts the time line into equal spans, scores all 24 keys for each span and lets one shared
 * decoder turn the scores into stretches of one key. song_key_regions lets several tracks vote on
 * a span, while span_harmony_analysis scores a single note list directly; both hand their rows and
 * silence flags to decode_key_regions. Merging short regions is a separate step on a finished
 * list, and key_at_time reads such a list.
 */
#include "music/key_regions.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tovu::music {

namespace {

// Keeps the length between one span and the library's cap, so there is at least one span and a
// huge total cannot ask for endless score rows. A length that is not finite counts as one span.
double clamped_total(double total, double span) {
    if (!std::isfinite(total)) return span;
    return std::min(std::max(total, span), std::max(span, kMaxTheoryBeats));
}

// Span i is judged over itself and one span on either side.
std::pair<double, double> span_window(std::size_t i, double span) {
    // With spans of 4 beats, span 2 is judged over 4 to 16 and span 0 over 0 to 8.
    return {static_cast<double>(i > 0 ? i - 1 : 0) * span, static_cast<double>(i + 2) * span};
}

MusicKey key_of_index(int k) {
    return MusicKey{static_cast<std::uint8_t>(k >= 12 ? 1 : 0), static_cast<std::uint8_t>(k % 12)};
}

}  // namespace

std::vector<KeyRegion> song_key_regions(const std::vector<WeightedTrack>& tracks, double total, double span) {
    bool any = false;
    for (const WeightedTrack& t : tracks) any = any || !t.notes.empty();
    if (!any || !(span > 0)) return {};
    const double L = clamped_total(total, span);
    const auto T = static_cast<std::size_t>(std::ceil(L / span));
    std::vector<KeyScores> scores(T);
    std::vector<std::uint8_t> silent(T, 0);
    std::vector<NoteSpanIndex> indices;
    indices.reserve(tracks.size());
    for (const WeightedTrack& tr : tracks) indices.emplace_back(tr.notes);
    std::vector<std::size_t> here;
    for (std::size_t m = 0; m < T; ++m) {
        const auto [a, b] = span_window(m, span);
        KeyScores evidence{};
        double W = 0;
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            const WeightedTrack& tr = tracks[t];
            indices[t].notes_in(a, b, here);
            PitchProfile p{};
            add_indexed_notes_to_profile(p, tr.notes, here, a, b);
            double sum = 0;
            for (double v : p) sum += v;
            // A track that barely plays here does not vote; if none votes, W stays 0 and the span
            // is marked silent.
            if (sum < 0.5) continue;
            const KeyScores c = key_profile_scores(p);
            int best = 0;
            for (int k = 1; k < 24; ++k)
                if (c[k] >= c[best]) best = k;
            const double w = std::min(sum * 0.25, 1.0) * tr.weight;
            // The winning key gets between 0.55 and 1 times the track's say, depending on the
            // correlation, and its relative a fixed 0.3. Division by W then takes out the number
            // of tracks: one track at correlation 0.8 gives 0.91 * 1.4 = 1.274 for its key and
            // 0.42 for the relative.
            evidence[best] += (std::max(c[best], 0.0) * 0.45 + 0.55) * w;
            evidence[relative_key_index(best)] += 0.3 * w;
            W += w;
        }
        if (W <= 0) {
            silent[m] = 1;
            scores[m].fill(0.0);
        } else {
            for (int k = 0; k < 24; ++k) scores[m][k] = evidence[k] / W * 1.4;
        }
    }
    return decode_key_regions(scores, silent, span, L);
}

// Finds the cheapest path of keys through the spans: staying in a key costs nothing, a change
// costs 1.0, and a sounding span refunds the score of the key it is read in. A detour to another
// key and back therefore has to gain more than 2 before it is taken.
std::vector<KeyRegion> decode_key_regions(std::vector<KeyScores>& scores, const std::vector<std::uint8_t>& silent,
                                          double span, double total) {
    const std::size_t T = scores.size();
    if (T == 0) return {};
    auto is_silent = [&](std::size_t t) { return t < silent.size() && silent[t]; };
    KeyScores sums{};
    for (const KeyScores& row : scores)
        for (int k = 0; k < 24; ++k) sums[k] += row[k];
    int G = 0;
    for (int k = 1; k < 24; ++k)
        if (sums[k] >= sums[G]) G = k;
    const int relG = relative_key_index(G);
    for (std::size_t t = 0; t < T; ++t) {
        if (is_silent(t)) continue;
        // The key strongest over the whole song and its relative get a small bonus, which tips
        // spans whose own notes are undecided.
        scores[t][G] += 0.12;
        scores[t][relG] += 0.06;
    }
    std::vector<std::array<std::uint8_t, 24>> back(T);
    KeyScores cost{};
    for (int k = 0; k < 24; ++k) cost[k] = -scores[0][k];
    for (std::size_t t = 1; t < T; ++t) {
        int b = 0;
        for (int k = 1; k < 24; ++k)
            if (cost[k] < cost[b]) b = k;
        // The cheapest key so far is the best one to change from, so one candidate serves all 24
        // targets; on equal cost the path stays in its key.
        const double change = cost[b] + 1.0;
        KeyScores next{};
        for (int k = 0; k < 24; ++k) {
            double v = cost[k];
            int from = k;
            if (change < v) {
                v = change;
                from = b;
            }
            back[t][k] = static_cast<std::uint8_t>(from);
            // A silent span gives no refund and so no reason to change key.
            next[k] = is_silent(t) ? v : v - scores[t][k];
        }
        cost = next;
    }
    int k = 0;
    for (int j = 1; j < 24; ++j)
        if (cost[j] < cost[k]) k = j;
    std::vector<int> path(T);
    for (std::size_t t = T; t-- > 0;) {
        path[t] = k;
        if (t > 0) k = back[t][k];
    }
    std::vector<KeyRegion> out;
    for (std::size_t t = 0; t < T; ++t) {
        const MusicKey key = key_of_index(path[t]);
        const double sc = scores[t][path[t]];
        if (out.empty() || !(out.back().key == key)) {
            out.push_back(KeyRegion{static_cast<double>(t) * span, static_cast<double>(t + 1) * span, sc, key});
        } else {
            out.back().end = static_cast<double>(t + 1) * span;
            out.back().evidence = std::max(out.back().evidence, sc);
        }
    }
    if (out.back().end < total) out.back().end = total;
    return out;
}

// Each pass folds the first short region into its longer neighbour, the earlier one on a tie, then
// joins neighbours that now share a key. With a minimum of 8, C 0-16, G 16-20, C 20-28 becomes C
// 0-20 and C 20-28, then one C 0-28. Every pass removes at least one region, so the loop ends.
std::vector<KeyRegion> merge_short_key_regions(std::vector<KeyRegion> regions, double minimum) {
    while (regions.size() >= 2) {
        std::size_t i = 0;
        for (; i < regions.size(); ++i)
            if (regions[i].end - regions[i].start < minimum) break;
        if (i == regions.size()) break;
        std::size_t n;
        if (i == 0) {
            n = 1;
        } else if (i + 1 < regions.size() &&
                   regions[i - 1].end - regions[i - 1].start < regions[i + 1].end - regions[i + 1].start) {
            n = i + 1;
        } else {
            n = i - 1;
        }
        // When the neighbour is itself shorter (a clip shorter than the
        // minimum has only short regions), the longer stretch keeps its key:
        // a C-F-G-C clip whose last bar leans to G stays in C.
        if (regions[n].end - regions[n].start < regions[i].end - regions[i].start) {
            regions[n].key = regions[i].key;
            regions[n].evidence = regions[i].evidence;
        }
        regions[n].start = std::min(regions[n].start, regions[i].start);
        regions[n].end = std::max(regions[n].end, regions[i].end);
        regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(i));
        for (std::size_t j = 1; j < regions.size();) {
            if (regions[j].key == regions[j - 1].key) {
                regions[j - 1].end = regions[j].end;
                regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
        }
    }
    return regions;
}

MusicKey key_at_time(const std::vector<KeyRegion>& regions, double t) {
    for (const KeyRegion& r : regions)
        if (r.start <= t && t < r.end) return r.key;
    return regions.empty() ? kNoKey : regions.back().key;
}

std::vector<KeyRegion> span_harmony_analysis(const std::vector<TheoryNote>& notes, double total, double span) {
    if (notes.empty() || !(span > 0)) return {};
    span = std::min(span, kMaxTheoryBeats);
    const double L = clamped_total(total, span);
    const auto n = static_cast<std::size_t>(std::ceil(L / span));
    std::vector<KeyScores> scores(n);
    std::vector<std::uint8_t> silent(n, 0);
    const NoteSpanIndex index(notes);
    std::vector<std::size_t> here;
    for (std::size_t i = 0; i < n; ++i) {
        const auto [a, b] = span_window(i, span);
        index.notes_in(a, b, here);
        PitchProfile p{};
        add_indexed_notes_to_profile(p, notes, here, a, b);
        double sum = 0;
        for (double v : p) sum += v;
        silent[i] = sum < 0.5 ? 1 : 0;
        scores[i] = key_profile_scores(p);
    }
    return decode_key_regions(scores, silent, span, L);
}

}  // namespace tovu::music
