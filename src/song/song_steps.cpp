/*
 * Shapes lists of notes, parts and texts without keeping state between calls: a function either
 * returns a new list or edits the one it is given. The pitch searches walk over candidate MIDI
 * keys and replace the best only for a strictly better one, so a tie goes to the lower key. The
 * orderings sort lists of indices and leave the parts or notes where they are, so each index must
 * be valid in the list passed with it. Functions that pair two lists stop at the end of the
 * shorter one.
 */
#include "song/song_steps.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "music/keys.h"
#include "music/roman.h"
#include "text/text_case.h"
#include "text/utf8.h"
#include "platform/total_order.h"

namespace tovu::song {

namespace {

// Accepts a full MIDI key as well as a pitch class, since only the distance above the tonic modulo
// 12 counts. The second modulo keeps that distance in 0..11 when the key lies below the tonic:
// pitch class 8 with tonic 9 gives -1, then 11. A nonzero mode counts as minor and takes the
// raised sixth and seventh (9 and 11) besides the natural ones (8 and 10), so that example passes
// in minor.
bool song_steps_in_key(int pc, music::MusicKey k) {
    const int d = ((pc - k.tonic) % 12 + 12) % 12;
    if (d == 0 || d == 2 || d == 5 || d == 7) return true;
    if (k.mode == 0) return d == 4 || d == 9 || d == 11;
    return d == 3 || d == 8 || d == 10 || d == 9 || d == 11;
}

// Octaves are ignored: the distance above the root is reduced to 0..11 before it is compared with
// the tones of the quality's row.
bool song_steps_chord_tone(int pc, const music::ChordSpan& c) {
    const auto& row = music::chord_quality(c.quality);
    const int d = ((pc - c.root) % 12 + 12) % 12;
    for (std::uint8_t k = 0; k < row.tone_count; ++k)
        if (row.tones[k] == d) return true;
    return false;
}

// Gives the sort rank for order_parts_by_energy, where the lower rank leads. A role above 5 is
// ranked as chords, which keeps the table index in range. The high table applies from 0.5 upwards:
// role 2 has rank 1 there but rank 3 below it.
int layer_rank(music::PartRole r, double v) {
    if (r > 5) r = music::kRoleChords;
    static constexpr int kHigh[6] = {0, 3, 1, 6, 4, 2};
    static constexpr int kLow[6] = {0, 1, 3, 6, 2, 5};
    return v >= 0.5 ? kHigh[r] : kLow[r];
}

// Finds the last scale entry not above the key, which is the nearest one below only if the scale
// is ascending. With 60, 62, 64 a key of 63 gives index 1; a key below the whole scale gives 0.
int scale_index(const std::vector<std::uint8_t>& scale, int key) {
    int idx = 0;
    for (std::size_t i = 0; i < scale.size(); ++i)
        if (scale[i] <= key) idx = static_cast<int>(i);
    return idx;
}

// Merges note i into the one before it, so i must be at least 1. The earlier note is stretched to
// the end of the absorbed one, across any gap, and the maximum keeps it from shrinking when the
// absorbed note ends sooner. A note at 0 of length 1 followed by one at 1 of length 0.2 becomes
// 1.2 long. Later indices move down by one.
void absorb(std::vector<music::TheoryNote>& line, std::size_t i) {
    music::TheoryNote& before = line[i - 1];
    before.length = std::max(before.length, line[i].start + line[i].length - before.start);
    line.erase(line.begin() + static_cast<std::ptrdiff_t>(i));
}

using platform::total_order_key;

}  // namespace

// Searches outward from distance lo to hi and tries the lower key first at each distance. From 61,
// with a C major triad in C major and lo at 0, it rejects 61 and returns 60 at distance 1. A lo of
// 1 leaves the key itself out. Nothing is returned when no key in reach is both a chord tone and
// in the key.
std::optional<std::uint8_t> nearest_chord_tone_in_key(std::uint8_t key, const music::ChordSpan& chord, music::MusicKey in,
                                                      int lo, int hi) {
    for (int d = lo; d <= hi; ++d)
        for (int k : {key - d, key + d})
            if (k >= 0 && k <= 127 && song_steps_chord_tone(k, chord) && song_steps_in_key(k, in)) return static_cast<std::uint8_t>(k);
    return std::nullopt;
}

std::vector<std::uint8_t> nearest_keys_for_pitch_classes(const std::vector<std::uint8_t>& classes, std::uint8_t low,
                                                         std::uint8_t high, double target) {
    // The search may go four keys above the register, but not past key 120.
    const int u = std::min(std::min(high + 4, 255), 120);
    std::vector<std::uint8_t> out;
    // NaN is replaced before the conversion below, because clamp passes it through and turning NaN
    // into an int is undefined. The fraction is then dropped: for class 0 between 55 and 75, a
    // target of 66.9 counts as 66, which is equally far from 60 and 72, so 60 wins.
    const double xc = std::isnan(target) ? 0.0 : std::clamp(target, 0.0, 255.0);
    const int x = static_cast<int>(xc);
    for (std::uint8_t pc : classes) {
        int best = -1;
        if (low <= u)
            for (int k = low; k <= u; ++k)
                if (k % 12 == pc % 12 && (best < 0 || std::abs(k - x) < std::abs(best - x))) best = k;
        // A class with no key in the range still yields an entry, key 60, so the result stays
        // parallel to the classes.
        out.push_back(static_cast<std::uint8_t>(best < 0 ? 60 : best));
    }
    return out;
}

// Places each class by itself, at the key nearest to whichever reference it can come closest to,
// so a tone shared with the references stays where it was. With references 60, 64, 67 and register
// 55 to 72, class 9 can take 57 or 69; the distances are 3, 5 and 2, so 67 becomes the anchor and
// 69 is chosen.
std::vector<std::uint8_t> place_pitch_classes_near(const std::vector<std::uint8_t>& classes, std::uint8_t low,
                                                   std::uint8_t high, const std::vector<std::uint8_t>& references) {
    std::vector<std::uint8_t> out;
    // The register is widened by five keys on both sides, within 0 and 120.
    const int from = std::max(low - 5, 0);
    const int to = std::min(std::min(high + 5, 255), 120);
    for (std::uint8_t pc : classes) {
        std::vector<int> cand;
        for (int k = from; k <= to; ++k)
            if (k % 12 == pc % 12) cand.push_back(k);
        if (cand.empty()) {
            out.push_back(low);
            continue;
        }
        auto nearest = [&](int anchor) {
            int best = cand[0];
            for (int k : cand)
                if (std::abs(k - anchor) < std::abs(best - anchor)) best = k;
            return best;
        };
        // Without references the middle of the register is the anchor.
        int anchor = std::clamp((low + high) / 2, 0, 127);
        if (!references.empty()) {
            int best_dist = std::numeric_limits<int>::max();
            for (std::uint8_t r : references) {
                const int dist = std::abs(nearest(r) - r);
                if (dist < best_dist) best_dist = dist, anchor = r;
            }
        }
        out.push_back(static_cast<std::uint8_t>(nearest(anchor)));
    }
    return out;
}

// Mirrors by scale steps, not semitones, and changes only the key of a note. In 60, 62, 64, 65, 67
// with axis 64 (index 2), key 67 (index 4) moves to index 0, key 60. A key between two scale
// entries counts as the lower one, and a mirror image beyond the scale stops at its first or last
// entry. An empty scale leaves the notes as they are.
std::vector<music::TheoryNote> invert_keys_in_scale(const std::vector<music::TheoryNote>& notes,
                                                    const std::vector<std::uint8_t>& scale, std::uint8_t axis) {
    std::vector<music::TheoryNote> out;
    if (scale.empty()) return notes;
    const int a = scale_index(scale, axis);
    for (music::TheoryNote n : notes) {
        const int idx = std::clamp(2 * a - scale_index(scale, n.key), 0, static_cast<int>(scale.size()) - 1);
        n.key = scale[static_cast<std::size_t>(idx)];
        out.push_back(n);
    }
    return out;
}

// Chooses greedily, lowest tone first, so an earlier tone can take a key that a later one wanted.
// An inverted register returns the tones sorted but not voiced.
std::vector<std::uint8_t> voice_chord_near(const std::vector<std::uint8_t>& tones, std::uint8_t low, std::uint8_t high,
                                           const std::vector<std::uint8_t>& previous, double centre) {
    std::vector<std::uint8_t> sorted = tones;
    std::sort(sorted.begin(), sorted.end());
    if (high < low) return sorted;
    std::vector<std::uint8_t> chosen;
    for (std::uint8_t t : sorted) {
        std::optional<int> pick;
        double best = 0;
        for (int k = low; k <= high; ++k) {
            // A key already taken is passed over, which sends a doubled tone to another octave.
            if (k % 12 != t % 12 || std::find(chosen.begin(), chosen.end(), k) != chosen.end()) continue;
            double near = std::numeric_limits<double>::max();
            for (std::uint8_t p : previous) near = std::min(near, static_cast<double>(std::abs(p - k)));
            // Distance to the nearest previous key dominates, and the pull to the centre is a
            // light addition. With previous keys 60, 64, 67 and centre 60, tone class 9 costs 3 +
            // 0.36 at 57 but 2 + 1.08 at 69, so 69 wins.
            const double cost = near + 0.12 * std::fabs(k - centre);
            if (!pick || cost < best) pick = k, best = cost;
        }
        // A tone with no free key in the register is kept at its own value, so the chord keeps its
        // number of tones.
        chosen.push_back(static_cast<std::uint8_t>(pick.value_or(t)));
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

// Works in three passes that need the notes sorted by start, because absorb merges into the
// preceding entry. The result may still miss n: splitting stops when no note is long enough, and a
// small surplus is allowed.
void fit_line_to_syllables(std::vector<music::TheoryNote>& line, std::uint32_t n) {
    if (n == 0 || line.empty()) return;
    std::stable_sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    // The first note has nothing before it and is kept however short it is. After a merge the
    // index stays put, since the next note has moved into its place.
    for (std::size_t i = 1; i < line.size();) {
        if (line[i].length < 0.24) absorb(line, i);
        else ++i;
    }
    while (line.size() < n) {
        // Notes of length 1 or more are split first; those of 0.5 or more get their turn only when
        // no such note is left. The thresholds sit slightly low so that rounding errors do not
        // exclude a note of exactly that length.
        const bool whole = std::any_of(line.begin(), line.end(), [](const auto& x) { return x.length >= 0.999999999; });
        const double threshold = whole ? 0.999999999 : 0.499999999;
        std::optional<std::size_t> longest;
        for (std::size_t i = 0; i < line.size(); ++i)
            if (line[i].length >= threshold && (!longest || line[i].length >= line[*longest].length)) longest = i;
        if (!longest) break;
        music::TheoryNote& note = line[*longest];
        // The first half is rounded to a multiple of 0.25 and the second takes the remainder, so
        // the total length is unchanged: 1.25 splits into 0.75 and 0.5. Both halves keep the
        // pitch.
        const double first = std::max(std::round(2 * note.length) * 0.25, 0.25);
        music::TheoryNote rest = note;
        rest.start = note.start + first;
        rest.length = note.length - first;
        note.length = first;
        line.insert(line.begin() + static_cast<std::ptrdiff_t>(*longest) + 1, rest);
    }
    // For 5 syllables the limit is 7, and merging starts only above 8 notes. The search begins at
    // index 1 because the shortest note is absorbed into the one before it.
    const std::size_t limit = static_cast<std::size_t>(std::ceil(1.3 * n));
    while (line.size() > limit + 1 && line.size() > 1) {
        std::size_t shortest = 1;
        for (std::size_t i = 2; i < line.size(); ++i)
            if (line[i].length < line[shortest].length) shortest = i;
        absorb(line, shortest);
    }
}

// Spreads the words evenly by index: two words over four places give the first twice, then the
// second twice, and four words over two places give the first and third. A count of 0 is treated
// as 1.
std::vector<std::string> stretch_word_list(const std::vector<std::string>& words, std::size_t n) {
    std::vector<std::string> out;
    if (words.empty()) return out;
    if (n == 0) n = 1;
    const std::size_t m = words.size();
    for (std::size_t i = 0; i < n; ++i) out.push_back(words[std::min(i * m / n, m - 1)]);
    return out;
}

// Pieces that are empty after trimming are dropped, so longer runs of line feeds add no blank
// paragraphs.
std::vector<std::string> split_paragraphs(std::string_view text) {
    std::vector<std::string> out;
    std::size_t p = 0;
    while (p <= text.size()) {
        std::size_t e = text.find("\n\n", p);
        if (e == std::string_view::npos) e = text.size();
        std::string_view piece = text.substr(p, e - p);
        // Trim Unicode white space at both ends.
        std::size_t b = 0;
        while (b < piece.size()) {
            std::size_t n = b;
            if (!text::is_unicode_space(text::utf8_decode(piece, n))) break;
            b = n;
        }
        piece.remove_prefix(b);
        while (!piece.empty()) {
            // Steps back over UTF-8 continuation bytes to the start of the last character, so a
            // multi-byte space is decoded and removed whole.
            std::size_t start = piece.size() - 1;
            while (start > 0 && (static_cast<unsigned char>(piece[start]) & 0xC0) == 0x80) --start;
            std::size_t n = start;
            if (!text::is_unicode_space(text::utf8_decode(piece, n))) break;
            piece.remove_suffix(piece.size() - start);
        }
        if (!piece.empty()) out.emplace_back(piece);
        if (e == text.size()) break;
        p = e + 2;
    }
    return out;
}

// Every span yields a text, empty if no clip starts in it, which keeps the result parallel to the
// sections. The small tolerance admits a clip whose start was rounded just below the section's,
// while a clip exactly at the end is left out.
std::vector<std::string> section_lyric_texts(const std::vector<std::pair<double, double>>& spans,
                                             const std::vector<std::pair<double, std::string>>& clips) {
    std::vector<std::string> out;
    for (const auto& [start, end] : spans) {
        std::string text;
        // A flag rather than a test for empty text, so that a first clip with an empty lyric still
        // gets its line feed.
        bool first = true;
        for (const auto& [s, lyric] : clips)
            if (start - 0.000001 <= s && s < end) {
                if (!first) text += '\n';
                text += lyric;
                first = false;
            }
        out.push_back(std::move(text));
    }
    return out;
}

std::vector<std::string> movement_lines(const std::vector<music::Movement>& movements,
                                        const std::vector<double>& section_starts) {
    std::vector<std::string> out;
    for (const music::Movement& m : movements) {
        const double b = m.first < section_starts.size() ? section_starts[m.first] : 0.0;
        // Four beats make a bar and bars are counted from 1 in the text, so a start of 32 reads as
        // bar 9. A movement whose first section is out of range reads as bar 1.
        const double bar = std::clamp(std::round(b / 4.0), 0.0, 4294967295.0);
        char buf[96];
        std::snprintf(buf, sizeof buf, ", %.0f bpm, from bar %.0f)", m.tempo, bar + 1);
        out.push_back(m.line + " (" + m.role + buf);
    }
    return out;
}

// Passes on only the key and the chord entries, under the short names, and drops the others. Order
// and duplicates are kept.
std::vector<std::pair<std::string, std::string>> plan_overrides(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [k, v] : pairs) {
        if (k == "key" || k == "prog") out.emplace_back(k, v);
        else if (k == "progression") out.emplace_back("prog", v);
        else if (k == "chorus_progression") out.emplace_back("chorus", v);
    }
    return out;
}

// The words are views into the text, which must outlive them. A hyphen belongs to a word, so
// "verse-2, chorus" gives "verse-2" and "chorus".
std::vector<std::string_view> form_words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0, start = 0;
    bool in = false;
    while (i < text.size()) {
        std::size_t n = i;
        const char32_t cp = text::utf8_decode(text, n);
        // isalnum is asked only about ASCII, as larger values can fall outside the range it is
        // defined for.
        const bool word = cp == U'-' || (cp < 0x80 ? std::isalnum(static_cast<int>(cp)) != 0 : (text::is_unicode_alphabetic(cp) || text::is_unicode_numeric(cp)));
        if (word && !in) start = i, in = true;
        if (!word && in) out.push_back(text.substr(start, i - start)), in = false;
        // Moves on at least one byte even if decoding did not advance, so the loop ends.
        i = n > i ? n : i + 1;
    }
    if (in) out.push_back(text.substr(start));
    return out;
}

void movement_names(std::vector<std::string>& lines, const std::vector<music::Movement>& movements) {
    for (const music::Movement& m : movements)
        if (!m.line.starts_with("main movement")) lines.push_back(m.line);
}

// Only mode 1 is passed on as minor.
std::string roman_numeral_label_4_beats(std::uint8_t root, music::ChordQuality quality, music::MusicKey key) {
    music::ChordSpan span;
    span.start = 0;
    span.length = 4;
    span.root = root;
    span.quality = quality;
    return music::roman_numeral_label(span, key.mode == 1, key.tonic);
}

std::vector<std::string> roman_labels(const std::vector<std::pair<std::uint8_t, music::ChordQuality>>& chords,
                                      music::MusicKey key) {
    std::vector<std::string> out;
    for (const auto& [root, quality] : chords) out.push_back(roman_numeral_label_4_beats(root, quality, key));
    return out;
}

std::vector<std::string> section_value_lines(const std::vector<music::SongSection>& sections,
                                             const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < std::min(sections.size(), texts.size()); ++i)
        out.push_back(sections[i].name + " = " + texts[i]);
    return out;
}

