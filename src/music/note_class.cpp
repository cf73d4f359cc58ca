/*
 * Sorts notes into classes 0 to 4 by how they sit in the chord and key at their start, then
 * repairs them by that class. fix_notes works in three stages whose order matters: pitches, then
 * the grid, then overlaps, because both earlier stages can put two notes of one key on top of each
 * other. It edits a copy and keeps the count and order of notes, so the result, the changed flags
 * and the classes share the input's indices.
 */
#include "music/note_class.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "music/key_regions.h"
#include "music/keys.h"

namespace tovu::music {

namespace {

// Half away from zero, as std::round.
double round_half_away(double x) { return std::round(x); }

}  // namespace

std::array<bool, 12> scale_mask(std::uint8_t mode, std::uint8_t tonic) {
    std::array<bool, 12> m{};
    for (std::uint8_t d : scale_degrees_packed(MusicKey{mode, tonic})) m[d] = true;
    // A minor mask also holds the raised seventh beside the natural one: A minor has both G and
    // G#, though not F#.
    if (mode == 1) m[(tonic + 11) % 12] = true;
    return m;
}

// The price of a move is its distance, less 0.6 for a chord tone and 0.2 for going in the asked
// direction. In C major, C# (61) over a C chord goes to 60 at 0.4 rather than to 62 at 1.0; with
// no chord and direction 1 it goes to 62 at 0.8. Ties go to the lower key. A key already in the
// scale stays, as a move costs at least 1 - 0.8 = 0.2.
int nearest_scale_key(std::uint8_t mode, std::uint8_t tonic, const ChordSpan* chord, int key, int direction) {
    const MusicKey k{mode, tonic};
    bool found = false;
    double best_cost = 0;
    int best = key;
    for (int r = -3; r <= 3; ++r) {
        const int cand = key + r;
        if (cand < 0 || cand > 127 || !pitch_class_in_key(k, cand)) continue;
        double cost = std::abs(r);
        if (chord && is_chord_tone(*chord, cand)) cost -= 0.6;
        if (direction != 0 && r != 0 && direction == (r > 0 ? 1 : -1)) cost -= 0.2;
        if (!found || cost < best_cost) {
            found = true;
            best_cost = cost;
            best = cand;
        }
    }
    return best;
}

std::vector<NoteClass> classify_notes(const std::vector<TheoryNote>& notes, const std::vector<KeyRegion>& regions,
                                      const std::vector<ChordSpan>& chords) {
    std::vector<NoteClass> out(notes.size());
    if (regions.empty()) return out;
    std::vector<std::size_t> order(notes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (notes[a].start != notes[b].start) return notes[a].start < notes[b].start;
        return notes[a].key < notes[b].key;
    });
    std::vector<std::size_t> rank(notes.size());
    // rank is the inverse of order, so that a note can find its neighbours in time while the
    // results stay in input order.
    for (std::size_t r = 0; r < order.size(); ++r) rank[order[r]] = r;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const TheoryNote& n = notes[i];
        const MusicKey key = key_at_time(regions, n.start);
        // The added thousandth lets a note that starts a hair early read the chord it belongs to.
        const ChordSpan* chord = chord_at_time(chords, n.start + 0.001);
        const bool strong = std::fabs(std::fmod(n.start, 2.0)) < 0.01 ||
                            (std::fabs(std::fmod(n.start, 1.0)) < 0.01 && n.length >= 1.0);
        const int k = n.key;
        if (chord && is_chord_tone(*chord, k)) {
            out[i] = NoteClass{0, -1};
            continue;
        }
        if (pitch_class_in_key_melodic(key, k)) {
            const int lower = std::max(k - 1, 0);
            // A held note on a strong beat, a semitone above a chord tone, rubs against that tone:
            // F over a C chord in C major is class 3 with the E below as its suggestion. Other
            // scale notes are class 1, whose pitch fix_notes leaves alone.
            if (strong && n.length >= 0.5 && chord && is_chord_tone(*chord, k - 1) && !is_chord_tone(*chord, k + 1) &&
                pitch_class_in_key_melodic(key, lower)) {
                out[i] = NoteClass{3, lower};
            } else {
                out[i] = NoteClass{1, -1};
            }
            continue;
        }
        const std::size_t r = rank[i];
        const TheoryNote *prev_on = nullptr, *next_on = nullptr, *prev_step = nullptr, *next_step = nullptr;
        for (std::size_t j = r; j-- > 0;) {
            const TheoryNote& o = notes[order[j]];
            // prev_on is the closest earlier note at another onset, which skips notes struck
            // together with this one; prev_step must differ in pitch as well, so a repeated note
            // is looked past.
            if (!prev_on && std::fabs(o.start - n.start) > 0.01) prev_on = &o;
            if (!prev_step && o.key != n.key && n.start - o.start > 0.01) prev_step = &o;
            if (prev_on && prev_step) break;
        }
        for (std::size_t j = r + 1; j < order.size(); ++j) {
            const TheoryNote& o = notes[order[j]];
            if (!next_on && std::fabs(o.start - n.start) > 0.01) next_on = &o;
            if (!next_step && o.key != n.key && o.start - n.start > 0.01) next_step = &o;
            if (next_on && next_step) break;
        }
        if (n.length <= 0.76) {
            auto step_ok = [&](const TheoryNote* s) {
                return s && std::abs(static_cast<int>(s->key) - k) == 1 && pitch_class_in_key_melodic(key, s->key) &&
                       std::fabs(s->start - n.start) <= 2.5;
            };
            auto near_ok = [&](const TheoryNote* s) {
                return s && std::abs(static_cast<int>(s->key) - k) <= 2 && pitch_class_in_key_melodic(key, s->key);
            };
            // A short note outside the key passes if a scale note a semitone away comes soon
            // before or after it, or if both its neighbours are scale notes at most two semitones
            // away. In C major the C# of C, C#, D, each half a beat long, is class 2.
            if (step_ok(next_step) || step_ok(prev_step) || (near_ok(prev_on) && near_ok(next_on))) {
                out[i] = NoteClass{2, -1};
                continue;
            }
        }
        int dir = 0;
        if (prev_on && next_on) dir = next_on->key > prev_on->key ? 1 : next_on->key < prev_on->key ? -1 : 0;
        out[i] = NoteClass{4, nearest_scale_key(key.mode, key.tonic, chord, k, dir)};
    }
    return out;
}

