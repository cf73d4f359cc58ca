// The SSH server's Ed25519 host key, kept in OpenSSH's private-key text
// form: read when the file exists, made and written (0600, 0700 folder)
// only when it is absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "crypto/ed25519.h"

namespace tovu::net {

inline constexpr const char* kSshHostKeyPath = ".tovu-ssh/host_ed25519";

// The unencrypted OpenSSH private-key text of one Ed25519 key with an empty
// comment and the check number written twice; 70-character Base64 lines.
std::string ssh_host_key_text(const crypto::Ed25519Key& key, std::uint32_t check);

// Whether the text parses as a private key the SSH library can serve with.
using SshKeyCheck = bool (*)(const std::string& text);

// The key text at `path`. A missing file gets a new key; a file that
// exists but cannot be read or does not parse is left as it is and gives
// nothing (a replaced host key would lock out every client that trusts
// it), as does a key that cannot be written. Without a key, `error` (when
// given) names the file and why: "cannot read host key file P: Is a
// directory", "host key file P does not hold an unencrypted OpenSSH
// private key", "cannot write host key file P: Permission denied".
std::optional<std::string> ssh_load_or_create_host_key(const std::string& path, SshKeyCheck check,
                                                       std::string* error = nullptr);

}  // namespace tovu::net
