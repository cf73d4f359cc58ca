// A/B comparison of instrument settings, per track: two full parameter
// sets, one of which the instrument plays. Records are kept by track
// position, so whoever moves, removes, inserts tracks or replaces an
// instrument tells this table; a record must never reach an instrument it
// was not taken from.
#pragma once

#include <cstddef>
#include <map>
#include <optional>

#include "daw/inst/instrument.h"

namespace tovu::daw {

class InstrumentComparisons {
public:
    // Saves the instrument's current values as the side it plays and loads
    // the other side (the first toggle of a track makes B a copy of A).
    // Answers the side now playing: 0 for A, 1 for B.
    int toggle(std::size_t track, Instrument& instrument);
    // 0 for A, 1 for B; nothing for a track without a record.
    std::optional<int> side(std::size_t track) const;
    bool empty() const { return records_.empty(); }

    // The project was replaced (new, load).
    void on_project_replaced() { records_.clear(); }
    // Every position may now name another track.
    void on_track_moved() { records_.clear(); }
    void on_track_removed() { records_.clear(); }
    // A track was inserted at `index`: the records at and after it follow
    // their tracks one place up.
    void on_track_inserted(std::size_t index);
    // The track at `index` plays another instrument: its settings are gone.
    void on_instrument_replaced(std::size_t index) { records_.erase(index); }

private:
    struct Record {
        OwnedParams a;
        std::optional<OwnedParams> b;
        bool playing_b = false;
    };
    std::map<std::size_t, Record> records_;
};

}  // namespace tovu::daw
