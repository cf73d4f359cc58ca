// The SSH client built-ins: one outgoing session per process (net/ssh_client.h).
// Failures come back as numbers and empty texts, never as runtime errors.
#include <algorithm>
#include <string>

#include "net/ssh_client.h"
#include "net/ssh_known_hosts.h"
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

}  // namespace tovu::runtime
