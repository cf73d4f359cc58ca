/*
 * Turns the project's routes into a render order and renders a block by it.
 * engine_update_route_graph must run first, since render_levels takes the levels and audible flags
 * it leaves in the engine. The duck points gathered in the BlockContext reach the tracks through
 * the same context. Levels run one after another, and a level's buffers are stored before the next
 * level starts, so a track finds its sources finished. The measured time of live blocks decides
 * whether the next one uses the pool.
 */
#include "daw/engine/routes.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>

#include "daw/dsp/dsp_pool.h"
#include "daw/engine/track_render.h"
#include "seqhelp/clip_measures.h"

namespace tovu::daw {

// Covers the track count and each route's ends and kind, in list order. Amounts and keys are left
// out, as they change neither order nor levels.
std::uint64_t route_hash_of(const std::vector<Route>& routes, std::size_t track_count) {
    std::uint64_t h = static_cast<std::uint64_t>(track_count) + 0x9E3779B97F4A7C15ull;
    for (const Route& r : routes) {
        const std::uint64_t v = (static_cast<std::uint64_t>(r.from) << 20) |
                                (static_cast<std::uint64_t>(r.to) << 4) | static_cast<std::uint64_t>(r.kind);
        h = (std::rotl(h, 7) ^ v) * 0x100000001B3ull;
    }
    return h;
}

// Sweeps the tracks until a sweep places none, taking those with no unplaced source. With three
// tracks and the route 2 to 0, the first sweep places 1 and 2, the second 0. Duplicate routes are
// counted and released equally often, so they do no harm.
std::vector<std::size_t> route_order(const std::vector<Route>& routes, std::size_t n) {
    std::vector<std::size_t> indeg(n, 0);
    for (const Route& r : routes)
        if (r.from < n && r.to < n) ++indeg[r.to];
    std::vector<std::size_t> order;
    order.reserve(n);
    std::vector<bool> placed(n, false);
    for (bool progress = true; progress;) {
        progress = false;
        for (std::size_t t = 0; t < n; ++t) {
            if (placed[t] || indeg[t] != 0) continue;
            placed[t] = true;
            order.push_back(t);
            progress = true;
            for (const Route& r : routes)
                if (r.from == t && r.to < n && indeg[r.to] > 0) --indeg[r.to];
        }
    }
    // What remains sits on a cycle, feeds itself or is fed by such a track; appending it keeps
    // every track in the order exactly once.
    for (std::size_t t = 0; t < n; ++t)
        if (!placed[t]) order.push_back(t);
    return order;
}

// A track's level is one above its highest source. Sources come earlier in the order, so their
// levels are final when read. Expects `order` to hold each index below its size once.
std::vector<std::vector<std::size_t>> route_levels(const std::vector<Route>& routes,
                                                   const std::vector<std::size_t>& order) {
    const std::size_t n = order.size();
    std::vector<std::size_t> rank(n, 0), level(n, 0);
    for (std::size_t k = 0; k < n; ++k) rank[order[k]] = k;
    std::size_t top = 0;
    for (std::size_t t : order) {
        for (const Route& r : routes) {
            // A route that runs backwards in the order closes a cycle and is ignored; its target
            // gets no wait for that source.
            if (r.to != t || r.from >= n || r.from == t || rank[r.from] >= rank[t]) continue;
            level[t] = std::max(level[t], level[r.from] + 1);
        }
        top = std::max(top, level[t]);
    }
    std::vector<std::vector<std::size_t>> levels(n == 0 ? 0 : top + 1);
    for (std::size_t t : order) levels[level[t]].push_back(t);
    return levels;
}

void engine_update_route_graph(DawEngine& e) {
    const Project& p = e.project;
    const std::size_t n = p.tracks.size();
    const std::uint64_t h = route_hash_of(p.routes, n);
    if (h != e.route_hash) {
        e.track_order = route_order(p.routes, n);
        // Emptying the levels makes the size check below fail, which rebuilds them from the new
        // order.
        e.track_levels.clear();
        e.route_hash = h;
    }
    std::size_t total = 0;
    for (const auto& l : e.track_levels) total += l.size();
    if (total != n || e.track_order.size() != n) {
        if (e.track_order.size() != n) e.track_order = route_order(p.routes, n);
        e.track_levels = route_levels(p.routes, e.track_order);
    }
    // Solo is not part of the hash, so the flags are refilled on every call.
    bool solo = false;
    for (const Track& t : p.tracks) solo = solo || t.solo;
    e.audible.clear();
    e.audible.reserve(n);
    seqhelp::track_audible_flags(p.tracks, solo, e.audible);
}

void collect_duck_points(const Project& p, BlockContext& ctx) {
    const std::size_t n = p.tracks.size();
    for (const Route& r : p.routes) {
        if (r.kind != RouteKind::Duck || r.from == r.to || r.from >= n || r.to >= n) continue;
        auto add = [&](const Note& note, double b) {
            // Half-open, so a note on the boundary between two blocks triggers only in the later
            // one.
            if (!(ctx.start <= b && b < ctx.end)) return;
            if (!r.keys.empty() && std::find(r.keys.begin(), r.keys.end(), note.key) == r.keys.end()) return;
            // With a start of 4, a bps of 1/1024 and a note at beat 4.125, the offset is frame
            // 128. The clamp keeps rounding from leaving the block.
            double off = std::floor((b - ctx.start) / ctx.bps);
            off = std::min(std::max(off, 0.0), static_cast<double>(ctx.frames - 1));
            ctx.duck_points[r.to].push_back(
                {static_cast<std::uint32_t>(off), std::clamp(note.vel * r.amount, 0.0f, 1.0f)});
        };
        for (const Clip& c : p.tracks[r.from].clips) {
            if (c.is_audio() || !(c.start < ctx.end && ctx.start < c.start + c.len)) continue;
            // A loop shorter than a quarter beat, or not shorter than the clip, counts as no loop.
            const double loop = (c.loop_len >= 0.25 && c.loop_len < c.len) ? c.loop_len : 0.0;
            auto rep = [&](double rs, double rl) {
                for (const Note& note : c.notes)
                    if (note.start < rl) add(note, rs + note.start);
            };
            if (loop == 0.0) {
                rep(c.start, c.len);
                continue;
            }
            // Only the passes that can touch the block are visited. A clip at 0 with length 10 and
            // loop 4 has, for a block starting at 8, k = 2; that pass is cut to 2 beats, so later
            // notes of the loop stay silent.
            const double first = std::max(std::floor((ctx.start - c.start) / loop), 0.0);
            const double last = std::max(std::floor((ctx.end - c.start) / loop), 0.0);
            for (double k = first; k <= last && k * loop < c.len; k += 1.0)
                rep(c.start + k * loop, std::min(loop, c.len - k * loop));
        }
    }
}

// At 64 frames and 48000 Hz a piece lasts 1333333 ns: the pool comes in at 666667 ns of work and
// stays until the work drops below 444445 ns. The gap stops it from flipping on every piece.
bool live_pieces_on_pool(std::uint64_t work_ns, std::uint64_t piece_ns, bool on_pool) {
    return on_pool ? work_ns * 3 >= piece_ns : work_ns * 2 >= piece_ns;
}

namespace {

std::uint64_t ns_since(std::chrono::steady_clock::time_point t0) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
}

}  // namespace

