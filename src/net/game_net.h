// The game network: one process-wide line-based text network, hosted
// (accept thread, a reader and a writer per client) or joined (a join
// thread that becomes the writer, and a reader). The calls never wait for
// the network; threads report through the status, inbox and events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovu::net {

inline constexpr std::uint16_t kDefaultGamePort = 7777;
inline constexpr std::size_t kGameClientLimit = 64;
inline constexpr std::size_t kGameInboxLimit = 4096;
// What the inbox may hold of messages the program has not read yet: from
// one connection, and from all together. A connection whose next message
// would pass either is ended, and "inbox_full:<id>" is reported among the
// events before its "disconnect:<id>"; what it sent before stays to be read.
inline constexpr std::size_t kGameInboxClientBytes = std::size_t{8} << 20;
inline constexpr std::size_t kGameInboxBytes = std::size_t{32} << 20;
// What may wait to be sent to one connection; a peer that falls further
// behind is disconnected.
inline constexpr std::size_t kGameOutMessageLimit = 65536;
inline constexpr std::size_t kGameOutByteLimit = std::size_t{64} << 20;

// Each replaces any open game network.
void game_net_host(std::uint16_t port);
void game_net_join(const std::string& host, std::uint16_t port);

void game_net_send(const std::string& message);
void game_net_send_to(std::uint64_t client, const std::string& message);
// The oldest message; "" when none. recv_from prefixes "<sender>|".
std::string game_net_recv();
std::string game_net_recv_from();
std::string game_net_events();
std::string game_net_clients();
std::uint64_t game_net_client_count();
std::uint8_t game_net_status();
void game_net_close();

}  // namespace tovu::net