double detect_grid_step(const std::vector<double>& starts) {
    if (starts.empty()) return 0.25;
    struct Grid {
        double step, tol;
    };
    // Steps are tried in this order and the first that 80% of the starts fit wins, so a coarse
    // step must come before the finer ones that would fit the same starts. Of 0, 0.5, 1 and 1.5
    // only half fit a step of 1, but all fit 0.5.
    const Grid grids[] = {{1.0, 0.19},
                          {0.5, std::nextafter(0.1, 0.0)},
                          {0.25, 0.055},
                          {1.0 / 3.0, std::nextafter(0.07, 0.0)},
                          {1.0 / 6.0, 0.04},
                          {0.125, 0.0325}};
    for (const Grid& g : grids) {
        std::size_t count = 0;
        for (double x : starts)
            if (std::fabs(x - round_half_away(x / g.step) * g.step) < g.tol) ++count;
        if (static_cast<double>(count) >= 0.8 * static_cast<double>(starts.size())) return g.step;
    }
    return 0.25;
}

bool note_in_full_triad(const std::vector<TheoryNote>& notes, std::size_t index) {
    if (index >= notes.size()) return false;
    const TheoryNote& n = notes[index];
    bool marked[12] = {};
    for (const TheoryNote& o : notes)
        if (std::fabs(o.start - n.start) <= 2.0) marked[o.key % 12] = true;
    const int pc = n.key % 12;
    for (int r = 0; r < 12; ++r) {
        if (!marked[r] || !marked[(r + 7) % 12]) continue;
        for (int third : {3, 4}) {
            if (!marked[(r + third) % 12]) continue;
            if (pc == r || pc == (r + third) % 12 || pc == (r + 7) % 12) return true;
        }
    }
    return false;
}

