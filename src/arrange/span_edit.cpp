/*
 * Moves, copies and pastes stretches of a song as one block, applying the same beat arithmetic to
 * clips, automation, tempo points and ruler sections. Clips are placed by their start beat, so one
 * that crosses a bound has to be cut with split_clips_at before a shift or remap. A SpanCopy holds
 * positions counted from the span's start, to which a paste adds the target beat. Spans include
 * their start and exclude their end, with a slack of kEps.
 */
#include "arrange/span_edit.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include "arrange/loop_bake.h"
#include "arrange/section_tags.h"
#include "assist/word_match.h"
#include "feel/energy_sections.h"

namespace tovu::arrange {

namespace {

// strong_order also ranks NaN, so the sorts keep a valid ordering where a plain < would not.
bool total_less(double a, double b) { return std::strong_order(a, b) < 0; }

void sort_clips(std::vector<daw::Clip>& clips) {
    std::stable_sort(clips.begin(), clips.end(),
                     [](const daw::Clip& a, const daw::Clip& b) { return total_less(a.start, b.start); });
}

void sort_points(std::vector<daw::AutoPoint>& pts) {
    std::stable_sort(pts.begin(), pts.end(),
                     [](const daw::AutoPoint& a, const daw::AutoPoint& b) { return total_less(a.beat, b.beat); });
}

void sort_tempo(std::vector<daw::TempoPoint>& pts) {
    std::stable_sort(pts.begin(), pts.end(),
                     [](const daw::TempoPoint& a, const daw::TempoPoint& b) { return total_less(a.beat, b.beat); });
}

// Expects a non-empty list sorted by beat. Outside the points the nearest end value holds, and
// between two it runs in a straight line: with 0.2 at beat 0 and 0.6 at beat 8, beat 2 gives 0.3.
float lane_value_at(const std::vector<daw::AutoPoint>& pts, double a) {
    if (a <= pts.front().beat) return pts.front().value;
    if (a >= pts.back().beat) return pts.back().value;
    for (std::size_t i = 1; i < pts.size(); ++i)
        if (pts[i].beat >= a) {
            const daw::AutoPoint& l = pts[i - 1];
            const daw::AutoPoint& r = pts[i];
            const double span = r.beat - l.beat;
            if (span <= 0) return r.value;
            return static_cast<float>(l.value + (r.value - l.value) * (a - l.beat) / span);
        }
    return pts.back().value;
}

}  // namespace

void store_ruler_sections(daw::Project& p, std::vector<RulerSection> s) {
    std::erase_if(s, [](const RulerSection& r) {
        return !std::isfinite(r.start) || !std::isfinite(r.end) || !(r.end - r.start > 1e-6);
    });
    // Bounds snap to 5 decimals; a bound too large to scale stays as it is,
    // and a section that snapping closes is dropped like an empty one.
    const auto snap = [](double v) {
        const double q = std::round(v * 100000.0) / 100000.0;
        return std::isfinite(q) ? q : v;
    };
    for (RulerSection& r : s) {
        r.start = snap(r.start);
        r.end = snap(r.end);
    }
    std::erase_if(s, [](const RulerSection& r) { return !(r.end - r.start > 1e-6); });
    std::stable_sort(s.begin(), s.end(),
                     [](const RulerSection& a, const RulerSection& b) { return total_less(a.start, b.start); });
    std::string text;
    for (const RulerSection& r : s) {
        if (!text.empty()) text += ';';
        text += assist::shortest_decimal(r.start) + ":" + assist::shortest_decimal(r.end) + ":" +
                feel::storable_section_name(r.name);
    }
    // An empty list still writes the entry, as empty text, so sections_meta then returns a value.
    set_sections_meta(p, std::move(text));
}

// The last listed point at or before the beat wins, so the map has to be sorted. Ahead of the
// first point the base tempo holds.
double tempo_at(const daw::Project& p, double beat) {
    double bpm = p.tempo_bpm;
    for (const daw::TempoPoint& t : p.tempo_map)
        if (t.beat <= beat) bpm = t.bpm;
    return bpm;
}

double project_content_end(const daw::Project& p) {
    double end = 0;
    for (const daw::Track& t : p.tracks)
        for (const daw::Clip& c : t.clips) {
            const double e = c.start + c.len;
            if (!std::isnan(e)) end = std::max(end, e);
        }
    return end;
}

// The pointers reach into the project's own vectors and go stale once a track or lane is added or
// removed there.
std::vector<daw::AutoLane*> all_automation_lanes(daw::Project& p) {
    std::vector<daw::AutoLane*> out;
    for (daw::Track& t : p.tracks)
        for (daw::AutoLane& l : t.auto_lanes) out.push_back(&l);
    for (daw::AutoLane& l : p.master_auto) out.push_back(&l);
    return out;
}

// Cuts are gathered first and made afterwards, since appending halves during the scan would
// disturb the vectors being walked. A clip that starts or ends within kEps of x is left whole, so
// a second call at the same beat cuts nothing.
void split_clips_at(daw::Project& p, double x) {
    struct Cut {
        std::size_t track, clip;
        double seconds;
    };
    std::vector<Cut> cuts;
    for (std::size_t ti = 0; ti < p.tracks.size(); ++ti)
        for (std::size_t ci = 0; ci < p.tracks[ti].clips.size(); ++ci) {
            const daw::Clip& c = p.tracks[ti].clips[ci];
            if (c.start + kEps < x && x < c.start + c.len - kEps)
                cuts.push_back({ti, ci, daw::tempo_map_seconds(p, c.start, x)});
        }
    for (const Cut& cut : cuts) {
        daw::Track& t = p.tracks[cut.track];
        daw::Clip& c = t.clips[cut.clip];
        const double d = x - c.start;
        if (!(d > kEps) || !(d < c.len - kEps)) continue;
        bake_clip_loop(c);
        daw::Clip clone = c;
        clone.start = x;
        clone.len = c.len - d;
        c.len = d;
        if (!c.is_audio()) {
            std::vector<daw::Note> first, second;
            for (daw::Note& n : c.notes) {
                // Note starts count from the clip's start. For a clip at 8 cut at 12, d is 4 and a
                // note at 5 becomes 1 in the second half.
                if (n.start >= d - kEps) {
                    n.start -= d;
                    second.push_back(std::move(n));
                    continue;
                }
                daw::Note kept = n;
                // A note held across the cut is split too: with d = 4, a note at 3 lasting 2
                // leaves 1 beat on each side. A remainder under a quarter beat is dropped, so a
                // note from 3 to 4.2 just ends at the cut.
                if (d < n.start + n.len) {
                    daw::note_trim(kept, 0.0, d - n.start);
                    if (n.start + n.len - d >= 0.25) {
                        daw::Note tail = n;
                        daw::note_trim(tail, d - n.start, tail.len);
                        tail.start = 0;
                        second.push_back(std::move(tail));
                    }
                }
                first.push_back(std::move(kept));
            }
            c.notes = std::move(first);
            clone.notes = std::move(second);
        } else {
            // The audio offset is in seconds, so the second half starts later by the playing time
            // up to the cut under the tempo map, not by a count of beats.
            clone.audio->offset_s += cut.seconds;
        }
        // Appending keeps the indexes of the remaining cuts valid but may move the clips, so c is
        // not used past this point.
        t.clips.push_back(std::move(clone));
    }
    for (daw::Track& t : p.tracks) sort_clips(t.clips);
}

// A clip that starts before x stays put even if it runs past it, so callers cut at x first. A
// ruler section across x is stretched: with x = 32 and delta = 16, 16..48 becomes 16..64, while
// one ending at 32 keeps its end.
void shift_material_after(daw::Project& p, double x, double delta) {
    for (daw::Track& t : p.tracks)
        for (daw::Clip& c : t.clips)
            if (c.start >= x - kEps) c.start += delta;
    for (daw::AutoLane* l : all_automation_lanes(p)) {
        for (daw::AutoPoint& pt : l->points)
            if (pt.beat >= x - kEps) pt.beat += delta;
        sort_points(l->points);
    }
    for (daw::TempoPoint& t : p.tempo_map)
        if (t.beat >= x - kEps) t.beat += delta;
    std::vector<RulerSection> s = ruler_sections(p);
    // Keeps a project without a sections entry from gaining an empty one.
    if (s.empty() && !sections_meta(p)) return;
    for (RulerSection& r : s) {
        if (r.start >= x - kEps) r.start += delta;
        if (r.end > x + kEps) r.end += delta;
    }
    store_ruler_sections(p, std::move(s));
}

// Cuts the project's own clips at both ends, which is why p is not const, so that a clip crossing
// a bound still gives the copy its inner part.
SpanCopy copy_span(daw::Project& p, double a, double b) {
    split_clips_at(p, a);
    split_clips_at(p, b);
    SpanCopy out;
    for (std::size_t ti = 0; ti < p.tracks.size(); ++ti)
        for (const daw::Clip& c : p.tracks[ti].clips)
            if (c.start >= a - kEps && c.len > kEps && c.start + c.len <= b + kEps) {
                daw::Clip copy = c;
                copy.start -= a;
                out.clips.emplace_back(ti, std::move(copy));
            }
    const auto copy_lane = [&](const daw::AutoLane& l, bool on_track, std::uint64_t ti) {
        if (l.points.empty()) return;
        LaneCopy lc{on_track, ti, l.param, {}};
        bool near_zero = false;
        for (const daw::AutoPoint& pt : l.points)
            if (a - kEps <= pt.beat && pt.beat < b - kEps) {
                lc.points.push_back({pt.beat - a, pt.value});
                if (pt.beat - a < kEps) near_zero = true;
            }
        // Without a point at its start, the span gets one with the value the lane has there. A
        // lane whose points lie outside the span still yields this single point, so a paste brings
        // the level along.
        if (!near_zero) lc.points.insert(lc.points.begin(), {0.0, lane_value_at(l.points, a)});
        out.lanes.push_back(std::move(lc));
    };
    for (std::size_t ti = 0; ti < p.tracks.size(); ++ti)
        for (const daw::AutoLane& l : p.tracks[ti].auto_lanes) copy_lane(l, true, ti);
    for (const daw::AutoLane& l : p.master_auto) copy_lane(l, false, 0);
    bool tempo_zero = false;
    for (const daw::TempoPoint& t : p.tempo_map)
        if (a - kEps <= t.beat && t.beat < b - kEps) {
            out.tempo.push_back({t.beat - a, t.bpm});
            if (t.beat - a < kEps) tempo_zero = true;
        }
    // Tempo gets a starting point the same way, but only when the span has tempo points of its
    // own; otherwise a paste takes on the tempo of its new place.
    if (!out.tempo.empty() && !tempo_zero) out.tempo.insert(out.tempo.begin(), {0.0, tempo_at(p, a)});
    for (const RulerSection& r : ruler_sections(p))
        if (r.start >= a - kEps && r.end <= b + kEps) out.sections.push_back({r.name, r.start - a, r.end - a});
    out.length = b - a;
    return out;
}

namespace {

// A pasted point replaces every point within a millionth of a beat of it,
// the points already there and those pasted before it. `fresh` is in paste
// order; the result is sorted by beat.
template <class Point, class Sort>
void merge_pasted(std::vector<Point>& points, std::vector<Point> fresh, Sort sort) {
    std::stable_sort(fresh.begin(), fresh.end(), [](const Point& x, const Point& y) { return total_less(x.beat, y.beat); });
    // Among the pasted, one followed (in beat order, then paste order)
    // by another this close gives way to it.
    std::vector<Point> kept;
    kept.reserve(fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i)
        if (i + 1 == fresh.size() || !(std::fabs(fresh[i + 1].beat - fresh[i].beat) <= 1e-6)) kept.push_back(fresh[i]);
    const auto near_pasted = [&](const Point& q) {
        auto it = std::lower_bound(kept.begin(), kept.end(), q.beat - 1e-6,
                                   [](const Point& x, double b) { return total_less(x.beat, b); });
        return it != kept.end() && std::fabs(it->beat - q.beat) <= 1e-6;
    };
    std::erase_if(points, near_pasted);
    points.insert(points.end(), kept.begin(), kept.end());
    sort(points);
}

// Pastes the copy at each (start, length) piece, pieces in rising order:
// everything is added first and sorted once, so filling a long span with
// many repeats costs the size of the result, not its square.
void paste_pieces(daw::Project& p, const SpanCopy& copy, const std::vector<std::pair<double, double>>& pieces,
                  bool with_sections) {
    std::vector<bool> touched(p.tracks.size(), false);
    for (const auto& [at, len] : pieces)
        for (const auto& [ti, src] : copy.clips) {
            if (!(src.start < len - kEps) || ti >= p.tracks.size()) continue;
            daw::Clip c = src;
            c.start = src.start + at;
            // The clip reaches past a short piece and is cut to fit: a 16-beat clip in an 8-beat
            // piece keeps 8 beats, loses the notes starting after them and has held notes trimmed
            // at its end.
            if (src.start + src.len > len + kEps) {
                c.len = len - src.start;
                if (!c.is_audio()) {
                    std::erase_if(c.notes, [&](const daw::Note& n) { return n.start >= c.len - kEps; });
                    for (daw::Note& n : c.notes)
                        if (n.start + n.len > c.len) {
                            const double s = n.start;
                            daw::note_trim(n, 0.0, c.len - s);
                            n.start = s;
                        }
                }
            }
            p.tracks[ti].clips.push_back(std::move(c));
            touched[ti] = true;
        }
    for (std::size_t ti = 0; ti < touched.size(); ++ti)
        if (touched[ti]) sort_clips(p.tracks[ti].clips);
    for (const LaneCopy& lc : copy.lanes) {
        std::vector<daw::AutoLane>* lanes = nullptr;
        if (lc.on_track) {
            if (lc.track >= p.tracks.size()) continue;
            lanes = &p.tracks[lc.track].auto_lanes;
        } else {
            lanes = &p.master_auto;
        }
        auto it = std::find_if(lanes->begin(), lanes->end(), [&](const daw::AutoLane& l) { return l.param == lc.param; });
        if (it == lanes->end()) {
            lanes->push_back({lc.param, {}});
            // push_back may have moved the lanes, so the iterator is taken anew.
            it = lanes->end() - 1;
        }
        std::vector<daw::AutoPoint> fresh;
        for (const auto& [at, len] : pieces)
            for (const daw::AutoPoint& pt : lc.points)
                if (pt.beat < len - kEps) fresh.push_back({pt.beat + at, pt.value});
        merge_pasted(it->points, std::move(fresh), sort_points);
    }
    std::vector<daw::TempoPoint> fresh;
    for (const auto& [at, len] : pieces)
        for (const daw::TempoPoint& t : copy.tempo)
            if (t.beat < len - kEps) fresh.push_back({t.beat + at, t.bpm});
    merge_pasted(p.tempo_map, std::move(fresh), sort_tempo);
    sort_tempo(p.tempo_map);
    if (with_sections && !copy.sections.empty()) {
        std::vector<RulerSection> s = ruler_sections(p);
        bool added = false;
        for (const auto& [at, len] : pieces) {
            // Ruler names go only with full-length pieces; a repeat cut short adds none.
            if (!(len >= copy.length - kEps)) continue;
            for (const RulerSection& r : copy.sections) s.push_back({r.name, r.start + at, r.end + at});
            added = true;
        }
        if (added) store_ruler_sections(p, std::move(s));
    }
}

// Fills at..at+length with back-to-back copies, the last one cut short.
void paste_span_repeats(daw::Project& p, const SpanCopy& copy, double at, double length, bool with_sections) {
    const double g = copy.length;
    // A step of zero would keep the loop below from ending.
    if (!(g > kEps)) return;
    std::vector<std::pair<double, double>> pieces;
    // A 16-beat copy over 40 beats gives pieces of 16, 16 and 8. The small slack keeps rounding
    // from adding a sliver at the end.
    for (double o = 0; o < length - 1e-6; o += g) pieces.emplace_back(at + o, std::min(g, length - o));
    paste_pieces(p, copy, pieces, with_sections);
}

}  // namespace

void paste_span_copy(daw::Project& p, const SpanCopy& copy, double at, double len, bool with_sections) {
    paste_pieces(p, copy, {{at, len}}, with_sections);
}

// Positions are looked up once, by where they were before the move, so spans can trade places
// without one move acting on the result of another. A beat in none of the spans stays.
void apply_span_moves(daw::Project& p, const std::vector<SpanMove>& moves) {
    const auto remap = [&](double x) {
        for (const SpanMove& m : moves)
            if (m.from - kEps <= x && x < m.to - kEps) return x + m.delta;
        return x;
    };
    for (daw::Track& t : p.tracks) {
        for (daw::Clip& c : t.clips) c.start = remap(c.start);
        sort_clips(t.clips);
    }
    for (daw::AutoLane* l : all_automation_lanes(p)) {
        for (daw::AutoPoint& pt : l->points) pt.beat = remap(pt.beat);
        sort_points(l->points);
    }
    for (daw::TempoPoint& t : p.tempo_map) t.beat = remap(t.beat);
    sort_tempo(p.tempo_map);
    std::vector<RulerSection> s = ruler_sections(p);
    if (s.empty() && !sections_meta(p)) return;
    for (RulerSection& r : s) {
        const double m = remap(r.start);
        // An end beat belongs to the next span, so the lookup uses a beat just inside the section.
        // If 16..32 moves up 16 and 32..48 down 16, the end 32 looked up directly would go to 16
        // instead of 48.
        double e = remap(r.end - 2e-6) + 2e-6;
        // A section whose two ends were moved apart and came out reversed keeps its old length
        // from the new start.
        if (!(e > m + kEps)) e = m + (r.end - r.start);
        r.start = m;
        r.end = e;
    }
    store_ruler_sections(p, std::move(s));
}

void fill_span_by_repeat(daw::Project& p, double a, double b, double at, double length, bool with_sections) {
    // Copied before the shift, which moves the source itself when it lies after the insertion
    // beat.
    const SpanCopy copy = copy_span(p, a, b);
    const double g = copy.length;
    split_clips_at(p, at);
    shift_material_after(p, at, length);
    if (!(g > kEps)) return;
    paste_span_repeats(p, copy, at, length, with_sections);
}

}  // namespace tovu::arrange
