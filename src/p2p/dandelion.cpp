/*
 * Decides whether a message goes on to one stem peer, is fluffed or is a duplicate, and holds
 * embargoes until they expire. The state is the caller's and nothing here locks, so calls on one
 * state must not overlap. A relay call records the id first, then redraws the stem peers if needed
 * and picks a route among them. Embargoes are separate: the caller inserts them, and they leave by
 * expiring or when the id is marked fluffed.
 */
#include "p2p/dandelion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "p2p/random_draw.h"

namespace tovu::p2p {

namespace {

// The id must not be in the set yet, as both callers check: a second copy in the queue would make
// the set forget it too early.
void dandelion_remember(DandelionState& st, const MessageId& id) {
    if (st.seen_order.size() >= kDandelionSeenMax) {
        st.seen.erase(st.seen_order.front());
        st.seen_order.pop_front();
    }
    st.seen.insert(id);
    st.seen_order.push_back(id);
}

bool dandelion_continues(double probability) {
    const double p = std::clamp(std::isnan(probability) ? 0.0 : probability, 0.0, 1.0);
    // 1.0 times 2^64 does not fit in 64 bits, so it never reaches the cast; 0.5 gives the
    // threshold 2^63.
    if (p == 1.0) return true;
    const auto threshold = static_cast<std::uint64_t>(p * 18446744073709551616.0);
    return random_u64() < threshold;
}

}  // namespace

DandelionState dandelion_new() { return DandelionState{}; }

RelayDecision dandelion_relay(DandelionState& st, const MessageId& id, std::optional<std::uint64_t> source,
                              const std::vector<std::uint64_t>& candidates, std::chrono::nanoseconds epoch,
                              double stem_probability, std::chrono::steady_clock::time_point now) {
    if (st.seen.count(id)) return {RelayDecision::Kind::Duplicate, 0};
    dandelion_remember(st, id);
    // A local message has no source and skips this draw, so it is fluffed only when no stem peer
    // is usable.
    if (source && !dandelion_continues(stem_probability)) return {RelayDecision::Kind::Fluff, 0};

    auto is_candidate = [&](std::uint64_t p) { return std::find(candidates.begin(), candidates.end(), p) != candidates.end(); };
    bool choose = !st.epoch_start || now - *st.epoch_start >= epoch ||
                  !std::all_of(st.stem_peers.begin(), st.stem_peers.end(), is_candidate) ||
                  (st.stem_peers.size() < kDandelionStemPeers && candidates.size() > st.stem_peers.size());
    if (choose) {
        st.stem_peers.clear();
        std::vector<std::uint64_t> scratch = candidates;
        // Draws without repeats: from {7, 8, 9}, picking index 0 takes 7 and moves 9 into its
        // slot, so the next draw sees {9, 8}.
        for (std::size_t i = scratch.size(); i >= 1 && st.stem_peers.size() < kDandelionStemPeers; --i) {
            const std::size_t j = random_below(i);
            st.stem_peers.push_back(scratch[j]);
            scratch[j] = scratch[i - 1];
        }
        // Old routes may name peers that are no longer stem peers.
        st.routes.clear();
        st.epoch_start = now;
    }

    const std::uint64_t key = source.value_or(0);
    if (auto it = st.routes.find(key); it != st.routes.end() && !(source && it->second == *source))
        return {RelayDecision::Kind::Stem, it->second};
    std::vector<std::uint64_t> usable;
    // A message is not sent back to the peer it came from.
    for (std::uint64_t p : st.stem_peers)
        if (!source || p != *source) usable.push_back(p);
    if (usable.empty()) return {RelayDecision::Kind::Fluff, 0};
    const std::uint64_t chosen = usable[random_below(usable.size())];
    st.routes[key] = chosen;
    return {RelayDecision::Kind::Stem, chosen};
}

void dandelion_mark_fluffed(DandelionState& st, const MessageId& id) {
    if (!st.seen.count(id)) dandelion_remember(st, id);
    st.embargo.erase(id);
}

bool dandelion_embargo_insert(DandelionState& st, const MessageId& id, EmbargoEntry entry) {
    if (st.embargo.size() >= kDandelionEmbargoMax) return false;
    st.embargo[id] = std::move(entry);
    return true;
}

std::vector<EmbargoEntry> dandelion_take_expired(DandelionState& st, std::chrono::steady_clock::time_point now) {
    std::vector<EmbargoEntry> out;
    for (auto it = st.embargo.begin(); it != st.embargo.end();) {
        if (it->second.deadline <= now) {
            out.push_back(std::move(it->second));
            it = st.embargo.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

}  // namespace tovu::p2p
