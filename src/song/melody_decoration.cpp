/*
 * Ornaments a list of notes with seeded random choices. decorate_melody is the entry point: it
 * sorts the notes, settles the chords, then sends a chordal part through chord_branch, which adds
 * colour tones and revoices, and any other part through melodic_branch, which splits notes into
 * figures and is followed by fit_notes_to_harmony. Both branches need notes sorted by start, since
 * they look ahead in the list. One DecoRng runs through the whole pass, so the number and order of
 * draws shape the output.
 */
#include "song/melody_decoration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "music/chord_read.h"
#include "song/note_order.h"
#include "song/song_grid.h"
#include "song/song_rng.h"
#include "seqhelp/timing_steps.h"

namespace tovu::song {

using music::ChordSpan;
using music::TheoryNote;

namespace {

// Each u() call advances the state, so one draw more or fewer shifts the later choices for a seed.
// Callers rely on && stopping early; reordering a condition around u() changes the result.
struct DecoRng {
    std::uint64_t x;
    explicit DecoRng(std::uint64_t seed) : x(((seed * 0x5DECULL) ^ 0xD3C0ULL) * kGolden ^ kSeedMask) {}
    double u() {
        x = xorshift_step(x);
        return unit_of(x * kStarMultiplier);
    }
};

bool in_scale(std::uint8_t mode, std::uint8_t tonic, int key) {
    static constexpr int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int kMinor[] = {0, 2, 3, 5, 7, 8, 10};
    // The second modulo keeps r in 0..11 when key is below tonic: key 1 with tonic 2 gives -1,
    // then 11.
    const int r = ((key - tonic) % 12 + 12) % 12;
    const int* s = mode == 1 ? kMinor : kMajor;
    return std::find(s, s + 7, r) != s + 7;
}

bool chord_tone(const ChordSpan& c, int key) {
    if (c.quality >= music::kChordQualityCount) return false;
    const music::ChordQualityRow& row = music::chord_quality(c.quality);
    const int r = ((key - c.root) % 12 + 12) % 12;
    for (std::size_t i = 0; i < row.tone_count; ++i)
        if (row.tones[i] == r) return true;
    return false;
}

// Spans are half-open: a time on the border of two touching chords belongs to the later one, and
// the tolerance forgives rounding. Where spans overlap, the first in the list wins. The pointer
// aims into chords, so that vector must outlive it.
const ChordSpan* chord_at(const std::vector<ChordSpan>& chords, double t) {
    for (const ChordSpan& c : chords)
        if (c.start - 1e-6 <= t + 1e-6 && t + 1e-6 < c.start + c.length - 1e-6) return &c;
    return nullptr;
}

int step(std::uint8_t mode, std::uint8_t tonic, int key, int steps) { return scale_note_near(mode, tonic, key, steps); }


TheoryNote note(double s, double l, double w, int k) {
    return TheoryNote{s, l, w, static_cast<std::uint8_t>(std::clamp(k, 0, 127))};
}

// The scale degree (0..6) of a pitch class, or -1 outside the scale.
int degree_of(std::uint8_t mode, std::uint8_t tonic, int pc) {
    static constexpr int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int kMinor[] = {0, 2, 3, 5, 7, 8, 10};
    const int* s = mode == 1 ? kMinor : kMajor;
    const int r = ((pc - tonic) % 12 + 12) % 12;
    for (int i = 0; i < 7; ++i)
        if (s[i] == r) return i;
    return -1;
}

// d may run past either end of the scale: -1 wraps to the seventh degree, so tonic 0 in major
// gives 11.
int pc_of_degree(std::uint8_t mode, std::uint8_t tonic, int d) {
    static constexpr int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int kMinor[] = {0, 2, 3, 5, 7, 8, 10};
    const int* s = mode == 1 ? kMinor : kMajor;
    return (tonic + s[((d % 7) + 7) % 7]) % 12;
}

std::vector<TheoryNote> chord_branch(const std::vector<TheoryNote>& sorted, std::uint8_t mode, std::uint8_t tonic,
                                     double a, DecoRng& rng) {
    std::vector<TheoryNote> out;
    std::vector<int> previous;
    std::size_t i = 0;
    while (i < sorted.size()) {
        // Notes are compared with the group's first note, not their neighbour, so a slow roll
        // cannot chain on without limit.
        std::size_t j = i + 1;
        while (j < sorted.size() && std::abs(sorted[j].start - sorted[i].start) < 0.03) ++j;
        const double gstart = sorted[i].start;
        double glen = 0, gvel = 0;
        int lo = 127, hi = 0;
        std::vector<int> classes;
        for (std::size_t k = i; k < j; ++k) {
            glen = std::max(glen, sorted[k].length);
            gvel = std::max(gvel, sorted[k].weight);
            lo = std::min<int>(lo, sorted[k].key);
            hi = std::max<int>(hi, sorted[k].key);
            classes.push_back(sorted[k].key % 12);
        }
        // The first added class is the degree below the bass: B for C, E, G in C major. A bass
        // outside the scale adds nothing and spends no draw.
        const int bass_degree = degree_of(mode, tonic, lo % 12);
        if (bass_degree >= 0) {
            if (rng.u() < 0.3 + 0.5 * a) classes.push_back(pc_of_degree(mode, tonic, bass_degree - 1));
            if (a > 0.6 && rng.u() < 0.4 * a) classes.push_back(pc_of_degree(mode, tonic, bass_degree + 1));
        }
        std::sort(classes.begin(), classes.end());
        classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
        std::vector<int> pitches = voice_pitch_classes(classes, lo, hi, previous);
        std::sort(pitches.begin(), pitches.end());
        pitches.erase(std::unique(pitches.begin(), pitches.end()), pitches.end());
        previous = pitches;
        // A long chord may become a broken one at half-beat spacing over its held lowest pitch.
        // With three pitches and glen 2, n is 4 and the indices run 0, 1, 2, 1.
        if (glen >= 2 && rng.u() < 0.5 * a) {
            const int n = static_cast<int>(std::floor(2 * glen));
            const int count = static_cast<int>(pitches.size());
            for (int k = 0; k < n; ++k) {
                int index = k % count;
                if (k % 4 == 3) index = count > 1 ? 1 : 0;
                out.push_back(note(gstart + k * 0.5, 0.45, k == 0 ? gvel : gvel * 0.8, pitches[static_cast<std::size_t>(index)]));
            }
            out.push_back(note(gstart, glen, gvel * 0.75, pitches.front()));
        } else {
            for (int p : pitches) out.push_back(note(gstart, glen, gvel, p));
        }
        i = j;
    }
    return out;
}

std::vector<TheoryNote> melodic_branch(const std::vector<TheoryNote>& sorted, std::uint8_t mode, std::uint8_t tonic,
                                       const std::vector<ChordSpan>& chords, double a, DecoRng& rng) {
    std::vector<TheoryNote> out;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const TheoryNote& n = sorted[i];
        const double s = n.start, l = n.length, v = n.weight;
        const int k = n.key;
        // The draw is spent even if chords is empty, and a note that fails the chord test below
        // goes on to the other figures.
        if (a > 0.3 && l >= 1 && rng.u() < 0.25 * a && !chords.empty()) {
            const ChordSpan* c = chord_at(chords, s);
            if (c && std::abs(s - c->start) <= 0.02 && chord_tone(*c, k)) {
                // Half the length, rounded to a quarter beat: l of 2.25 gives 1.25 and leaves 1.0
                // for the return to k. With l at least 1, h stays below l.
                const double h = std::round(2 * l) / 4;
                out.push_back(note(s, h, v, step(mode, tonic, k, 1)));
                out.push_back(note(s + h, l - h, v, k));
                continue;
            }
        }
        // A turn: step above, note, step below, note. The 1.5 minimum leaves at least 0.75 for the
        // last one.
        if (l >= 1.5 && rng.u() < 0.3 * a) {
            out.push_back(note(s, 0.25, v, step(mode, tonic, k, 1)));
            out.push_back(note(s + 0.25, 0.25, 0.85 * v, k));
            out.push_back(note(s + 0.5, 0.25, 0.85 * v, step(mode, tonic, k, -1)));
            out.push_back(note(s + 0.75, l - 0.75, 0.85 * v, k));
            continue;
        }
        if (l >= 2 && rng.u() < 0.3 * a) {
            const int count = static_cast<int>(std::floor(2 * l));
            for (int j = 0; j < count; ++j) {
                int key = k;
                if (j % 2 == 1 && rng.u() < 0.5) key = step(mode, tonic, k, rng.u() >= 0.5 ? -1 : 1);
                out.push_back(note(s + j * 0.5, 0.45, j == 0 ? v : 0.8 * v, key));
            }
            continue;
        }
        int p = k;
        if (a > 0.5 && rng.u() < 0.08 * a && k + 12 <= 100) p = k + 12;
        const TheoryNote* m = i + 1 < sorted.size() ? &sorted[i + 1] : nullptr;
        if (m && m->start - s >= 1) {
            const double half = (m->start - s) / 2;
            const int gap = std::abs(static_cast<int>(m->key) - k);
            // Three or four semitones leave room for a scale step between the two notes. With
            // starts at 0 and 2, half is 1: the note is cut to at most 1 and the passing note sits
            // at 1 for 0.95.
            if ((gap == 3 || gap == 4) && rng.u() < 0.5 * a + 0.3) {
                out.push_back(note(s, std::min(l, half), v, p));
                out.push_back(note(s + half, 0.95 * half, 0.85 * v, step(mode, tonic, k, m->key > k ? 1 : -1)));
                continue;
            }
            if (m->key == k && rng.u() < 0.4 * a + 0.2) {
                out.push_back(note(s, std::min(l, half), v, p));
                out.push_back(note(s + half, 0.95 * half, 0.85 * v, step(mode, tonic, k, rng.u() >= 0.6 ? -1 : 1)));
                continue;
            }
        }
        out.push_back(note(s, l, v, p));
    }
    return out;
}

}  // namespace

