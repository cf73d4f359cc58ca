/*
 * Reads a plain-language harmony request into a list of voices and a level, then writes those
 * voices against a melody. The parser looks for substrings in the lower-cased text and gathers up
 * to four distinct voices. The writer handles one voice at a time, walking the melody in time
 * order and looking up the key and chord in force at each note. Pitches are mostly found by
 * counting scale degrees or chord tones, then moved away from clashing distances where one step
 * suffices. The counter voice also depends on the previous note, so melody order matters to it.
 */
#include "compose/harmony_lines.h"

#include <algorithm>
#include <cmath>

#include "music/keys.h"
#include "music/small_helpers.h"
#include "text/text_case.h"

namespace tovu::compose {

namespace {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts)
        if (text.find(p) != std::string_view::npos) return true;
    return false;
}

// Compares only the field that the kind uses. add_voice relies on this to drop duplicates: "jazz
// chord" asks for chord tones 1, 2, 3 and then 1, 2 again, and ends with three voices.
bool same_voice(const HarmonyVoice& a, const HarmonyVoice& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == kVoiceInterval) return a.steps == b.steps;
    if (a.kind == kVoiceChordTone) return a.number == b.number;
    return true;
}

void add_voice(HarmonyRequest& r, HarmonyVoice v) {
    for (const HarmonyVoice& have : r.voices)
        if (same_voice(have, v)) return;
    r.voices.push_back(v);
}

HarmonyVoice interval_voice(int steps) { return HarmonyVoice{kVoiceInterval, steps, 0}; }
HarmonyVoice chord_tone_voice(std::uint64_t rank) { return HarmonyVoice{kVoiceChordTone, 0, rank}; }

// C++ division truncates towards zero, so one is taken off when the signs differ and a remainder
// is left: -1 / 12 is 0, but floor_div gives -1. Pitches below the tonic need this to land in the
// octave beneath.
int floor_div(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool harmony_chord_tone(const music::ChordSpan* chord, int pitch) { return chord && music::is_chord_tone(*chord, pitch); }

// Unison, one semitone, six and eleven semitones clash. The distance is not reduced to one octave,
// so 13 semitones passes.
bool clashes(int o, int x) {
    const int d = std::abs(o - x);
    return x == o || d == 1 || d == 6 || d == 11;
}

// Step 6.2's search near f for a chord tone inside the window.
int nearest_chord_tone(const music::ChordSpan* chord, int f, int o, int lo, int hi) {
    // Without a chord, or when f is already a chord tone, f is returned even if it lies outside
    // the window.
    if (!chord || harmony_chord_tone(chord, f)) return f;
    int best = f, best_j = 99;
    for (int j : {-2, -1, 0, 1, 2}) {
        const int x = f + j;
        if (x < lo || x > hi || !harmony_chord_tone(chord, x) || clashes(o, x)) continue;
        // The strict comparison, with candidates running upwards from -2, lets the lower pitch win
        // a tie.
        if (std::abs(j) < best_j) {
            best = x;
            best_j = std::abs(j);
        }
    }
    return best;
}

// Counts chord tones downwards from just under o, leaving out o's own pitch class. Against a C
// major chord with o = 64, rank 1 is 60 and rank 2 is 55.
int chord_tone_below(const music::ChordSpan* chord, music::MusicKey key, int o, std::uint64_t rank) {
    if (chord) {
        std::uint64_t found = 0;
        for (int c = o - 1; c >= o - 23; --c)
            if (((c % 12) + 12) % 12 != o % 12 && harmony_chord_tone(chord, c) && ++found == rank) return c;
    }
    // Reached with no chord, or when too few tones lie within 23 semitones: each rank then counts
    // as two scale degrees down. The cap keeps the cast and the product small.
    return scale_step(key, o, -2 * static_cast<int>(std::min<std::uint64_t>(rank, 64)));
}

}  // namespace

