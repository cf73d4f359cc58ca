// Questions asked of the whole project: where the song ends, which tracks
// are heard, and whether (and how much) plays inside a window of beats.
// Tracks carry clips, muted and solo; clips carry start and len; the window
// steps read a clip's note events through `events_of` (events on the song's
// timeline, none for an audio clip).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "seqhelp/event_measures.h"

namespace tovu::seqhelp {

template <class Clips>
void clip_starts_lengths(const Clips& clips, std::vector<std::pair<double, double>>& out) {
    for (const auto& c : clips) out.emplace_back(c.start, c.len);
}

template <class Tracks>
double tracks_latest_clip_end(const Tracks& tracks, double start) {
    for (const auto& t : tracks)
        for (const auto& c : t.clips) start = later_end(start, c.start + c.len);
    return start;
}

// Over groups holding their notes in `notes`.
template <class Groups>
double latest_note_end_in_groups(const Groups& groups, double start) {
    for (const auto& g : groups)
        for (const auto& n : g.notes) start = later_end(start, n.start + n.len);
    return start;
}

// A muted track is silent even when soloed; with any track soloed only the
// soloed ones are heard.
template <class Track>
bool track_audible(const Track& t, bool any_solo) {
    return !t.muted && (!any_solo || t.solo);
}
template <class Tracks, class Flag>
void track_audible_flags(const Tracks& tracks, bool any_solo, std::vector<Flag>& out) {
    for (const auto& t : tracks) out.push_back(track_audible(t, any_solo) ? Flag{1} : Flag{0});
}

// Strict at both ends: touching lo or hi is no overlap.
inline bool event_overlaps_window(const music::TheoryNote& e, double lo, double hi) {
    return lo < e.start + e.length && e.start < hi;
}

template <class Clips, class EventsOf>
std::uint64_t clip_events_in_window(const Clips& clips, const double& lo, const double& hi, std::uint64_t count,
                                    EventsOf events_of) {
    for (const auto& c : clips)
        for (const music::TheoryNote& e : events_of(c))
            if (event_overlaps_window(e, lo, hi)) ++count;
    return count;
}

template <class Clips, class EventsOf>
bool clips_touch_window(const Clips& clips, const double& lo, const double& hi, EventsOf events_of) {
    for (const auto& c : clips)
        for (const music::TheoryNote& e : events_of(c))
            if (event_overlaps_window(e, lo, hi)) return true;
    return false;
}

}  // namespace tovu::seqhelp
