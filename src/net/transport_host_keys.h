// The transport server's long-term ML-DSA-87 host key (a 32-byte seed kept
// as 64 hexadecimal digits in a file) and the client's known-hosts file
// (trust on first use).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/wipe.h"

namespace tovu::net {

inline constexpr std::string_view kDefaultHostKeyPath = ".tovutp/host_mldsa87";
inline constexpr std::string_view kDefaultKnownHostsPath = ".tovutp/known_hosts";

struct HostKey {
    std::vector<std::uint8_t> public_key;  // 2,592 bytes
    codec::SecureBytes signing_key;
    std::string error;  // empty when loaded or created
};

// Reads the seed (white space around it ignored, either letter case). A
// missing file gets a new seed, written 0600 (its folder made 0700) through
// the atomic write. A file that exists but cannot be read or decoded is
// never replaced: the load fails and the file stays as it was.
HostKey transport_load_host_key(const std::string& path);
// Parses the file's text; the seed, or nothing.
bool transport_parse_host_seed(std::string_view text, codec::FixedBytes<32>& seed);

// Signs the 32-byte transcript hash (deterministic, empty context).
std::vector<std::uint8_t> transport_sign(std::span<const std::uint8_t> signing_key,
                                         std::span<const std::uint8_t> message);
bool transport_verify(std::span<const std::uint8_t> public_key, std::span<const std::uint8_t> message,
                      std::span<const std::uint8_t> signature);

enum class KnownHost { NotFound, Match, Changed, Unreadable };
// Only a missing file is empty; a file that exists but cannot be read (or
// is not UTF-8) is Unreadable, which must not be taken as "accept any key".
KnownHost known_hosts_check(const std::string& path, std::string_view name, std::string_view key_hex);
// The same over the file's text.
KnownHost known_hosts_lookup(std::string_view text, std::string_view name, std::string_view key_hex);
// Appends "name key\n" in one write, so concurrent appends never
// interleave within a line. Errors are ignored.
void known_hosts_append(const std::string& path, std::string_view name, std::string_view key_hex);

}  // namespace tovu::net