HarmonyRequest parse_harmony_request(std::string_view raw) {
    const std::string text = text::utf8_to_lower(raw);
    HarmonyRequest r;
    // One direction serves all the named intervals, below unless a word for above occurs. The
    // space in " up" keeps words such as "couple" from matching.
    const int d = contains_any(text, {"above", " up", "high", "over"}) ? 1 : -1;
    // Steps count the degrees moved, one less than the interval's name: a third is 2, an octave 7.
    if (contains_any(text, {"third", "3rd"})) add_voice(r, interval_voice(2 * d));
    if (contains_any(text, {"fourth", "4th"})) add_voice(r, interval_voice(3 * d));
    if (contains_any(text, {"fifth", "5th", "power"})) add_voice(r, interval_voice(4 * d));
    if (contains_any(text, {"sixth", "6th"})) add_voice(r, interval_voice(5 * d));
    if (contains_any(text, {"octave", "double", "doubl"})) add_voice(r, interval_voice(7 * d));
    if (contains_any(text, {"counter", "contrary", "answer"})) add_voice(r, HarmonyVoice{kVoiceCounter, 0, 0});
    if (contains_any(text, {"choir", "choral", "satb", "four-part", "four part"})) {
        add_voice(r, chord_tone_voice(1));
        add_voice(r, chord_tone_voice(2));
        add_voice(r, HarmonyVoice{kVoiceRootBass, 0, 0});
    }
    if (contains_any(text, {"jazz", "gospel", "extended", "lush"}))
        for (std::uint64_t n : {1, 2, 3}) add_voice(r, chord_tone_voice(n));
    if (contains_any(text, {"triad", "chord", "stack", "block", "close"}))
        for (std::uint64_t n : {1, 2}) add_voice(r, chord_tone_voice(n));
    if (contains_any(text, {"bass"}) && !contains_any(text, {"choir"})) add_voice(r, HarmonyVoice{kVoiceRootBass, 0, 0});
    if (r.voices.empty()) {
        // With no voice named, a count decides, larger counts being tested first: "three lines
        // above" gives steps 2, 4 and -2. The fourth line is an octave above in either direction.
        const int n = contains_any(text, {"four", "4 "})    ? 4
                      : contains_any(text, {"three", "3 "}) ? 3
                      : contains_any(text, {"two", "2 "})   ? 2
                      : contains_any(text, {"duet"})        ? 2
                                                            : 1;
        add_voice(r, interval_voice(2 * d));
        if (n >= 2) add_voice(r, interval_voice(4 * d));
        if (n >= 3) add_voice(r, interval_voice(-2 * d));
        if (n == 4) add_voice(r, interval_voice(7));
    }
    // The cut follows the order of the tests above, so named intervals outlast chord and bass
    // lines.
    if (r.voices.size() > 4) r.voices.resize(4);
    r.level = contains_any(text, {"soft", "quiet", "subtle", "gentle"}) ? 0.6f
              : contains_any(text, {"loud", "strong", "full"})           ? 0.95f
                                                                          : 0.8f;
    r.held = contains_any(text, {"sustain", "held", "legato", "pad", "smooth"}) ? 1 : 0;
    return r;
}

std::string describe_harmony_request(const HarmonyRequest& r) {
    std::string out = std::to_string(r.voices.size()) + (r.voices.size() == 1 ? " voice: " : " voices: ");
    for (std::size_t i = 0; i < r.voices.size(); ++i) {
        if (i > 0) out += ", ";
        out += music::harmony_line_label(r.voices[i]);
    }
    if (r.held) out += ", held";
    if (std::fabs(r.level - 0.8f) > 0.05f)
        out += ", level " + std::to_string(static_cast<long>(std::lround(r.level * 100.0))) + "%";
    return out;
}

// Converts the pitch to a running count of degrees, adds the steps and converts back. With tonic 0
// and degrees 0 2 4 5 7 9 11, pitch 60 moved by -2 is octave 5, degree 0, so e = 33, q = 4, r = 5
// and the result is 48 + 9 = 57.
int scale_step(music::MusicKey key, int pitch, int steps) {
    const auto scale = music::scale_degrees_packed(music::MusicKey{static_cast<std::uint8_t>(key.mode == 1), 0});
    const int t = key.tonic % 12;
    const int rel = pitch - t;
    const int pc = ((rel % 12) + 12) % 12;
    int octave = floor_div(rel, 12);
    int degree = 0, best = 99;
    for (int k = 0; k < 7; ++k) {
        const int diff = std::abs(pc - scale[k]);
        // Distance wraps round the octave, so pitch class 11 is one away from 0. On a tie the
        // lower degree index stays.
        const int dist = std::min(diff, 12 - diff);
        if (dist < best) {
            best = dist;
            degree = k;
        }
    }
    // A pitch class just below the tonic snaps up to the next octave's tonic.
    if (pc - static_cast<int>(scale[degree]) > 6) ++octave;
    else if (static_cast<int>(scale[degree]) - pc > 6) --octave;
    const long e = 7L * octave + degree + steps;
    // Rounds down for negative e as well, so r stays within 0..6 and can index the scale: e = -1
    // gives q = -1 and r = 6.
    const long q = e >= 0 ? e / 7 : -((-e + 6) / 7);
    const long r = e - 7 * q;
    return static_cast<int>(t + 12 * q + scale[static_cast<std::size_t>(r)]);
}

