// State kept by track index outside the project (instrument comparison,
// MIDI target, armed track, lanes of effect parameters, ...) must follow the
// tracks when they move, are removed, duplicated or re-voiced: every track
// command reports its change here, and each holder renumbers or drops what
// it keeps.
#pragma once

#include <cstddef>
#include <optional>

namespace tovu::runtime {

struct DawState;

struct TrackChange {
    enum Kind { Moved, Removed, Inserted, Replaced };
    Kind kind = Moved;
    std::size_t from = 0;  // Moved: old index; Removed/Inserted/Replaced: the index
    std::size_t to = 0;    // Moved: new index

    static TrackChange moved(std::size_t from, std::size_t to) { return {Moved, from, to}; }
    static TrackChange removed(std::size_t i) { return {Removed, i, i}; }
    static TrackChange inserted(std::size_t i) { return {Inserted, i, i}; }
    // The track's instrument was replaced: state bound to the old one goes.
    static TrackChange replaced(std::size_t i) { return {Replaced, i, i}; }

    // Where a track that had index `i` is now; nothing when it is gone.
    // A replaced track keeps its index.
    std::optional<std::size_t> remap(std::size_t i) const;
};

using TrackListener = void (*)(DawState& st, const TrackChange& change);

// Renumbers the MIDI target and tells every listener of the state.
void track_indices_changed(DawState& st, const TrackChange& change);

// The palette colour for the n-th track (n mod 7).
unsigned palette_colour(std::size_t n);

}  // namespace tovu::runtime
