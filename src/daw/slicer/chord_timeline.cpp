/*
 * Makes harmony timelines, from a song's notes or from a flat list of numbers, and reads them to
 * correct a slice's pitch or to print them. chord_tune_offset finds the span at a beat through
 * find_chord_span, picks the pitch classes allowed there and measures the distance to the nearest
 * target. The functions share no state. Spans are expected in ascending order of start, which the
 * search relies on where two overlap.
 */
#include "daw/slicer/chord_timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "daw/analysis/chop_tuning.h"
#include "daw/analysis/sounding_harmony.h"
#include "daw/slicer/slicer_selections.h"
#include "music/key_detect.h"
#include "music/key_regions.h"

namespace tovu::daw {

namespace {

constexpr const char* kSharps[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr const char* kFlats[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

// Quality 1 gives natural minor, anything else major, so a caller must rule out "no key" first.
// The list starts at the root and may wrap: D major gives 2 4 6 7 9 11 1, not ascending order.
std::vector<std::uint8_t> key_classes(std::uint8_t quality, std::uint8_t root) {
    static constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
    std::vector<std::uint8_t> out;
    for (int step : quality == 1 ? kMinor : kMajor) out.push_back(static_cast<std::uint8_t>((root + step) % 12));
    return out;
}

}  // namespace

// Searches from the back, because just before a boundary both spans match: with a change at beat
// 4, beat 3.9999999999 gets the later one. The result points into the caller's timeline; a beat in
// a gap gives null.
const SlicerChordSpan* find_chord_span(std::span<const SlicerChordSpan> timeline, double beat) {
    // A beat a hair before a boundary already belongs to the later span, so
    // a note placed on a chord change by rounding is tuned to the new chord.
    for (auto it = timeline.rbegin(); it != timeline.rend(); ++it)
        if (it->start - 0.000000001 <= beat && beat < it->end) return &*it;
    return nullptr;
}

float chord_tune_offset(std::span<const SlicerChordSpan> timeline, int mode, float amount, float pitch, double beat) {
    // Written as !(amount > 0) so that a NaN amount also means no correction.
    if (mode == 0 || !(amount > 0) || timeline.empty()) return 0;
    const SlicerChordSpan* span = find_chord_span(timeline, beat);
    if (!span) return 0;
    std::vector<std::uint8_t> allowed;
    // Chord mode needs no key as long as the span has classes. Without classes it falls back to
    // the scale of the key, and with no key either the pitch stays as it is.
    if (mode == 2 && !span->classes.empty()) {
        allowed = span->classes;
    } else {
        if (span->quality > 1) return 0;
        allowed = key_classes(span->quality, span->root % 12);
    }
    const std::int32_t target = snap_pitch_to_scale(ChopTuning{1.0f, 12.0f, 2}, pitch, allowed);
    // A pitch of 60.4 with target 60 and amount 0.5 moves by -0.2, half of the way.
    return std::min(amount, 1.0f) * (static_cast<float>(target) - pitch);
}

std::string chord_span_key_name(const SlicerChordSpan& span) {
    if (span.quality > 1) return {};
    const int r = span.root % 12;
    // Roots whose key is usually written with flats, which differ by mode: root 8 is Ab major but
    // G# minor.
    const bool flats = span.quality == 0 ? (r == 1 || r == 3 || r == 5 || r == 6 || r == 8 || r == 10)
                                         : (r == 0 || r == 2 || r == 3 || r == 5 || r == 7 || r == 10);
    return std::string(flats ? kFlats[r] : kSharps[r]) + (span.quality == 0 ? " major" : " minor");
}

std::vector<SlicerChordSpan> chord_spans_from_numbers(std::span<const double> v, std::size_t count) {
    // Reads past the end give 0, so a missing key code means C major, not "no key".
    const auto at = [&](std::size_t i) { return i < v.size() ? v[i] : 0.0; };
    // A saved or sent count is outside input: a huge one must not allocate
    // billions of spans.
    count = std::min(count, kMaxChordSpans);
    std::vector<SlicerChordSpan> out;
    out.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        SlicerChordSpan s;
        s.start = at(4 * k + 1);
        const double end = at(4 * k + 2);
        s.end = end < 0 ? std::numeric_limits<double>::max() : end;
        const double code = at(4 * k + 3);
        if (code < 0 || std::isnan(code)) {
            s.quality = 2;
        } else {
            // Capped before the cast to int, which a huge value would overflow. Code 3 is Eb major
            // and 15 is Eb minor.
            const double c = std::trunc(std::min(code, 255.0));
            s.root = static_cast<std::uint8_t>(static_cast<int>(c) % 12);
            s.quality = c >= 12 ? 1 : 0;
        }
        s.classes = mask_bit_indices(at(4 * k + 4), 0, 12);
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<std::string> chord_span_lines(std::span<const SlicerChordSpan> timeline) {
    std::vector<std::string> lines;
    for (const SlicerChordSpan& s : timeline) {
        char start[64];
        std::snprintf(start, sizeof start, "%.2f", s.start);
        std::string line = std::string(start) + "\t" + chord_span_key_name(s) + "\t";
        for (std::size_t i = 0; i < s.classes.size(); ++i) {
            if (i) line += ' ';
            // Classes are spelled with sharps even under a flat key name, so an Eb major line
            // shows D#.
            line += kSharps[s.classes[i] % 12];
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<SlicerChordSpan> build_chord_timeline(const std::vector<music::TheoryNote>& notes, double span_beats) {
    std::vector<SlicerChordSpan> out;
    if (notes.empty()) return out;
    double end = 0;
    std::vector<Note> sounding;
    sounding.reserve(notes.size());
    for (const music::TheoryNote& n : notes) {
        // A NaN among the marks would break the ordering that std::sort needs, and an infinite
        // length would make the song endless.
        if (!std::isfinite(n.start) || !std::isfinite(n.length)) continue;
        end = std::max(end, n.start + n.length);
        Note x;
        x.start = n.start;
        x.len = n.length;
        x.key = n.key;
        x.vel = static_cast<float>(n.weight);
        sounding.push_back(std::move(x));
    }
    const std::vector<music::KeyRegion> regions =
        music::merge_short_key_regions(music::span_harmony_analysis(notes, end, span_beats), 2 * span_beats);
    // Stands in wherever the region at a beat has no key of its own.
    const music::MusicKey whole = music::detect_key_in_span(notes, 0, end).key;

    std::vector<double> marks = {0};
    for (const Note& n : sounding) {
        marks.push_back(n.start);
        marks.push_back(n.start + n.len);
    }
    for (const music::KeyRegion& r : regions) marks.push_back(r.start);
    std::sort(marks.begin(), marks.end());
    std::vector<double> bounds;
    // Marks closer than a millionth of a beat to the last kept one are dropped, so 4 and 4.0000004
    // make one cut and no sliver between them.
    for (double m : marks)
        if (bounds.empty() || m - bounds.back() >= 0.000001) bounds.push_back(m);

    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        const double b0 = bounds[i], b1 = bounds[i + 1];
        if (b1 - b0 < 0.000001) continue;
        // Looks just inside the piece, where a note ending at b0 is over and one starting there
        // has begun.
        const double t = b0 + 0.000001;
        music::MusicKey key = whole;
        if (!regions.empty()) {
            // The last region also serves a point that no region covers.
            const music::KeyRegion* found = &regions.back();
            for (const music::KeyRegion& r : regions)
                if (r.start <= t && t < r.end) {
                    found = &r;
                    break;
                }
            if (found->key.present()) key = found->key;
        }
        std::vector<std::uint8_t> classes =
            harmony_pitch_classes_at(key.mode, key.tonic, sounding, t).value_or(std::vector<std::uint8_t>{});
        // Order and duplicates must be settled before the comparison below, or equal chords would
        // not merge.
        std::sort(classes.begin(), classes.end());
        classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
        const std::uint8_t quality = key.present() ? key.mode : 2;
        const std::uint8_t root = key.present() ? key.tonic % 12 : 0;
        // A chord struck again at beat 2 with the same key and classes just extends the span,
        // giving 0 to 4 instead of two spans.
        if (!out.empty() && out.back().quality == quality && out.back().root == root && out.back().classes == classes &&
            std::abs(out.back().end - b0) <= 0.000001) {
            out.back().end = b1;
            continue;
        }
        out.push_back({std::move(classes), b0, b1, quality, root});
    }
    // Beats after the last note thus keep its harmony; otherwise find_chord_span would return null
    // there.
    if (!out.empty()) out.back().end = std::numeric_limits<double>::max();
    return out;
}

}  // namespace tovu::daw
