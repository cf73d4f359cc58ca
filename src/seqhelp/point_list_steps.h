// Steps over point lists: automation points stamped with a beat, hit lists
// of (time, strength) and plain lists of times. Filters and merges work in
// place and keep the order of what they keep; the reshaping steps append to
// the caller's list. A point is any record with `beat` (or `first`) and
// `value` (or `second`).
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tovu::seqhelp {

template <class P>
double point_beat(const P& p) {
    if constexpr (requires { p.beat; })
        return static_cast<double>(p.beat);
    else
        return static_cast<double>(p.first);
}
template <class P>
auto point_value(const P& p) {
    if constexpr (requires { p.value; })
        return p.value;
    else
        return p.second;
}

// The windows that lanes are cleared in before new points are written.
enum class PointWindow : std::uint8_t {
    OpenEnd,      // a - 1e-6 <= x < b - 1e-6
    ClosedFine,   // a - 1e-6 <= x <= b + 1e-6
    ClosedWide,   // a - 0.02 <= x <= b + 0.02
    SkinSegment,  // a - 0.005 <= x < b + 0.002: a segment of a skin's lane
    Duck,         // a - 0.06 <= x <= b + 0.06: around a dip of a lane
};
bool in_point_window(double x, double a, double b, PointWindow window);

template <class P>
void points_outside_window(std::vector<P>& points, double a, double b, PointWindow window) {
    std::erase_if(points, [&](const P& p) { return in_point_window(point_beat(p), a, b, window); });
}

// Without the points from a to max(a, b) (b when a is not a number) and
// without the point at a.
template <class P>
void points_outside_span_from_start(std::vector<P>& points, double a, double b) {
    const double e = std::isnan(a) ? b : std::max(a, b);
    std::erase_if(points, [&](const P& p) {
        const double x = point_beat(p);
        return (a - 1e-6 <= x && x < e - 1e-6) || std::fabs(x - a) <= 1e-6;
    });
}

// Without the point at s + d.
template <class P>
void points_not_at_position(std::vector<P>& points, const double& s, double d) {
    std::erase_if(points, [&](const P& p) { return std::fabs(point_beat(p) - (s + d)) <= 1e-6; });
}

template <class P>
void points_after_zero(std::vector<P>& points) {
    std::erase_if(points, [](const P& p) { return !(point_beat(p) > 1e-6); });
}

// Without the points with marker.start <= x < marker.end.
template <class P, class Marker>
void points_outside_marker(std::vector<P>& points, const Marker& marker) {
    std::erase_if(points, [&](const P& p) {
        const double x = point_beat(p);
        return marker.start <= x && x < marker.end;
    });
}

// Infinities and not-a-number values go; -0.0 and the largest value stay.
void finite_values(std::vector<double>& values);

// One pass: the first element stays; a later one goes when it lies closer
// than `distance` to the last kept one (a not-a-number difference keeps it).
template <class T, class TimeOf>
void keep_apart(std::vector<T>& items, double distance, TimeOf time_of) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (kept > 0 && std::fabs(time_of(items[i]) - time_of(items[kept - 1])) < distance) continue;
        if (kept != i) items[kept] = std::move(items[i]);
        ++kept;
    }
    items.resize(kept);
}

// The spacings of the distance family.
inline constexpr double kShoutSpacing = 1.0;           // the MC shouts
inline constexpr double kWordAutomationSpacing = 0.06;  // word-driven automation
void times_apart(std::vector<double>& times, double distance);

template <class P>
void points_with_distinct_beats(std::vector<P>& points) {
    keep_apart(points, 1e-6, [](const P& p) { return point_beat(p); });
}
template <class P>
void points_with_distinct_beats_fine(std::vector<P>& points) {
    keep_apart(points, 1e-9, [](const P& p) { return point_beat(p); });
}
// Records with a `start`.
template <class R>
void records_with_distinct_starts(std::vector<R>& records) {
    keep_apart(records, 1e-6, [](const R& r) { return static_cast<double>(r.start); });
}

// Hits are (time, strength) pairs, or records with `start` and `length`
// (the note spans word-driven automation gathers, weighed by length).
template <class H>
double& hit_time(H& h) {
    if constexpr (requires { h.start; })
        return h.start;
    else
        return h.first;
}
template <class H>
double& hit_strength(H& h) {
    if constexpr (requires { h.length; })
        return h.length;
    else
        return h.second;
}

// A hit within 0.06 of the last kept one is merged into it, which keeps the
// larger strength (fmax: a not-a-number strength never wins).
template <class H>
void merged_close_hits(std::vector<H>& hits) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (kept > 0 && std::fabs(hit_time(hits[i]) - hit_time(hits[kept - 1])) < 0.06) {
            hit_strength(hits[kept - 1]) = std::fmax(hit_strength(hits[kept - 1]), hit_strength(hits[i]));
            continue;
        }
        if (kept != i) hits[kept] = std::move(hits[i]);
        ++kept;
    }
    hits.resize(kept);
}

void pairs_shifted_in_time(std::span<const std::pair<double, double>> pairs, double offset,
                           std::vector<std::pair<double, double>>& out);

// The points strictly inside (lo, hi) with margins 1e-9, their beats mapped
// onto 0..1 over r0..r1 (a zero-width range is the caller's to avoid).
template <class P>
void normalised_inner_points(std::span<const P> points, double lo, double hi, double r0, double r1,
                             std::vector<std::pair<float, float>>& out) {
    for (const P& p : points) {
        const double x = point_beat(p);
        if (lo + 1e-9 < x && x < hi - 1e-9)
            out.emplace_back(static_cast<float>((x - r0) / (r1 - r0)), static_cast<float>(point_value(p)));
    }
}
void normalised_inner_positions_f32(std::span<const std::pair<float, float>> pairs, float lo, float hi, float r0,
                                    float r1, std::vector<std::pair<float, float>>& out);

// The positions p of the records with 0.01 < p < t - 0.01.
template <class R>
void inner_positions(std::span<const R> records, double R::*position, double t, std::vector<double>& out) {
    for (const R& r : records) {
        const double p = r.*position;
        if (0.01 < p && p < t - 0.01) out.push_back(p);
    }
}

}  // namespace tovu::seqhelp
