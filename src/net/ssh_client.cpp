#include "net/ssh_client.h"

#include <memory>
#include <mutex>

#include "net/ssh_known_hosts.h"
#include "net/ssh_module.h"
#include "text/utf8.h"

namespace tovu::net {

namespace {

struct SshSessionCloser {
    void operator()(void* s) const {
        if (s) ssh_ops().close(s);
    }
};
using SshSessionPtr = std::unique_ptr<void, SshSessionCloser>;

struct SshClientHandle {
    std::mutex lock;
    SshSessionPtr session;
    std::int64_t exit_code = -1;
};
SshClientHandle& ssh_client() {
    static SshClientHandle h;
    return h;
}

Sha1Hmac module_hmac() {
    return [](std::span<const std::uint8_t> key, std::span<const std::uint8_t> data, std::uint8_t out[20]) {
        return ssh_ops().hmac_sha1(key.data(), key.size(), data.data(), data.size(), out);
    };
}

void append_output(void* ctx, const char* data, std::size_t n) { static_cast<std::string*>(ctx)->append(data, n); }

}  // namespace

int ssh_client_connect(const std::string& host, std::uint16_t port, const std::string& user,
                       const std::string& password, const std::string& known_hosts_path) {
    char key_type[64] = {};
    std::string key_b64(16384, '\0');
    int is_cert = 0;
    SshSessionPtr s(ssh_ops().open(host.c_str(), port, kSshWaitSeconds, key_type, key_b64.data(), key_b64.size(),
                                   &is_cert));
    if (!s) return -1;
    key_b64.resize(std::char_traits<char>::length(key_b64.c_str()));
    if (is_cert || !ssh_known_hosts_accept(known_hosts_path, ssh_lookup_name(host, port), key_type, key_b64,
                                           module_hmac()))
        return -2;
    int auth = ssh_ops().auth_password(s.get(), user.c_str(), password.c_str());
    if (auth != 1) return auth == 0 ? 0 : -1;
    SshSessionPtr old;
    {
        std::lock_guard<std::mutex> g(ssh_client().lock);
        old = std::move(ssh_client().session);
        ssh_client().session = std::move(s);
        ssh_client().exit_code = -1;
    }
    return 1;  // the old session's connection ends as `old` goes
}

std::string ssh_client_exec(const std::string& command) {
    SshSessionPtr s;
    {
        std::lock_guard<std::mutex> g(ssh_client().lock);
        s = std::move(ssh_client().session);
    }
    if (!s) return {};
    std::string output;
    int over_cap = 0;
    long long status = ssh_ops().exec(s.get(), command.c_str(), append_output, &output, kSshOutputLimit, &over_cap);
    SshSessionPtr replaced;
    {
        std::lock_guard<std::mutex> g(ssh_client().lock);
        replaced = std::move(ssh_client().session);
        ssh_client().session = std::move(s);
        ssh_client().exit_code = status;
    }
    return text::utf8_lossy(output);
}

void ssh_client_close() {
    std::lock_guard<std::mutex> g(ssh_client().lock);
    ssh_client().session.reset();
}

int ssh_client_status() {
    std::lock_guard<std::mutex> g(ssh_client().lock);
    return ssh_client().session ? 2 : 0;
}

std::int64_t ssh_client_exit_code() {
    std::lock_guard<std::mutex> g(ssh_client().lock);
    return ssh_client().session ? ssh_client().exit_code : -1;
}

}  // namespace tovu::net