std::vector<music::TheoryNote> harmonize_part(const std::vector<music::TheoryNote>& melody,
                                              const std::vector<music::ChordSpan>& chords,
                                              const std::vector<music::KeyRegion>& keys, music::MusicKey fallback,
                                              const HarmonyRequest& request) {
    std::vector<music::TheoryNote> out;
    if (request.voices.empty() || melody.empty()) return out;
    std::vector<music::TheoryNote> notes = melody;
    // Start order lets the counter voice follow the preceding note and lets the held search stop
    // at its first hit.
    std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) {
        return a.start < b.start || (a.start == b.start && a.key < b.key);
    });
    for (const HarmonyVoice& voice : request.voices) {
        bool first = true;
        int prev_melody = 0, prev_harmony = 0;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const music::TheoryNote& n = notes[i];
            // Of notes starting within 0.02 of each other, only the highest is harmonised, so a
            // chord in the melody does not multiply the lines.
            bool covered = false;
            for (const music::TheoryNote& m : notes)
                if (std::fabs(m.start - n.start) < 0.02 && m.key > n.key) covered = true;
            if (covered) continue;
            music::MusicKey key = fallback;
            for (const music::KeyRegion& k : keys)
                if (k.start - 1e-6 <= n.start && n.start < k.end - 1e-6) {
                    key = k.key;
                    break;
                }
            // Looking 0.01 past the note's start gives a note struck slightly ahead of a change
            // the new chord. The pointer stays null where no chord covers the note.
            const music::ChordSpan* chord = nullptr;
            for (const music::ChordSpan& c : chords)
                if (c.start - 1e-6 <= n.start + 0.01 && n.start + 0.01 < c.start + c.length - 1e-6) {
                    chord = &c;
                    break;
                }
            const int o = n.key;
            int f = o;
            switch (voice.kind) {
                case kVoiceInterval: {
                    const int s = voice.steps;
                    f = scale_step(key, o, s);
                    if (chord && !harmony_chord_tone(chord, f))
                        f = s >= 0 ? nearest_chord_tone(chord, f, o, o + 3, o + 19)
                                   : nearest_chord_tone(chord, f, o, o - 19, o - 3);
                    const int sign = s > 0 ? 1 : -1;
                    // Unison and octave lines skip this. Others within two semitones of the melody
                    // move one degree further out, and a remaining clash moves once more only if
                    // that clears it.
                    if (s != 0 && s != 7 && s != -7) {
                        if (std::abs(f - o) <= 2) f = scale_step(key, f, sign);
                        if (clashes(o, f)) {
                            const int x = scale_step(key, f, sign);
                            if (!clashes(o, x)) f = x;
                        }
                    }
                    break;
                }
                case kVoiceChordTone: f = chord_tone_below(chord, key, o, voice.number); break;
                case kVoiceRootBass:
                    if (chord) {
                        // Starting an octave down, the walk ends 12 to 23 semitones below the
                        // melody: for o = 64 and root 0 it goes from 52 to 48.
                        f = o - 12;
                        while (((f % 12) + 12) % 12 != chord->root % 12) --f;
                    } else {
                        f = scale_step(key, o, -7);
                    }
                    break;
                default:
                    if (first) {
                        f = chord_tone_below(chord, key, o, 1);
                    } else {
                        // Moves against the melody by 0.8 of its step: from harmony 57, a melody
                        // going 60 to 65 gives target 53. The clamp then holds it 3 to 17
                        // semitones below the melody before the snap to the scale.
                        const double target = prev_harmony - 0.8 * (o - prev_melody);
                        const int t = std::clamp(static_cast<int>(std::round(target)), o - 17, o - 3);
                        f = scale_step(key, t, 0);
                        if (chord && !harmony_chord_tone(chord, f)) f = nearest_chord_tone(chord, f, o, o - 19, o - 3);
                    }
                    break;
            }
            // Interval lines had their own check above. The rest drop one degree if that clears
            // the clash and otherwise stay put.
            if (voice.kind != kVoiceInterval && clashes(o, f)) {
                const int x = scale_step(key, f, -1);
                if (!clashes(o, x)) f = x;
            }
            first = false;
            // Stored before the range test, so a note dropped for lying outside 0..127 still
            // steers the next counter note.
            prev_melody = o;
            prev_harmony = f;
            if (f < 0 || f > 127) continue;
            double length = n.length;
            if (request.held)
                for (std::size_t j = i + 1; j < notes.size(); ++j)
                    if (notes[j].start > n.start + 0.05) {
                        // Stretches to 0.02 before the next onset and never shortens: start 0,
                        // length 0.5 and next start 2 give 1.98. The 0.05 threshold passes over
                        // notes struck almost together.
                        length = std::max(length, std::max(notes[j].start - n.start - 0.02, 0.05));
                        break;
                    }
            const double weight = std::clamp(n.weight * static_cast<double>(request.level), 0.05, 1.0);
            out.push_back(music::TheoryNote{n.start, length, weight, static_cast<std::uint8_t>(f)});
        }
    }
    // Voices were appended one after another, so sorting again brings them into a single time
    // order.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.start < b.start || (a.start == b.start && a.key < b.key);
    });
    return out;
}

}  // namespace tovu::compose
