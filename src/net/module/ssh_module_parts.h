// What the SSH module's client and server files share.
#pragma once

#include "net/module/ssh_ops.h"

namespace tovu::net::sshmod {

void ssh_module_init();

// The algorithm lists both sides offer, strongest first. libssh 0.10 knows
// neither the ML-KEM hybrid exchange nor the fixed 3072- and 6144-bit
// groups (group15, group17), so they are not named.
inline constexpr const char* kSshKeyExchanges =
    "curve25519-sha256,curve25519-sha256@libssh.org,diffie-hellman-group-exchange-sha256,"
    "diffie-hellman-group18-sha512,diffie-hellman-group16-sha512,diffie-hellman-group14-sha256";
inline constexpr const char* kSshCiphers =
    "chacha20-poly1305@openssh.com,aes256-gcm@openssh.com,aes256-ctr,aes192-ctr,aes128-ctr";
// The client's: zlib for servers that want it, none preferred.
inline constexpr const char* kSshCompressions = "none,zlib,zlib@openssh.com";
inline constexpr const char* kSshMacs =
    "hmac-sha2-512-etm@openssh.com,hmac-sha2-256-etm@openssh.com,hmac-sha2-512,hmac-sha2-256";

bool host_key_usable(const char* text);
void* server_new(const char* key_text);
void server_free(void* server);
void serve_connection(void* server, int fd, const SshServerCallbacks* cb);

}  // namespace tovu::net::sshmod
