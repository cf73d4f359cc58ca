// The SSH client's check of a server's host key against the OpenSSH
// known-hosts format, with plain and hashed ("|1|salt|hash") host
// patterns. Only a key the file holds for the host is accepted.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tovu::net {

inline constexpr std::string_view kSshKnownHostsPath = ".tovu-ssh/known_hosts";

// The host text as given on port 22, else "[host]:port".
std::string ssh_lookup_name(std::string_view host, std::uint16_t port);

// HMAC-SHA1 over the name with the salt as key; false when it fails.
using Sha1Hmac = std::function<bool(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
                                    std::uint8_t out[20])>;
bool ssh_host_pattern_matches(std::string_view pattern, std::string_view name, const Sha1Hmac& hmac);

enum class SshHostDecision { Match, Unknown, Refuse };
// Over the file's text: Refuse when a matching line holds another key of
// the same algorithm or a key that does not decode; Match when one holds
// this key; else Unknown.
SshHostDecision ssh_known_hosts_decide(std::string_view text, std::string_view name, std::string_view key_type,
                                       std::string_view key_b64, const Sha1Hmac& hmac);

// The decision for the file at `path`: true only for Match. A missing file
// holds no keys; an unreadable one refuses. Nothing is written: a host is
// made known by adding its line (OpenSSH's `ssh-keyscan` writes them).
bool ssh_known_hosts_accept(const std::string& path, std::string_view name, std::string_view key_type,
                            std::string_view key_b64, const Sha1Hmac& hmac);

}  // namespace tovu::net
