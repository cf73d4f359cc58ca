// What the SSH module (tovu_ssh.so) offers: libssh's client and server as
// plain functions, so that processes which never use SSH do not load
// libssh and libcrypto at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovu::net {

// One queued message to a client's session channel.
enum class SshOutKind : int { data = 1, exit_status = 2, eof = 3, close = 4 };

// What the server side of one connection asks of its owner. Every call
// comes from the connection's own thread.
struct SshServerCallbacks {
    void* ctx;
    // 1 to accept the login, 0 to refuse it. `whole` is 0 when the request
    // held more bytes than the two texts show (a NUL cut them short), or
    // its size could not be confirmed.
    int (*auth_password)(void* ctx, const char* user, const char* password, int whole);
    // A session channel was opened; `channel` numbers it within the
    // connection (0, 1, ...).
    void (*session_open)(void* ctx, std::uint32_t channel);
    // A command or standard input on the numbered session channel.
    void (*exec)(void* ctx, std::uint32_t channel, const char* command, std::size_t n);
    void (*data)(void* ctx, std::uint32_t channel, const char* data, std::size_t n);
    // The client ended its input on the channel (`closed` 0) or closed it
    // (`closed` 1).
    void (*channel_end)(void* ctx, std::uint32_t channel, int closed);
    // The oldest queued outbound message, 0 when none waits; `data` stays
    // valid until `pop_out`.
    int (*front_out)(void* ctx, SshOutKind* kind, std::uint32_t* channel, std::uint32_t* code, const char** data,
                     std::size_t* n);
    void (*pop_out)(void* ctx);
    // Non-zero once the server is stopping.
    int (*stopping)(void* ctx);
    // Readable when outbound messages wait (an eventfd the owner writes).
    int wake_fd;
    int kex_timeout_s;
    int login_timeout_s;  // from the start of the connection
    int idle_timeout_s;
};

struct SshOps {
    // TCP connection and key exchange, each wait bounded by `timeout_s`.
    // The server's host key comes back as its type name (at most 63
    // characters) and Base64 blob; `is_cert` is set for certificates. Null
    // when anything fails before the key is known.
    void* (*open)(const char* host, std::uint16_t port, int timeout_s, char* key_type, char* key_b64,
                  std::size_t b64_cap, int* is_cert);
    // 1 accepted, 0 refused, -1 when the session could not take the request.
    int (*auth_password)(void* session, const char* user, const char* password);
    // Runs the command on a new channel; standard output and standard error
    // go to `append` as they arrive.
    // The exit status, or -1 when none came or the output went past `cap`
    // (then `*over_cap` is set and the channel is closed).
    long long (*exec)(void* session, const char* command, void (*append)(void* ctx, const char* data, std::size_t n),
                      void* ctx, std::size_t cap, int* over_cap);
    // Sends a disconnect and releases the session.
    void (*close)(void* session);
    // HMAC-SHA1 (hashed known-hosts names); false when libcrypto fails.
    bool (*hmac_sha1)(const std::uint8_t* key, std::size_t key_len, const std::uint8_t* data, std::size_t len,
                      std::uint8_t* out20);

    // Whether the text is a private key in OpenSSH's form that can serve as
    // a host key (never decrypted: a passphrase makes it fail).
    bool (*host_key_usable)(const char* text);
    // Server settings around the host key; null when the key does not load.
    void* (*server_new)(const char* key_text);
    void (*server_free)(void* server);
    // Runs one accepted connection (the descriptor is the module's to close)
    // until it ends: key exchange, password login, session channels.
    void (*serve_connection)(void* server, int fd, const SshServerCallbacks* cb);
};

}  // namespace tovu::net
