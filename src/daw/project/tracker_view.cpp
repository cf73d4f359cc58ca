/*
 * Flattens clips into timed events, packs each track's events into lanes, and paints chosen lanes
 * onto a grid of rows. tracker_channels gathers a track's events clip by clip, sorts them by start
 * and only then hands out lanes, because the lane choice needs to meet events in time order. Each
 * lane therefore keeps its events in start order, which lets notes_to_tracker_rows stop at the
 * first event beyond the last row. Times are in beats, and the grid step reads the view without
 * changing it.
 */
#include "daw/project/tracker_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovu::daw {

namespace {

void clip_events(const Clip& c, std::uint32_t index, std::vector<TrackerEvent>& out) {
    if (c.is_audio()) {
        out.push_back({c.start, c.start + c.len, kTrackerAudioKey, index, -1, 1.0f});
        return;
    }
    // A loop under a quarter beat, or one not shorter than the clip, is ignored and the notes play
    // once. The lower bound also keeps the division by L away from zero.
    const bool loops = c.loop_len >= 0.25 && c.loop_len < c.len;
    const double L = loops ? c.loop_len : c.len;
    // A clip of 10 beats looping every 4 gives ceil(2.5) = 3 passes, the last with a window of 2
    // beats. The cap applies before the cast, so a huge length cannot overflow it.
    const std::size_t passes = loops ? static_cast<std::size_t>(std::min(std::ceil(c.len / L), 4096.0)) : 1;
    for (std::size_t j = 0; j < passes; ++j) {
        const double offset = static_cast<double>(j) * L;
        const double window = loops ? std::min(L, c.len - offset) : c.len;
        for (std::size_t n = 0; n < c.notes.size(); ++n) {
            const Note& note = c.notes[n];
            if (!(note.start < window)) continue;
            const double start = c.start + offset + note.start;
            // A note is cut where its pass ends: start 3.5 and length 1 in a 4-beat window leaves
            // 0.5. The floor of 0.02 gives even a zero-length note some extent.
            const double len = std::max(std::min(note.len, window - note.start), 0.02);
            out.push_back({start, start + len, note.key, index, static_cast<std::int64_t>(n), note.vel});
        }
    }
}

}  // namespace

TrackerView tracker_channels(const std::vector<Track>& tracks) {
    TrackerView view;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const Track& track = tracks[t];
        std::vector<TrackerEvent> events;
        for (std::size_t c = 0; c < track.clips.size(); ++c)
            clip_events(track.clips[c], static_cast<std::uint32_t>(c), events);
        // Stability keeps clip and note order among equal starts, so a chord's notes take their
        // lanes in that order.
        std::stable_sort(events.begin(), events.end(),
                         [](const TrackerEvent& a, const TrackerEvent& b) { return a.start < b.start; });
        for (const TrackerEvent& e : events) view.length = std::max(view.length, e.end);
        // Starting with one lane gives a track without events a channel too.
        std::vector<TrackerChannel> lanes(1);
        std::vector<double> ends(1, -std::numeric_limits<double>::infinity());
        for (const TrackerEvent& e : events) {
            std::size_t lane = 0;
            if (!track.is_audio) {
                // Takes the lowest lane already free, so notes at 0-2, 1-3 and 2-4 go to lanes 0,
                // 1 and 0. The tolerance lets a note reuse a lane when rounding puts its start a
                // hair before the previous end.
                auto free = std::find_if(ends.begin(), ends.end(), [&](double end) { return end <= e.start + 1e-6; });
                if (free != ends.end()) {
                    lane = static_cast<std::size_t>(free - ends.begin());
                } else if (lanes.size() < kMaxTrackerLanes) {
                    lanes.emplace_back();
                    ends.push_back(-std::numeric_limits<double>::infinity());
                    lane = lanes.size() - 1;
                } else {
                    // With the lane limit reached, the lane that ends soonest takes the event.
                    lane = static_cast<std::size_t>(std::min_element(ends.begin(), ends.end()) - ends.begin());
                }
            }
            lanes[lane].events.push_back(e);
            ends[lane] = e.end;
        }
        for (std::size_t l = 0; l < lanes.size(); ++l) {
            lanes[l].track = static_cast<std::uint32_t>(t);
            lanes[l].lane = static_cast<std::uint32_t>(l);
            view.channels.push_back(std::move(lanes[l]));
        }
    }
    return view;
}

std::vector<TrackerGridCell> notes_to_tracker_rows(const TrackerView& view, double x, std::size_t R, double Q,
                                                   const std::vector<std::size_t>& columns) {
    const std::size_t C = columns.size();
    std::vector<TrackerGridCell> cells(R * C);
    const double h = 1.0 / Q;
    for (std::size_t c = 0; c < C; ++c) {
        if (columns[c] >= view.channels.size()) continue;
        const std::vector<TrackerEvent>& ev = view.channels[columns[c]].events;
        // Within a lane the events follow one another, so their ends rise
        // with their starts and a binary search finds the first in view.
        auto it = std::partition_point(ev.begin(), ev.end(), [&](const TrackerEvent& e) { return !(e.end > x - 1e-9); });
        for (; it != ev.end() && it->start < x + static_cast<double>(R) * h; ++it) {
            // The small nudges absorb rounding at row edges. With x = 0 and Q = 4, an event from
            // 0.5 to 1.0 gets rs = 2 and re = 4: key on row 2, held on row 3, note-off on row 4.
            const double rs_f = std::floor((it->start - x) / h + 1e-6);
            const double re_f = std::ceil((it->end - x) / h - 1e-6);
            const long long rs = static_cast<long long>(std::clamp(rs_f, -1e15, 1e15));
            const long long re = static_cast<long long>(std::clamp(re_f, -1e15, 1e15));
            const long long rows = static_cast<long long>(R);
            if (rs >= 0 && rs < rows) {
                TrackerGridCell& cell = cells[static_cast<std::size_t>(rs) * C + c];
                cell.key = static_cast<std::int32_t>(it->key);
                cell.velocity = it->velocity;
            }
            // Starting at row 0 at the earliest shows the tail of an event that began above the
            // grid, where rs is negative.
            for (long long r = std::max(rs + 1, 0LL); r < std::min(re, rows); ++r) {
                TrackerGridCell& cell = cells[static_cast<std::size_t>(r) * C + c];
                if (cell.key == -1 && cell.state == 0) cell.state = 1;
            }
            if (re >= 0 && re < rows && it->key != kTrackerAudioKey) {
                TrackerGridCell& cell = cells[static_cast<std::size_t>(re) * C + c];
                if (cell.key == -1) cell.state = 2;
            }
        }
    }
    return cells;
}

}  // namespace tovu::daw
