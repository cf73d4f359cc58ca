// The SSH module: libssh's client (the server is ssh_libssh_server.cpp),
// configured with a fixed set of algorithms and never reading the user's
// ~/.ssh files.
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "net/module/ssh_module_parts.h"

namespace tovu::net::sshmod {

void ssh_module_init() {
    static std::once_flag once;
    std::call_once(once, [] { ssh_init(); });
}

}  // namespace tovu::net::sshmod

namespace {

using namespace tovu::net::sshmod;

void* ssh_module_open(const char* host, std::uint16_t port, int timeout_s, char* key_type, char* key_b64,
                      std::size_t b64_cap, int* is_cert) {
    ssh_module_init();
    ssh_session s = ssh_new();
    if (!s) return nullptr;
    unsigned int p = port;
    long timeout = timeout_s;
    int no = 0;
    std::uint64_t rekey_data = 1ull << 30;
    std::uint32_t rekey_time = 3600;
    ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &no);
    ssh_options_set(s, SSH_OPTIONS_HOST, host);
    ssh_options_set(s, SSH_OPTIONS_PORT, &p);
    ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout);
    ssh_options_set(s, SSH_OPTIONS_PUBKEY_AUTH, &no);
    ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
    ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
    ssh_options_set(s, SSH_OPTIONS_KEY_EXCHANGE, kSshKeyExchanges);
    ssh_options_set(s, SSH_OPTIONS_HOSTKEYS,
                    "ssh-ed25519,ecdsa-sha2-nistp256,ecdsa-sha2-nistp384,ecdsa-sha2-nistp521,rsa-sha2-512,"
                    "rsa-sha2-256,ssh-rsa");
    ssh_options_set(s, SSH_OPTIONS_CIPHERS_C_S, kSshCiphers);
    ssh_options_set(s, SSH_OPTIONS_CIPHERS_S_C, kSshCiphers);
    ssh_options_set(s, SSH_OPTIONS_HMAC_C_S, kSshMacs);
    ssh_options_set(s, SSH_OPTIONS_HMAC_S_C, kSshMacs);
    ssh_options_set(s, SSH_OPTIONS_COMPRESSION_C_S, kSshCompressions);
    ssh_options_set(s, SSH_OPTIONS_COMPRESSION_S_C, kSshCompressions);
    ssh_options_set(s, SSH_OPTIONS_REKEY_DATA, &rekey_data);
    ssh_options_set(s, SSH_OPTIONS_REKEY_TIME, &rekey_time);
    if (ssh_connect(s) != SSH_OK) {
        ssh_free(s);
        return nullptr;
    }
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(s, &key) != SSH_OK || !key) {
        ssh_disconnect(s);
        ssh_free(s);
        return nullptr;
    }
    enum ssh_keytypes_e type = ssh_key_type(key);
    *is_cert = (type == SSH_KEYTYPE_ED25519_CERT01 || type == SSH_KEYTYPE_RSA_CERT01 ||
                type == SSH_KEYTYPE_ECDSA_P256_CERT01 || type == SSH_KEYTYPE_ECDSA_P384_CERT01 ||
                type == SSH_KEYTYPE_ECDSA_P521_CERT01)
                   ? 1
                   : 0;
    const char* name = ssh_key_type_to_char(type);
    std::snprintf(key_type, 64, "%s", name ? name : "");
    char* b64 = nullptr;
    bool ok = ssh_pki_export_pubkey_base64(key, &b64) == SSH_OK && b64 && std::strlen(b64) < b64_cap;
    if (ok) std::memcpy(key_b64, b64, std::strlen(b64) + 1);
    if (b64) ssh_string_free_char(b64);
    ssh_key_free(key);
    if (!ok) {
        ssh_disconnect(s);
        ssh_free(s);
        return nullptr;
    }
    return s;
}

int ssh_module_auth(void* session, const char* user, const char* password) {
    auto s = static_cast<ssh_session>(session);
    // libssh refuses an empty user name as an option; the request itself
    // carries the name as given, the empty one too.
    if (user[0] != '\0' && ssh_options_set(s, SSH_OPTIONS_USER, user) != SSH_OK) return -1;
    int rc = ssh_userauth_password(s, user, password);
    if (rc == SSH_AUTH_SUCCESS) return 1;
    if (rc == SSH_AUTH_DENIED || rc == SSH_AUTH_PARTIAL) return 0;
    return ssh_is_connected(s) ? 0 : -1;
}

