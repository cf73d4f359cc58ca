/*
 * Turns chords, keys and melodies into pitches by arithmetic on pitch classes 0 to 11. Chart
 * fitting scores each candidate triad in each time slot against the melody, then finds the best
 * sequence by dynamic programming. Voice leading takes such a chart and picks for each chord the
 * inversion and octave nearest to the chord before. The triad and label functions share the
 * chart's degree numbers, where 7 is the extra major triad on the fifth.
 */
#include "music/voicing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "music/keys.h"

namespace tovu::music {

namespace {

// Semitones above the tonic; both tables line up by degree, which the key move relies on.
constexpr int kMajorScale[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kMinorScale[7] = {0, 2, 3, 5, 7, 8, 10};

}  // namespace

std::vector<std::uint8_t> voice_chord_near_previous(std::uint8_t root, ChordQuality quality,
                                                    const std::vector<std::uint8_t>& previous, int low, int high) {
    ChordSpan c;
    c.root = root % 12;
    c.quality = quality;
    const std::vector<std::uint8_t> pcs = chord_pitch_classes(c);
    std::vector<std::uint8_t> out;
    const ChordQualityRow& q = chord_quality(quality);
    if (previous.empty()) {
        // Lowest key at or above low with the root's pitch class. The second modulo handles a
        // negative remainder: root 2 and low 48 give an offset of 2 and base 50.
        const int base = low + (((root - low) % 12) + 12) % 12;
        for (std::uint8_t i = 0; i < q.tone_count; ++i) {
            const int k = base + q.tones[i];
            // Tones above high are dropped, not moved down an octave.
            if (k <= high && k >= 0 && k <= 127) out.push_back(static_cast<std::uint8_t>(k));
        }
        return out;
    }
    if (high < low) return out;
    double mean = 0;
    for (std::uint8_t p : previous) mean += p;
    mean /= static_cast<double>(previous.size());
    for (std::uint8_t pc : pcs) {
        int best = -1;
        double best_cost = 0;
        for (int x = std::max(low, 0); x <= std::min(high, 127); ++x) {
            if (x % 12 != pc) continue;
            double d = std::numeric_limits<double>::infinity();
            for (std::uint8_t p : previous) d = std::min(d, static_cast<double>(std::abs(p - x)));
            // The nearest previous note dominates, and the mean adds a weak pull to the centre.
            // After {60, 64, 67}, pitch class 9 costs about 2.8 at key 69 and 4.0 at 57, so 69
            // wins. Equal costs keep the lower key.
            const double cost = d + 0.15 * std::fabs(x - mean);
            if (best < 0 || cost < best_cost) {
                best = x;
                best_cost = cost;
            }
        }
        // best stays -1 when the range holds no key of this pitch class; the tone is then left
        // out.
        if (best >= 0 && std::find(out.begin(), out.end(), best) == out.end()) out.push_back(static_cast<std::uint8_t>(best));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<TheoryNote> move_notes_to_key(const std::vector<TheoryNote>& notes, bool old_minor, std::uint8_t old_tonic,
                                          bool new_minor, std::uint8_t new_tonic) {
    const int* s1 = old_minor ? kMinorScale : kMajorScale;
    const int* s2 = new_minor ? kMinorScale : kMajorScale;
    const int t1 = old_tonic % 12, t2 = new_tonic % 12;
    std::vector<TheoryNote> out = notes;
    for (TheoryNote& n : out) {
        const int e = ((n.key - t1) % 12 + 12) % 12;
        // A note outside the old scale keeps its semitone distance from the tonic.
        int f = e;
        for (int i = 0; i < 7; ++i)
            if (s1[i] == e) {
                f = s2[i];
                break;
            }
        // Folding the shift into -6..6 moves a note by the shorter way. From C major to A minor,
        // key 64 has e = 4 and f = 3, so the shift is 12 - 4 = 8, folded to -4, and the note
        // becomes 60.
        int shift = (t2 + f) - (t1 + e);
        while (shift > 6) shift -= 12;
        while (shift < -6) shift += 12;
        n.key = static_cast<std::uint8_t>(std::clamp(n.key + shift, 0, 127));
    }
    return out;
}

std::array<std::uint8_t, 3> diatonic_triad(std::uint8_t mode, std::uint8_t tonic, std::uint32_t degree) {
    // In natural minor the triad on degree 4 is minor; this one has the major third. Tonic 9 gives
    // {4, 8, 11}.
    if (degree >= 7) {
        const int r = (tonic + 7) % 12;
        return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>((r + 4) % 12),
                static_cast<std::uint8_t>((r + 7) % 12)};
    }
    const int* s = mode == 0 ? kMajorScale : kMinorScale;
    auto at = [&](std::uint32_t d) { return static_cast<std::uint8_t>((tonic + s[d % 7]) % 12); };
    return {at(degree), at(degree + 2), at(degree + 4)};
}

const char* diatonic_degree_label(std::uint8_t mode, std::uint32_t degree) {
    static constexpr const char* kLabels[2][8] = {
        {"I", "ii", "iii", "IV", "V", "vi", "vii\u00B0", "V"},
        {"i", "ii\u00B0", "III", "iv", "v", "VI", "VII", "V"},
    };
    return kLabels[mode == 0 ? 0 : 1][degree < 7 ? degree : 7];
}

std::vector<FittedChord> fit_diatonic_chords(const std::vector<TheoryNote>& notes, std::uint8_t mode,
                                             std::uint8_t tonic, double total, double span) {
    const int m = mode == 0 ? 0 : 1;
    const double raw = std::ceil(total / span);
    // There is at least one slot, so E[0] below exists even for an empty total. A partial last
    // slot counts as whole: 10 beats at span 4 give 3.
    std::size_t n = 1;
    if (raw > 1) n = raw >= 1e9 ? static_cast<std::size_t>(1e9) : static_cast<std::size_t>(raw);
    // Only minor gets the eighth candidate; in major it would repeat degree 4.
    const std::size_t C = 7 + static_cast<std::size_t>(m);
    std::vector<std::array<std::uint8_t, 3>> tones(C);
    for (std::size_t c = 0; c < C; ++c) tones[c] = diatonic_triad(static_cast<std::uint8_t>(m), tonic, static_cast<std::uint32_t>(c));
    const MusicKey key{static_cast<std::uint8_t>(m), tonic};
    std::vector<std::uint8_t> empty(n, 1);
    std::vector<std::vector<double>> E(n, std::vector<double>(C, 0.0));
    for (std::size_t j = 0; j < n; ++j) {
        const double a = static_cast<double>(j) * span, b = a + span;
        for (const TheoryNote& note : notes) {
            const double s = note.start, l = note.length;
            if (!(b > s && a < s + l)) continue;
            empty[j] = 0;
            double accent = 1.0;
            // Only a note that starts in this slot earns an accent; one held over keeps 1.0. The
            // tolerance absorbs rounding in j * span.
            if (s >= a - 1e-6) {
                double N = std::fmod(s, 4.0);
                if (N < 0) N += 4.0;
                // N is the position in a 4-beat bar: beats 0 and 2 weigh 1.6, beats 1 and 3 weigh
                // 1.15.
                if (std::fabs(N) < 0.1 || std::fabs(N - 2) < 0.1) accent = 1.6;
                else if (N - std::trunc(N) < 0.1) accent = 1.15;
            }
            const double o = std::min(b, s + l) - std::max(a, s);
            // Overlap counts up to 2 beats, so one long note cannot outweigh the rest without
            // bound. Weight 0.8 for one beat on beat 0 gives 0.9 * 1 * 1.6 = 1.44.
            const double R = (note.weight * 0.5 + 0.5) * std::min(o, 2.0) * accent;
            const int q = note.key % 12;
            const int rel = ((q - tonic) % 12 + 12) % 12;
            // In minor the raised sixth and seventh also take the milder penalty.
            const bool in_key = pitch_class_in_key(key, q) || (m == 1 && (rel == 9 || rel == 11));
            for (std::size_t c = 0; c < C; ++c) {
                if (q == tones[c][0]) E[j][c] += 1.25 * R;
                else if (q == tones[c][1] || q == tones[c][2]) E[j][c] += R;
                else E[j][c] += in_key ? -0.35 * R : -0.7 * R;
            }
        }
        for (std::size_t c = 0; c < C; ++c) {
            double prior = 0;
            switch (c) {
                case 0: prior = 0.15; break;
                case 3: prior = 0.1; break;
                case 4: prior = 0.1; break;
                case 5: prior = 0.08; break;
                case 7: prior = 0.02; break;
                default:
                    // A fifth of 6 semitones marks a diminished triad, which is held back.
                    prior = ((tones[c][2] - tones[c][0] + 12) % 12 == 6) ? -0.2 : 0.0;
            }
            E[j][c] += prior;
        }
    }
    // Indexed by the upward step between roots: 5 semitones, as from V to I, is rewarded and the
    // tritone is penalised most.
    static constexpr double kMotion[12] = {-0.06, -0.06, -0.03, -0.06, -0.06, 0.06, -0.26, 0.0, -0.06, -0.06, -0.03, -0.06};
    std::vector<double> score(C), next(C);
    std::vector<std::vector<std::uint8_t>> back(n, std::vector<std::uint8_t>(C, 0));
    for (std::size_t c = 0; c < C; ++c) score[c] = E[0][c] + (c == 0 ? 0.2 : 0.0);
    for (std::size_t j = 1; j < n; ++j) {
        for (std::size_t c = 0; c < C; ++c) {
            std::size_t best = 0;
            double best_v = 0;
            for (std::size_t p = 0; p < C; ++p) {
                double v = score[p];
                if (p == c) v += empty[j] ? 0.05 : 0.0;
                else v += kMotion[((tones[c][0] - tones[p][0]) % 12 + 12) % 12];
                // p == 0 seeds the maximum, as scores can be negative; on ties the later degree
                // wins.
                if (p == 0 || v >= best_v) {
                    best = p;
                    best_v = v;
                }
            }
            // A phrase ends at the last slot or before a slot without notes; arriving there on the
            // tonic from either V earns the bonus.
            const bool phrase_end = j + 1 == n || empty[j + 1];
            const double cadence = (phrase_end && c == 0 && (best == 4 || best == 7)) ? 0.2 : 0.0;
            next[c] = best_v + E[j][c] + cadence;
            back[j][c] = static_cast<std::uint8_t>(best);
        }
        // Replaced only after all c are done, because each reads the previous slot's scores.
        score = next;
    }
    std::size_t cur = 0;
    for (std::size_t c = 1; c < C; ++c)
        if (score[c] >= score[cur]) cur = c;
    std::vector<std::size_t> path(n);
    // Follows the stored predecessors from the last slot back to the first.
    for (std::size_t j = n; j-- > 0;) {
        path[j] = cur;
        if (j > 0) cur = back[j][cur];
    }
    std::vector<FittedChord> out;
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t c = path[j];
        FittedChord f;
        f.label = diatonic_degree_label(static_cast<std::uint8_t>(m), static_cast<std::uint32_t>(c));
        f.start = static_cast<double>(j) * span;
        f.length = span;
        f.degree = static_cast<std::uint32_t>(c);
        // A minor third sets the flag, so diminished triads count as minor too.
        f.minor = (c != 7 && (tones[c][1] - tones[c][0] + 12) % 12 == 3) ? 1 : 0;
        f.root = tones[c][0];
        f.tones = tones[c];
        out.push_back(f);
    }
    return out;
}

std::pair<std::vector<TheoryNote>, std::vector<TheoryNote>> voice_lead_triads(const std::vector<FittedChord>& chart,
                                                                              float velocity) {
    std::pair<std::vector<TheoryNote>, std::vector<TheoryNote>> out;
    // Stands in for a previous chord, so the first one is voiced near these keys.
    std::array<int, 3> prev{57, 60, 64};
    for (const FittedChord& ch : chart) {
        bool found = false;
        int best_cost = 0;
        std::array<int, 3> best{};
        // Each k puts another tone lowest, with the other two stacked closely above. For tones {0,
        // 4, 7} after the starting keys, k = 2 at offset 48 gives {55, 60, 64} at cost 2, the
        // cheapest.
        for (int k = 0; k < 3; ++k) {
            const int a = ch.tones[k];
            int b = ch.tones[(k + 1) % 3];
            while (b <= a) b += 12;
            while (b - 12 > a) b -= 12;
            int c = ch.tones[(k + 2) % 3];
            while (c <= b) c += 12;
            while (c - 12 > b) c -= 12;
            for (int off : {36, 48, 60, 72}) {
                const std::array<int, 3> cand{a + off, b + off, c + off};
                if (cand[0] < 53 || cand[2] > 76) continue;
                const int cost = std::abs(cand[0] - prev[0]) + std::abs(cand[1] - prev[1]) + std::abs(cand[2] - prev[2]);
                if (!found || cost < best_cost) {
                    found = true;
                    best_cost = cost;
                    best = cand;
                }
            }
        }
        // Without a candidate between 53 and 76 the chord yields neither triad nor bass, and prev
        // stays.
        if (!found) continue;
        for (int k : best)
            out.first.push_back(TheoryNote{ch.start, ch.length, velocity, static_cast<std::uint8_t>(k)});
        // The bass sits in keys 36 to 47 and is never softer than 0.7.
        out.second.push_back(
            TheoryNote{ch.start, ch.length, std::max(velocity, 0.7f), static_cast<std::uint8_t>(ch.root % 12 + 36)});
        prev = best;
    }
    return out;
}

std::array<std::uint8_t, 3> diatonic_triad_on_pitch(std::uint8_t mode, std::uint8_t tonic, std::uint8_t pc) {
    // Modes other than 1 read as major here, whereas diatonic_triad reads modes other than 0 as
    // minor.
    const int* s = mode == 1 ? kMinorScale : kMajorScale;
    for (int d = 0; d < 7; ++d) {
        if ((tonic + s[d]) % 12 == pc % 12) {
            auto at = [&](int k) { return static_cast<std::uint8_t>((tonic + s[k % 7]) % 12); };
            return {at(d), at(d + 2), at(d + 4)};
        }
    }
    return {pc, static_cast<std::uint8_t>((pc + 4) % 12), static_cast<std::uint8_t>((pc + 7) % 12)};
}

}  // namespace tovu::music
