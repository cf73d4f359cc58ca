// The route graph: tracks ordered so that a source renders before the
// tracks it feeds, cut into levels whose tracks do not depend on each other
// and may render in parallel; the audible flags; the "duck" trigger points.
#pragma once

#include <cstdint>
#include <vector>

#include "daw/engine/engine.h"
#include "daw/engine/render.h"

namespace tovu::daw {

std::uint64_t route_hash_of(const std::vector<Route>& routes, std::size_t track_count);
// Sources before the tracks they feed; tracks on a cycle last, in index order.
std::vector<std::size_t> route_order(const std::vector<Route>& routes, std::size_t track_count);
std::vector<std::vector<std::size_t>> route_levels(const std::vector<Route>& routes,
                                                   const std::vector<std::size_t>& order);

// Rebuilds the cached order and levels when the routes changed and fills
// the audible flags.
void engine_update_route_graph(DawEngine& e);
// The trigger points of every "duck" route for the block, per target track.
void collect_duck_points(const Project& p, BlockContext& ctx);
// Renders every level (in parallel on the engine's pool where a level holds
// more than two tracks; live pieces only while live_pieces_on_pool says so)
// and sums the audible results into the mix.
void render_levels(DawEngine& e, const BlockContext& ctx);

// Whether the next live piece renders on the pool, from the tracks' smoothed
// work per piece, the time a piece lasts (both in nanoseconds) and whether
// the pieces go to the pool now. A live piece is 64 frames, hundreds of them
// a second: a batch each wakes the workers that often, and the wake-ups and
// the polling between pieces cost more than the tracks' own work in most
// songs. The render thread renders alone until the work takes half the time
// a piece lasts (a spike would then make it late) and again once the work
// falls below a third.
bool live_pieces_on_pool(std::uint64_t work_ns, std::uint64_t piece_ns, bool on_pool);

}  // namespace tovu::daw
