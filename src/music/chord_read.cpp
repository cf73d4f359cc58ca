/*
 * Names the chord in each equal span by building a weighted pitch profile, finding the bass, and
 * scoring every root and quality against that profile. Spans run in time order because each may
 * extend the chord before it, either as a thin continuation or as an equal reading. Silent or
 * unclear spans add nothing and leave a gap that blocks merging across it.
 */
#include "music/chord_read.h"

#include <cmath>

#include "music/key_detect.h"
#include "music/keys.h"

namespace tovu::music {

std::optional<ChordQuality> chord_quality_code(std::string_view suffix) {
    if (suffix.size() > 4) return std::nullopt;
    for (ChordQuality q = 0; q < kChordQualityCount; ++q)
        if (chord_quality(q).suffix == suffix) return q;
    return std::nullopt;
}

std::vector<ChordSpan> read_chord_spans(const std::vector<TheoryNote>& notes, double total, double span,
                                        std::int8_t tag) {
    std::vector<ChordSpan> out;
    // The negated test turns away a NaN span as well as zero and negative ones.
    if (!std::isfinite(total) || !(span > 0)) return out;
    const double covered = std::min(std::max(total, 0.0), kMaxTheoryBeats);
    // A partial last span is read at full length: a total of 10 with span 4 gives 3 spans, so a
    // chord may end past the total.
    const auto count = static_cast<std::uint64_t>(std::ceil(covered / span));
    const NoteSpanIndex index(notes);
    std::vector<std::size_t> here;
    for (std::uint64_t i = 0; i < count; ++i) {
        const double a = static_cast<double>(i) * span, b = a + span;
        index.notes_in(a, b, here);
        PitchProfile prof{};
        add_indexed_notes_to_profile(prof, notes, here, a, b);
        // The bass must sound in the middle part of the span, so tails and early entries don't
        // count. For a span from 8 to 12 the window is 9 to 11.6.
        const double win_a = a + 0.25 * span, win_b = b - 0.1 * span;
        int bass = -1;
        for (std::size_t k : here) {
            const TheoryNote& n = notes[k];
            if (n.start < win_b && n.start + n.length > win_a && (bass < 0 || n.key < bass)) bass = n.key;
        }
        PitchProfile P = prof;
        if (bass >= 0) {
            double sum = 0;
            for (double v : prof) sum += v;
            // The lowest note's pitch class gains 12% of the whole weight, which favours chords
            // that contain it.
            P[bass % 12] += 0.12 * sum;
        }
        double T = 0;
        for (double v : P) T += v;
        if (T < 1e-6) continue;
        // A span that sounds less than a triad, every note a tone of the
        // chord before it (the bass walking under a held or restruck
        // stab), goes on with that chord: read alone, one note would name
        // a chord of its own, and the same bar would read one way where its
        // stab falls in the span and another where it does not.
        if (!out.empty() && std::fabs(out.back().start + out.back().length - a) <= 1e-6) {
            int sounding = 0;
            bool inside = true;
            for (int pc = 0; pc < 12; ++pc) {
                // Pitch classes under 2% of the weight are too faint to count as sounding.
                if (!(P[pc] >= 0.02 * T)) continue;
                ++sounding;
                inside = inside && is_chord_tone(out.back(), pc);
            }
            if (sounding < 3 && inside) {
                out.back().length += span;
                continue;
            }
        }
        double best_score = 0;
        int best_root = -1;
        ChordQuality best_q = 0;
        for (int r = 0; r < 12; ++r) {
            for (ChordQuality q = 0; q < kChordQualityCount; ++q) {
                const ChordQualityRow& row = chord_quality(q);
                int counted = row.tone_count;
                // A weak fourth tone, under 20% of the weight, is left out, so its share counts as
                // foreign to the chord.
                if (row.tone_count == 4 && P[(r + row.tones[3]) % 12] < 0.2 * T) counted = 3;
                double present = 0, missing = 0;
                for (int k = 0; k < counted; ++k) {
                    const double w = P[(r + row.tones[k]) % 12];
                    present += w;
                    // A missing perfect fifth costs less than another missing tone.
                    if (w < 0.02 * T) missing += (k == 2 && row.tones[k] == 7) ? 0.05 : 0.13;
                }
                // Weight outside the chord counts against it: 80% inside gives 0.8 - 0.75 * 0.2 =
                // 0.65 before the other terms.
                double score = present / T - 0.75 * (T - present) / T - row.penalty - missing + 0.2 * P[r] / T;
                if (bass >= 0) {
                    const int bpc = bass % 12;
                    if (r == bpc) {
                        score += 0.12;
                    } else {
                        const int rel = ((bpc - r) % 12 + 12) % 12;
                        for (int k = 0; k < row.tone_count; ++k)
                            if (row.tones[k] == rel) {
                                score += 0.03;
                                break;
                            }
                    }
                }
                // The strict comparison leaves ties with the lower root, then the lower quality
                // code.
                if (best_root < 0 || score > best_score) {
                    best_score = score;
                    best_root = r;
                    best_q = q;
                }
            }
        }
        if (!(best_score > 0.2)) continue;
        if (!out.empty()) {
            ChordSpan& last = out.back();
            if (last.root == best_root && last.quality == best_q && std::fabs(last.start + last.length - a) <= 1e-6) {
                // The merged chord keeps the bass of its first span.
                last.length += span;
                continue;
            }
        }
        ChordSpan c;
        c.start = a;
        c.length = span;
        c.quality = best_q;
        c.root = static_cast<std::uint8_t>(best_root);
        // The bass is a full key number, but falls back to the root's pitch class when no note was
        // in the window.
        c.bass = static_cast<std::uint8_t>(bass >= 0 ? bass : best_root);
        c.tag = tag;
        out.push_back(c);
    }
    return out;
}

}  // namespace tovu::music
