/*
 * Places harmony, tempo and border notes on the beat grid. A section's key and progression come
 * from the harmony code and become timed chord spans, whose last chord may be changed to lead
 * onward or to close the song. The key searches share one nearest-match loop, and the note helpers
 * return new lists or indices and leave their input as it is. Bars are four beats long throughout,
 * and random choices are hashes of the song's seed, so the same song gives the same result.
 */
#include "song/song_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "assist/song_feel.h"
#include "music/genre_tables.h"
#include "music/roman.h"
#include "seqhelp/section_plan_steps.h"
#include "song/arranger_steps.h"
#include "song/song_harmony.h"
#include "song/song_movements.h"
#include "song/song_steps.h"

namespace tovu::song {

namespace {

// Both ends are included, and an empty range (a above b) gives nothing. The strict comparison
// keeps the first match, so of two keys equally far from the reference the lower one wins.
template <class Test>
std::optional<int> nearest_in(int a, int b, int reference, Test test) {
    std::optional<int> best;
    for (int k = a; k <= b; ++k)
        if (test(k) && (!best || std::abs(k - reference) < std::abs(*best - reference))) best = k;
    return best;
}

}  // namespace

std::vector<std::pair<std::uint8_t, music::ChordQuality>> parse_chord_list(std::string_view text, std::uint8_t mode,
                                                                          std::uint8_t tonic) {
    std::vector<std::pair<std::uint8_t, music::ChordQuality>> out;
    for (const music::RomanChord& c : music::parse_roman_chords(text, mode, tonic)) out.emplace_back(c.root, c.quality);
    return out;
}

// An index past the last section, or a progression that yields no chords, returns the key with no
// spans, so callers must expect an empty list.
SectionChords chord_spans_of_section(const music::GeneratedSong& song, std::size_t i, double rate) {
    SectionChords out;
    std::tie(out.mode, out.tonic) = section_key(song, i);
    if (i >= song.sections.size()) return out;
    const auto chords = parse_chord_list(section_progression(song, i), out.mode, out.tonic);
    if (chords.empty()) return out;
    const double L = song.sections[i].bars * 4.0;
    // The rate is chords per bar: 1 gives slots of 4 beats, 4 gives one beat, 0.25 gives four
    // bars. A NaN rate counts as 1, since clamp would let it through. Eight bars at rate 1 make 8
    // slots.
    const double slot = 4.0 / std::clamp(std::isnan(rate) ? 1.0 : rate, 0.25, 4.0);
    const std::size_t n = static_cast<std::size_t>(std::ceil(L / slot));
    for (const music::ProgressionChord& c : tile_pattern(chords, 0, static_cast<std::int64_t>(n), slot, L)) {
        music::ChordSpan s;
        s.start = c.start;
        s.length = c.length;
        s.root = c.root;
        s.quality = c.quality;
        s.bass = s.root;
        out.spans.push_back(s);
    }
    // The last chord is replaced so that a section leads on: before a chorus it becomes the major
    // chord on the fifth, in C a G, and at the song's end the tonic chord. A section with a single
    // slot keeps its chord, since replacing it would leave nothing of the progression.
    if (n > 1 && song.harmony.variety >= 0.3) {
        const bool next_chorus = i + 1 < song.sections.size() && music::is_chorus_name(song.sections[i + 1].name);
        if (next_chorus && !music::is_chorus_name(song.sections[i].name)) {
            out.spans.back().root = static_cast<std::uint8_t>((out.tonic + 7) % 12);
            out.spans.back().quality = 0;
        } else if (i + 1 == song.sections.size()) {
            out.spans.back().root = out.tonic;
            out.spans.back().quality = out.mode == 1 ? 1 : 0;
        }
        // The bass was set from the old root, so it has to follow the new one.
        out.spans.back().bass = out.spans.back().root;
    }
    return out;
}

// Steps up from low - 2 to the first key of the class; the doubled modulo keeps this right below
// zero. For class 0 with low 60, high 72 and reference 66, the keys 60 and 72 are equally near and
// 60 is returned.
std::optional<int> nearest_key_in_register(int pc, int low, int high, int reference) {
    int from = low - 2;
    while (((from % 12) + 12) % 12 != ((pc % 12) + 12) % 12) ++from;
    return nearest_in(std::max(from, 0), 127, reference,
                      [&](int k) { return k % 12 == pc % 12 && k >= low - 2 && k <= high + 2; });
}

// Unlike the register search this has no margin of two keys: the bounds hold exactly, cut to
// 0..127. A range under an octave may hold no match.
std::optional<int> nearest_key_in_range(int pc, int a, int b, int reference) {
    return nearest_in(std::max(a, 0), std::min(b, 127), reference, [&](int k) { return k % 12 == pc % 12; });
}

// The classes must already be reduced to 0..11, because they are compared with k % 12 as they
// stand.
std::optional<int> nearest_chord_key_in_range(const std::vector<int>& classes, int a, int b, int reference) {
    return nearest_in(std::max(a, 0), std::min(b, 127), reference, [&](int k) {
        return std::find(classes.begin(), classes.end(), k % 12) != classes.end();
    });
}

std::vector<std::pair<double, double>> tempo_map_from_movements(const music::GeneratedSong& song) {
    std::vector<std::pair<double, double>> out;
    const std::vector<music::Movement> ms = plan_movements(song);
    if (ms.size() < 2) return out;
    double at = 0;
    const std::vector<double> starts = seqhelp::section_start_beats(song.sections, at);
    // A first tempo within half a bpm of the song's own adds no point at beat 0.
    if (std::fabs(ms[0].tempo - song.tempo) > 0.5) out.emplace_back(0, ms[0].tempo);
    for (std::size_t j = 1; j < ms.size(); ++j) {
        const std::size_t s = static_cast<std::size_t>(ms[j].first);
        const double h = s < starts.size() ? starts[s] : at;
        const double f = ms[j - 1].tempo, g = ms[j].tempo;
        if ((ms[j].transition == "rit" || ms[j].transition == "accel") && s >= 1) {
            const double t = song.sections[s - 1].bars;
            const double u = t <= 7 ? std::max(2 * t, 2.0) : 8.0;
            // The ramp is no longer than the section before the border, so its points can't reach
            // back past the start of that section and the map stays in time order.
            const double r = std::min(u, 4 * t);
            const int m = static_cast<int>(std::floor(r));
            for (int k = 1; k < m; ++k) {
                const double x = static_cast<double>(k) / m;
                // Eases in and out with one point per beat, rounded to tenths. From 120 to 90 over
                // 8 beats, the second point is 115.3 and the fourth 105. The point at the border
                // itself then sets the new tempo exactly.
                out.emplace_back(h - r + k, std::round((f + (g - f) * x * x * (3 - 2 * x)) * 10) / 10);
            }
        }
        out.emplace_back(h, g);
    }
    return out;
}

// The returned indices refer to notes in its given order. Distance is measured from a group's
// first note, not its latest: starts at 0, 0.02 and 0.04 give a pair and a lone note, which is
// dropped.
std::vector<std::vector<std::size_t>> chord_groups(const std::vector<music::TheoryNote>& notes) {
    std::vector<std::size_t> idx(notes.size());
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    order_notes_by_time(idx, notes);
    std::vector<std::vector<std::size_t>> groups, out;
    for (std::size_t i : idx) {
        if (groups.empty() || std::fabs(notes[i].start - notes[groups.back().front()].start) >= 0.03) groups.push_back({});
        groups.back().push_back(i);
    }
    for (auto& g : groups)
        if (g.size() >= 2) out.push_back(std::move(g));
    return out;
}

// Clears the bar of lead notes that start in it and shortens one that rings into it: for bar 2, a
// note at beat 7 of length 2 becomes 1 long. Run notes carry song beats, not beats within the bar.
// They are appended after the lead, so the result isn't sorted by time.
std::vector<music::TheoryNote> splice_lead_run(const std::vector<music::TheoryNote>& lead, std::uint32_t bar,
                                               const std::vector<music::TheoryNote>& run, double cutoff) {
    const double from = 4.0 * bar, to = from + 4.0;
    std::vector<music::TheoryNote> out;
    for (music::TheoryNote n : lead) {
        if (n.start >= from && n.start < to) continue;
        if (n.start < from && n.start + n.length > from) n.length = std::max(from - n.start, 0.05);
        out.push_back(n);
    }
    const double end = std::min(to, cutoff);
    for (music::TheoryNote n : run) {
        if (!(n.start < cutoff)) continue;
        // The floor of 0.05 keeps a note audible even when almost no room is left before the end.
        n.length = std::max(std::min(n.length, end - n.start), 0.05);
        out.push_back(n);
    }
    return out;
}

// Decides whether bass note n should lead into note n + 1. The checks on spacing, length and leap
// come first, so the feeling arc is worked out just for pairs that qualify.
ApproachDecision bass_approach(const music::GeneratedSong& song, std::uint64_t part, std::size_t section,
                               const ApproachSettings& st, const std::vector<music::TheoryNote>& bass, std::size_t n) {
    ApproachDecision d;
    if (n + 1 >= bass.size()) return d;
    const music::TheoryNote& a = bass[n];
    const music::TheoryNote& b = bass[n + 1];
    if (b.start - a.start < 0.2) return d;
    const bool considered = std::fabs(b.start - (a.start + a.length)) <= 0.35 && st.count > 0 && a.key != b.key &&
                            a.length >= st.min_length && std::abs(a.key - b.key) <= st.max_leap;
    if (!considered) return d;
    const std::vector<assist::SectionFeel> feels = assist::emotion_arc_of_song(song);
    // Arousal scales the chance, from 0.75 times at 0 to 1.25 times at 1; a section without a
    // feeling leaves it as set.
    const double f = section < feels.size() ? 0.75 + 0.5 * feels[section].arousal : 1.0;
    const double chance = st.probability * f;
    std::uint64_t s = 0;
    if (section < song.sections.size())
        for (unsigned char c : song.sections[section].name) s = s * 31 + c;
    // The note index, a 24-bit hash of the section name and the part number sit in separate bit
    // ranges as long as n stays below 65536, so each combination gives its own input to the mixing
    // below.
    std::uint64_t h = song.seed ^ ((static_cast<std::uint64_t>(n) | part << 40 | (s & 0xFFFFFF) << 16) * 0x9E3779B97F4A7C15ULL);
    h = ((h >> 33) ^ h ^ 0x511DE5ULL) * 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    const double r = static_cast<double>((h >> 11) ^ (h >> 44)) * (1.0 / 9007199254740992.0);
    // The right side works out to r itself, which lies in 0..1. A chance of 0 therefore gives no
    // approach and one above 1 a certain one.
    d.approach = chance > (r * 2 - 1) * 0.5 + 0.5;
    d.choice = static_cast<std::uint32_t>(h >> 52);
    return d;
}

}  // namespace tovu::song
