// Text-to-number conversions, small list constructors, the built-ins that
// call a function value, and read access to top-level values.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/eval.h"
#include "runtime/interpreter.h"
#include "builtins/core/text_ops.h"
#include "text/hex_digit.h"

namespace tovu::runtime {

namespace {

// Optional "+", then hex digits (at least one) worth less than 2^64.
std::optional<std::uint64_t> parse_hex_u64(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        const int d = text::hex_digit(c);
        if (d < 0 || v > (UINT64_MAX >> 4)) return std::nullopt;
        v = (v << 4) | static_cast<std::uint64_t>(d);
    }
    return v;
}

}  // namespace

BuiltinResult builtin_to_number(Interpreter&, Args& args) {
    std::string shown;
    const std::string_view text = text_trim(arg_text_view(args, 0, shown));
    double d = 0;
    return Value::number(parse_decimal(text, d) ? d : 0.0);
}

BuiltinResult builtin_hex_to_number(Interpreter&, Args& args) {
    const std::string text = arg_text(args, 0);
    auto v = parse_hex_u64(text_trim(text));
    return Value::number(v ? static_cast<double>(*v) : 0.0);
}

BuiltinResult builtin_vec_with_capacity(Interpreter&, Args&) { return Value::list(ListRef()); }

// A list argument is handed back shared, not copied.
BuiltinResult builtin_vec_from(Interpreter&, Args& args) {
    if (!args.empty() && args[0].is_list()) return std::move(args[0]);
    return Value::list(std::move(args));
}

BuiltinResult builtin_try_call(Interpreter& in, Args& args) {
    if (args.empty() || args[0].kind() != Value::Fn)
        return Value::err(Value::str("try: first argument must be a function"));
    std::vector<Value> rest(std::make_move_iterator(args.begin() + 1), std::make_move_iterator(args.end()));
    auto r = call_value(in, args[0], std::move(rest));
    if (r) return Value::ok(r.take());
    if (r.flow().kind == Flow::Runtime) {
        // A caught error does not end the program: a later one keeps its
        // own trace.
        in.error_trace.reset();
        return Value::err(Value::str(std::move(r.flow().message)));
    }
    return r.take_flow();
}

// Runs the function's body once, here and now, without binding its
// parameters.
BuiltinResult builtin_flow_parallel(Interpreter& in, Args& args) {
    if (args.empty() || args[0].kind() != Value::Fn) return Value::unit();
    return call_value(in, args[0], {});
}

BuiltinResult builtin_tovu_global(Interpreter& in, Args& args) {
    if (args.empty() || !args[0].is_str()) return Value::unit();
    auto g = in.globals.find(args[0].as_str());
    if (g == in.globals.end()) return Value::unit();
    return clone_value(g->second);
}

}  // namespace tovu::runtime
