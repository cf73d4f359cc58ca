// The one process-wide outgoing SSH session: connect (password only, the
// host key checked against .tovu-ssh/known_hosts), run commands, close.
#pragma once

#include <cstdint>
#include <string>

namespace tovu::net {

inline constexpr std::size_t kSshOutputLimit = 64u << 20;  // 64 MiB
inline constexpr int kSshWaitSeconds = 30;

// 1 connected and authenticated, 0 password refused, -2 host key refused
// (not in the known-hosts file, changed, or the file unreadable; nothing is
// recorded), -1 any other failure. Only a 1
// replaces the stored session.
int ssh_client_connect(const std::string& host, std::uint16_t port, const std::string& user,
                       const std::string& password, const std::string& known_hosts_path);
// Standard output (lossy UTF-8; standard error is not collected); ""
// without a session. Output past 64 MiB ends the command with exit status -1.
std::string ssh_client_exec(const std::string& command);
void ssh_client_close();
int ssh_client_status();            // 2 with a session, else 0
std::int64_t ssh_client_exit_code();  // -1 without a session

}  // namespace tovu::net
