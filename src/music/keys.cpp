/*
 * Does the pitch arithmetic for the theory tools: key names to and from a mode and tonic, scale
 * and chord membership, and time lookups on chord and note lists. Pitches are reduced to a class
 * from 0 to 11 by pc_of, and the scale comes from one place, scale_degrees_packed, on which the
 * in-key tests and the degree lookup rest. A mode other than 1 is treated as major. No state is
 * kept between calls.
 */
#include "music/keys.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "text/ascii_case.h"
#include "text/text_case.h"

namespace tovu::music {

namespace {

constexpr std::string_view kSharpNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr std::string_view kFlatNames[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
// 1 = flats, by tonic.
constexpr bool kMajorFlats[12] = {0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0};
constexpr bool kMinorFlats[12] = {1, 0, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0};

// Rows are read by the ChordQuality value, so their order must follow that enum. Only the first
// tone_count tones are real; the zeros after them are padding, as in "5", where a loop over all
// four would add the root twice more.
constexpr ChordQualityRow kQualities[kChordQualityCount] = {
    {"", {0, 4, 7, 0}, 3, 0.0},        {"m", {0, 3, 7, 0}, 3, 0.0},       {"dim", {0, 3, 6, 0}, 3, 0.05},
    {"aug", {0, 4, 8, 0}, 3, 0.08},    {"sus2", {0, 2, 7, 0}, 3, 0.06},   {"sus4", {0, 5, 7, 0}, 3, 0.06},
    {"7", {0, 4, 7, 10}, 4, 0.07},     {"maj7", {0, 4, 7, 11}, 4, 0.07},  {"m7", {0, 3, 7, 10}, 4, 0.06},
    {"m7b5", {0, 3, 6, 10}, 4, 0.09},  {"dim7", {0, 3, 6, 9}, 4, 0.1},    {"6", {0, 4, 7, 9}, 4, 0.12},
    {"add9", {0, 2, 4, 7}, 4, 0.12},   {"5", {0, 7, 0, 0}, 2, 0.1},
};

// In C++ the result of % keeps the sign of the left operand, so -1 % 12 is -1; adding 12 before
// the second % gives 11.
std::uint8_t pc_of(int pitch) { return static_cast<std::uint8_t>(((pitch % 12) + 12) % 12); }

}  // namespace

const ChordQualityRow& chord_quality(ChordQuality q) {
    assert(q < kChordQualityCount);
    // With asserts compiled out, a value outside the table falls back to row 0, the major triad.
    return kQualities[q < kChordQualityCount ? q : 0];
}

bool key_uses_flats(std::uint8_t mode, std::uint8_t tonic) {
    if (tonic > 11) return false;
    return mode == 1 ? kMinorFlats[tonic] : kMajorFlats[tonic];
}

std::string_view pitch_class_name(std::uint8_t mode, std::uint8_t tonic, std::uint8_t pc) {
    return key_uses_flats(mode, tonic) ? kFlatNames[pc % 12] : kSharpNames[pc % 12];
}

std::optional<MusicKey> parse_key_name(std::string_view text) {
    const std::string t = text::utf8_to_lower(text::utf8_trim(text));
    if (t.empty()) return std::nullopt;
    static constexpr int kLetter[7] = {9, 11, 0, 2, 4, 5, 7};
    const char first = t[0];
    if (first < 'a' || first > 'g') return std::nullopt;
    int tonic = kLetter[first - 'a'];
    std::string_view rest = std::string_view(t).substr(1);
    auto strip_all = [&](std::string_view piece) {
        while (rest.starts_with(piece)) rest.remove_prefix(piece.size());
    };
    if (rest.starts_with("#") || rest.starts_with("sharp")) {
        tonic += 1;
        strip_all("#");
        strip_all("sharp");
    } else if (rest.starts_with("flat") || (rest.starts_with("b") && !rest.starts_with("blues"))) {
        // Eleven up is one down modulo 12, and keeps the sum from going below zero: "Bb" gives 11
        // + 11 = 22, which ends as 10.
        tonic += 11;
        strip_all("flat");
        strip_all("b");
    }
    rest = text::utf8_trim(rest);
    // A lone "m" has to be the whole rest, so that "maj" and "mixolydian" read as major.
    const bool minor = rest == "m" || rest.starts_with("min") || rest.starts_with("aeolian") ||
                       rest.starts_with("dorian") || rest.starts_with("phrygian");
    return MusicKey{static_cast<std::uint8_t>(minor ? 1 : 0), static_cast<std::uint8_t>(tonic % 12)};
}

// The spelling follows the key tables and not the text a key was parsed from, so "F#" comes back
// as "Gb major".
std::string format_key_name(MusicKey key) {
    std::string out(pitch_class_name(key.mode, key.tonic, key.tonic));
    out += key.mode == 1 ? " minor" : " major";
    return out;
}

MusicKey transpose_key(MusicKey key, int semitones) {
    return MusicKey{key.mode, pc_of(static_cast<int>(key.tonic) + semitones % 12)};
}

std::array<std::uint8_t, 7> scale_degrees_packed(MusicKey key) {
    const int m = key.mode == 1 ? 1 : 0;
    // For minor, m = 1 lowers the third to 3, and the XOR turns 9 into 8 and 11 into 10: 0 2 3 5 7
    // 8 10, the natural minor scale.
    const int iv[7] = {0, 2, 4 - m, 5, 7, 9 ^ m, 11 ^ m};
    std::array<std::uint8_t, 7> out{};
    for (int i = 0; i < 7; ++i) out[i] = pc_of(key.tonic + iv[i]);
    return out;
}

bool pitch_class_in_key(MusicKey key, int pitch) {
    const std::uint8_t pc = pc_of(pitch);
    for (std::uint8_t d : scale_degrees_packed(key))
        if (d == pc) return true;
    return false;
}

bool pitch_class_in_key_melodic(MusicKey key, int pitch) {
    if (pitch_class_in_key(key, pitch)) return true;
    if (key.mode != 1) return false;
    const int rel = pc_of(pitch - key.tonic);
    return rel == 9 || rel == 11;
}

std::optional<std::uint8_t> scale_degree_of(std::uint8_t mode, std::uint8_t tonic, int pitch) {
    const auto degrees = scale_degrees_packed(MusicKey{mode, tonic});
    const std::uint8_t pc = pc_of(pitch);
    for (std::uint8_t i = 0; i < 7; ++i)
        if (degrees[i] == pc) return i;
    return std::nullopt;
}

std::vector<std::uint8_t> chord_pitch_classes(const ChordSpan& chord) {
    const ChordQualityRow& q = chord_quality(chord.quality);
    std::vector<std::uint8_t> out;
    for (std::uint8_t i = 0; i < q.tone_count; ++i) out.push_back(pc_of(chord.root + q.tones[i]));
    return out;
}

bool is_chord_tone(const ChordSpan& chord, int pitch) {
    const ChordQualityRow& q = chord_quality(chord.quality);
    const int rel = pc_of(pc_of(pitch) - chord.root);
    for (std::uint8_t i = 0; i < q.tone_count; ++i)
        if (q.tones[i] == rel) return true;
    return false;
}

std::string chord_symbol(const ChordSpan& chord, bool minor, std::uint8_t tonic) {
    const std::uint8_t mode = minor ? 1 : 0;
    const std::uint8_t root = chord.root % 12;
    std::string out(pitch_class_name(mode, tonic, root));
    out += chord_quality(chord.quality).suffix;
    const std::uint8_t b = chord.bass % 12;
    if (b != root) {
        const auto pcs = chord_pitch_classes(chord);
        if (std::find(pcs.begin(), pcs.end(), b) != pcs.end()) {
            out += '/';
            out += pitch_class_name(mode, tonic, b);
        }
    }
    return out;
}

const ChordSpan* chord_at_time(const std::vector<ChordSpan>& chords, double t) {
    // Both ends are shifted by the same millionth, so a time that rounding left just under a
    // chord's start already belongs to it and not to the one before. The pointer leads into the
    // vector and is good only while that is unchanged.
    for (const ChordSpan& c : chords)
        if (c.start - 0.000001 <= t && t < c.start + c.length - 0.000001) return &c;
    return nullptr;
}

// The search begins 8 beats before t, so a note held from earlier than that is not seen. Key 61
// held from 4 to 5 clashes with key 60 sounding from 3 to 5: they overlap by 1 beat at distance 1.
// A distance of 23 is too wide to count.
bool clashes_with_notes(const std::vector<TheoryNote>& sorted, double t, double length, int key) {
    if (!(length >= 0.5)) return false;
    auto it = std::lower_bound(sorted.begin(), sorted.end(), t - 8.0,
                               [](const TheoryNote& n, double v) { return n.start < v; });
    const double end = t + length;
    for (; it != sorted.end() && it->start < end; ++it) {
        if (!(it->length >= 0.2)) continue;
        const double overlap = std::min(it->start + it->length, end) - std::max(it->start, t);
        if (!(overlap >= 0.25)) continue;
        const int d = std::abs(static_cast<int>(it->key) - key);
        if ((d % 12 == 1 || d % 12 == 11) && d < 15) return true;
    }
    return false;
}

std::vector<TheoryNote> loop_theory_notes(const std::vector<ClipNoteView>& notes, double clip_start, double clip_len,
                                          double loop_len) {
    std::vector<TheoryNote> out;
    const double L = clip_len;
    const bool looping = loop_len >= 0.25 && loop_len < L;
    if (!looping) {
        for (const ClipNoteView& n : notes) {
            if (!(n.start < L)) continue;
            // fmin ignores a value that is not a number.
            const double len = std::max(std::fmin(n.length, L - n.start), 0.03);
            out.push_back(TheoryNote{clip_start + n.start, len, n.velocity, n.key});
        }
        return out;
    }
    // A loop repeats only up to the library's cap: a huge clip with a short
    // loop would otherwise unroll into billions of notes.
    const double limit = std::min(L, kMaxTheoryBeats);
    for (const ClipNoteView& n : notes) {
        if (!(n.start < loop_len)) continue;
        for (std::uint64_t k = 0;; ++k) {
            // Multiplying instead of adding up keeps rounding errors from growing over many
            // repeats. With a loop of 4 in a clip of 8, a note at 1 gives 1 and 5; its length is
            // cut at the clip's end, not at the loop point.
            const double r = n.start + static_cast<double>(k) * loop_len;
            if (!(r < limit)) break;
            out.push_back(TheoryNote{clip_start + r, std::fmin(n.length, L - r), n.velocity, n.key});
        }
    }
    return out;
}

}  // namespace tovu::music
