/*
 * Works out the new index of each track after a change and passes the change on, first to the MIDI
 * target and then to the listeners in their list order.
 */
#include "builtins/daw/daw_track_state.h"

#include <limits>

#include "builtins/daw/daw_state.h"

namespace tovu::runtime {

std::optional<std::size_t> TrackChange::remap(std::size_t i) const {
    switch (kind) {
        case Moved:
            if (i == from) return to;
            // Moving 1 to 4 turns tracks 2, 3, 4 into 1, 2, 3; moving 4 to 1 turns 1, 2, 3 into 2,
            // 3, 4.
            if (from < to && i > from && i <= to) return i - 1;
            if (to < from && i >= to && i < from) return i + 1;
            return i;
        case Removed:
            if (i == from) return std::nullopt;
            return i > from ? i - 1 : i;
        // The track that held the insertion index itself also moves up.
        case Inserted: return i >= from ? i + 1 : i;
        case Replaced: return i;
    }
    return i;
}

void track_indices_changed(DawState& st, const TrackChange& change) {
    // No target: an index no track has, so incoming notes go nowhere.
    const std::uint64_t target = st.midi_target_track->load();
    if (target < std::numeric_limits<std::size_t>::max()) {
        std::optional<std::size_t> now = change.remap(static_cast<std::size_t>(target));
        st.midi_target_track->store(now ? *now : std::numeric_limits<std::uint64_t>::max());
    }
    for (TrackListener fn : st.track_listeners) fn(st, change);
}

unsigned palette_colour(std::size_t n) {
    static constexpr unsigned kPalette[] = {0xED4A37, 0xF7941E, 0xF7D846, 0x45C870, 0x3BAAEB, 0x4A64D8, 0x9A53D6};
    return kPalette[n % 7];
}

}  // namespace tovu::runtime
