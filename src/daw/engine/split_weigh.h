// Whether a track's voices are worth rendering apart in the next chunk, by
// the latest chunks' times: a split puts its notes on the calling thread
// before the batch and costs more CPU than the track whole (the notes, the
// voices' rows and their sum, groups whose chains run with lanes empty),
// and it buys wall only where the whole track would be the batch's longest
// line. Timing alone decides: the sound is the same split or whole.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tovu::daw {

struct SplitTimes {
    std::uint64_t whole_ns = 0;    // the track whole: instrument and effects
    std::uint64_t notes_ns = 0;    // a split's notes, before the batch
    std::uint64_t groups_ns = 0;   // its groups' times summed
    std::uint64_t line_ns = 0;     // its longest group
    std::uint64_t effects_ns = 0;  // its effects, a task of their own
    std::uint64_t others_ns = 0;   // the batch's longest other line
};

// The wall the split saves on the chunk, against the CPU it adds: it
// splits where the saving is larger. A song whose other tracks are as long
// as this one (they fill the pool) saves nothing and renders it whole; a
// track far longer than the rest saves most of its length.
inline bool split_pays(const SplitTimes& t) {
    const std::uint64_t whole_wall = std::max(t.whole_ns, t.others_ns);
    const std::uint64_t split_wall = t.notes_ns + std::max({t.others_ns, t.line_ns, t.effects_ns});
    if (split_wall >= whole_wall) return false;
    const std::uint64_t split_cpu = t.notes_ns + t.groups_ns + t.effects_ns;
    const std::uint64_t added = split_cpu > t.whole_ns ? split_cpu - t.whole_ns : 0;
    return whole_wall - split_wall > added;
}

}  // namespace tovu::daw