// What one command gives back, gathered by libssh's callbacks as its
// packets arrive: standard output (standard error is read and dropped, so
// the window keeps moving) and the exit status. libssh reports an exit status as an int with -1 for "none",
// which hides the status 4294967295; the callback sees every one.
struct ExecCollect {
    void (*append)(void*, const char*, std::size_t) = nullptr;
    void* ctx = nullptr;
    std::size_t cap = 0;
    std::size_t total = 0;
    bool over_cap = false;
    bool exit_seen = false;
    std::uint32_t exit_code = 0;
};

int exec_on_data(ssh_session, ssh_channel, void* data, std::uint32_t len, int is_stderr, void* userdata) {
    auto* e = static_cast<ExecCollect*>(userdata);
    if (is_stderr || e->over_cap) return static_cast<int>(len);
    e->total += len;
    if (e->total > e->cap) {
        e->over_cap = true;
        return static_cast<int>(len);
    }
    e->append(e->ctx, static_cast<const char*>(data), len);
    return static_cast<int>(len);
}

void exec_on_exit_status(ssh_session, ssh_channel, int status, void* userdata) {
    auto* e = static_cast<ExecCollect*>(userdata);
    e->exit_seen = true;
    e->exit_code = static_cast<std::uint32_t>(status);
}

long long ssh_module_exec(void* session, const char* command, void (*append)(void*, const char*, std::size_t),
                          void* ctx, std::size_t cap, int* over_cap) {
    auto s = static_cast<ssh_session>(session);
    *over_cap = 0;
    ssh_channel ch = ssh_channel_new(s);
    if (!ch) return -1;
    ExecCollect collect;
    collect.append = append;
    collect.ctx = ctx;
    collect.cap = cap;
    ssh_channel_callbacks_struct cb{};
    cb.userdata = &collect;
    cb.channel_data_function = exec_on_data;
    cb.channel_exit_status_function = exec_on_exit_status;
    ssh_callbacks_init(&cb);
    ssh_set_channel_callbacks(ch, &cb);
    if (ssh_channel_open_session(ch) != SSH_OK || ssh_channel_request_exec(ch, command) != SSH_OK) {
        ssh_channel_free(ch);
        return -1;
    }
    // The callbacks take every byte; the loop only moves the packets on
    // until the server closes the channel (output may follow the end of
    // standard output and the exit status).
    ssh_event ev = ssh_event_new();
    if (ev && ssh_event_add_session(ev, s) == SSH_OK) {
        while (!collect.over_cap && !ssh_channel_is_closed(ch) && ssh_is_connected(s))
            if (ssh_event_dopoll(ev, 1000) == SSH_ERROR) break;
        ssh_event_remove_session(ev, s);
    }
    if (ev) ssh_event_free(ev);
    *over_cap = collect.over_cap ? 1 : 0;
    long long status = collect.exit_seen && !collect.over_cap ? static_cast<long long>(collect.exit_code) : -1;
    ssh_channel_close(ch);
    ssh_channel_free(ch);
    return status;
}

void ssh_module_close(void* session) {
    auto s = static_cast<ssh_session>(session);
    ssh_disconnect(s);
    ssh_free(s);
}

bool ssh_module_hmac_sha1(const std::uint8_t* key, std::size_t key_len, const std::uint8_t* data, std::size_t len,
                          std::uint8_t* out20) {
    unsigned int out_len = 0;
    return HMAC(EVP_sha1(), key, static_cast<int>(key_len), data, len, out20, &out_len) != nullptr && out_len == 20;
}

const tovu::net::SshOps kOps{ssh_module_open,      ssh_module_auth,       ssh_module_exec,
                             ssh_module_close,     ssh_module_hmac_sha1,  host_key_usable,
                             server_new,           server_free,           serve_connection};

}  // namespace

extern "C" __attribute__((visibility("default"))) const tovu::net::SshOps* tovu_ssh_ops() { return &kOps; }
