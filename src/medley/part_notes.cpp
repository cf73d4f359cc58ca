/*
 * Turns planned parts into notes and builds the rolls, rising melody and step ladders used around
 * them. Parts and rolls both repeat phrase notes through the same looping function, then trim and
 * reshape the copies. The roll notes and roll automation share one pattern of piece lengths, so
 * their steps fall on the same beats. Positions are in beats, and small tolerances keep rounding
 * errors from adding or dropping notes at an edge.
 */
#include "medley/part_notes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "seqhelp/timing_key_steps.h"

#include "seqhelp/medley_steps.h"

namespace tovu::medley {

namespace {

std::uint8_t held_key(double k) {
    if (k <= 0.0) return 0;
    if (k > 127.0) return 127;
    return static_cast<std::uint8_t>(k);
}

}  // namespace

// Copies the notes at every multiple of the loop until the target. With loop 4 and target 10, a
// note at 1 lasting 4 lands on 1, 5 and 9, the last cut to 1 beat, while a note at 3 lands on 3
// and 7 only. Notes may ring over a loop boundary; only the target cuts them.
std::vector<daw::Note> loop_notes_to_length(const std::vector<daw::Note>& notes, double loop, double target) {
    std::vector<daw::Note> out;
    const double end = target - 1e-6;
    if (!(end > 0.0)) return out;
    // The minimum guarantees that the loop below advances. std::max returns a NaN first argument
    // unchanged, hence the separate check.
    loop = std::max(loop, 0.25);
    if (std::isnan(loop)) loop = 0.25;
    for (double o = 0.0; o < end; o += loop) {
        for (const daw::Note& n : notes) {
            if (!(n.start < loop - 1e-6) || !(n.start + o < end)) continue;
            daw::Note c = n;
            c.start = n.start + o;
            c.len = std::max(std::min(n.len, target - c.start), 0.03);
            out.push_back(std::move(c));
        }
    }
    return out;
}

std::vector<daw::Note> transpose_notes(const std::vector<daw::Note>& notes, int semitones) {
    std::vector<daw::Note> out = notes;
    for (daw::Note& n : out) n.key = static_cast<std::uint8_t>(std::clamp(int(n.key) + semitones, 0, 127));
    return out;
}

// Loops the part over the section, cuts it to its windows, shifts the keys and finally sets it
// back if it plays behind. Indices out of range give no notes, and an empty window list means the
// whole section.
std::vector<daw::Note> render_medley_part(const std::vector<Phrase>& phrases, const MedleyPart& p, double total) {
    if (p.phrase >= phrases.size()) return {};
    const Phrase& ph = phrases[p.phrase];
    if (p.part >= ph.parts.size()) return {};
    std::vector<daw::Note> notes = loop_notes_to_length(ph.parts[p.part].notes, ph.length, total);
    if (!p.windows.empty()) {
        std::vector<daw::Note> kept;
        for (daw::Note& n : notes) {
            for (const auto& [w0, w1] : p.windows) {
                if (w0 - 1e-6 <= n.start && n.start < w1 - 1e-6) {
                    n.len = std::max(std::min(n.len, w1 - n.start), 0.03);
                    kept.push_back(std::move(n));
                    // The note has been moved from, so it must not be tested against further
                    // windows; the first match wins.
                    break;
                }
            }
        }
        notes = std::move(kept);
    }
    // Drum keys usually select a sound rather than a pitch, so they stay put. Elsewhere octave 1
    // with transpose -3 shifts by +9.
    if (p.role != MedleyRole::Drums) {
        const int shift = 12 * p.octave + p.transpose;
        for (daw::Note& n : notes) n.key = held_key(static_cast<double>(n.key) + shift);
    }
    if (p.behind)
        for (daw::Note& n : notes) {
            n.vel *= 0.72f;
            // Uses the shifted key, so this must follow the transposition. Odd keys go to one side
            // and even keys to the other.
            n.pan = n.key % 2 == 1 ? 0.4f : -0.4f;
        }
    return notes;
}

// Piece lengths in units of four beats. Both patterns sum to 8, so a roll lasts 32 beats; kind 1
// shortens its pieces and other nonzero kinds lengthen them.
std::vector<double> roll_pattern(std::uint8_t kind) {
    if (kind == 0) return {};
    if (kind == 1) return {4, 2, 1, 0.5, 0.5};
    return {0.5, 0.5, 1, 2, 4};
}

std::vector<daw::Note> roll_notes(const std::vector<daw::Note>& notes, double loop, std::uint8_t kind) {
    std::vector<daw::Note> out;
    if (kind == 0) return out;
    // The longest piece is 16 beats, so this covers every piece; each one restarts from the
    // beginning of the looped notes.
    const std::vector<daw::Note> looped = loop_notes_to_length(notes, loop, 16.0);
    double pos = 0.0;
    for (double e : roll_pattern(kind)) {
        const double piece = 4.0 * e;
        for (const daw::Note& n : looped) {
            if (!(n.start < piece - 1e-6)) continue;
            daw::Note c = n;
            c.start = pos + n.start;
            c.len = std::max(std::min(n.len, piece - n.start), 0.03);
            // The gain climbs across the whole roll, from 0.72 at its start to 0.92 at beat 16,
            // and the resulting velocity is capped at 1.
            c.vel = static_cast<float>(std::min((0.72 + 0.4 * (pos + n.start) / 32.0) * n.vel, 1.0));
            out.push_back(std::move(c));
        }
        pos += piece;
    }
    return out;
}

std::pair<std::vector<AutoPoint>, std::vector<AutoPoint>> roll_automation(
    const std::vector<std::pair<double, std::uint8_t>>& events) {
    std::vector<AutoPoint> a{{0.0, 0.0f}}, b{{0.0, 1.0f}};
    // The time is a copy, so advancing it leaves the caller's events alone; after the pieces it
    // marks the roll's end, where both curves return to rest.
    for (auto [t, kind] : events) {
        if (kind == 0) continue;
        const auto pattern = roll_pattern(kind);
        if (kind == 1) {
            a.emplace_back(std::max(t - 0.01, 0.0), 0.0f);
            for (std::size_t j = 1; j <= 5; ++j) {
                // Each piece holds one level, using a point at its start and another just before
                // its end: 0.31, 0.47, 0.63, 0.79, 0.95.
                const float g = static_cast<float>(0.15 + 0.8 * static_cast<double>(j) / 5.0);
                a.emplace_back(t, g);
                t += 4.0 * pattern[j - 1];
                a.emplace_back(t - 0.01, g);
            }
        } else {
            b.emplace_back(std::max(t - 0.01, 0.0), 1.0f);
            for (std::size_t j = 0; j < 5; ++j) {
                const float g = static_cast<float>(static_cast<double>(j) / 4.0);
                b.emplace_back(t, g);
                t += 4.0 * pattern[j];
                b.emplace_back(t - 0.01, g);
            }
        }
        a.emplace_back(t, 0.0f);
        b.emplace_back(t, 1.0f);
    }
    const auto by_beat = [](const AutoPoint& x, const AutoPoint& y) {
        // Sorting NaN beats last keeps the ordering consistent. The sort must be stable so that
        // points on one beat keep their order, such as a reset followed by the next roll's first
        // level.
        if (std::isnan(x.first)) return false;
        if (std::isnan(y.first)) return true;
        return x.first < y.first;
    };
    std::stable_sort(a.begin(), a.end(), by_beat);
    std::stable_sort(b.begin(), b.end(), by_beat);
    return {std::move(a), std::move(b)};
}

// The list starts at the tonic and is not sorted: A minor gives 9, 11, 0, 2, 4, 5, 7.
std::vector<int> scale_pitch_classes_of_key(std::uint8_t tonic, bool minor) {
    static constexpr int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int kMinor[] = {0, 2, 3, 5, 7, 8, 10};
    std::vector<int> out;
    for (int s : minor ? kMinor : kMajor) out.push_back((tonic % 12 + s) % 12);
    return out;
}

std::vector<daw::Note> riser_melody(std::uint8_t tonic, bool minor, double length) {
    std::vector<daw::Note> out;
    const int t = tonic % 12;
    const auto scale = scale_pitch_classes_of_key(static_cast<std::uint8_t>(t), minor);
    // Puts the starting key between 55 and 66 for every tonic.
    const int base = t < 7 ? t + 60 : t + 48;
    const double l = std::max(length - 0.5, 1.0);
    if (std::isnan(l)) return out;
    // The note cap ends the loop even for an infinite length, where the progress would stay at 0.
    for (double pos = 0.0; l - 1e-6 > pos && out.size() < 100000;) {
        const double h = pos / l;
        const double step = h < 0.45 ? 2.0 : h < 0.72 ? 1.0 : h < 0.9 ? 0.5 : 0.25;
        // Progress maps to scale steps 0 to 14, two octaves. In C major step 9 is degree 4 one
        // octave up, key 60 + 4 + 12 = 76.
        const auto o = static_cast<std::uint64_t>(std::max(0.0, std::round(h * 14.0)));
        const int degree = ((scale[o % 7] - t) % 12 + 12) % 12;
        daw::Note n;
        n.start = pos;
        n.len = std::min(l - pos, 1.05 * step);
        n.key = held_key(static_cast<double>(base + degree) + 12.0 * static_cast<double>(o / 7));
        n.vel = static_cast<float>(0.3 + 0.6 * h);
        n.pan = 0.0f;
        n.cutoff = 0.5f;
        n.reso = 0.5f;
        out.push_back(std::move(n));
        pos += step;
    }
    return out;
}

std::vector<LadderStep> roll_ladder(double a, double v) {
    const auto kLen = [](std::size_t i) { return seqhelp::note_value_length(i); };
    std::vector<std::size_t> steps;
    for (std::size_t i = 0; i < seqhelp::kNoteValueCount; ++i)
        if (kLen(i) >= v - 1e-9) steps.push_back(i);
    const std::vector<std::uint64_t> counts = seqhelp::note_value_counts(steps);
    std::vector<LadderStep> out;
    // Sections are far shorter; the bound keeps the counts representable.
    if (!(a >= 0.125) || !(a <= 1e9) || steps.empty()) return out;
    const auto total_from = [&](std::size_t j) {
        double t = 0.0;
        for (std::size_t s = j; s < steps.size(); ++s) t += static_cast<double>(counts[s]) * kLen(steps[s]);
        return t;
    };
    std::size_t j = steps.size() - 1;
    // Finds the earliest step from which the rest of the ladder fits into the span. If none does,
    // only the last step remains and its count is reduced below, but never under 1.
    for (std::size_t s = 0; s < steps.size(); ++s)
        if (total_from(s) <= a + 1e-9) {
            j = s;
            break;
        }
    for (std::size_t s = j; s < steps.size(); ++s) out.push_back({0.0, kLen(steps[s]), counts[s]});
    const double t = total_from(j);
    LadderStep& first = out.front();
    if (t > a + 1e-9) {
        first.count = static_cast<std::uint64_t>(std::max(1.0, std::floor(a / first.length + 1e-9)));
    } else {
        // Room left over goes to extra repeats of the first step. For a span of 10, a total of 7
        // and a first length of 2, one repeat makes 9.
        first.count += static_cast<std::uint64_t>(std::floor((a - t) / first.length + 1e-9));
    }
    double total = 0.0;
    for (const LadderStep& s : out) total += static_cast<double>(s.count) * s.length;
    // What still remains becomes a gap in front, so the ladder ends at the end of the span; in
    // that example it starts at 1.
    double start = std::max(a - total, 0.0);
    std::vector<std::tuple<double, double, std::uint64_t>> placed;
    placed.reserve(out.size());
    seqhelp::block_start_positions(out, start, placed);
    for (std::size_t i = 0; i < out.size(); ++i) out[i].start = std::get<0>(placed[i]);
    return out;
}

}  // namespace tovu::medley