// Minor also admits the raised sixth and seventh, 9 and 11 above the tonic, which in_scale
// rejects: with tonic 9, key 68 passes.
bool key_fits(std::uint8_t mode, std::uint8_t tonic, int key) {
    if (in_scale(mode, tonic, key)) return true;
    const int r = ((key - tonic) % 12 + 12) % 12;
    return mode == 1 && (r == 9 || r == 11);
}

// Averages notes per distinct onset, so ten notes on four onsets give exactly 2.5 and pass. The
// empty check also prevents a division by zero.
bool is_chordal_part(const std::vector<TheoryNote>& notes) {
    if (notes.empty()) return false;
    std::set<std::int64_t> onsets;
    for (const TheoryNote& n : notes) onsets.insert(seqhelp::note_tick_48(n.start));
    return static_cast<double>(notes.size()) / static_cast<double>(onsets.size()) >= 2.5;
}

std::vector<int> keys_of_pitch_class(int pitch_class, int low, int high) {
    std::vector<int> out;
    const int pc = ((pitch_class % 12) + 12) % 12;
    for (int k = std::max(low, 0); k <= high; ++k)
        if (k % 12 == pc) out.push_back(k);
    return out;
}

// Returns one key per class in the order of classes, so a caller that needs ascending pitches must
// sort. Each class follows the previous pitch it can reach with the smallest move: with previous
// 60, 64, 67, low 60 and high 72, class 5 can be 65 or 77, takes 64 as anchor and becomes 65.
std::vector<int> voice_pitch_classes(const std::vector<int>& classes, int low, int high,
                                     const std::vector<int>& previous) {
    std::vector<int> out;
    const int from = std::max(low - 5, 0), to = std::min(high + 5, 120);
    for (int pc : classes) {
        const std::vector<int> cands = keys_of_pitch_class(pc, from, to);
        // The range can be as narrow as 11 keys: with low and high both 60 it is 55 to 65, which
        // holds no key of class 6.
        if (cands.empty()) {
            out.push_back(low);
            continue;
        }
        auto nearest = [&](int target) {
            int best = cands.front();
            for (int c : cands)
                if (std::abs(c - target) < std::abs(best - target)) best = c;
            return best;
        };
        int anchor = (low + high) / 2;
        if (!previous.empty()) {
            int best_distance = 1 << 30;
            for (int p : previous) {
                const int d = std::abs(nearest(p) - p);
                if (d < best_distance) {
                    best_distance = d;
                    anchor = p;
                }
            }
        }
        out.push_back(nearest(anchor));
    }
    return out;
}

