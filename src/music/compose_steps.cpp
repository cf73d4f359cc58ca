/*
 * Small helpers that turn one list into another: they order notes, filter and generate rhythms and
 * pitches, read short texts, and gather notes, labels and chords. No state is kept between calls.
 * The sorts rearrange the vector they are given, while the other functions build a new one. The
 * text splitters return views into the caller's text and kick_note_refs returns pointers into the
 * caller's notes, so that storage must outlive the result. The generators advance the ComposeRng
 * passed in, so the number and order of their draws decide what a given generator state yields.
 */
#include "music/compose_steps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "music/key_regions.h"
#include "music/keys.h"
#include "music/part_role.h"
#include "music/roman.h"
#include "text/text_case.h"
#include "text/utf8.h"
#include "platform/total_order.h"

namespace tovu::music {

namespace {

using platform::total_order_key;

// Truncation goes towards zero, so the sign of x is kept: 2.75 gives 0.75 and -0.25 gives -0.25.
double beat_remainder(double x) { return x - std::trunc(x); }

// Walks the text by code point, not by byte, so a separator may be a multi-byte character. `piece`
// marks where the current piece began; neighbouring separators leave no empty piece, so "a, b"
// split on commas and spaces gives "a" and "b".
template <class Pred>
std::vector<std::string_view> split_on(std::string_view text, Pred is_sep) {
    std::vector<std::string_view> out;
    std::size_t i = 0, piece = 0;
    while (i < text.size()) {
        std::size_t next = i;
        const char32_t cp = text::utf8_decode(text, next);
        // Steps at least one byte when the decoder does not advance, otherwise the loop would
        // never end.
        if (next <= i) next = i + 1;
        if (is_sep(cp)) {
            if (i > piece) out.push_back(text.substr(piece, i - piece));
            piece = next;
        }
        i = next;
    }
    // The last piece has no separator after it to flush it.
    if (text.size() > piece) out.push_back(text.substr(piece));
    return out;
}

}  // namespace

void sort_theory_notes_by_start(std::vector<TheoryNote>& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const TheoryNote& a, const TheoryNote& b) { return a.start < b.start; });
}

void sort_note_refs_by_start(std::vector<const TheoryNote*>& refs) {
    std::stable_sort(refs.begin(), refs.end(), [](const TheoryNote* a, const TheoryNote* b) { return a->start < b->start; });
}

void sort_theory_notes_by_start_then_key(std::vector<TheoryNote>& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const TheoryNote& a, const TheoryNote& b) {
        if (a.start != b.start) return a.start < b.start;
        return a.key < b.key;
    });
}

// Reorders the indices and leaves the notes alone; every index must be below notes.size(), as none
// is checked.
void sort_note_indices_by_start_then_key(std::vector<std::size_t>& indices, const std::vector<TheoryNote>& notes) {
    std::stable_sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
        if (notes[a].start != notes[b].start) return notes[a].start < notes[b].start;
        return notes[a].key < notes[b].key;
    });
}

// Compares integer keys instead of doubles, because a NaN start under plain < would break the
// strict ordering std::stable_sort requires.
void sort_clip_note_indices_by_start_then_key(std::vector<std::size_t>& indices, const std::vector<StartKey>& notes) {
    std::stable_sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
        const std::int64_t ka = total_order_key(notes[a].start), kb = total_order_key(notes[b].start);
        if (ka != kb) return ka < kb;
        return notes[a].key < notes[b].key;
    });
}

// One hit near .5 or .75 of a beat is enough to keep a pattern, so hits at 0 and 1.5 pass while
// hits at 0 and 1.25 do not. An empty pattern is dropped.
std::vector<RhythmPattern> keep_offbeat_patterns(const std::vector<RhythmPattern>& bank) {
    std::vector<RhythmPattern> out;
    for (const RhythmPattern& p : bank) {
        bool off = false;
        for (const RhythmHit& h : p) {
            const double r = beat_remainder(h.position);
            off = off || std::fabs(r - 0.5) < 0.01 || std::fabs(r - 0.75) < 0.01;
        }
        if (off) out.push_back(p);
    }
    return out;
}

std::vector<RhythmPattern> keep_onbeat_patterns(const std::vector<RhythmPattern>& bank) {
    std::vector<RhythmPattern> out;
    for (const RhythmPattern& p : bank) {
        std::size_t on = 0;
        for (const RhythmHit& h : p) on += std::fabs(beat_remainder(h.position)) < 0.01 ? 1 : 0;
        // Doubling the count avoids integer division: two on-beat hits of four pass, one of three
        // does not. An empty pattern passes, since 0 >= 0.
        if (2 * on >= p.size()) out.push_back(p);
    }
    return out;
}

std::vector<std::uint8_t> scale_keys_in_range(MusicKey key, std::uint8_t lo, std::uint8_t hi) {
    std::vector<std::uint8_t> out;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never get past a `hi`
    // of 255. A `lo` above `hi` gives an empty list.
    for (int k = lo; k <= hi; ++k)
        if (pitch_class_in_key(MusicKey{static_cast<std::uint8_t>(key.mode == 1 ? 1 : 0), key.tonic}, k))
            out.push_back(static_cast<std::uint8_t>(k));
    return out;
}

