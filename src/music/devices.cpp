/*
 * Finds repeated chord progressions, cadences, motifs, runs and arpeggios and returns each as a
 * labelled time span. Chords are named as roman numerals in the key at their start, and repeats
 * are sought among those names. Notes are thinned to a top line, which the motif, run and arpeggio
 * searches read by index. The progression and motif searches go from long to short and mark what
 * they claim, while the other searches ignore those marks, so devices of different kinds can
 * overlap. Chords must arrive in time order, but notes may come in any order because a copy is
 * sorted.
 */
#include "music/devices.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "music/key_regions.h"
#include "music/keys.h"
#include "music/roman.h"

namespace tovu::music {

namespace {

// Without key regions, every chord is read in mode 0 on tonic 0.
MusicKey device_key_at(const std::vector<KeyRegion>& regions, double t) {
    return regions.empty() ? MusicKey{0, 0} : key_at_time(regions, t);
}

int length_class(double len) {
    if (len < 0.2) return 0;
    if (len < 0.4) return 1;
    if (len < 0.8) return 2;
    if (len < 1.6) return 3;
    if (len < 3.2) return 4;
    return 5;
}

}  // namespace

std::vector<MusicalDevice> find_musical_devices(const std::vector<TheoryNote>& notes,
                                                const std::vector<ChordSpan>& chords,
                                                const std::vector<KeyRegion>& regions) {
    std::vector<MusicalDevice> out;
    const std::size_t n = chords.size();
    std::vector<std::string> labels;
    for (const ChordSpan& c : chords) {
        const MusicKey k = device_key_at(regions, c.start);
        labels.push_back(roman_numeral_label(c, k.mode == 1, k.tonic));
    }
    std::vector<bool> used(n, false);
    // Widest window first, so a long loop is claimed before its parts are tried. For I V vi IV I V
    // vi IV, widths 8 to 5 do not fit twice, and width 4 reports "I V vi IV x2".
    for (std::size_t W = 8; W >= 2; --W) {
        if (2 * W > n) continue;
        std::size_t i = 0;
        while (i + 2 * W <= n) {
            bool any_used = false;
            for (std::size_t j = i; j < i + W; ++j) any_used = any_used || used[j];
            if (any_used) {
                ++i;
                continue;
            }
            // r counts the copies, the first included; the loop bound makes sure the next copy
            // fits before its labels are read.
            std::size_t r = 1;
            while (i + (r + 1) * W <= n) {
                bool same = true;
                for (std::size_t j = 0; j < W && same; ++j) same = labels[i + r * W + j] == labels[i + j];
                if (!same) break;
                ++r;
            }
            // A window needs two different labels, otherwise one chord repeated would count as a
            // progression.
            std::set<std::string> distinct(labels.begin() + static_cast<std::ptrdiff_t>(i),
                                           labels.begin() + static_cast<std::ptrdiff_t>(i + W));
            if (r >= 2 && distinct.size() >= 2) {
                std::string label;
                for (std::size_t j = 0; j < W; ++j) {
                    if (j) label += ' ';
                    label += labels[i + j];
                }
                label += " x" + std::to_string(r);
                const ChordSpan& last = chords[i + r * W - 1];
                out.push_back(MusicalDevice{label, "progression", chords[i].start, last.start + last.length});
                for (std::size_t j = i; j < i + r * W; ++j) used[j] = true;
                // Resumes after the last copy, so the same repetition is not found again from its
                // second copy.
                i += r * W;
            } else {
                ++i;
            }
        }
    }
    for (std::size_t j = 1; j < n; ++j) {
        const ChordSpan& p = chords[j - 1];
        const ChordSpan& c = chords[j];
        const MusicKey k = device_key_at(regions, c.start);
        // The roots become scale distances from 0 to 11. The added 12 handles a root below the
        // tonic: root 2 on tonic 7 gives -5, then 7. Both chords are measured in the key at the
        // second one.
        const int ip = ((p.root - k.tonic) % 12 + 12) % 12, ic = ((c.root - k.tonic) % 12 + 12) % 12;
        const char* label = nullptr;
        // Only root distances decide, not chord quality. The deceptive case accepts 8 and 9, the
        // minor and the major sixth above the tonic.
        if (ip == 7 && ic == 0) label = "authentic cadence V-I";
        else if (ip == 7 && (ic == 8 || ic == 9)) label = "deceptive cadence V-vi";
        else if (ip == 5 && ic == 0) label = "plagal cadence IV-I";
        else if (ip == 10 && ic == 0) label = k.mode == 1 ? "modal cadence VII-i" : "backdoor cadence bVII-I";
        if (label) out.push_back(MusicalDevice{label, "cadence", p.start, c.start + c.length});
    }
    std::vector<TheoryNote> sorted = notes;
    // At equal starts the higher key comes first, so the thinning below keeps the top note.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TheoryNote& a, const TheoryNote& b) {
        if (a.start != b.start) return a.start < b.start;
        return a.key > b.key;
    });
    std::vector<TheoryNote> top;
    for (const TheoryNote& t : sorted)
        if (top.empty() || std::fabs(t.start - top.back().start) > 0.02) top.push_back(t);
    const std::size_t m = top.size();
    std::vector<bool> tused(m, false);
    // Describes L + 1 notes by their L intervals and the length classes of the first L notes, so
    // transposed copies compare equal. Callers must keep j + L below m.
    auto pattern = [&](std::size_t j, std::size_t L) {
        std::vector<std::pair<int, int>> p;
        for (std::size_t i = 0; i < L; ++i)
            p.emplace_back(static_cast<int>(top[j + i + 1].key) - static_cast<int>(top[j + i].key),
                           length_class(top[j + i].length));
        return p;
    };
    auto any_tused = [&](std::size_t a, std::size_t L) {
        // The bound is inclusive because L intervals span L + 1 notes.
        for (std::size_t i = a; i <= a + L; ++i)
            if (tused[i]) return true;
        return false;
    };
    unsigned motif_counter = 0;
    for (std::size_t L = 8; L >= 4; --L) {
        if (m < L + 3) continue;
        for (std::size_t j = 0; j + L < m; ++j) {
            if (any_tused(j, L)) continue;
            const auto pat = pattern(j, L);
            // One note repeated at the same pitch is not a motif.
            bool all_zero = true;
            for (const auto& pr : pat) all_zero = all_zero && pr.first == 0;
            if (all_zero) continue;
            std::vector<std::size_t> occ{j};
            // The next occurrence may begin on the note that ends this one, which is why p
            // advances by L and not L + 1. Marks are set only after all occurrences are collected,
            // so the shared note does not block the search.
            std::size_t p = j + L;
            while (p + L < m) {
                if (any_tused(p, L)) {
                    ++p;
                } else if (pattern(p, L) == pat) {
                    occ.push_back(p);
                    p += L;
                } else {
                    ++p;
                }
            }
            if (occ.size() < 2) continue;
            // Letters start over after Z, so the 27th motif is called A again.
            const std::string letter(1, static_cast<char>('A' + motif_counter % 26));
            ++motif_counter;
            const int d0 = static_cast<int>(top[occ[1]].key) - static_cast<int>(top[occ[0]].key);
            // A sequence needs at least three occurrences, each shifted by the same non-zero
            // interval. First keys 60, 62, 64 make a rising sequence; 60, 62, 65 remain a motif
            // whose later copies are marked transposed.
            bool sequence = occ.size() >= 3 && d0 != 0;
            for (std::size_t q = 2; q < occ.size() && sequence; ++q)
                sequence = static_cast<int>(top[occ[q]].key) - static_cast<int>(top[occ[q - 1]].key) == d0;
            for (std::size_t o : occ) {
                const double start = top[o].start, end = top[o + L].start + top[o + L].length;
                if (sequence) {
                    out.push_back(MusicalDevice{"motif " + letter + (d0 > 0 ? " (rising sequence)" : " (falling sequence)"),
                                                "sequence", start, end});
                } else {
                    const bool plain = top[o].key == top[occ[0]].key;
                    out.push_back(MusicalDevice{"motif " + letter + (plain ? "" : " (transposed)"), "motif", start, end});
                }
                for (std::size_t i = o; i <= o + L; ++i) tused[i] = true;
            }
        }
    }
    if (m >= 4) {
        std::size_t a = 0;
        while (a + 3 < m) {
            const int d = static_cast<int>(top[a + 1].key) - static_cast<int>(top[a].key);
            // A run moves by one or two semitones, and its first interval fixes the direction for
            // the rest.
            if (d == 0 || std::abs(d) > 2) {
                ++a;
                continue;
            }
            std::size_t last = a;
            while (last + 1 < m) {
                const int step = static_cast<int>(top[last + 1].key) - static_cast<int>(top[last].key);
                if (step == 0 || (step > 0) != (d > 0) || std::abs(step) > 2) break;
                // Allows a gap of 1 between starts with a little slack. The negated form also ends
                // the run if the gap is NaN.
                if (!(top[last + 1].start - top[last].start < 1.01)) break;
                ++last;
            }
            if (last - a + 1 >= 4) {
                out.push_back(MusicalDevice{d > 0 ? "scale run up" : "scale run down", "run", top[a].start,
                                            top[last].start + top[last].length});
                // The last note may open the next run: 60 62 64 65 64 62 60 gives a run up and a
                // run down that share 65.
                a = last;
            } else {
                ++a;
            }
        }
        a = 0;
        while (a + 3 < m) {
            // The chord at the first note is used for the whole arpeggio, even if the harmony
            // changes before it ends.
            const ChordSpan* chord = chord_at_time(chords, top[a].start);
            if (!chord) {
                ++a;
                continue;
            }
            std::size_t last = a;
            while (last + 1 < m) {
                const int dist = std::abs(static_cast<int>(top[last + 1].key) - static_cast<int>(top[last].key));
                // Leaps of 3 to 9 semitones onto tones of that chord continue the figure. Unlike a
                // run, it may change direction.
                if (dist < 3 || dist > 9 || !is_chord_tone(*chord, top[last + 1].key)) break;
                if (!(top[last + 1].start - top[last].start < 1.01)) break;
                ++last;
            }
            if (last - a + 1 >= 4) {
                out.push_back(MusicalDevice{"arpeggio", "arpeggio", top[a].start, top[last].start + top[last].length});
                a = last;
            } else {
                ++a;
            }
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const MusicalDevice& x, const MusicalDevice& y) { return x.start < y.start; });
    return out;
}

}  // namespace tovu::music
