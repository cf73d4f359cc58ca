// The tovutp_ built-ins: serve requests through handler functions on the
// interpreter's thread, and call other tovutp-v1 endpoints. The protocol,
// its threads and the process-wide server live in net/; requests reach the
// handlers only through the server's inbox, one at a time.
#include <algorithm>
#include <chrono>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "builtins/core/std_output.h"
#include "net/transport_handshake.h"
#include "net/transport_server.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/display.h"
#include "runtime/eval.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

namespace {

// A tovutp_route: requests starting with the prefix go to the handler.
struct TransportRoute {
    std::string prefix;
    Value handler;
};

// The interpreter's tovutp_serve routes and its last tovutp_get/post
// outcome, kept in its handle table under a key that is never a handle id
// (those are 32 hexadecimal digits), so every handle built-in refuses it.
struct TovutpInterpState final : HandleEntry {
    std::vector<TransportRoute> routes;  // registration order
    std::int32_t last_status = 0;
};
constexpr const char* kTovutpStateKey = "tovutp:state";

TovutpInterpState& tovutp_state_of(Interpreter& in) {
    auto& slot = in.handles[kTovutpStateKey];
    auto* state = dynamic_cast<TovutpInterpState*>(slot.get());
    if (!state) {
        auto made = std::make_shared<TovutpInterpState>();
        state = made.get();
        slot = std::move(made);
    }
    return *state;
}

// A port argument: truncated toward zero and clamped into 0..65535, NaN 0.
Result<std::uint16_t> tovutp_port_arg(const Args& args, std::size_t i) {
    auto n = arg_number(args, i, net::kDefaultTransportPort);
    if (!n) return n.take_flow();
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(number_to_index(n.value()), 65535));
}

// Among the routes whose prefix starts the request, the longest; the later
// one of equally long prefixes.
const TransportRoute* tovutp_route_lookup(const std::vector<TransportRoute>& routes, const std::string& request) {
    const TransportRoute* best = nullptr;
    for (const TransportRoute& r : routes)
        if (request.compare(0, r.prefix.size(), r.prefix) == 0 && (!best || r.prefix.size() >= best->prefix.size()))
            best = &r;
    return best;
}

BuiltinResult tovutp_call(Interpreter& in, const std::string& host, std::uint16_t port, const std::string& request) {
    net::ConnectResult r = net::transport_connect(host, port, request);
    tovutp_state_of(in).last_status = r.code;
    return Value::str(r.code == net::kTransportOk ? std::move(r.reply) : std::string());
}

}  // namespace

BuiltinResult builtin_tovutp_config(Interpreter&, Args& args) {
    auto port = tovutp_port_arg(args, 0);
    if (!port) return port.take_flow();
    net::transport_configure(port.value(), arg_text(args, 1));
    return Value::unit();
}

BuiltinResult builtin_tovutp_route(Interpreter& in, Args& args) {
    tovutp_state_of(in).routes.push_back(
        TransportRoute{arg_text(args, 0), args.size() > 1 ? clone_value(args[1]) : Value::unit()});
    return Value::unit();
}

BuiltinResult builtin_tovutp_serve(Interpreter& in, Args&) {
    if (!net::transport_listen()) {
        // The host key file kept as it is, and why it could not be used told.
        if (std::string why = net::transport_listen_error(); !why.empty())
            stderr_write("tovutp_serve failed: " + why + "\n");
        return Value::boolean(false);
    }
    std::vector<TransportRoute> routes = std::move(tovutp_state_of(in).routes);
    tovutp_state_of(in).routes.clear();
    for (;;) {
        std::optional<net::TransportRequest> req = net::transport_next_request();
        if (!req) {
            if (net::tovutp_server_state() == 0 || in.cancelled()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        std::string reply;
        if (const TransportRoute* route = tovutp_route_lookup(routes, req->text)) {
            EvalResult r = call_value(in, route->handler, {Value::str(req->text)});
            if (r.ok()) {
                value_display(r.value(), reply);
            } else {
                reply = "handler error: " + flow_debug(r.flow());
            }
        }
        req->reply.send(std::move(reply));
    }
    return Value::boolean(true);
}

BuiltinResult builtin_tovutp_stop(Interpreter&, Args&) {
    net::transport_stop();
    return Value::unit();
}

BuiltinResult builtin_tovutp_status(Interpreter&, Args&) {
    return Value::number(net::tovutp_server_state());
}

BuiltinResult builtin_tovutp_client_count(Interpreter&, Args&) {
    auto s = net::transport_state_lock();
    return Value::number(s ? static_cast<double>(s->client_count()) : 0.0);
}

BuiltinResult builtin_tovutp_events(Interpreter&, Args&) {
    auto s = net::transport_state_lock();
    return Value::str(s ? s->events.drain_joined() : std::string());
}

BuiltinResult builtin_tovutp_get(Interpreter& in, Args& args) {
    std::string host = arg_text(args, 0);
    auto port = tovutp_port_arg(args, 1);
    if (!port) return port.take_flow();
    return tovutp_call(in, host, port.value(), arg_text(args, 2, "/"));
}

BuiltinResult builtin_tovutp_post(Interpreter& in, Args& args) {
    std::string host = arg_text(args, 0);
    auto port = tovutp_port_arg(args, 1);
    if (!port) return port.take_flow();
    return tovutp_call(in, host, port.value(), arg_text(args, 2, "/") + "\n" + arg_text(args, 3));
}

BuiltinResult builtin_tovutp_get_status(Interpreter& in, Args&) {
    return Value::number(tovutp_state_of(in).last_status);
}

}  // namespace tovu::runtime