void fit_notes_to_harmony(std::vector<TheoryNote>& notes, std::uint8_t mode, std::uint8_t tonic,
                          const std::vector<ChordSpan>& chords) {
    for (TheoryNote& n : notes) {
        const int k = n.key;
        const ChordSpan* c = chord_at(chords, n.start);
        if (c && std::abs(n.start - std::round(n.start)) <= 0.02) {
            if (chord_tone(*c, k) && key_fits(mode, tonic, k)) continue;
            bool moved = false;
            // The search widens by a semitone at a time and tries down first: over a C major triad
            // in C major, key 62 becomes 60, not 64.
            for (int d = 1; d <= 6 && !moved; ++d)
                for (int cand : {k - d, k + d})
                    if (cand >= 0 && cand <= 127 && chord_tone(*c, cand) && key_fits(mode, tonic, cand)) {
                        n.key = static_cast<std::uint8_t>(cand);
                        moved = true;
                        break;
                    }
            if (moved || key_fits(mode, tonic, k)) continue;
            n.key = static_cast<std::uint8_t>(step(mode, tonic, k, 0));
            continue;
        }
        // Off the beat, or where no chord sounds, only the key is enforced, so a passing note may
        // clash with the chord.
        if (!key_fits(mode, tonic, k)) n.key = static_cast<std::uint8_t>(step(mode, tonic, k, 0));
    }
}

