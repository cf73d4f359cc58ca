// Tests, filters and first-match searches over beat spans and timed points.
// Positions are beats; a bar holds 4 beats, bar b covering 4b to 4b + 4.
// Records are any type with the named members (start/end, start/length,
// start_step/end_step, time/value, name/low/high); other members are copied
// unchanged. Filters keep order; searches stop at the first match.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tovu::seqhelp {

using BeatPair = std::pair<double, double>;

// (4 bar, min(4 bar + 4, total)); a NaN total gives 4 bar + 4. An end before
// the start is left as it is.
std::vector<BeatPair> bar_spans_clipped(std::span<const std::uint64_t> bars, double total);

// start + length > window start and start < window end.
bool overlaps_window(BeatPair start_length, double window_start, double window_end);
// window start - 1e-6 <= time < window end.
inline bool starts_in_window(double time, double window_start, double window_end) {
    return window_start - 1e-6 <= time && time < window_end;
}
// time < start - 1e-6 or time >= end + 1e-6.
inline bool outside_window(double time, double window_start, double window_end) {
    return time < window_start - 1e-6 || time >= window_end + 1e-6;
}
bool within_tolerance(double value, double centre, double tolerance);
bool both_spans_forward(BeatPair a, BeatPair b);
bool outside_range_f32(float value, float low, float high);
bool strictly_inside_f32(float value, float low, float high);
bool both_finite_f32(std::pair<float, float> pair);

// The first bar no span covers (4 bar < end - 1e-6 and 4 bar + 4 > start +
// 1e-6 covers it); with no spans the first bar.
std::optional<std::uint64_t> first_free_bar(std::span<const std::uint64_t> bars, std::span<const BeatPair> spans);

std::optional<BeatPair> first_nonnegative_finite_pair(std::span<const BeatPair> pairs);
std::optional<BeatPair> first_pair_with_positive_second(std::span<const BeatPair> pairs);

template <class R>
std::vector<BeatPair> spans_from_start_length(std::vector<R> records) {
    std::vector<BeatPair> out;
    out.reserve(records.size());
    for (const R& r : records) out.emplace_back(r.start, r.start + r.length);
    return out;
}

// (low, high, name) of the spans with high > low.
template <class R>
std::vector<std::tuple<double, double, std::string>> labelled_spans_with_length(std::vector<R> spans) {
    std::vector<std::tuple<double, double, std::string>> out;
    for (R& s : spans)
        if (s.high > s.low) out.emplace_back(s.low, s.high, std::move(s.name));
    return out;
}

template <class R>
std::vector<R> spans_overlapping_bars(std::vector<R> spans, std::uint64_t first_bar, std::uint64_t end_bar) {
    std::vector<R> out;
    const double lo = 4.0 * static_cast<double>(first_bar), hi = 4.0 * static_cast<double>(end_bar);
    for (R& s : spans)
        if (s.end > lo && hi > s.start) out.push_back(std::move(s));
    return out;
}

// 16 steps a bar, in whole numbers.
template <class R>
std::vector<R> step_spans_overlapping_bars(std::vector<R> spans, std::uint64_t first_bar, std::uint64_t end_bar) {
    std::vector<R> out;
    const auto lo = static_cast<std::int64_t>(16 * first_bar), hi = static_cast<std::int64_t>(16 * end_bar);
    for (R& s : spans)
        if (s.end_step > lo && s.start_step < hi) out.push_back(std::move(s));
    return out;
}

template <class R, class Keep>
std::vector<R> spans_where(std::vector<R> spans, Keep keep) {
    std::vector<R> out;
    for (R& s : spans)
        if (keep(s)) out.push_back(std::move(s));
    return out;
}
template <class R>
std::vector<R> spans_from_zero(std::vector<R> spans) {
    return spans_where(std::move(spans), [](const R& s) { return s.start >= 0; });
}
template <class R>
std::vector<R> spans_before_4(std::vector<R> spans) {
    return spans_where(std::move(spans), [](const R& s) { return s.start < 4; });
}
template <class R>
std::vector<R> spans_before_limit(std::vector<R> spans, double limit) {
    return spans_where(std::move(spans), [limit](const R& s) { return s.start < limit; });
}

template <class R>
std::uint64_t count_overlapping(std::vector<R> records, double window_start, double window_end, std::uint64_t count) {
    for (const R& r : records)
        if (overlaps_window({r.start, r.length}, window_start, window_end)) ++count;
    return count;
}
template <class R>
bool any_overlapping(std::span<const R> records, double window_start, double window_end) {
    for (const R& r : records)
        if (overlaps_window({r.start, r.length}, window_start, window_end)) return true;
    return false;
}

template <class R>
std::optional<R> keep_if_starts_in(const R& record, double window_start, double window_end) {
    if (starts_in_window(record.start, window_start, window_end)) return record;
    return std::nullopt;
}
template <class R>
std::optional<R> first_starting_in(std::span<const R> records, double window_start, double window_end) {
    for (const R& r : records)
        if (starts_in_window(r.start, window_start, window_end)) return r;
    return std::nullopt;
}

template <class P>
std::optional<P> first_point_in_window(std::span<const P> points, double window_start, double window_end) {
    for (const P& p : points)
        if (starts_in_window(p.time, window_start, window_end)) return p;
    return std::nullopt;
}
template <class P>
std::optional<P> first_point_outside(std::span<const P> points, double window_start, double window_end) {
    for (const P& p : points)
        if (outside_window(p.time, window_start, window_end)) return p;
    return std::nullopt;
}
// Single-precision points: time < start - 1e-5 or time > end + 1e-5.
template <class P>
std::optional<P> first_point_outside_f32(std::span<const P> points, float window_start, float window_end) {
    for (const P& p : points)
        if (p.time < window_start - 1e-5f || p.time > window_end + 1e-5f) return p;
    return std::nullopt;
}
template <class P>
std::optional<P> first_point_after(std::span<const P> points, double time) {
    for (const P& p : points)
        if (p.time > time - 1e-9) return p;
    return std::nullopt;
}
// Both the time and the value finite.
template <class P>
std::optional<P> first_finite_point(std::span<const P> points) {
    for (const P& p : points)
        if (std::isfinite(p.time) && std::isfinite(p.value)) return p;
    return std::nullopt;
}
// window start <= time < window end, no tolerance; events passed over are
// dropped with the list.
template <class E>
std::optional<E> first_labelled_event_in(std::vector<E> events, double window_start, double window_end) {
    for (E& e : events)
        if (window_start <= e.time && e.time < window_end) return std::move(e);
    return std::nullopt;
}
// The answering half of a word-drawn shape: values reflected about the pivot
// at 60 % depth, in single precision.
template <class P>
std::vector<P> mirrored_points(std::vector<P> points, float pivot) {
    for (P& p : points) p.value = pivot - 0.6f * (p.value - pivot);
    return points;
}

}  // namespace tovu::seqhelp
