/*
 * Folds and copies over flat lists of spans, points, vocal segments and onset times. The folds
 * take a running value and return it updated, so one result can be carried across several lists,
 * and an empty list hands it back unchanged. The copying steps keep order and length. The segment
 * search instead keeps its place in a cursor owned by the caller.
 */
#include "seqhelp/note_clip_steps.h"

namespace tovu::seqhelp {

std::uint8_t lowest_span_key(std::span<const NoteSpan> spans, std::uint8_t running) {
    for (const NoteSpan& s : spans) running = std::min(running, s.key);
    return running;
}

std::vector<BeatSpan> shifted_spans(std::span<const BeatSpan> spans, double offset) {
    std::vector<BeatSpan> out;
    out.reserve(spans.size());
    for (const BeatSpan& s : spans) out.emplace_back(s.first + offset, s.second + offset);
    return out;
}

std::vector<std::pair<float, float>> scaled_point_values(std::span<const std::pair<float, float>> points,
                                                         float factor) {
    std::vector<std::pair<float, float>> out;
    out.reserve(points.size());
    for (const auto& p : points) out.emplace_back(p.first, p.second * factor);
    return out;
}

std::vector<double> span_ends(std::span<const BeatSpan> spans) {
    std::vector<double> out;
    out.reserve(spans.size());
    for (const BeatSpan& s : spans) out.push_back(s.first + s.second);
    return out;
}

std::optional<VisibleSegment> next_visible_vocal_segment(std::span<const VocalSegment> segments,
                                                         std::size_t& cursor, const TimeMapping& mapping,
                                                         const ViewWindow& window) {
    // With origin 4, scale 2 and offset 10, a time of 8 maps to (8 - 4) / 2 + 10 = 12.
    const auto map = [&](double t) { return (t - mapping.origin) / mapping.scale + mapping.offset; };
    while (cursor < segments.size()) {
        // The cursor moves on before the test, so a segment is passed whether or not it shows, and
        // repeated calls walk the list without returning one twice.
        const VocalSegment& s = segments[cursor++];
        const double end = map(s.end);
        const double start = map(s.start);
        // Both comparisons are strict: a segment that only touches a window edge is skipped.
        if (end > window.left && start < window.left + window.width) return VisibleSegment{start, end, s.base + s.offset};
    }
    return std::nullopt;
}

std::uint8_t voice_mode_code(std::string_view word, std::uint8_t mode) {
    if (word == "poly") return static_cast<std::uint8_t>(1 + (mode & 1));
    if (mode == 0) return 2;
    if (mode == 2) return 1;
    return 0;
}

double latest_onset_plus_one(std::span<const double> onset_times, double running) {
    for (const double t : onset_times) {
        const double v = t + 1.0;
        if (v > running) running = v;
    }
    return running;
}

}  // namespace tovu::seqhelp