// An amount of 0 does not mean a plain copy: some chances keep a fixed base, such as 0.3 for a
// passing note, and melodic notes are still fitted to the harmony.
std::vector<TheoryNote> decorate_melody(const std::vector<TheoryNote>& notes, std::uint8_t mode, std::uint8_t tonic,
                                        const std::vector<DecorationChord>& given, double amount, std::uint64_t seed) {
    if (notes.empty()) return {};
    // Clamping alone would let NaN through, so a non-finite amount counts as 0.
    const double a = std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) : 0.0;
    double end = 0;
    for (const TheoryNote& n : notes) end = std::max(end, n.start + n.length);
    std::vector<ChordSpan> chords;
    if (!given.empty()) {
        for (const DecorationChord& c : given) chords.push_back(ChordSpan{c.start, c.length, c.quality, c.root, c.root, 0});
    } else {
        chords = music::read_chord_spans(notes, std::max(end, 1.0), 1.0, 0);
    }
    std::vector<TheoryNote> sorted = notes;
    sort_notes_by_start_key(sorted);
    DecoRng rng(seed);
    std::vector<TheoryNote> out;
    if (is_chordal_part(sorted)) {
        out = chord_branch(sorted, mode, tonic, a, rng);
    } else {
        out = melodic_branch(sorted, mode, tonic, chords, a, rng);
        fit_notes_to_harmony(out, mode, tonic, chords);
    }
    std::vector<TheoryNote> kept;
    for (TheoryNote n : out) {
        // end is the latest end in the input, so ornaments cannot lengthen the part. The negated
        // comparisons also drop NaN values.
        if (!(n.start < end - 1e-6) || !(n.length > 0.01)) continue;
        n.length = std::min(n.length, end - n.start);
        kept.push_back(n);
    }
    // chord_branch adds a held note after its broken chord, so start order has to be restored.
    sort_notes_by_start_key(kept);
    return kept;
}

}  // namespace tovu::song
