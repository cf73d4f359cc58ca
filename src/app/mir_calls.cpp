#include "app/mir_calls.h"

#include <algorithm>
#include <string>

#include "app/closure_values.h"
#include "runtime/call_wrapper.h"
#include "runtime/display.h"
#include "runtime/ops.h"
#include "runtime/scope.h"

namespace tovu::app::mir_calls {

using runtime::EvalResult;
using runtime::Flow;
using runtime::Interpreter;
using runtime::Value;

EvalResult resolve(Interpreter& in, std::string_view name) {
    if (name.find("::") != std::string_view::npos) return Value::str(std::string(name));
    runtime::Scope empty;
    return runtime::resolve_name(in, name, empty);
}

// A call by name, as the evaluator makes it for a name that is not a local
// function value: program function, global function value, built-in.
EvalResult call_by_name(Interpreter& in, std::string_view name, std::vector<Value>& args) {
    if (auto it = in.functions.find(name); it != in.functions.end()) {
        auto def = it->second;
        return runtime::call_user_function(in, def, name, args);
    }
    if (auto g = in.globals.find(name); g != in.globals.end() && g->second.kind() == Value::Fn) {
        Value f = g->second;
        return runtime::call_value(in, f, std::move(args));
    }
    return runtime::call_builtin_profiled(in, name, args);
}

namespace {

EvalResult range_list(const Value& a, const Value& b) {
    auto an = runtime::value_as_number(a);
    if (!an) return an.take_flow();
    auto bn = runtime::value_as_number(b);
    if (!bn) return bn.take_flow();
    return runtime::range_list(runtime::number_to_range(an.value()), runtime::number_to_range(bn.value()));
}

EvalResult iteration_list(Value v) {
    switch (v.kind()) {
        case Value::List: return v;
        // counted through by the loop, never built
        case Value::Number:
            return Value::number(static_cast<double>(std::max<std::int64_t>(runtime::number_to_range(v.as_number()), 0)));
        case Value::Str: return Value::list(runtime::text_characters(v.as_str()));
        default: return Flow::runtime("cannot iterate over " + runtime::value_debug(v));
    }
}

std::uint64_t index_of(const Value& c) {
    return c.is_number() ? runtime::number_to_index(c.as_number()) : 0;
}

EvalResult pattern_call(bool test, std::vector<Value>& args) {
    args.resize(std::max<std::size_t>(args.size(), 4));
    const Value& v = args[0];
    if (!args[1].is_str() || !args[2].is_str()) return Value::unit();
    const std::string& kind = args[1].as_str();
    const std::string& name = args[2].as_str();
    const std::uint64_t i = index_of(args[3]);
    if (test) {
        lang::Pattern p;
        if (kind == "c") {
            lang::ConstructorPat c{name, std::nullopt};
            if (i != 0) c.inner = lang::Box<lang::Pattern>(lang::Pattern{lang::WildcardPat{}});
            p.node = std::move(c);
        } else {
            lang::VariantPat vp{name, std::vector<lang::Pattern>(i, lang::Pattern{lang::WildcardPat{}})};
            p.node = std::move(vp);
        }
        return Value::boolean(runtime::value_pattern_test(p, v).has_value());
    }
    if (v.kind() == Value::Ok) return v.ok_inner();
    if (v.kind() == Value::Err) return v.err_inner();
    if (v.kind() == Value::Variant) {
        if (kind == "v") {
            const auto& payload = v.as_variant().payload;
            return i < payload.size() ? payload[i] : Value::unit();
        }
        return kind == "c" ? v : Value::unit();
    }
    return kind == "c" ? v : Value::unit();
}

}  // namespace

EvalResult call_named(Interpreter& in, std::string_view name, std::vector<Value>& args) {
    if (name == "__tovu_global_read" && args.size() == 1 && args[0].is_str()) {
        const std::string& g = args[0].as_str();
        if (auto it = in.globals.find(g); it != in.globals.end()) return it->second;
        return resolve(in, g);
    }
    if (name == "__tovu_range" && args.size() == 2) return range_list(args[0], args[1]);
    if (name == "__tovu_range_start" && args.size() == 2) {
        auto a = runtime::value_as_number(args[0]);
        if (!a) return a.take_flow();
        auto b = runtime::value_as_number(args[1]);
        if (!b) return b.take_flow();
        return Value::number(static_cast<double>(runtime::number_to_range(a.value())));
    }
    if (name == "__tovu_range_end" && args.size() == 1) {
        auto b = runtime::value_as_number(args[0]);
        if (!b) return b.take_flow();
        return Value::number(static_cast<double>(runtime::number_to_range(b.value())));
    }
    if (name == "__tovu_range_rounds" && args.size() == 2) {
        auto a = runtime::value_as_number(args[0]);
        if (!a) return a.take_flow();
        auto b = runtime::value_as_number(args[1]);
        if (!b) return b.take_flow();
        const std::int64_t lo = runtime::number_to_range(a.value()), hi = runtime::number_to_range(b.value());
        // hi - lo can pass int64's top for the widest ranges
        return Value::number(runtime::range_rounds(lo, hi));
    }
    if (name == mir::kIterate && args.size() == 1) return iteration_list(std::move(args[0]));
    if (name == mir::kIterationRounds && args.size() == 1) {
        if (args[0].is_number()) return args[0];
        return Value::number(args[0].is_list() ? static_cast<double>(args[0].as_list().size()) : 0.0);
    }
    if (name == mir::kIterationCounts && args.size() == 1) return Value::boolean(args[0].is_number());
    if (name == mir::kMakeClosure) {
        const ClosureTable* table = current_closures();
        const ClosureTable::Entry* e =
            table && !args.empty() && args[0].is_str() ? table->find(args[0].as_str()) : nullptr;
        if (!e) return Flow::runtime("internal error: closure without its function");
        args.erase(args.begin());
        return table->make(*e, std::move(args), &in);
    }
    if (name == "__tovu_pat_test") return pattern_call(true, args);
    if (name == "__tovu_pat_part") return pattern_call(false, args);
    if (auto dot = name.find('.'); dot != std::string_view::npos && !args.empty()) {
        Value receiver = std::move(args[0]);
        args.erase(args.begin());
        return runtime::value_get_field(std::move(receiver), name.substr(dot + 1), args);
    }
    return call_by_name(in, name, args);
}


EvalResult call_value(Interpreter& in, const Value& callee, std::string_view local_name, std::vector<Value> args) {
    if (callee.kind() == Value::Fn || local_name.empty()) return runtime::call_value(in, callee, std::move(args));
    return call_by_name(in, local_name, args);
}

}  // namespace tovu::app::mir_calls

namespace tovu::app::mir_calls {

runtime::EvalResult binary(std::uint8_t op, runtime::Value a, runtime::Value b) {
    static constexpr lang::BinaryOp kOps[] = {
        lang::BinaryOp::Add, lang::BinaryOp::Sub, lang::BinaryOp::Mul, lang::BinaryOp::Div, lang::BinaryOp::Rem,
        lang::BinaryOp::Eq,  lang::BinaryOp::Ne,  lang::BinaryOp::Lt,  lang::BinaryOp::Le,  lang::BinaryOp::Gt,
        lang::BinaryOp::Ge,  lang::BinaryOp::And, lang::BinaryOp::Or,
    };
    if (op >= std::size(kOps)) return runtime::Flow::runtime("unknown operator");
    return runtime::eval_binary_op(kOps[op], std::move(a), std::move(b));
}

}  // namespace tovu::app::mir_calls