void render_levels(DawEngine& e, const BlockContext& ctx) {
    auto& tracks = e.project.tracks;
    if (e.track_spares.size() != tracks.size()) e.track_spares.resize(tracks.size());
    RenderSchedule& sc = e.schedule;
    // Kept between calls; named through references, since the tasks run on
    // other threads, whose thread-locals are others.
    thread_local std::vector<std::size_t> items_kept;
    thread_local std::vector<TrackBlock> results_kept;
    thread_local std::vector<std::uint64_t> task_ns_kept;
    std::vector<std::size_t>& items = items_kept;
    std::vector<TrackBlock>& results = results_kept;
    std::vector<std::uint64_t>& task_ns = task_ns_kept;
    thread_local std::vector<const float*> sources_kept;
    thread_local std::vector<std::size_t> groups_kept;
    thread_local std::vector<float> group_scratch_kept;
    std::vector<const float*>& sources = sources_kept;
    std::vector<std::size_t>& groups = groups_kept;
    std::vector<float>& group_scratch = group_scratch_kept;
    const bool live = !e.offline;
    std::uint64_t work_ns = 0;
    for (std::size_t li = 0; li < e.track_levels.size(); ++li) {
        const auto& level = e.track_levels[li];
        items.assign(level.begin(), level.end());
        std::sort(items.begin(), items.end());
        results.clear();
        // Each task writes only its own slot, so the results need no lock.
        results.resize(items.size());
        auto one = [&](std::size_t k) {
            const std::size_t i = items[k];
            results[k] = render_track(tracks[i], i, ctx, e.playing_slots[i], e.track_buffers, e.track_peaks,
                                      e.track_quiet_frames[i], std::move(e.track_spares[i]));
        };
        // Three or more tracks are worth waking the pool's workers for.
        if (e.pool && items.size() > 2 && (!live || sc.live_pool)) {
            // The tasks' own times are summed, not the batch's wall time; otherwise going parallel
            // would make the work look smaller and switch the pool off again.
            if (live) {
                task_ns.assign(items.size(), 0);
                e.pool->run(items.size(), [&](std::size_t k) {
                    const auto t0 = std::chrono::steady_clock::now();
                    one(k);
                    task_ns[k] = ns_since(t0);
                });
                for (std::uint64_t ns : task_ns) work_ns += ns;
            } else {
                e.pool->run(items.size(), one);
            }
        } else {
            const auto t0 = std::chrono::steady_clock::now();
            for (std::size_t k = 0; k < items.size(); ++k) one(k);
            if (live) work_ns += ns_since(t0);
        }
        // The heard tracks into the mix by their groups (mix_group_of), as
        // an offline span sums them.
        const std::size_t n = e.mix_buffer.size();
        sources.clear();
        groups.clear();
        for (std::size_t k = 0; k < items.size(); ++k) {
            const std::size_t i = items[k];
            const TrackBlock& r = results[k];
            // A silenced track is still rendered and its buffer kept, because later levels may
            // take it as a source.
            if (!e.audible[i]) continue;
            if (r.buffer.size() >= n) {
                sources.push_back(r.buffer.data());
                groups.push_back(mix_group_of(i));
            } else {
                for (std::size_t s = 0; s < r.buffer.size(); ++s) e.mix_buffer[s] += r.buffer[s];
            }
        }
        // Must come before the buffers are moved below, as `sources` points into them.
        add_in_groups(e.mix_buffer.data(), n, groups, sources, group_scratch);
        for (std::size_t k = 0; k < items.size(); ++k) {
            const std::size_t i = items[k];
            TrackBlock& r = results[k];
            e.track_peaks[i] = r.peak;
            e.track_quiet_frames[i] = r.quiet_frames;
            // The old buffer becomes the spare handed to render_track next time, so two buffers
            // per track take turns. It has to be moved out before the new one replaces it.
            e.track_spares[i] = std::move(e.track_buffers[i]);
            e.track_buffers[i] = std::move(r.buffer);
        }
    }
    if (live && ctx.frames > 0 && e.sample_rate > 0.0f) {
        // Zero means nothing measured yet, so the first value counts whole. After that, an average
        // of 800000 and a piece of 1600000 give 900000.
        sc.piece_ns = sc.piece_ns == 0 ? work_ns : (sc.piece_ns * 7 + work_ns) / 8;
        const auto piece_ns = static_cast<std::uint64_t>(static_cast<double>(ctx.frames) * 1e9 / e.sample_rate);
        sc.live_pool = live_pieces_on_pool(sc.piece_ns, piece_ns, sc.live_pool);
    }
}

}  // namespace tovu::daw