// Sets only the root and quality of a temporary span, so is_chord_tone can be reused without a
// chord that has a place in time.
std::vector<std::uint8_t> chord_keys_in_range(std::uint8_t root, ChordQuality quality, std::uint8_t lo, std::uint8_t hi) {
    ChordSpan c;
    c.root = root;
    c.quality = quality;
    std::vector<std::uint8_t> out;
    for (int k = lo; k <= hi; ++k)
        if (is_chord_tone(c, k)) out.push_back(static_cast<std::uint8_t>(k));
    return out;
}

// Lays hits on a grid of 0.25 steps from a up to but not including b. In each group of four, steps
// 0 and 2 sound, step 3 is silent and step 1 is left to the generator.
std::vector<GateHit> gate_hits(std::int64_t a, std::int64_t b, double density, ComposeRng& rng) {
    std::vector<GateHit> out;
    for (std::int64_t i = a; i < b; ++i) {
        // The remainder of a negative i is negative in C++; adding 4 and reducing again maps -1 to
        // 3, so the grid stays aligned below zero.
        const std::int64_t m = ((i % 4) + 4) % 4;
        if (m == 3) continue;
        bool hit = m % 2 == 0;
        // The generator is drawn from only here, so other steps do not shift its sequence. A
        // density of 0.5 sets the threshold at 0.7.
        if (m == 1) hit = rng.uniform() < 0.5 + 0.4 * density;
        if (hit) out.push_back(GateHit{static_cast<double>(i) * 0.25, 0.2, 0.75f});
    }
    return out;
}

std::vector<std::int32_t> random_melody_steps(std::size_t n, ComposeRng& rng) {
    std::vector<std::int32_t> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Two draws are spent on each step, even when the size is 0 and the sign has no effect.
        // The declarators run left to right, so x always takes the first draw.
        const double x = rng.uniform(), y = rng.uniform();
        // The limits are cumulative, giving bands of 0.14, 0.54, 0.20, 0.08 and 0.04 for sizes 0
        // to 4. With x = 0.7 and y = 0.6 the step is -2.
        const std::int32_t size = x < 0.14 ? 0 : x < 0.68 ? 1 : x < 0.88 ? 2 : x < 0.96 ? 3 : 4;
        out.push_back(y >= 0.5 ? -size : size);
    }
    return out;
}

std::vector<std::size_t> random_tone_indices(std::int32_t a, std::int32_t b, std::size_t n, ComposeRng& rng) {
    std::vector<std::size_t> out;
    // Returns before the modulo below could divide by zero, and without drawing from the
    // generator.
    if (n == 0) return out;
    for (std::int32_t i = a; i < b; ++i) out.push_back(static_cast<std::size_t>(rng.next() % n));
    return out;
}

// Hyphens do not separate here, so "lo-fi" stays one word, while a full stop splits "4.5" into "4"
// and "5".
std::vector<std::string_view> split_request_words(std::string_view text) {
    return split_on(text, [](char32_t c) {
        return text::is_unicode_space(c) || c == '(' || c == ')' || c == ',' || c == '.' || c == ':' || c == ';';
    });
}

// An arrow "->" is simply two separators in a row, so "C->G" gives "C" and "G". A slash is not a
// separator, which keeps "C/E" whole.
std::vector<std::string_view> split_chord_tokens(std::string_view text) {
    return split_on(text, [](char32_t c) {
        return text::is_unicode_space(c) || c == '-' || c == '>' || c == '|' || c == U'\u2013';
    });
}

// Only the first '=' of a piece divides it: "Key=a=b; x" gives the single pair "key" and "a=b".
// Keys are lower-cased, values keep their case, and repeated keys are all kept in order.
std::vector<std::pair<std::string, std::string>> parse_key_value_list(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t semi = text.find(';', from);
        if (semi == std::string_view::npos) semi = text.size();
        const std::string_view piece = text.substr(from, semi - from);
        const std::size_t eq = piece.find('=');
        if (eq != std::string_view::npos)
            out.emplace_back(text::utf8_to_lower(text::utf8_trim(piece.substr(0, eq))),
                             std::string(text::utf8_trim(piece.substr(eq + 1))));
        from = semi + 1;
    }
    return out;
}

// Every code point yields one entry, spaces included, so "x. X" gives four entries: true, false,
// false, true.
std::vector<bool> hit_mask_from_text(std::string_view text) {
    std::vector<bool> out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t next = i;
        const char32_t c = text::utf8_decode(text, next);
        out.push_back(c == 'x' || c == 'X');
        i = next > i ? next : i + 1;
    }
    return out;
}

