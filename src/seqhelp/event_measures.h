// Fields, extents and grid positions of note events, and events turned back
// into clip notes. The collecting steps append one value per event; the
// reducing ones fold the list into a starting value.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "music/theory_types.h"
#include "seqhelp/key_steps.h"

namespace tovu::seqhelp {

using Events = std::span<const music::TheoryNote>;

inline std::vector<std::uint8_t> event_keys(Events events) { return theory_note_keys(events); }
// key + offset, wrapping at 2^32.
inline std::vector<std::uint32_t> event_keys_offset(Events events, std::uint32_t offset) {
    return offset_theory_note_keys(events, offset);
}
void event_keys_wide(Events events, std::vector<std::uint32_t>& out);
void event_start_key_pairs(Events events, std::vector<std::pair<double, double>>& out);
// round(start x 8) / 8, halves away from zero.
void event_starts_on_eighths(Events events, std::vector<double>& out);
// round(start x 48), saturating (not a number gives 0).
void event_start_ticks(Events events, std::vector<std::int64_t>& out);
std::uint8_t event_highest_key(Events events, std::uint8_t start);
std::uint8_t event_lowest_key(Events events, std::uint8_t start);

// The larger of `best` and `end`, passing over an end that is not a number;
// a best that is not a number gives way to the first end that is one.
inline double later_end(double best, double end) {
    if (std::isnan(end)) return best;
    return std::isnan(best) || end > best ? end : best;
}

// Over groups holding their events in `notes`.
template <class Group>
double latest_event_end(std::span<const Group> groups, double start) {
    for (const Group& g : groups)
        for (const music::TheoryNote& n : g.notes) start = later_end(start, n.start + n.length);
    return start;
}
template <class Group>
double latest_finite_event_end(std::span<const Group> groups, double start) {
    for (const Group& g : groups)
        for (const music::TheoryNote& n : g.notes)
            if (std::isfinite(n.start + n.length)) start = later_end(start, n.start + n.length);
    return start;
}

// A clip note with only its timing, velocity and key: pan 0, cutoff and
// resonance 0.5, no lyric and no expression points.
template <class Note>
Note plain_note(double start, double length, float velocity, std::uint8_t key) {
    Note n{};
    n.start = start;
    n.len = length;
    n.vel = velocity;
    n.pan = 0.0f;
    n.cutoff = 0.5f;
    n.reso = 0.5f;
    n.key = key;
    return n;
}

// Plain clip notes of the events, the velocity from the weight.
template <class Note>
void events_to_notes(Events events, std::vector<Note>& out) {
    for (const music::TheoryNote& e : events)
        out.push_back(plain_note<Note>(e.start, e.length, static_cast<float>(e.weight), e.key));
}

}  // namespace tovu::seqhelp
