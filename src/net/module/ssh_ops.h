// What the SSH module (tovu_ssh.so) offers: the client side of libssh as
// plain functions, so that processes which never use SSH do not load
// libssh and libcrypto at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovu::net {

struct SshOps {
    // TCP connection and key exchange, each wait bounded by `timeout_s`.
    // The server's host key comes back as its type name (at most 63
    // characters) and Base64 blob; `is_cert` is set for certificates. Null
    // when anything fails before the key is known.
    void* (*open)(const char* host, std::uint16_t port, int timeout_s, char* key_type, char* key_b64,
                  std::size_t b64_cap, int* is_cert);
    // 1 accepted, 0 refused, -1 when the session could not take the request.
    int (*auth_password)(void* session, const char* user, const char* password);
    // Runs the command on a new channel; standard output goes to `append`.
    // The exit status, or -1 when none came or the output went past `cap`
    // (then `*over_cap` is set and the channel is closed).
    long long (*exec)(void* session, const char* command, void (*append)(void* ctx, const char* data, std::size_t n),
                      void* ctx, std::size_t cap, int* over_cap);
    // Sends a disconnect and releases the session.
    void (*close)(void* session);
    // HMAC-SHA1 (hashed known-hosts names); false when libcrypto fails.
    bool (*hmac_sha1)(const std::uint8_t* key, std::size_t key_len, const std::uint8_t* data, std::size_t len,
                      std::uint8_t* out20);
};

}  // namespace tovu::net
