// What a peer node is started with: who it is, where it keeps its files,
// whom it talks to, and its timers and size limits in a normal and a fast
// set (the fast set lets tests on loopback run in seconds).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crypto/identity.h"
#include "p2p/peer_address.h"
#include "p2p/seed_list.h"

namespace tovu::p2p {

struct NodeConfig {
    std::uint8_t network = 0;
    std::uint32_t magic = 0;  // the four bytes as written, read little-endian
    std::string data_dir;
    crypto::IdentityKeypair identity;
    std::vector<SeedEntry> seeds;
    std::vector<std::string> peers;
    std::optional<PeerAddr> listen;  // Ip addresses only
    std::optional<PeerAddr> proxy;
    std::uint64_t max_outbound = 8;
    std::uint64_t max_inbound = 32;
    bool ephemeral_outbound = true;
};

struct NodeTuning {
    using Duration = std::chrono::nanoseconds;
    Duration handshake_timeout;    // outbound handshake, from the moment of connecting
    Duration connect_timeout;      // making an outbound connection, direct or through the proxy
    Duration durations[16];        // positions 3..18, in their fixed order
    std::uint64_t count_19;
    double ratio_20;
    std::uint64_t count_21;
    std::uint64_t count_22;
    std::uint64_t count_23;
    bool fast;

    // The positions by what the node uses them for.
    Duration manager_tick() const { return durations[0]; }
    Duration header_timeout() const { return durations[1]; }
    Duration ping_interval() const { return durations[2]; }
    Duration cover_delay_min() const { return durations[3]; }
    Duration cover_delay_max() const { return durations[4]; }
    Duration body_timeout() const { return durations[5]; }
    Duration send_timeout() const { return durations[6]; }
    Duration rekey_age() const { return durations[7]; }
    Duration embargo_min() const { return durations[8]; }
    Duration embargo_max() const { return durations[9]; }
    Duration dandelion_epoch() const { return durations[10]; }
    Duration ban_duration() const { return durations[11]; }
    Duration retry_base() const { return durations[12]; }
    Duration retry_max() const { return durations[13]; }
    Duration save_period() const { return durations[14]; }
    Duration anchor_min_age() const { return durations[15]; }
    std::uint64_t rekey_frames() const { return count_19; }
    double stem_probability() const { return ratio_20; }
    std::uint64_t max_pending_inbound() const { return count_21; }
    std::uint64_t max_per_ip() const { return count_22; }
    std::uint64_t send_budget() const { return count_23; }
};

NodeTuning node_tuning(bool fast);

// A socket address for `listen` and `proxy`: an IPv4 address or a bracketed
// IPv6 address, a colon and a port; no host names.
std::optional<PeerAddr> parse_socket_address(std::string_view text);

}  // namespace tovu::p2p
