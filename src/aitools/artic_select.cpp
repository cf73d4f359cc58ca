/*
 * Turns a scope and a project into parameter jobs. select_artic_params picks the tracks, has
 * track_artic_params gather candidates through offer_artic_param, then narrows them by role slots
 * in song mode, by a seeded draw in random mode, and by class rank and caps otherwise. The
 * candidates carry their track index and lane id along, so a later step can find the lane again.
 * The project itself changes only in song mode, after all tracks have been read.
 */
#include "aitools/artic_select.h"

#include <algorithm>
#include <cmath>

#include "aitools/owned_lanes.h"
#include "aitools/track_material.h"
#include "assist/param_class.h"
#include "platform/number_cast.h"

namespace tovu::aitools {

namespace {

// Sort key for the capped list, lower first: class 8 has rank 3 and class 3 has rank 8. Classes
// from 12 up share the last rank, 11, instead of reading past the table.
int class_rank(assist::ParamClass c) {
    static constexpr int kRank[12] = {0, 1, 2, 8, 4, 6, 5, 9, 3, 7, 10, 11};
    return c < 12 ? kRank[c] : 11;
}

bool is_fx_lane(std::string_view id) { return id.size() >= 2 && id.starts_with("fx"); }

// A one-track index from a number argument: negatives 0, saturating.
std::size_t track_index_of(double v) {
    // Written as a negated test so that NaN also ends up as 0.
    if (!(v > 0)) return 0;
    return static_cast<std::size_t>(platform::saturate_u64(v));
}

}  // namespace

void offer_artic_param(OfferContext& ctx, std::string lane_id, std::string label, std::string name, float value) {
    // Tested before the lanes, so a parameter that cannot be automated never adds to the kept
    // count.
    if (!assist::is_automatable_param_name(name)) return;
    const auto& lanes = ctx.track.auto_lanes;
    // A lane with one point or none has no shape to protect and does not block the offer.
    auto first = std::find_if(lanes.begin(), lanes.end(),
                              [&](const daw::AutoLane& l) { return l.param == lane_id && l.points.size() > 1; });
    if (first != lanes.end()) {
        // One owned lane under this id is enough to offer the parameter, so the scan goes on past
        // lanes that are not owned.
        bool owned = false;
        for (auto it = first; it != lanes.end() && !owned; ++it)
            owned = it->param == lane_id && ctx.owned.contains(lane_tag(*it));
        if (!owned) {
            ++ctx.kept;
            return;
        }
    }
    ArticParam a;
    a.param_class = assist::param_class_of_word(name);
    // Must run before the moves below, which empty lane_id and name.
    a.group = assist::motion_group_of(lane_id, name, a.param_class);
    a.lane_id = std::move(lane_id);
    a.label = std::move(label);
    a.name = std::move(name);
    a.track = ctx.index;
    a.value = value;
    ctx.out.push_back(std::move(a));
}

// Order within each half is kept, so a list sorted by rank stays sorted after the split.
std::pair<std::vector<ArticParam>, std::vector<ArticParam>> partition_fx_items(std::vector<ArticParam> items) {
    std::vector<ArticParam> fx, other;
    for (ArticParam& a : items) (is_fx_lane(a.lane_id) ? fx : other).push_back(std::move(a));
    return {std::move(fx), std::move(other)};
}

// Candidates come out as instrument parameters, then effects by slot, then pan; kept is added to,
// not reset, so one counter can run over many tracks.
std::vector<ArticParam> track_artic_params(const daw::Track& t, std::uint64_t index, std::uint64_t& kept,
                                           const assist::OwnedSet& owned) {
    std::vector<ArticParam> out;
    OfferContext ctx{t, index, owned, out, kept};
    if (t.instrument)
        for (const daw::ParamView& v : t.instrument->params())
            offer_artic_param(ctx, std::string(v.name), std::string(v.name), std::string(v.name), v.value);
    for (std::size_t j = 0; j < t.effects.size(); ++j) {
        const daw::FxSlot& slot = t.effects[j];
        // Skipped slots still count in j, so ids name the real slot: with slot 0 bypassed,
        // parameter 2 of slot 1 is "fx1.2".
        if (slot.bypass) continue;
        for (std::size_t k = 0; k < slot.params.size(); ++k) {
            const daw::OwnedParam& prm = slot.params[k];
            offer_artic_param(ctx, "fx" + std::to_string(j) + "." + std::to_string(k), slot.name + " " + prm.name,
                              prm.name, prm.value);
        }
    }
    // Maps pan from -1..1 to 0..1, so -0.5 becomes 0.25. NaN passes through the clamp and is
    // replaced by the centre, 0.5, below; artic_apply maps the values back.
    const float pan = std::clamp((t.pan + 1.0f) * 0.5f, 0.0f, 1.0f);
    offer_artic_param(ctx, "pan", "pan", "pan", std::isnan(pan) ? 0.5f : pan);
    return out;
}

std::vector<std::size_t> tracks_with_clips(const daw::Project& p) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < p.tracks.size(); ++i)
        if (!p.tracks[i].clips.empty()) out.push_back(i);
    return out;
}

