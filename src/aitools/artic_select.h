// Which parameters of which tracks the articulation offers to a language
// model, in which order, cut into jobs of at most ten; parameters whose
// lanes were drawn by hand are counted and left alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assist/artic_types.h"
#include "assist/owned_tags.h"
#include "daw/project/model.h"

namespace tovu::aitools {

struct ArticParam {
    std::string lane_id;  // instrument parameter name, "fx<slot>.<param>" or "pan"
    std::string label;    // what the model is shown
    std::string name;     // the parameter's own name
    std::uint64_t track = 0;
    float value = 0;
    bool primary = false;
    assist::MotionGroup group = 5;
    assist::TrackRole role = 7;
    assist::ParamClass param_class = 11;
};

using ArticJob = std::vector<ArticParam>;

// Offers one parameter: appends it, counts a protecting hand-drawn lane, or
// drops a parameter automation must not move.
struct OfferContext {
    const daw::Track& track;
    std::uint64_t index;
    const assist::OwnedSet& owned;
    std::vector<ArticParam>& out;
    std::uint64_t& kept;
};
void offer_artic_param(OfferContext& ctx, std::string lane_id, std::string label, std::string name, float value);

// Effect parameters ("fx..." of two or more bytes) and the others, in order.
std::pair<std::vector<ArticParam>, std::vector<ArticParam>> partition_fx_items(std::vector<ArticParam> items);

std::vector<ArticParam> track_artic_params(const daw::Track& t, std::uint64_t index, std::uint64_t& kept,
                                           const assist::OwnedSet& owned);
std::vector<std::size_t> tracks_with_clips(const daw::Project& p);

struct ArticSelection {
    std::vector<ArticJob> jobs;
    std::vector<std::uint64_t> track_order;
    std::uint64_t kept_lanes = 0;
    bool cleared = false;  // song mode removed lanes of parameters no longer chosen
};
// `track_arg` is argument 1 as a number (negative in song mode: every track
// with clips); `count` only matters for "random".
ArticSelection select_artic_params(daw::Project& p, std::string_view scope, double track_arg, bool has_track_arg,
                                   std::uint64_t count, std::uint64_t seed, const assist::OwnedSet& owned);

}  // namespace tovu::aitools