// Pieces that are not plain decimal numbers are dropped whole: "3/4, +12 x7 -5" gives 3, 4 and 12.
std::vector<std::uint64_t> numbers_from_list_text(std::string_view text) {
    std::vector<std::uint64_t> out;
    std::size_t from = 0;
    // The extra pass at i == text.size() flushes the final piece.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ' && text[i] != ',' && text[i] != '/') continue;
        std::string_view piece = text::utf8_trim(text.substr(from, i - from));
        from = i + 1;
        if (piece.starts_with("+")) piece.remove_prefix(1);
        if (piece.empty()) continue;
        std::uint64_t v = 0;
        bool ok = true;
        for (char c : piece) {
            if (c < '0' || c > '9') {
                ok = false;
                break;
            }
            const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
            // Tests before multiplying, so v never wraps. After 1844674407370955161 a digit 5
            // still fits and gives UINT64_MAX, while a 6 rejects the piece.
            if (v > (UINT64_MAX - d) / 10) {
                ok = false;
                break;
            }
            v = v * 10 + d;
        }
        if (ok) out.push_back(v);
    }
    return out;
}

std::vector<std::pair<std::uint8_t, std::string>> hit_masks_as_text(const std::vector<DrumLane>& lanes) {
    std::vector<std::pair<std::uint8_t, std::string>> out;
    for (const DrumLane& l : lanes) {
        std::string s;
        for (bool h : l.hits) s += h ? 'x' : '.';
        out.emplace_back(l.key, std::move(s));
    }
    return out;
}

std::vector<std::string> key_value_strings(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<std::string> out;
    for (const auto& [k, v] : pairs) out.push_back(k + "=" + v);
    return out;
}

std::vector<TheoryNote> pitched_part_notes(const std::vector<PartNotes>& parts) {
    std::vector<TheoryNote> out;
    for (const PartNotes& p : parts)
        if (!p.drum) out.insert(out.end(), p.notes.begin(), p.notes.end());
    return out;
}

std::vector<TheoryNote> harmony_part_notes(const std::vector<PartNotes>& parts) {
    std::vector<TheoryNote> out;
    for (const PartNotes& p : parts) {
        if (p.drum) continue;
        // The role is guessed from the notes themselves.
        const std::string_view role = guess_part_role(p.notes, false);
        if (role == "chords" || role == "pad") out.insert(out.end(), p.notes.begin(), p.notes.end());
    }
    return out;
}

// Keys 35 and 36 are the two bass drums of the General MIDI percussion map.
std::vector<const TheoryNote*> kick_note_refs(const std::vector<TheoryNote>& notes) {
    std::vector<const TheoryNote*> out;
    for (const TheoryNote& n : notes)
        if (n.key == 35 || n.key == 36) out.push_back(&n);
    return out;
}

// Indices past the end are skipped, so the result can be shorter than `indices` and positions need
// not line up; a repeated index copies its note again.
std::vector<TheoryNote> notes_at_indices(const std::vector<std::size_t>& indices, const std::vector<TheoryNote>& notes) {
    std::vector<TheoryNote> out;
    for (std::size_t i : indices)
        if (i < notes.size()) out.push_back(notes[i]);
    return out;
}

std::vector<std::string> roman_labels_in_key_regions(const std::vector<ChordSpan>& chords,
                                                     const std::vector<KeyRegion>& regions, MusicKey fallback) {
    std::vector<std::string> out;
    for (const ChordSpan& c : chords) {
        // The key is looked up for each chord, so the same chord can get different labels on
        // either side of a key change. The fallback serves only an empty region list.
        const MusicKey k = regions.empty() ? fallback : key_at_time(regions, c.start);
        out.push_back(roman_numeral_label(c, k.mode == 1, k.tonic));
    }
    return out;
}

std::vector<ProgressionChord> progression_chords_over_slots(const std::vector<std::pair<std::uint8_t, ChordQuality>>& entries,
                                                            double slot, double total, std::int64_t a, std::int64_t b) {
    std::vector<ProgressionChord> out;
    if (entries.empty()) return out;
    for (std::int64_t i = a; i < b; ++i) {
        // Indexes by the absolute slot number, so a range that starts at slot 3 of a two-entry
        // progression begins with entry 1 and joins up with the range before it. Slots must not be
        // negative.
        const auto& e = entries[static_cast<std::size_t>(i) % entries.size()];
        ProgressionChord c;
        c.start = static_cast<double>(i) * slot;
        // Cuts the last chord at the total: with slot 2 and total 7, slot 3 starts at 6 and lasts
        // 1. `total` should lie beyond the start of slot b - 1 for lengths to stay positive.
        c.length = std::fmin(slot, total - c.start);
        c.second_start = c.start;
        c.second_length = c.length;
        c.quality = e.second;
        c.root = e.first;
        c.second_root = e.first;
        out.push_back(c);
    }
    return out;
}

std::vector<ProgressionChord> chord_readings_to_chords(const std::vector<ChordSpan>& readings) {
    std::vector<ProgressionChord> out;
    for (const ChordSpan& r : readings) {
        ProgressionChord c;
        c.start = r.start;
        c.length = r.length;
        c.second_start = r.start;
        c.second_length = r.length;
        c.quality = r.quality;
        c.root = r.root;
        c.second_root = r.root;
        out.push_back(c);
    }
    return out;
}

}  // namespace tovu::music