ArticSelection select_artic_params(daw::Project& p, std::string_view scope, double track_arg, bool has_track_arg,
                                   std::uint64_t count, std::uint64_t seed, const assist::OwnedSet& owned) {
    ArticSelection sel;
    const bool song = scope == "song", random = scope == "random";
    // Drum tracks drop out only for "all" and "random"; a track named by "song" or "single" is
    // taken even if it holds drums.
    const bool skip_drums = scope == "all" || random;
    std::vector<std::size_t> tracks;
    if (song) {
        if (has_track_arg && track_arg < 0) tracks = tracks_with_clips(p);
        else tracks.push_back(track_index_of(track_arg));
    } else if (scope == "single") {
        tracks.push_back(track_index_of(track_arg));
    } else {
        for (std::size_t i = 0; i < p.tracks.size(); ++i) tracks.push_back(i);
    }

    struct Group {
        std::uint64_t track;
        std::vector<ArticParam> params;
    };
    std::vector<Group> groups;
    std::vector<std::pair<std::size_t, std::string>> clear;
    for (std::size_t ti : tracks) {
        // An index past the end, saturated ones included, selects nothing instead of failing.
        if (ti >= p.tracks.size()) continue;
        const daw::Track& t = p.tracks[ti];
        if (skip_drums && t.instrument_kind == "drums") continue;
        const assist::TrackRole role = track_role_of(t);
        std::vector<ArticParam> cands = track_artic_params(t, ti, sel.kept_lanes, owned);
        for (ArticParam& a : cands) a.role = role;
        std::vector<ArticParam> list;
        if (song) {
            std::vector<assist::SlotCandidate> rows;
            rows.reserve(cands.size());
            for (const ArticParam& a : cands) rows.push_back({a.lane_id, a.name, a.param_class});
            const auto picks = assist::choose_role_slots(role, rows);
            // Picks are compared by lane id, not by position, so a candidate that shares its id
            // with a picked one does not get that lane cleared.
            for (const ArticParam& a : cands) {
                const bool picked = std::any_of(picks.begin(), picks.end(), [&](const auto& pk) {
                    return pk.first < cands.size() && cands[pk.first].lane_id == a.lane_id;
                });
                if (picked) continue;
                const bool has_lane = std::any_of(t.auto_lanes.begin(), t.auto_lanes.end(),
                                                  [&](const daw::AutoLane& l) { return l.param == a.lane_id; });
                // Only noted here; the lanes are removed once the track loop is over, since t is
                // still being read.
                if (has_lane) clear.emplace_back(ti, a.lane_id);
            }
            for (const auto& [pos, slot] : picks) {
                if (pos >= cands.size()) continue;
                ArticParam a = cands[pos];
                a.primary = true;
                a.group = slot;
                list.push_back(std::move(a));
            }
        } else {
            if (!random) {
                // Stable, so parameters of equal rank stay in the order track_artic_params gave
                // them.
                std::stable_sort(cands.begin(), cands.end(), [](const ArticParam& a, const ArticParam& b) {
                    return class_rank(a.param_class) < class_rank(b.param_class);
                });
                auto [fx, other] = partition_fx_items(std::move(cands));
                // At most 12 effect parameters and 40 in all: 20 effects and 50 others give 12 +
                // 28, while 3 effects and 50 others give 3 + 37.
                const std::size_t keep_fx = std::min<std::size_t>(12, fx.size());
                const std::size_t keep_other = std::min<std::size_t>(other.size(), 40 - keep_fx);
                other.resize(keep_other);
                fx.resize(keep_fx);
                list = std::move(other);
                for (ArticParam& a : fx) list.push_back(std::move(a));
            } else {
                list = std::move(cands);
            }
            std::vector<assist::MotionGroup> seen;
            for (ArticParam& a : list) {
                // The first parameter of each motion group becomes its primary, so the order of
                // the list decides which one that is.
                if (std::find(seen.begin(), seen.end(), a.group) != seen.end()) continue;
                seen.push_back(a.group);
                a.primary = true;
            }
        }
        if (!list.empty()) groups.push_back({ti, std::move(list)});
    }

    if (song) {
        for (const auto& [ti, lane] : clear) remove_owned_lanes_named(p.tracks[ti].auto_lanes, lane, owned);
        sel.cleared = !clear.empty();
    }
    if (random) {
        std::vector<ArticParam> all;
        for (Group& g : groups)
            for (ArticParam& a : g.params) all.push_back(std::move(a));
        // Clearing the low bit and then mixing in an odd constant leaves x odd, hence never zero;
        // a xorshift state of zero would stay zero for good.
        std::uint64_t x = (seed * 0x9E3779B97F4A7C15ULL) & ~1ULL;
        x ^= 0xD1B54A32D192ED03ULL;
        // Shuffles from the back, with j in 0..i-1, so the same seed and candidates always give
        // the same draw.
        for (std::size_t i = all.size(); i >= 2; --i) {
            x ^= x >> 12;
            x ^= x << 25;
            x ^= x >> 27;
            const std::size_t j = static_cast<std::size_t>((x * 0x2545F4914F6CDD1DULL) % i);
            std::swap(all[i - 1], all[j]);
        }
        // A count of 0 still draws one parameter, and no request draws more than 64.
        const std::size_t n = std::min<std::uint64_t>(count == 0 ? 1 : count, 64);
        if (all.size() > n) all.resize(n);
        // Regrouping below only compares neighbours, so each track's parameters must lie together;
        // stability keeps their drawn order.
        std::stable_sort(all.begin(), all.end(), [](const ArticParam& a, const ArticParam& b) { return a.track < b.track; });
        groups.clear();
        for (ArticParam& a : all) {
            if (groups.empty() || groups.back().track != a.track) groups.push_back({a.track, {}});
            groups.back().params.push_back(std::move(a));
        }
    }
    for (Group& g : groups) {
        sel.track_order.push_back(g.track);
        // Each group is cut on its own, so a job never mixes tracks: 23 parameters give jobs of
        // 10, 10 and 3. artic_prompt and artic_apply rely on this when they take the track from
        // the first parameter.
        for (std::size_t i = 0; i < g.params.size(); i += 10) {
            const std::size_t end = std::min(g.params.size(), i + 10);
            sel.jobs.emplace_back(std::make_move_iterator(g.params.begin() + static_cast<std::ptrdiff_t>(i)),
                                  std::make_move_iterator(g.params.begin() + static_cast<std::ptrdiff_t>(end)));
        }
    }
    return sel;
}

}  // namespace tovu::aitools
