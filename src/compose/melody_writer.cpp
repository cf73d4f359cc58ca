/*
 * Writes a single-line melody over a chord sequence, in bars of four beats, from a density, feel,
 * contour and pitch range. Two rhythm cells and their step patterns are drawn at random and reused
 * across the bars, while a position on a ladder of scale keys walks by those steps and is pulled
 * towards the contour. Strong notes then move to chord tones, and a closing note to the chord's
 * root. Random draws are interleaved with the writing, so adding or reordering one changes the
 * melody that a given generator state produces.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "compose/part_writers.h"
#include "music/keys.h"

namespace tovu::compose {

namespace {

struct CellNote {
    double start;
    double length;
};
using Cell = std::vector<CellNote>;

// Each cell describes one bar, with starts and lengths in beats. Every density band returns a
// non-empty set, which the random pick by modulo depends on.
std::vector<Cell> melody_cells(double density) {
    if (density < 0.33)
        return {{{0, 2}, {2, 2}},
                {{0, 1.5}, {1.5, 0.5}, {2, 2}},
                {{0, 3}, {3, 1}},
                {{0, 1}, {2, 1}, {3, 1}},
                {{0.5, 1}, {2, 1.5}, {3.5, 0.5}}};
    if (density < 0.7)
        return {{{0, 1}, {1, 1}, {2, 1}, {3, 1}},
                {{0, 1.5}, {1.5, 0.5}, {2, 1}, {3, 1}},
                {{0, 0.5}, {0.5, 0.5}, {1, 1}, {2, 2}},
                {{0, 1}, {1, 0.5}, {1.5, 0.5}, {2, 1}, {3, 1}},
                {{0, 0.75}, {0.75, 0.75}, {1.5, 0.5}, {2, 1}, {3, 0.5}, {3.5, 0.5}}};
    Cell eighths, sixteenths;
    for (int i = 0; i < 8; ++i) eighths.push_back({0.5 * i, 0.5});
    for (int i = 0; i < 16; ++i) sixteenths.push_back({0.25 * i, 0.25});
    return {eighths,
            {{0, 0.5}, {0.5, 0.25}, {0.75, 0.25}, {1, 0.5}, {1.5, 0.5}, {2, 0.5}, {2.5, 0.25}, {2.75, 0.25}, {3, 0.5}, {3.5, 0.5}},
            {{0, 0.75}, {0.75, 0.25}, {1, 0.5}, {1.5, 0.5}, {2, 0.75}, {2.75, 0.25}, {3, 0.5}, {3.5, 0.5}},
            sixteenths};
}

double melody_frac(double v) { return v - std::floor(v); }

std::vector<Cell> filter_cells_by_feel(std::vector<Cell> set, std::string_view feel) {
    std::vector<Cell> kept;
    // A single onset on the half or the last quarter of a beat is enough to keep a cell.
    if (feel == "swing" || feel == "offbeat" || feel == "syncopated") {
        for (const Cell& c : set)
            if (std::any_of(c.begin(), c.end(), [](const CellNote& n) {
                    const double f = melody_frac(n.start);
                    return std::fabs(f - 0.5) <= 0.01 || std::fabs(f - 0.75) <= 0.01;
                }))
                kept.push_back(c);
    } else if (feel == "legato" || feel == "straight" || feel == "sustained") {
        for (const Cell& c : set) {
            const auto on = std::count_if(c.begin(), c.end(), [](const CellNote& n) { return melody_frac(n.start) < 0.01; });
            // At least half of the onsets must fall on a beat: plain eighths pass with 4 of 8,
            // sixteenths fail with 4 of 16.
            if (2 * static_cast<std::size_t>(on) >= c.size()) kept.push_back(c);
        }
    } else {
        return set;
    }
    // When nothing matches, the unfiltered set is used, so the result never becomes empty through
    // filtering.
    return kept.empty() ? set : kept;
}

// Maps progress 0..1 through the melody to a height 0..1. "wave" runs two full cycles, and an
// unknown word gives an arch that peaks halfway.
double contour_value(std::string_view contour, double x) {
    if (contour == "rise") return x;
    if (contour == "fall") return 1 - x;
    if (contour == "wave") return std::sin(4 * std::numbers::pi * x) * 0.5 + 0.5;
    if (contour == "flat") return 0.5;
    return std::sin(std::numbers::pi * x);
}

bool melody_chord_tone(const ChordSlot& slot, int key) {
    const auto& q = music::chord_quality(slot.quality);
    const int iv = ((key - slot.root) % 12 + 12) % 12;
    return std::find(q.tones.begin(), q.tones.begin() + q.tone_count, iv) != q.tones.begin() + q.tone_count;
}

const ChordSlot* slot_at(const std::vector<ChordSlot>& slots, double t) {
    for (const ChordSlot& s : slots)
        if (s.start - 0.000001 <= t && t < s.start + s.length - 0.000001) return &s;
    // A time that no slot covers, such as one past the end, takes the last chord; null comes back
    // only for an empty list.
    return slots.empty() ? nullptr : &slots.back();
}

}  // namespace

std::vector<TheoryNote> write_melody_part(const ComposeSpec& spec, const std::vector<ChordSlot>& slots,
                                          ComposeRng& rng) {
    std::vector<TheoryNote> out;
    const std::vector<std::uint8_t> ladder = music::scale_keys_in_range(spec.key, spec.range_low, spec.range_high);
    const auto n = static_cast<std::int64_t>(ladder.size());
    if (n <= 3) return out;
    const std::vector<Cell> set = filter_cells_by_feel(melody_cells(spec.density), spec.feel);
    const int middle = (spec.range_low + spec.range_high) / 2;
    std::int64_t t = 0;
    // Picks the ladder key nearest the middle of the range, the earlier one on a tie. From here on
    // t is an index into the ladder, not a pitch.
    for (std::int64_t i = 1; i < n; ++i)
        if (std::abs(ladder[i] - middle) < std::abs(ladder[t] - middle)) t = i;
    const Cell& cell_a = set[rng.next() % set.size()];
    const Cell& cell_b = set[rng.next() % set.size()];
    const std::vector<std::int32_t> steps_a = music::random_melody_steps(cell_a.size(), rng);
    const std::vector<std::int32_t> steps_b = music::random_melody_steps(cell_b.size(), rng);
    const Cell cadence = {{0, 1.5}, {1.5, 0.5}, {2, 2}};
    const std::vector<std::int32_t> cadence_steps = {-1, -1, 0};
    // Rests fade out as density grows: 0.25 gives a chance of 0.1, and from 0.45 upwards it is
    // zero.
    const double rest_chance = std::max(0.45 - spec.density, 0.0) * 0.5;
    const std::uint32_t motif = std::max<std::uint32_t>(spec.motif, 1);
    const double note_share = spec.feel == "staccato" ? 0.5 : 0.95;
    int repeats = 0;

    for (std::uint32_t b = 0; b < spec.bars; ++b) {
        const bool last_bar = b + 1 == spec.bars;
        const bool use_cadence = last_bar && spec.bars > 1;
        // With motif 2, even bars use the first cell and odd bars the second, while the last bar
        // of a longer melody takes the cadence. Cell and steps must be chosen by the same test,
        // since both are indexed by i.
        const Cell& cell = use_cadence ? cadence : b % motif == 0 ? cell_a : cell_b;
        const auto& steps = use_cadence ? cadence_steps : b % motif == 0 ? steps_a : steps_b;
        for (std::size_t i = 0; i < cell.size(); ++i) {
            const double s = cell[i].start, d = cell[i].length;
            bool weak = false;
            // Only off-beat notes after the cell's first can be rested, so the cadence's closing
            // note, at beat 2, is sure to be written.
            if (i > 0 && melody_frac(s) > 0.01) {
                if (rng.uniform() < rest_chance) continue;
                weak = true;
            }
            // half is zero at beats 0 and 2, so notes at 1 and 3 become weak as well. A cell's
            // first note stays strong even when it starts at 0.5.
            const double half = s / 2 - std::floor(s / 2);
            if (i > 0 && !(half * 2 < 0.01)) weak = true;
            const bool strong = !weak;
            const double x = (s / 4 + b) / spec.bars;
            // Scales the contour to the middle 70% of the ladder: 15 keys give targets from 2.1 to
            // 11.9.
            const double target = (0.7 * contour_value(spec.contour, x) + 0.15) * static_cast<double>(n - 1);
            std::int32_t k = steps[i];
            // When the line is over 2.5 degrees from the target, a step leading further away is
            // reversed six times in ten, so it drifts towards the contour without tracking it
            // exactly.
            if (target - 2.5 > static_cast<double>(t) && k < 0) {
                if (rng.uniform() < 0.6) k = -k;
            } else if (static_cast<double>(t) > target + 2.5 && k > 0) {
                if (rng.uniform() < 0.6) k = -k;
            }
            // In bars where the motif cycle restarts, strong notes jump to the contour before
            // taking their step; the clamp after that keeps the index inside the ladder.
            if (strong && b != 0 && b % motif == 0) t = static_cast<std::int64_t>(std::round(target));
            t = std::clamp<std::int64_t>(t + k, 0, n - 1);
            int key = ladder[t];
            const double at = 4.0 * b + s;
            const ChordSlot* slot = slot_at(slots, at);
            if (strong && slot && !melody_chord_tone(*slot, key)) {
                std::int64_t best = -1;
                for (std::int64_t j = 0; j < n; ++j)
                    if (melody_chord_tone(*slot, ladder[j]) &&
                        (best < 0 || std::abs(ladder[j] - key) < std::abs(ladder[best] - key)))
                        best = j;
                if (best >= 0) {
                    // The index moves along with the key, so the next step starts from the chord
                    // tone.
                    t = best;
                    key = ladder[t];
                }
            }
            if (!out.empty() && out.back().key == key) {
                // A third equal key in a row is pushed one ladder degree up, or down at the top.
                if (++repeats >= 2) {
                    t = t + 1 < n ? t + 1 : t - 1;
                    key = ladder[t];
                    repeats = 0;
                }
            } else {
                repeats = 0;
            }
            const bool final_note = last_bar && i + 1 == cell.size();
            if (final_note) {
                const std::uint8_t pc = slot ? slot->root : spec.key.tonic;
                int best = -1;
                // Searches the range by semitones and not the ladder, because a chord root may lie
                // outside the scale. A range narrower than an octave may hold no such key, and the
                // lowest one is then used.
                for (int c = spec.range_low; c <= spec.range_high; ++c)
                    if (c % 12 == pc % 12 && (best < 0 || std::abs(c - key) < std::abs(best - key))) best = c;
                key = best >= 0 ? best : spec.range_low;
                const auto it = std::find(ladder.begin(), ladder.end(), key);
                t = it == ladder.end() ? 0 : it - ladder.begin();
            }
            // The final note keeps its full length while the others leave a gap: one beat sounds
            // for 0.5 in staccato and 0.95 otherwise.
            out.push_back(TheoryNote{at, final_note ? d : std::max(note_share * d, 0.1), weak ? 0.72 : 0.88,
                                     static_cast<std::uint8_t>(std::clamp(key, 0, 127))});
        }
    }
    return out;
}

}  // namespace tovu::compose
