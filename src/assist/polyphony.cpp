/*
 * Measures how many notes sound together by turning (start, length) spans into start and end
 * events, sorting them by time and keeping a running count. One measurement first cuts short
 * legato overlaps and then treats nearly simultaneous starts as one moment; its result decides
 * between the poly and mono wording. The other counts the spans as they are given. Both depend on
 * the same event order, where an end precedes a start at the same time.
 */
#include "assist/polyphony.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tovu::assist {

namespace {

// The sort relies on delta being -1 for an end and +1 for a start.
struct SpanEvent {
    double time;
    int delta;
};

void sort_events(std::vector<SpanEvent>& ev) {
    // Ends before starts at the same instant: back-to-back notes never overlap.
    std::sort(ev.begin(), ev.end(), [](const SpanEvent& a, const SpanEvent& b) {
        return a.time != b.time ? a.time < b.time : a.delta < b.delta;
    });
}

}  // namespace

// For spans (0, 1), (0, 1) and (1, 1) this gives 2 voices, an overlap_share of 0.5 (one of two
// sounding beats) and an overlap_start_share of 2/3.
PolyphonyStats analyse_polyphony(std::vector<std::pair<double, double>> spans) {
    // Must come before the sorts, since a NaN time would break the strict ordering they need.
    std::erase_if(spans, [](const auto& s) { return !std::isfinite(s.first) || !std::isfinite(s.second) || s.second <= 0; });
    PolyphonyStats out;
    if (spans.empty()) return out;
    std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::size_t n = spans.size();
    std::vector<double> end(n);
    for (std::size_t i = 0; i < n; ++i) end[i] = spans[i].first + spans[i].second;

    // Legato trim against the first later note that is not part of the same
    // chord; that note only moves forward as i does, so one pass suffices.
    std::size_t j = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double start = spans[i].first;
        if (j <= i) j = i + 1;
        while (j < n && !(spans[j].first > start + 0.02)) ++j;
        if (j == n) continue;
        const double overlap = end[i] - spans[j].first;
        // A note at 0 of length 1.1 before one at 1 overlaps by 0.1, within min(0.55, 0.25), and
        // is cut to end at 1. With length 1.5 the overlap of 0.5 is too long and stays.
        if (overlap > 0 && overlap <= std::min(spans[i].second * 0.5, 0.25)) end[i] = spans[j].first;
    }

    std::vector<SpanEvent> ev;
    ev.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        ev.push_back({spans[i].first, +1});
        // Keeps the end of a very short note after its start; at equal times the end would sort
        // first and take the count below zero.
        ev.push_back({std::max(end[i], spans[i].first + 0.000001), -1});
    }
    sort_events(ev);

    std::int64_t active = 0, max_voices = 0;
    std::uint64_t overlapping_starts = 0;
    double sounding = 0, overlapped = 0, prev = ev.front().time;
    for (std::size_t k = 0; k < ev.size();) {
        const double g = ev[k].time;
        // The count from before this group held since prev, so it is credited before the group's
        // events change it.
        if (active > 0) sounding += g - prev;
        if (active >= 2) overlapped += g - prev;
        std::uint64_t starts = 0;
        std::size_t m = k;
        while (m < ev.size()) {
            // Ends join only at exactly g, starts up to 0.02 later. An end after g closes the
            // group even if another start follows within 0.02.
            const bool inside = m == k || (ev[m].delta > 0 ? std::fabs(ev[m].time - g) <= 0.02 : ev[m].time == g);
            if (!inside) break;
            active += ev[m].delta;
            if (ev[m].delta > 0) ++starts;
            ++m;
        }
        // Checked after the whole group, so a three-note chord out of silence adds 3, its first
        // note included.
        if (active >= 2) overlapping_starts += starts;
        max_voices = std::max(max_voices, active);
        prev = g;
        k = m;
    }
    out.notes = n;
    out.max_voices = static_cast<std::uint64_t>(std::max<std::int64_t>(max_voices, 0));
    out.overlap_share = sounding > 0 ? static_cast<float>(overlapped / sounding) : 0.0f;
    out.overlap_start_share = static_cast<float>(overlapping_starts) / static_cast<float>(n);
    return out;
}

bool plays_chords(const PolyphonyStats& s) {
    return s.max_voices >= 2 && (s.overlap_share >= 0.1f || s.overlap_start_share >= 0.08f);
}

std::string voice_mode_description(const PolyphonyStats& s) {
    if (s.notes == 0) return "no notes";
    if (plays_chords(s)) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "poly (up to %llu notes at once, %.0f%% of the time)",
                      static_cast<unsigned long long>(s.max_voices), static_cast<double>(s.overlap_share * 100.0f));
        return buf;
    }
    // Two or more voices that get here stayed below both share limits of plays_chords.
    if (s.max_voices < 2) return "mono (one note at a time)";
    return "mono (one note at a time, a rare overlap)";
}

NoteOverlap note_overlap_stats(const std::vector<std::pair<double, double>>& spans) {
    std::vector<SpanEvent> ev;
    ev.reserve(2 * spans.size());
    std::size_t notes = 0;
    for (const auto& [start, length] : spans) {
        // A non-finite time has no place in the order of events.
        if (!std::isfinite(start) || !std::isfinite(start + length)) continue;
        ev.push_back({start, +1});
        ev.push_back({start + length, -1});
        ++notes;
    }
    sort_events(ev);
    NoteOverlap out;
    std::int64_t count = 0, largest = 0;
    double at_starts = 0;
    // Notes starting at the same instant all hear each other: the count after
    // a start is taken once every event of that instant is applied.
    for (std::size_t k = 0; k < ev.size();) {
        std::size_t m = k, starts = 0;
        for (; m < ev.size() && ev[m].time == ev[k].time; ++m) {
            count += ev[m].delta;
            largest = std::max(largest, count);
            starts += ev[m].delta > 0;
        }
        // Three notes starting together out of silence add 3 * 3 = 9, which gives a mean of 3 per
        // note.
        at_starts += static_cast<double>(count) * static_cast<double>(starts);
        k = m;
    }
    out.largest = static_cast<std::uint32_t>(std::min<std::int64_t>(largest, UINT32_MAX));
    out.mean_at_start = notes ? static_cast<float>(at_starts / static_cast<double>(notes)) : 0.0f;
    return out;
}

}  // namespace tovu::assist
