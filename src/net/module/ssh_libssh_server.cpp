// The SSH module's server side: libssh's server with password logins only,
// session channels only, and every reply decided by the owner's callbacks
// (net/ssh_server_session.h). One connection runs on one thread.
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "net/module/ssh_ops.h"
#include "net/module/ssh_module_parts.h"

namespace tovu::net::sshmod {

namespace {

constexpr int kMaxRefusals = 10;
// How long a stopping server waits for queued output to leave.
constexpr int kStopFlushMs = 2000;

struct SshServerSettings {
    ssh_bind bind = nullptr;
    std::mutex accept_lock;  // a bind is not to be used by two threads at once
};

struct SshConnection {
    const SshServerCallbacks* cb = nullptr;
    ssh_session session = nullptr;
    bool authenticated = false;
    int refusals = 0;
    bool too_many = false;
    std::uint32_t next_channel = 0;
    std::vector<std::pair<ssh_channel, std::uint32_t>> channels;
    ssh_channel_callbacks_struct channel_cb{};
    std::size_t out_offset = 0;  // bytes of the front data message already written
    std::chrono::steady_clock::time_point login_deadline{};
    // The type and payload size of the packet being handled, read from
    // libssh's packet log (no other interface tells a field's length).
    int packet_type = -1;
    long packet_payload = -1;
};

constexpr int kUserauthRequest = 50;
// A password request's payload beside the name and password: the type
// byte, four length fields, "ssh-connection", "password" and the flag.
constexpr long kPasswordRequestOverhead = 1 + 4 + 4 + 14 + 4 + 8 + 1 + 4;

// libssh hands the name and password over as C texts, so a NUL inside
// either would cut it short unseen. The size of the request packet tells:
// only a request exactly as long as the two texts imply is whole. A
// request whose size was not seen counts as not whole.
void on_log(int, const char*, const char* text, void* userdata) {
    auto* c = static_cast<SshConnection*>(userdata);
    const char* at = std::strstr(text, "packet: read type ");
    if (!c || !at) return;
    c->packet_type = std::atoi(at + std::strlen("packet: read type "));
    const char* payload = std::strstr(at, "payload=");
    c->packet_payload = payload ? std::atol(payload + std::strlen("payload=")) : -1;
}

bool request_whole(const SshConnection* c, const char* user, const char* password) {
    return c->packet_type == kUserauthRequest &&
           c->packet_payload ==
               kPasswordRequestOverhead + static_cast<long>(std::strlen(user) + std::strlen(password));
}

SshConnection* conn_of(void* userdata) { return static_cast<SshConnection*>(userdata); }

// A client past the refusal limit is disconnected by the serving loop; its
// request is refused without reaching the owner.
bool over_limit(SshConnection* c) {
    if (c->refusals < kMaxRefusals) return false;
    c->too_many = true;
    return true;
}

int refuse(SshConnection* c) {
    ++c->refusals;
    return SSH_AUTH_DENIED;
}

int on_auth_password(ssh_session, const char* user, const char* password, void* userdata) {
    SshConnection* c = conn_of(userdata);
    if (c->authenticated || over_limit(c)) return SSH_AUTH_DENIED;
    const char* u = user ? user : "";
    const char* p = password ? password : "";
    if (c->cb->auth_password(c->cb->ctx, u, p, request_whole(c, u, p) ? 1 : 0) == 1) {
        c->authenticated = true;
        ssh_set_log_level(SSH_LOG_NOLOG);  // nothing more to learn from the packet log
        return SSH_AUTH_SUCCESS;
    }
    return refuse(c);
}

int on_auth_none(ssh_session, const char*, void* userdata) {
    SshConnection* c = conn_of(userdata);
    if (over_limit(c)) return SSH_AUTH_DENIED;
    return refuse(c);
}

// A key query is answered "acceptable"; the signed attempt is refused, so
// only a password ever logs in.
int on_auth_pubkey(ssh_session, const char*, struct ssh_key_struct*, char signature_state, void* userdata) {
    SshConnection* c = conn_of(userdata);
    if (over_limit(c)) return SSH_AUTH_DENIED;
    if (signature_state == SSH_PUBLICKEY_STATE_NONE) return SSH_AUTH_SUCCESS;
    return refuse(c);
}

// Requests the callbacks above do not take (keyboard-interactive, other
// channel types, global requests): libssh's default refusal, counted when
// it is an authentication request. The terminal's size, environment
// variables, X11 and subsystem requests are taken without a word, also
// when the client asked for an answer: nothing of them is used.
int on_message(ssh_session, ssh_message msg, void* userdata) {
    SshConnection* c = conn_of(userdata);
    if (ssh_message_type(msg) == SSH_REQUEST_AUTH && !over_limit(c)) ++c->refusals;
    if (ssh_message_type(msg) == SSH_REQUEST_CHANNEL) {
        switch (ssh_message_subtype(msg)) {
            case SSH_CHANNEL_REQUEST_ENV:
            case SSH_CHANNEL_REQUEST_WINDOW_CHANGE:
            case SSH_CHANNEL_REQUEST_X11:
            case SSH_CHANNEL_REQUEST_SUBSYSTEM:
                return 0;
            default:
                break;
        }
    }
    return 1;
}

std::uint32_t channel_number(SshConnection* c, ssh_channel ch) {
    for (auto& [open, n] : c->channels)
        if (open == ch) return n;
    return UINT32_MAX;
}

int on_channel_data(ssh_session, ssh_channel ch, void* data, std::uint32_t len, int is_stderr, void* userdata) {
    SshConnection* c = conn_of(userdata);
    if (!is_stderr) c->cb->data(c->cb->ctx, channel_number(c, ch), static_cast<const char*>(data), len);
    return static_cast<int>(len);
}

int on_exec(ssh_session, ssh_channel ch, const char* command, void* userdata) {
    SshConnection* c = conn_of(userdata);
    c->cb->exec(c->cb->ctx, channel_number(c, ch), command ? command : "", command ? std::strlen(command) : 0);
    return 0;
}

void on_channel_eof(ssh_session, ssh_channel ch, void* userdata) {
    SshConnection* c = conn_of(userdata);
    c->cb->channel_end(c->cb->ctx, channel_number(c, ch), 0);
}

void on_channel_close(ssh_session, ssh_channel ch, void* userdata) {
    SshConnection* c = conn_of(userdata);
    c->cb->channel_end(c->cb->ctx, channel_number(c, ch), 1);
}

int on_shell(ssh_session, ssh_channel, void*) { return 0; }
// Answered when asked: a client such as paramiko waits for the answer to
// its terminal request before it starts the shell.
int on_pty(ssh_session, ssh_channel, const char*, int, int, int, int, void*) { return 0; }

ssh_channel on_session_open(ssh_session session, void* userdata) {
    SshConnection* c = conn_of(userdata);
    if (!c->authenticated) return nullptr;
    ssh_channel ch = ssh_channel_new(session);
    if (!ch) return nullptr;
    ssh_set_channel_callbacks(ch, &c->channel_cb);
    std::uint32_t number = c->next_channel++;
    c->channels.emplace_back(ch, number);
    c->cb->session_open(c->cb->ctx, number);
    return ch;
}

ssh_channel channel_numbered(SshConnection* c, std::uint32_t number) {
    for (auto& [ch, n] : c->channels)
        if (n == number) return ch;
    return nullptr;
}

// Sends what the owner queued, in order. Data goes out only as far as the
// client's window allows; the rest waits for the next pass.
void send_queued(SshConnection* c) {
    SshOutKind kind{};
    std::uint32_t number = 0, code = 0;
    const char* data = nullptr;
    std::size_t n = 0;
    while (c->cb->front_out(c->cb->ctx, &kind, &number, &code, &data, &n)) {
        ssh_channel ch = channel_numbered(c, number);
        if (!ch || !ssh_channel_is_open(ch)) {
            c->out_offset = 0;
            c->cb->pop_out(c->cb->ctx);
            continue;
        }
        if (kind == SshOutKind::data) {
            std::uint32_t window = ssh_channel_window_size(ch);
            if (window == 0 && c->out_offset < n) return;
            std::size_t chunk = std::min<std::size_t>({n - c->out_offset, window, 32768});
            if (chunk > 0) {
                int w = ssh_channel_write(ch, data + c->out_offset, static_cast<std::uint32_t>(chunk));
                if (w < 0) {
                    c->out_offset = n;
                } else {
                    c->out_offset += static_cast<std::size_t>(w);
                }
            }
            if (c->out_offset < n) return;
        } else if (kind == SshOutKind::exit_status) {
            ssh_channel_request_send_exit_status(ch, static_cast<int>(code));
        } else if (kind == SshOutKind::eof) {
            ssh_channel_send_eof(ch);
        } else {
            ssh_channel_close(ch);
        }
        c->out_offset = 0;
        c->cb->pop_out(c->cb->ctx);
    }
}

int on_wake(socket_t fd, int, void*) {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t r = ::read(fd, &count, sizeof count);
    return 0;
}

bool session_ended(ssh_session s) {
    return !ssh_is_connected(s) || (ssh_get_status(s) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0;
}

void serve_loop(SshConnection& c) {
    ssh_event ev = ssh_event_new();
    if (!ev) return;
    ssh_event_add_session(ev, c.session);
    if (c.cb->wake_fd >= 0) ssh_event_add_fd(ev, c.cb->wake_fd, POLLIN, on_wake, nullptr);
    auto last_activity = std::chrono::steady_clock::now();
    const auto idle_limit = std::chrono::seconds(c.cb->idle_timeout_s);
    for (;;) {
        if (c.cb->stopping(c.cb->ctx)) {
            // What the owner queued before it stopped still reaches the
            // client: a reply in flight is delivered, then the connection
            // closes.
            if (c.authenticated) {
                send_queued(&c);
                ssh_blocking_flush(c.session, kStopFlushMs);
            }
            break;
        }
        // A client that has not logged in by its deadline gives its slot up.
        if (!c.authenticated && std::chrono::steady_clock::now() >= c.login_deadline) break;
        int rc = ssh_event_dopoll(ev, 200);
        if (c.too_many) {
            ssh_session_set_disconnect_message(c.session, "Too many authentication attempts");
            break;
        }
        if (rc == SSH_ERROR || session_ended(c.session)) break;
        send_queued(&c);
        auto now = std::chrono::steady_clock::now();
        if (rc == SSH_OK) {
            last_activity = now;
        } else if (now - last_activity > idle_limit) {
            break;
        }
    }
    if (c.cb->wake_fd >= 0) ssh_event_remove_fd(ev, c.cb->wake_fd);
    ssh_event_remove_session(ev, c.session);
    ssh_event_free(ev);
}

}  // namespace

bool host_key_usable(const char* text) {
    ssh_key key = nullptr;
    bool ok = ssh_pki_import_privkey_base64(text, nullptr, nullptr, nullptr, &key) == SSH_OK && key &&
              ssh_key_is_private(key);
    if (key) ssh_key_free(key);
    return ok;
}

void* server_new(const char* key_text) {
    ssh_module_init();
    ssh_key key = nullptr;
    if (ssh_pki_import_privkey_base64(key_text, nullptr, nullptr, nullptr, &key) != SSH_OK || !key) return nullptr;
    auto* settings = new SshServerSettings;
    settings->bind = ssh_bind_new();
    if (!settings->bind) {
        ssh_key_free(key);
        delete settings;
        return nullptr;
    }
    bool no = false;
    ssh_bind_options_set(settings->bind, SSH_BIND_OPTIONS_PROCESS_CONFIG, &no);
    ssh_bind_options_set(settings->bind, SSH_BIND_OPTIONS_KEY_EXCHANGE, kSshKeyExchanges);
    ssh_bind_options_set(settings->bind, SSH_BIND_OPTIONS_CIPHERS_C_S, kSshCiphers);
    ssh_bind_options_set(settings->bind, SSH_BIND_OPTIONS_CIPHERS_S_C, kSshCiphers);
    ssh_bind_options_set(settings->bind, SSH_BIND_OPTIONS_HMAC_C_S, kSshMacs);
    ssh_bind_options_set(settings->bind, SSH_BIND_OPTIONS_HMAC_S_C, kSshMacs);
    // The bind owns the key from here on.
    if (ssh_bind_options_set(settings->bind, SSH_BIND_OPTIONS_IMPORT_KEY, key) != SSH_OK) {
        ssh_key_free(key);
        ssh_bind_free(settings->bind);
        delete settings;
        return nullptr;
    }
    return settings;
}

void server_free(void* server) {
    auto* settings = static_cast<SshServerSettings*>(server);
    if (!settings) return;
    ssh_bind_free(settings->bind);
    delete settings;
}

void serve_connection(void* server, int fd, const SshServerCallbacks* cb) {
    auto* settings = static_cast<SshServerSettings*>(server);
    SshConnection c;
    c.cb = cb;
    c.login_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(cb->login_timeout_s);
    c.session = ssh_new();
    if (!c.session) {
        ::close(fd);
        return;
    }
    int accepted;
    {
        std::lock_guard<std::mutex> g(settings->accept_lock);
        accepted = ssh_bind_accept_fd(settings->bind, c.session, fd);
    }
    if (accepted != SSH_OK) {
        if (ssh_get_fd(c.session) != fd) ::close(fd);
        ssh_free(c.session);
        return;
    }
    long timeout = cb->kex_timeout_s;
    ssh_options_set(c.session, SSH_OPTIONS_TIMEOUT, &timeout);
    // libssh's log settings belong to the calling thread, which serves only
    // this connection.
    ssh_set_log_userdata(&c);
    ssh_set_log_callback(on_log);
    ssh_set_log_level(SSH_LOG_PACKET);

    ssh_server_callbacks_struct server_cb{};
    server_cb.userdata = &c;
    server_cb.auth_password_function = on_auth_password;
    server_cb.auth_none_function = on_auth_none;
    server_cb.auth_pubkey_function = on_auth_pubkey;
    server_cb.channel_open_request_session_function = on_session_open;
    ssh_callbacks_init(&server_cb);
    ssh_set_server_callbacks(c.session, &server_cb);
    ssh_set_message_callback(c.session, on_message, &c);

    c.channel_cb.userdata = &c;
    c.channel_cb.channel_data_function = on_channel_data;
    c.channel_cb.channel_exec_request_function = on_exec;
    c.channel_cb.channel_shell_request_function = on_shell;
    c.channel_cb.channel_pty_request_function = on_pty;
    c.channel_cb.channel_eof_function = on_channel_eof;
    c.channel_cb.channel_close_function = on_channel_close;
    ssh_callbacks_init(&c.channel_cb);

    if (ssh_handle_key_exchange(c.session) == SSH_OK) {
        ssh_set_auth_methods(c.session, SSH_AUTH_METHOD_PASSWORD);
        serve_loop(c);
    }
    for (auto& [ch, n] : c.channels) ssh_channel_free(ch);
    c.channels.clear();
    ssh_disconnect(c.session);
    ssh_free(c.session);
    ssh_set_log_level(SSH_LOG_NOLOG);
    ssh_set_log_userdata(nullptr);
}

}  // namespace tovu::net::sshmod