std::vector<std::string> entry_lines(const std::vector<std::pair<std::string, std::string>>& entries, std::size_t n) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < std::min(n, entries.size()); ++i)
        out.push_back(entries[i].first + " (" + entries[i].second + ")");
    return out;
}

void order_parts_by_energy(std::vector<std::size_t>& idx, const std::vector<music::PartRole>& roles, double v) {
    // Within one role the lower part index leads, whatever order came in.
    std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
        // The index as tie-breaker makes the result independent of the incoming order.
        const int ra = layer_rank(roles[a], v), rb = layer_rank(roles[b], v);
        return ra != rb ? ra < rb : a < b;
    });
}

// Roles come out in the order 4, 1, 3, 0, 2, 5, and a role above 5 shares the rank of role 1.
// Unlike order_parts_by_energy, parts of equal rank keep their incoming order.
void order_parts_by_layer(std::vector<std::size_t>& idx, const std::vector<music::PartRole>& roles) {
    static constexpr int kRank[6] = {3, 1, 4, 2, 0, 5};
    auto rank = [&](std::size_t i) { return roles[i] < 6 ? kRank[roles[i]] : kRank[1]; };
    std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
}

void order_notes_by_key(std::vector<std::size_t>& idx, const std::vector<music::TheoryNote>& notes) {
    std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return notes[a].key < notes[b].key; });
}