NoteFixReport fix_notes(const std::vector<TheoryNote>& notes, double offset, const std::vector<KeyRegion>& regions,
                        const std::vector<ChordSpan>& chords, std::uint8_t flags, const NoteFixOptions& options) {
    NoteFixReport rep;
    rep.notes = notes;
    rep.changed.assign(notes.size(), 0);
    std::vector<TheoryNote> shifted = notes;
    for (TheoryNote& n : shifted) n.start += offset;
    const std::vector<NoteClass> classes = classify_notes(shifted, regions, chords);
    double s = options.strength;
    s = std::isnan(s) ? 0.0 : std::clamp(s, 0.0, 1.0);
    // The bar a note's score must clear: 0.85 at strength 0, 0.5 at 0.5 and 0.15 at 1. A passing
    // note at 0.45 therefore stays at half strength, while an out-of-key note at 1.0 clears the
    // bar even at 0 unless it is marked doubled or repeated.
    const double h = (1.0 - s) * 0.7 + 0.15;
    auto mask = [](const std::vector<std::uint8_t>& m, std::size_t i) { return i < m.size() && m[i] != 0; };
    const bool unrestricted = s > 0.85 || options.context.empty();
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const std::uint8_t c = classes[i].cls;
        double e;
        std::uint8_t bit;
        if (c == 4) {
            e = 1.0;
            bit = kFixOutOfKey;
        } else if (c == 3) {
            e = 0.7;
            bit = kFixClashes;
        } else if (c == 2) {
            e = 0.45;
            bit = kFixPassing;
        } else {
            continue;
        }
        if (mask(options.doubled, i)) e -= 0.45;
        if (mask(options.repeated, i)) e -= 0.3;
        if (notes[i].length < 0.3) e -= 0.1;
        if (notes[i].length >= 1.0 && std::fabs(std::fmod(shifted[i].start, 2.0)) < 0.01) e += 0.1;
        bool eligible;
        if (c == 3) {
            eligible = unrestricted;
        } else if (unrestricted) {
            eligible = true;
        } else {
            // With a context and a strength up to 0.85, an out-of-key note that is part of a full
            // triad is left alone, as is a short one not marked as clashing. The next line lets
            // class 2 through regardless, so this test decides class 4 only.
            eligible = !note_in_full_triad(shifted, i) && (notes[i].length >= 0.75 || mask(options.clashing, i));
            if (!eligible && c == 2) eligible = true;
        }
        if (!eligible || !(flags & bit) || !(e > h)) continue;
        const MusicKey key = key_at_time(regions, shifted[i].start);
        int repl;
        if (c == 2) {
            repl = nearest_scale_key(key.mode, key.tonic, chord_at_time(chords, shifted[i].start + 0.001),
                                     notes[i].key, 0);
        } else {
            repl = classes[i].suggestion;
        }
        if (repl < 0) continue;
        if (!options.context.empty() &&
            clashes_with_notes(options.context, shifted[i].start, notes[i].length, repl)) {
            int chosen = -1;
            // If the new pitch rubs against the context, the nearest in-key pitch that does not is
            // taken, upward first; with none within 2 semitones the note stays as it was.
            for (int d : {1, -1, 2, -2}) {
                const int cand = repl + d;
                if (cand < 0 || cand > 127 || !pitch_class_in_key_melodic(key, cand)) continue;
                if (clashes_with_notes(options.context, shifted[i].start, notes[i].length, cand)) continue;
                chosen = cand;
                break;
            }
            if (chosen < 0) continue;
            repl = chosen;
        }
        if (repl == notes[i].key) continue;
        rep.notes[i].key = static_cast<std::uint8_t>(repl);
        rep.changed[i] = 1;
        if (c == 4) ++rep.out_of_key_fixed;
        else if (c == 3) ++rep.clashes_fixed;
        else ++rep.passing_fixed;
    }
    if (flags & kFixQuantise) {
        std::vector<double> starts;
        for (const TheoryNote& n : notes) starts.push_back(n.start);
        const double g = detect_grid_step(starts);
        // At strength 1 a start may move by 0.35 of a step, at 0 by 0.105. On a 0.25 grid at full
        // strength the limit is 0.0875: 1.06 moves to 1, while 1.12 stays.
        const double tol = (s * 0.7 + 0.3) * 0.35 * g;
        for (std::size_t i = 0; i < rep.notes.size(); ++i) {
            TheoryNote& n = rep.notes[i];
            bool moved = false;
            const double m = round_half_away(n.start / g) * g;
            const double dm = std::fabs(m - n.start);
            if (dm > 1e-4 && dm <= tol) {
                n.start = m;
                moved = true;
            }
            // Measured after the start has moved, since the length travels with it. The end snaps
            // only within 0.02, and not if that would leave less than 0.03 of the note.
            const double e2 = n.start + n.length;
            const double m2 = round_half_away(e2 / g) * g;
            const double d2 = std::fabs(m2 - e2);
            if (d2 > 1e-4 && d2 <= 0.02 && m2 - n.start >= 0.03) {
                n.length = m2 - n.start;
                moved = true;
            }
            if (moved) {
                ++rep.quantised;
                rep.changed[i] = 1;
            }
        }
    }
    if (flags & kFixOverlaps) {
        std::vector<std::size_t> order(rep.notes.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (rep.notes[a].key != rep.notes[b].key) return rep.notes[a].key < rep.notes[b].key;
            return rep.notes[a].start < rep.notes[b].start;
        });
        for (std::size_t j = 0; j + 1 < order.size(); ++j) {
            TheoryNote& a = rep.notes[order[j]];
            TheoryNote& b = rep.notes[order[j + 1]];
            if (a.key != b.key || !(a.length > 0) || !(b.length > 0)) continue;
            if (std::fabs(a.start - b.start) < 0.01) {
                const std::size_t victim = b.length < a.length ? order[j + 1]
                                           : a.length < b.length ? order[j]
                                                                 : order[j + 1];
                // Length 0 marks the dropped duplicate, the shorter one or the later on a tie;
                // erasing it would shift the indices shared with changed.
                rep.notes[victim].length = 0;
                rep.changed[victim] = 1;
                ++rep.overlaps_fixed;
            } else if (a.start + a.length > b.start + 0.001) {
                // A note at 0 of length 2 followed by the same key at 1.5 is cut to 1.5; the floor
                // keeps a sliver when the two starts are very close.
                a.length = std::max(b.start - a.start, 0.03);
                rep.changed[order[j]] = 1;
                ++rep.overlaps_fixed;
            }
        }
    }
    return rep;
}

NoteFixReport fix_notes_default(const std::vector<TheoryNote>& notes, const std::vector<KeyRegion>& regions,
                                const std::vector<ChordSpan>& chords, std::uint8_t flags) {
    return fix_notes(notes, 0.0, regions, chords, flags, NoteFixOptions{});
}

}  // namespace tovu::music
