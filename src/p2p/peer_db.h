// The node's memory of peers between runs: the peer table, the ban table
// and the anchors, kept in "peers.dat", "bans.dat" and "anchors.dat" in the
// data folder, plus the dial back-off table that lives in memory only.
//
//   peers.dat   <address> <last_success unix s> <failures>
//   bans.dat    <ban key> <expiry unix s>
//   anchors.dat <address>          (two lines at most)
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "p2p/keyed_hash.h"
#include "p2p/peer_address.h"

namespace tovu::p2p {

inline constexpr std::size_t kPeerDbMaxPeers = 4096;
inline constexpr std::size_t kPeerDbMaxBans = 100000;
inline constexpr std::size_t kPeerDbMaxBanKey = 300;
inline constexpr std::size_t kPeerDbMaxGroup = 32;
inline constexpr std::size_t kPeerDbReadCap = 4194304;
inline constexpr std::size_t kPeerDbSavedAnchors = 2;

struct PeerRecord {
    PeerAddr addr;
    std::uint64_t last_success = 0;
    std::uint32_t failures = 0;
};

struct DialBackoff {
    std::chrono::steady_clock::time_point retry_at;
    std::uint32_t failures = 0;
};

struct PeerDb {
    std::string data_dir;
    std::vector<std::string> anchors;
    std::map<std::string, PeerRecord> peers;
    std::unordered_map<std::string, std::uint64_t, KeyedHash> bans;
    std::unordered_map<std::string, DialBackoff, KeyedHash> backoff;
    // Peer-table entries per net group, so that learning an address does
    // not recompute every stored address's group. Rebuilt from the table
    // whenever its total no longer matches the table's size.
    std::unordered_map<std::string, std::size_t, KeyedHash> group_counts;
    std::size_t group_indexed = 0;
};

// Never fails: missing or unreadable files give empty tables, bad lines are
// skipped one by one and the files are left as they are.
PeerDb peerdb_load(const std::string& data_dir);
// Each file is replaced whole through the atomic write; a failed write
// leaves the previous file. Failures are not reported.
void peerdb_save(const PeerDb& db);

// base x 2^(min(failures, 16) - 1), limited to `max`.
std::chrono::milliseconds peerdb_backoff_delay(std::uint32_t failures, std::chrono::milliseconds base,
                                               std::chrono::milliseconds max);
void peerdb_note_dial_failure(PeerDb& db, const std::string& address, std::chrono::milliseconds base,
                              std::chrono::milliseconds max);
void peerdb_note_dial_success(PeerDb& db, const std::string& address);
bool peerdb_dial_due(const PeerDb& db, const std::string& address, std::chrono::steady_clock::time_point now);
std::vector<std::string> peerdb_sample_addresses(const PeerDb& db, std::size_t max, bool allow_local);
bool peerdb_add_learned(PeerDb& db, PeerAddr addr);
void peerdb_ban(PeerDb& db, std::string key, std::uint64_t duration_seconds);
bool peerdb_is_banned(const PeerDb& db, const std::string& key);

std::uint64_t unix_now_seconds();

}  // namespace tovu::p2p