void order_notes_by_time(std::vector<std::size_t>& idx, const std::vector<music::TheoryNote>& notes) {
    std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
        // Starts are compared through total_order_key because a NaN under plain < would break the
        // ordering the sort relies on. Notes that start together are ordered from low to high.
        const auto ka = total_order_key(notes[a].start), kb = total_order_key(notes[b].start);
        if (ka != kb) return ka < kb;
        return notes[a].key < notes[b].key;
    });
}

// Degrees count from 0, so 0, 4, 5, 3 in major give I, V, vi, IV. Each degree yields an entry,
// which keeps the result parallel to the input.
std::vector<std::string> roman_numeral_table(const std::vector<std::uint8_t>& degrees, bool minor) {
    static constexpr const char* kMajor[] = {"I", "ii", "iii", "IV", "V", "vi", "vii°"};
    static constexpr const char* kMinor[] = {"i", "ii°", "III", "iv", "v", "VI", "VII"};
    std::vector<std::string> out;
    // A degree beyond the scale names nothing: it has no numeral.
    for (std::uint8_t d : degrees) out.emplace_back(d < 7 ? (minor ? kMinor : kMajor)[d] : "");
    return out;
}

std::string analysed_section_list(const SungAnalysis& a) {
    std::string out;
    for (std::size_t i = 0; i < std::min(a.labels.size(), a.sections.size()); ++i)
        out += (i ? ", " : "") + a.labels[i] + " " + std::to_string(a.sections[i].bars);
    return out;
}

// Only the numbers pass through fixed buffers; the chord texts and section list are appended as
// strings and can be of any length. Confidence is a fraction, so 0.82 reads as 82%.
std::string analysis_summary_line(const SungAnalysis& a) {
    char head[128];
    std::snprintf(head, sizeof head, "%.0f bpm%s, ", a.tempo, a.heard ? " (heard)" : "");
    char sure[64];
    std::snprintf(sure, sizeof sure, " (%.0f%% sure), %zu notes", a.confidence * 100, a.notes);
    std::string tuning;
    // Tuning is mentioned from 15 cents either way, with its sign: -20 reads as "sung -20 cents
    // off A440".
    if (std::fabs(a.tuning_cents) >= 15) {
        char buf[64];
        std::snprintf(buf, sizeof buf, ", sung %+.0f cents off A440", a.tuning_cents);
        tuning = buf;
    }
    return std::string(head) + music::format_key_name(a.key) + sure + tuning + ", chords " +
           (a.chords.empty() ? "free" : a.chords) + (a.chorus_chords.empty() ? "" : " (chorus " + a.chorus_chords + ")") +
           "; " + analysed_section_list(a);
}

}  // namespace tovu::song
