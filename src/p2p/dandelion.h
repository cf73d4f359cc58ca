// Dandelion relay state: the stem peers chosen among the outbound peers for
// an epoch, the route each source's messages take, the ids already seen and
// the embargoes of stemmed messages waiting to be fluffed.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "p2p/keyed_hash.h"

namespace tovu::p2p {

using MessageId = std::array<std::uint8_t, 32>;
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

inline constexpr std::size_t kDandelionSeenMax = 100000;
inline constexpr std::size_t kDandelionEmbargoMax = 10000;
inline constexpr std::size_t kDandelionStemPeers = 2;

struct EmbargoEntry {
    std::chrono::steady_clock::time_point deadline;
    SharedBytes payload;
    std::uint8_t kind = 0;
};

struct RelayDecision {
    enum class Kind { Stem, Fluff, Duplicate };
    Kind kind = Kind::Fluff;
    std::uint64_t peer = 0;  // Stem
};

struct DandelionState {
    std::vector<std::uint64_t> stem_peers;
    std::deque<MessageId> seen_order;
    std::optional<std::chrono::steady_clock::time_point> epoch_start;
    // Source 0 stands for the local application: peer ids start at 1.
    std::unordered_map<std::uint64_t, std::uint64_t> routes;
    std::unordered_set<MessageId, KeyedHash> seen;
    std::unordered_map<MessageId, EmbargoEntry, KeyedHash> embargo;
};

DandelionState dandelion_new();
RelayDecision dandelion_relay(DandelionState& st, const MessageId& id, std::optional<std::uint64_t> source,
                              const std::vector<std::uint64_t>& candidates, std::chrono::nanoseconds epoch,
                              double stem_probability, std::chrono::steady_clock::time_point now);
void dandelion_mark_fluffed(DandelionState& st, const MessageId& id);
bool dandelion_embargo_insert(DandelionState& st, const MessageId& id, EmbargoEntry entry);
std::vector<EmbargoEntry> dandelion_take_expired(DandelionState& st, std::chrono::steady_clock::time_point now);

}  // namespace tovu::p2p
