// The SSH built-ins: one outgoing session per process (net/ssh_client.h)
// and one server (net/ssh_server.h). Failures come back as numbers, false
// and empty texts, never as runtime errors.
#include <algorithm>
#include <string>

#include "builtins/core/std_output.h"
#include "net/ssh_client.h"
#include "net/ssh_known_hosts.h"
#include "net/ssh_server.h"
#include "platform/number_cast.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

BuiltinResult builtin_ssh_connect(Interpreter&, Args& args) {
    std::string host = arg_text(args, 0);
    auto port = arg_number(args, 1, 22);
    if (!port) return port.take_flow();
    auto p = static_cast<std::uint16_t>(std::min<std::uint64_t>(number_to_index(port.value()), 65535));
    std::string password = arg_text(args, 3);
    int r = net::ssh_client_connect(host, p, arg_text(args, 2), password, std::string(net::kSshKnownHostsPath));
    std::fill(password.begin(), password.end(), '\0');
    return Value::number(r);
}

BuiltinResult builtin_ssh_exec(Interpreter&, Args& args) { return Value::str(net::ssh_client_exec(arg_text(args, 0))); }

BuiltinResult builtin_ssh_close(Interpreter&, Args&) {
    net::ssh_client_close();
    return Value::unit();
}

BuiltinResult builtin_ssh_client_status(Interpreter&, Args&) { return Value::number(net::ssh_client_status()); }

BuiltinResult builtin_ssh_exit_code(Interpreter&, Args&) {
    return Value::number(static_cast<double>(net::ssh_client_exit_code()));
}

BuiltinResult builtin_ssh_config(Interpreter&, Args& args) {
    auto port = arg_number(args, 0, 22);
    if (!port) return port.take_flow();
    net::SshServeConfig config;
    config.port = static_cast<std::uint16_t>(std::min<std::uint64_t>(platform::saturate_u64(port.value()), 65535));
    config.user = arg_text(args, 1);
    config.password = arg_text(args, 2);
    config.host_key_path = arg_text(args, 3);
    net::ssh_server_config(std::move(config));
    return Value::unit();
}

// A host key that cannot be used is told on standard error with its file
// and the reason; the file itself is never replaced.
BuiltinResult builtin_ssh_serve(Interpreter&, Args&) {
    const bool started = net::ssh_server_serve();
    if (!started) {
        if (std::string why = net::ssh_server_serve_error(); !why.empty()) stderr_write("ssh_serve failed: " + why + "\n");
    }
    return Value::boolean(started);
}

BuiltinResult builtin_ssh_serve_send(Interpreter&, Args& args) {
    auto client = arg_number(args, 0, 0);
    if (!client) return client.take_flow();
    net::ssh_server_send(platform::saturate_u64(client.value()), arg_text(args, 1));
    return Value::unit();
}

BuiltinResult builtin_ssh_serve_recv(Interpreter&, Args&) { return Value::str(net::ssh_server_recv()); }

BuiltinResult builtin_ssh_serve_exit(Interpreter&, Args& args) {
    auto client = arg_number(args, 0, 0);
    if (!client) return client.take_flow();
    auto code = arg_number(args, 1, 0);
    if (!code) return code.take_flow();
    net::ssh_server_exit(platform::saturate_u64(client.value()), platform::saturate_u32(code.value()));
    return Value::unit();
}

BuiltinResult builtin_ssh_serve_clients(Interpreter&, Args&) { return Value::str(net::ssh_server_clients()); }

BuiltinResult builtin_ssh_serve_client_count(Interpreter&, Args&) {
    return Value::number(static_cast<double>(net::ssh_server_client_count()));
}

BuiltinResult builtin_ssh_serve_events(Interpreter&, Args&) { return Value::str(net::ssh_server_events()); }

BuiltinResult builtin_ssh_serve_status(Interpreter&, Args&) { return Value::number(net::ssh_server_status()); }

BuiltinResult builtin_ssh_stop(Interpreter&, Args&) {
    net::ssh_server_stop();
    return Value::unit();
}

}  // namespace tovu::runtime
