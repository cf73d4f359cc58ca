// Trust on first use for the SSH client: the OpenSSH known-hosts format,
// with plain and hashed ("|1|salt|hash") host patterns.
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
// this key; else Unknown (record and accept).
SshHostDecision ssh_known_hosts_decide(std::string_view text, std::string_view name, std::string_view key_type,
                                       std::string_view key_b64, const Sha1Hmac& hmac);

// The decision for the file at `path`: a missing file is empty; a file that
// exists but cannot be read refuses (it must not turn into "accept any
// key"). Unknown keys are recorded (a line feed first when the file does
// not end in one), and accepted even when recording fails.
bool ssh_known_hosts_accept(const std::string& path, std::string_view name, std::string_view key_type,
                            std::string_view key_b64, const Sha1Hmac& hmac);

}  // namespace tovu::net
