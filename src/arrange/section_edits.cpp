/*
 * Rearranges a song by spans of beats, on top of the cut, remap, copy and shift helpers of
 * span_edit. Refusals are returned before the project is touched. Clips are then cut at the span
 * bounds, so that whole clips can be moved or erased by their start beat alone. The shrinking side
 * of resize goes through remove_section_span, the growing side through a copy.
 */
#include "arrange/section_edits.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "arrange/section_tags.h"
#include "arrange/span_edit.h"
#include "assist/word_match.h"

namespace tovu::arrange {

namespace {

// The refusal of an edit that would stretch the song past the longest.
constexpr std::string_view kStretchTooLong = "that would make the song longer than 100,000 bars";

}  // namespace

// d is the beat to move to, counted before the move. Taking 16..32 to 48 adds 16 to the span and
// takes 16 from 32..48, so the two trade places.
EditError move_section_span(daw::Project& p, double a, double b, double d) {
    if (a + kEps < d && d < b - kEps) return "that is inside the section itself";
    split_clips_at(p, a);
    split_clips_at(p, b);
    split_clips_at(p, d);
    if (d >= b - kEps)
        apply_span_moves(p, {{a, b, d - b}, {b, d, -(b - a)}});
    else
        apply_span_moves(p, {{d, a, b - a}, {a, b, -(a - d)}});
    return std::nullopt;
}

EditError swap_section_spans(daw::Project& p, double a, double b, double c, double d) {
    double s1 = a, e1 = b, s2 = c, e2 = d;
    bool ordered = true;
    if (a <= c) {
        ordered = b <= c + kEps;
    } else {
        s1 = c, e1 = d, s2 = a, e2 = b;
        ordered = d <= a + kEps;
    }
    if (!ordered || e1 - s1 < 0.5 || e2 - s2 < 0.5) return "the two sections overlap";
    for (double x : {s1, e1, s2, e2}) split_clips_at(p, x);
    // With 0..8 and 16..32, the first moves up 24, the second down 16, and the stretch 8..16
    // between them up by the difference in length, 8, which gives 0..16, 16..24 and 24..32.
    std::vector<SpanMove> moves = {{s1, e1, e2 - e1}, {s2, e2, -(s2 - s1)}};
    if (s2 - e1 > kEps) moves.push_back({e1, s2, (e2 - s2) - (e1 - s1)});
    apply_span_moves(p, moves);
    return std::nullopt;
}

std::variant<double, std::string> repeat_section_span(daw::Project& p, double a, double b, std::uint64_t n) {
    if (b - a < 0.5 || n == 0) return std::string("nothing to repeat");
    if (n >= 17) return std::string("that is too many repeats");
    if (!(std::max(project_content_end(p), b) + static_cast<double>(n) * (b - a) <= daw::kLongestSongBeats))
        return std::string(kStretchTooLong);
    // Copying comes before the shift and also cuts clips at b, so none runs on under the first
    // repeat. For 16..32 with n = 2, later material moves up 32 and copies land on 32 and 48.
    const SpanCopy copy = copy_span(p, a, b);
    const double L = b - a;
    shift_material_after(p, b, static_cast<double>(n) * L);
    for (std::uint64_t i = 1; i <= n; ++i) paste_span_copy(p, copy, a + static_cast<double>(i) * L, L, true);
    return b + static_cast<double>(n) * L;
}

void remove_section_span(daw::Project& p, double a, double b) {
    split_clips_at(p, a);
    split_clips_at(p, b);
    for (daw::Track& t : p.tracks)
        std::erase_if(t.clips, [&](const daw::Clip& c) { return c.start >= a - kEps && c.start < b - kEps; });
    // Read before the points inside the span go. If 90 was set at beat 20 of a 120 song, removing
    // 16..32 leaves 120 at 16, so a point of 90 is put at 32 and the shift below carries it to 16.
    const double f = tempo_at(p, b);
    std::erase_if(p.tempo_map, [&](const daw::TempoPoint& t) { return t.beat >= a - kEps && t.beat < b - kEps; });
    if (std::fabs(f - tempo_at(p, a)) > 1e-9 &&
        std::none_of(p.tempo_map.begin(), p.tempo_map.end(),
                     [&](const daw::TempoPoint& t) { return std::fabs(t.beat - b) <= 1e-6; })) {
        p.tempo_map.push_back({b, f});
        std::stable_sort(p.tempo_map.begin(), p.tempo_map.end(),
                         [](const daw::TempoPoint& x, const daw::TempoPoint& y) { return x.beat < y.beat; });
    }
    for (daw::AutoLane* l : all_automation_lanes(p))
        std::erase_if(l->points, [&](const daw::AutoPoint& pt) { return pt.beat >= a - kEps && pt.beat < b - kEps; });
    std::vector<RulerSection> s = ruler_sections(p);
    std::erase_if(s, [&](const RulerSection& r) { return r.start >= a - kEps && r.end <= b + kEps; });
    const auto bound = [&](double x) { return x <= a ? x : (x < b ? a : x - (b - a)); };
    for (RulerSection& r : s) {
        r.start = bound(r.start);
        r.end = bound(r.end);
    }
    shift_material_after(p, b, -(b - a));
    // The shift has just rewritten the stored sections by its own rule, so the bounds worked out
    // above replace them.
    const auto meta = sections_meta(p);
    if (meta && !assist::trim(*meta).empty()) store_ruler_sections(p, std::move(s));
}

std::variant<double, std::string> resize_section_span(daw::Project& p, double a, double b, double n) {
    if (b - a < 0.5 || n < 1) return std::string("a section needs at least a beat");
    const double g = n - (b - a);
    if (std::fabs(g) < 1e-6) return b;
    // Everything after the section moves down by the growth.
    if (!(std::max(project_content_end(p), b) + g <= daw::kLongestSongBeats)) return std::string(kStretchTooLong);
    if (n < b - a) {
        remove_section_span(p, a + n, b);
        return a + n;
    }
    // Growing 16..32 to 40 beats fills 32..56 with one full repeat and 8 beats of another. Ruler
    // names are not repeated; the section ending at b is stretched instead.
    fill_span_by_repeat(p, a, b, b, g, false);
    std::vector<RulerSection> s = ruler_sections(p);
    for (RulerSection& r : s)
        if (std::fabs(r.end - b) <= 1e-6 && r.start <= a + kEps) {
            r.end = b + g;
            break;
        }
    if (!s.empty()) store_ruler_sections(p, std::move(s));
    return b + g;
}

void set_section_tempo(daw::Project& p, double a, double b, double bpm) {
    // NaN becomes 20 first, since std::clamp would let it through.
    bpm = std::clamp(std::isnan(bpm) ? 20.0 : bpm, 20.0, 400.0);
    if (b <= a + kEps && a <= kEps) {
        p.tempo_bpm = bpm;
        std::erase_if(p.tempo_map, [](const daw::TempoPoint& t) { return t.beat > kEps; });
        return;
    }
    const bool has_end = b > a + kEps;
    // Read before the erase, so that the old tempo can resume at b. Without an end, the new tempo
    // holds until the next point.
    const double f = has_end ? tempo_at(p, b) : 0;
    std::erase_if(p.tempo_map, [&](const daw::TempoPoint& t) {
        return (t.beat >= a - kEps && t.beat < std::max(a, b) - kEps) || std::fabs(t.beat - a) <= 1e-6;
    });
    p.tempo_map.push_back({a, bpm});
    if (has_end && std::none_of(p.tempo_map.begin(), p.tempo_map.end(),
                                [&](const daw::TempoPoint& t) { return std::fabs(t.beat - b) <= 1e-6; }))
        p.tempo_map.push_back({b, f});
    std::stable_sort(p.tempo_map.begin(), p.tempo_map.end(),
                     [](const daw::TempoPoint& x, const daw::TempoPoint& y) { return x.beat < y.beat; });
}

}  // namespace tovu::arrange
