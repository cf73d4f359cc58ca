// LAN discovery for games: a host broadcasts a short text once a second;
// a joiner listens and lists who announced what in the last few seconds.
// net_test's report tells whether a host could listen and which LAN
// address to give to other players.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tovu::net {

inline constexpr std::uint16_t kDefaultLanPort = 7778;
inline constexpr std::size_t kLanDatagramLimit = 512;
inline constexpr std::size_t kLanTableLimit = 4096;

void lan_announce(std::uint16_t port, const std::string& text);
void lan_announce_stop();
// The end of the program: stops the announcer and the listener (which
// otherwise listens for the rest of the process).
void lan_stop_all();
// "ip|text\n" for every sender heard in the last 5 seconds.
std::string lan_discover(std::uint16_t port);
std::string lan_net_test(std::uint16_t port);

// A received datagram as one line: lossy UTF-8, line breaks as spaces.
std::string lan_clean_announcement(std::span<const std::uint8_t> datagram);

// Where announcements go (the broadcast address unless a test points them
// at loopback); affects announce threads started afterwards.
void lan_set_announce_address(const std::string& dotted);
bool lan_announcing();

}  // namespace tovu::net
