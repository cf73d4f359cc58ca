// Counts, measures, time shifts, scalings and copies over notes, clips,
// automation points, phrase spans and vocal segments. The record steps are
// templates over any record with the named fields (a note's `start`, `len`
// and `key`, a clip's `notes`, a point's `beat` and `value`), so the
// project model's own records pass straight in.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::seqhelp {

using BeatSpan = std::pair<double, double>;

struct NoteSpan {
    double start = 0;
    double length = 0;
    std::uint8_t key = 0;
    bool operator==(const NoteSpan&) const = default;
};

// `pick` gives each register record's octave shift (-4..4).
template <class Record, class Pick>
std::vector<std::int32_t> part_octave_shifts(std::span<const Record> records, Pick pick) {
    std::vector<std::int32_t> out;
    out.reserve(records.size());
    for (const Record& r : records) out.push_back(static_cast<std::int32_t>(pick(r)));
    return out;
}

// The two bass-drum keys of the General MIDI drum map.
inline bool is_kick_key(std::uint8_t key) { return key == 35 || key == 36; }

template <class Clip>
std::uint64_t kick_note_count(std::span<const Clip* const> clips, std::uint64_t count) {
    for (const Clip* c : clips)
        for (const auto& n : c->notes)
            if (is_kick_key(n.key)) ++count;
    return count;
}

template <class Note>
std::vector<NoteSpan> note_spans_with_keys(std::span<const Note* const> notes) {
    std::vector<NoteSpan> out;
    out.reserve(notes.size());
    for (const Note* n : notes) out.push_back({n->start, n->len, n->key});
    return out;
}

std::uint8_t lowest_span_key(std::span<const NoteSpan> spans, std::uint8_t running);

template <class Note>
std::uint8_t lowest_note_key(std::span<const Note* const> notes, std::uint8_t running) {
    for (const Note* n : notes) running = std::min(running, n->key);
    return running;
}

// Over pairs whose `second` points at a note list; an end that is not a
// number leaves the running value alone.
template <class Pair>
double latest_note_end(std::span<const Pair> pairs, double running) {
    for (const Pair& p : pairs)
        for (const auto& n : *p.second) {
            const double end = n.start + n.len;
            if (end > running) running = end;
        }
    return running;
}

template <class Note>
std::vector<Note> notes_from_keyed_pairs(std::span<const std::pair<std::uint64_t, Note>> pairs) {
    std::vector<Note> out;
    out.reserve(pairs.size());
    for (const auto& p : pairs) out.push_back(p.second);
    return out;
}

// Each phrase end point p becomes p - a + b - offset, the section placed
// from a to b.
template <class Phrase>
std::vector<BeatSpan> moved_phrase_spans(std::span<const Phrase* const> phrases, BeatSpan placement, double offset) {
    std::vector<BeatSpan> out;
    out.reserve(phrases.size());
    const auto move = [&](double p) { return p - placement.first + placement.second - offset; };
    for (const Phrase* ph : phrases) out.emplace_back(move(ph->start), move(ph->end));
    return out;
}

template <class Point>
std::vector<Point> shifted_auto_points(std::span<const Point> points, double offset) {
    std::vector<Point> out(points.begin(), points.end());
    for (Point& p : out) p.beat += offset;
    return out;
}

// A value 0..1 becomes -depth..+depth.
template <class Point>
std::vector<Point> bipolar_auto_points(std::span<const Point> points, float depth) {
    std::vector<Point> out(points.begin(), points.end());
    for (Point& p : out) p.value = (p.value - 0.5f) * 2.0f * depth;
    return out;
}

template <class Point>
std::vector<Point> scaled_auto_points(std::span<const Point> points, float factor) {
    std::vector<Point> out(points.begin(), points.end());
    for (Point& p : out) p.value *= factor;
    return out;
}

std::vector<BeatSpan> shifted_spans(std::span<const BeatSpan> spans, double offset);
std::vector<std::pair<float, float>> scaled_point_values(std::span<const std::pair<float, float>> points,
                                                         float factor);
// (start, length) to start + length.
std::vector<double> span_ends(std::span<const BeatSpan> spans);

struct VocalSegment {
    double start = 0;
    double end = 0;
    double base = 0;    // the displayed value is base + offset
    double offset = 0;
};
// mapped = (t - origin) / scale + offset
struct TimeMapping {
    double origin = 0;
    double scale = 1;
    double offset = 0;
};
struct ViewWindow {
    double left = 0;
    double width = 0;
};
struct VisibleSegment {
    double start = 0;
    double end = 0;
    double value = 0;
    bool operator==(const VisibleSegment&) const = default;
};
// From `cursor` on, the first segment whose mapped end lies after the left
// edge and whose mapped start lies before the right edge; the cursor is left
// just after it, or at the end when none shows.
std::optional<VisibleSegment> next_visible_vocal_segment(std::span<const VocalSegment> segments,
                                                         std::size_t& cursor, const TimeMapping& mapping,
                                                         const ViewWindow& window);

// The code of one voice mode word against a mode byte: "poly" gives
// 1 + (mode & 1); any other word 2 for mode 0, 1 for mode 2, else 0.
std::uint8_t voice_mode_code(std::string_view word, std::uint8_t mode);

// The largest of `running` and every instrument's code; `word_of` gives an
// instrument's voice-mode word.
template <class Instrument, class WordOf>
std::uint8_t strongest_voice_mode_code(std::span<const Instrument* const> instruments, std::uint8_t mode,
                                       std::uint8_t running, WordOf word_of) {
    for (const Instrument* inst : instruments) running = std::max(running, voice_mode_code(word_of(*inst), mode));
    return running;
}

// The larger of `running` and each onset time + 1 (NaN leaves it alone).
double latest_onset_plus_one(std::span<const double> onset_times, double running);

struct MeasuredRecord {
    std::uint32_t tag = 0;  // 1: a value is present
    float value = 0;
};
// measure(record) - stored value for records tagged 1 that the function
// measures; nothing otherwise.
template <class Measure>
std::vector<std::optional<float>> value_deltas_by_function(std::span<const MeasuredRecord> records, Measure measure) {
    std::vector<std::optional<float>> out;
    out.reserve(records.size());
    for (const MeasuredRecord& r : records) {
        std::optional<float> v;
        if (r.tag == 1) {
            if (const std::optional<float> m = measure(r)) v = *m - r.value;
        }
        out.push_back(v);
    }
    return out;
}

}  // namespace tovu::seqhelp
