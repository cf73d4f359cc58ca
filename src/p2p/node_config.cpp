/*
 * Fills a node's timers and limits from one of two tables, and parses socket addresses in which
 * port 0 is allowed. The two jobs share no state, and both return their result by value.
 */
#include "p2p/node_config.h"

namespace tovu::p2p {

namespace {

constexpr std::chrono::nanoseconds tuning_ms(long long ms) { return std::chrono::milliseconds(ms); }

}  // namespace

NodeTuning node_tuning(bool fast) {
    // Positions 1..18 in milliseconds: the normal set, then the fast set.
    static constexpr long long kNormal[18] = {10000,  10000, 500,   120000, 45000,    5000,  30000, 120000, 60000,
                                              3600000, 30000, 60000, 600000, 86400000, 5000, 3600000, 300000, 120000};
    static constexpr long long kFast[18] = {10000,   5000, 100,   120000, 45000,    5000, 30000, 120000, 60000,
                                            3600000, 1500, 2500,  600000, 86400000, 300,  2000,  1000,   200};
    const long long* ms = fast ? kFast : kNormal;
    NodeTuning t{};
    t.handshake_timeout = tuning_ms(ms[0]);
    t.connect_timeout = tuning_ms(ms[1]);
    // The first two table entries have fields of their own, so durations[i] comes from entry i +
    // 2: durations[0] is 500 ms in the normal set and 100 ms in the fast one. The counts and the
    // ratio below are the same in both.
    for (int i = 0; i < 16; ++i) t.durations[i] = tuning_ms(ms[i + 2]);
    t.count_19 = 1048576;
    t.ratio_20 = 0.9;
    t.count_21 = 16;
    t.count_22 = 2;
    t.count_23 = 33554432;
    t.fast = fast;
    return t;
}

std::optional<PeerAddr> parse_socket_address(std::string_view text) {
    // Port 0 (the system picks one) is a listen address, not a peer's.
    std::size_t colon = text.rfind(':');
    bool any_port = colon != std::string_view::npos && colon + 1 < text.size() &&
                    text.find_first_not_of('0', colon + 1) == std::string_view::npos;
    std::string probe(text);
    if (any_port) probe = std::string(text.substr(0, colon)) + ":1";
    auto a = peer_address_parse(probe);
    if (!a || a->kind != PeerAddrKind::Ip) return std::nullopt;
    if (any_port) a->port = 0;
    return a;
}

}  // namespace tovu::p2p
