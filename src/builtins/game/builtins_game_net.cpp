// The net_ built-ins: the game network (host, join, send, receive, events)
// and LAN discovery. Every call returns at once; the threads in net/ do the
// socket work.
#include <algorithm>
#include <string>

#include "net/game_net.h"
#include "net/lan.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace {

// A port argument: truncated toward zero and clamped into 0..65535, NaN 0.
Result<std::uint16_t> game_port_arg(const Args& args, std::size_t i, std::uint16_t def) {
    // A failed read goes back as its flow, so the callers return it before they touch the network.
    auto n = arg_number(args, i, def);
    if (!n) return n.take_flow();
    // The cap comes before the narrowing cast, which alone would wrap: 70000 becomes 65535 here,
    // where the bare cast would give 4464.
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(number_to_index(n.value()), 65535));
}

}  // namespace

// The port is read before the network call, so a bad argument leaves the network state as it was.
BuiltinResult builtin_net_host(Interpreter&, Args& args) {
    auto port = game_port_arg(args, 0, net::kDefaultGamePort);
    if (!port) return port.take_flow();
    net::game_net_host(port.value());
    return Value::unit();
}

// With no host given the join goes to the loopback address, that is, to a host on the same
// machine.
BuiltinResult builtin_net_join(Interpreter&, Args& args) {
    std::string host = arg_text(args, 0, "127.0.0.1");
    auto port = game_port_arg(args, 1, net::kDefaultGamePort);
    if (!port) return port.take_flow();
    net::game_net_join(host, port.value());
    return Value::unit();
}

BuiltinResult builtin_net_send(Interpreter&, Args& args) {
    net::game_net_send(arg_text(args, 0));
    return Value::unit();
}

// A missing id reads as 0; an id that cannot be read returns its flow and nothing is sent.
BuiltinResult builtin_net_send_to(Interpreter&, Args& args) {
    auto id = arg_count(args, 0, 0);
    if (!id) return id.take_flow();
    net::game_net_send_to(id.value(), arg_text(args, 1));
    return Value::unit();
}

// This call and the ones down to net_close ignore any arguments and pass the network layer's
// answer on unchanged.
BuiltinResult builtin_net_recv(Interpreter&, Args&) { return Value::str(net::game_net_recv()); }
BuiltinResult builtin_net_recv_from(Interpreter&, Args&) { return Value::str(net::game_net_recv_from()); }
BuiltinResult builtin_net_events(Interpreter&, Args&) { return Value::str(net::game_net_events()); }
BuiltinResult builtin_net_clients(Interpreter&, Args&) { return Value::str(net::game_net_clients()); }
BuiltinResult builtin_net_client_count(Interpreter&, Args&) {
    return Value::number(static_cast<double>(net::game_net_client_count()));
}
BuiltinResult builtin_net_status(Interpreter&, Args&) { return Value::number(net::game_net_status()); }
BuiltinResult builtin_net_close(Interpreter&, Args&) {
    net::game_net_close();
    return Value::unit();
}

// The default is the LAN port, not the game port of net_host. It is the same default as in
// net_discover, so the two use one port when neither call names one.
BuiltinResult builtin_net_announce(Interpreter&, Args& args) {
    auto port = game_port_arg(args, 0, net::kDefaultLanPort);
    if (!port) return port.take_flow();
    net::lan_announce(port.value(), arg_text(args, 1));
    return Value::unit();
}

BuiltinResult builtin_net_announce_stop(Interpreter&, Args&) {
    net::lan_announce_stop();
    return Value::unit();
}

BuiltinResult builtin_net_discover(Interpreter&, Args& args) {
    auto port = game_port_arg(args, 0, net::kDefaultLanPort);
    if (!port) return port.take_flow();
    return Value::str(net::lan_discover(port.value()));
}

// Handled by the LAN module, yet it defaults to the game port, so a call without arguments uses
// the same port number as net_host and net_join.
BuiltinResult builtin_net_test(Interpreter&, Args& args) {
    auto port = game_port_arg(args, 0, net::kDefaultGamePort);
    if (!port) return port.take_flow();
    return Value::str(net::lan_net_test(port.value()));
}

}  // namespace tovu::runtime
