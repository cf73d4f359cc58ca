#include "runtime/eval.h"

#include <string>

#include "lang/utf8.h"
#include "runtime/call_wrapper.h"
#include "runtime/dispatch.h"
#include "runtime/display.h"
#include "runtime/interpreter.h"
#include "runtime/ops.h"
#include "runtime/scope.h"
#include "runtime/stack_guard.h"

namespace tovu::runtime {

using namespace tovu::lang;

namespace {

// A second bound besides the stack check, so that runaway recursion stops
// at the same depth in every build.
constexpr std::uint32_t kMaxCallDepth = 100000;

const std::shared_ptr<const Scope>& empty_captures() {
    static const std::shared_ptr<const Scope> s = std::make_shared<const Scope>();
    return s;
}

// Counts one active call and refuses when the stack or the depth runs out.
class CallGuard {
public:
    explicit CallGuard(Interpreter& in) : in_(in) { ++in_.call_depth; }
    ~CallGuard() { --in_.call_depth; }
    bool too_deep() const { return in_.call_depth > kMaxCallDepth || stack_nearly_full(); }

private:
    Interpreter& in_;
};

std::string join_path(const std::vector<std::string>& segs) {
    std::string s;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        if (i) s += "::";
        s += segs[i];
    }
    return s;
}

struct Constant {
    std::string_view name;
    double value;
};
constexpr double kPi = 3.141592653589793;
constexpr double kTau = 6.283185307179586;
constexpr Constant kConstants[] = {
    {"pi", kPi}, {"π", kPi}, {"пи", kPi}, {"پی", kPi}, {"파이", kPi}, {"باي", kPi}, {"פאי", kPi},
    {"پائی", kPi}, {"พาย", kPi}, {"圆周率", kPi}, {"円周率", kPi},
    {"tau", kTau}, {"τ", kTau}, {"タウ", kTau}, {"타우", kTau}, {"تاو", kTau}, {"טאו", kTau},
    {"ٹاؤ", kTau}, {"тау", kTau}, {"双周率", kTau}, {"ทาว", kTau},
};

// Runs statements in the scope; the value of the block, or Unit.
EvalResult run_block(Interpreter& in, const Block& b, Scope& scope) {
    auto r = exec_function_body(in, b, scope);
    if (!r) return r.take_flow();
    if (r.value()) return std::move(*r.value());
    return Value::unit();
}

EvalResult eval_args(Interpreter& in, const std::vector<Expr>& args, Scope& scope, std::vector<Value>& out) {
    out.reserve(args.size());
    for (const Expr& a : args) {
        auto r = eval_expr(in, a, scope);
        if (!r) return r.take_flow();
        out.push_back(r.take());
    }
    return Value::unit();
}

EvalResult eval_call(Interpreter& in, const CallExpr& c, Scope& scope) {
    std::vector<Value> args;
    if (auto r = eval_args(in, c.args, scope, args); !r) return r;
    const Expr& callee = *c.callee;
    if (const auto* id = callee.get_if<IdentExpr>()) {
        // A function value held in a local binding is called as a value;
        // every other name goes through the named-call path.
        if (const Value* local = scope.find(id->name); local && local->kind() == Value::Fn) {
            Value f = *local;
            return call_value(in, f, std::move(args));
        }
        if (auto it = in.functions.find(id->name); it != in.functions.end()) {
            auto def = it->second;
            return call_user_function(in, def, id->name, args);
        }
        if (auto g = in.globals.find(id->name); g != in.globals.end() && g->second.kind() == Value::Fn) {
            Value f = g->second;
            return call_value(in, f, std::move(args));
        }
        return call_builtin_profiled(in, id->name, args);
    }
    if (const auto* p = callee.get_if<PathExpr>()) {
        std::string name = join_path(p->segments);
        return call_builtin_profiled(in, name, args);
    }
    auto f = eval_expr(in, callee, scope);
    if (!f) return f;
    return call_value(in, f.value(), std::move(args));
}

EvalResult eval_index(Interpreter& in, const IndexExpr& ix, Scope& scope) {
    auto base = eval_expr(in, *ix.target, scope);
    if (!base) return base;
    auto idx = eval_expr(in, *ix.index, scope);
    if (!idx) return idx;
    auto n = value_as_number(idx.value());
    if (!n) return n.take_flow();
    std::uint64_t i = number_to_index(n.value());
    const Value& b = base.value();
    if (b.is_list()) {
        const auto& items = b.as_list().items();
        if (i < items.size()) return items[i];
        return Flow::runtime("index " + std::to_string(i) + " out of bounds");
    }
    if (b.is_str()) {
        const std::string& s = b.as_str();
        std::size_t pos = 0;
        std::uint64_t k = 0;
        while (pos < s.size()) {
            std::size_t start = pos;
            char32_t ch = utf8_decode(s, pos);
            if (k == i) {
                (void)ch;
                return Value::str(s.substr(start, pos - start));
            }
            ++k;
        }
        return Flow::runtime("index " + std::to_string(i) + " out of bounds");
    }
    return Flow::runtime("cannot index " + value_debug(b));
}

EvalResult eval_for(Interpreter& in, const ForExpr& f, Scope& scope) {
    auto it = eval_expr(in, *f.iter, scope);
    if (!it) return it;
    Value& seq = it.value();
    auto run_item = [&](Value item) -> std::optional<EvalResult> {
        if (in.cancelled()) return EvalResult(Flow::runtime("cancelled"));
        Scope iter = scope.snapshot();
        iter.set(f.var, std::move(item));
        auto r = exec_function_body(in, f.body, iter);
        if (!r) {
            if (r.flow().kind == Flow::Break) return EvalResult(Value::unit());
            return EvalResult(r.take_flow());
        }
        return std::nullopt;
    };
    switch (seq.kind()) {
        case Value::List: {
            ListRef list = std::move(seq.as_list());
            if (list.unique()) {
                // nothing else sees the list: hand its elements out directly
                auto& items = list_make_mut(list);
                for (auto& item : items)
                    if (auto r = run_item(std::move(item))) return std::move(*r);
            } else {
                const auto& items = list.items();
                for (std::size_t i = 0; i < items.size(); ++i)
                    if (auto r = run_item(items[i])) return std::move(*r);
            }
            return Value::unit();
        }
        case Value::Number: {
            std::int64_t m = number_to_range(seq.as_number());
            for (std::int64_t i = 0; i < m; ++i)
                if (auto r = run_item(Value::number(static_cast<double>(i)))) return std::move(*r);
            return Value::unit();
        }
        case Value::Str: {
            const std::string s = std::move(seq.as_str());
            std::size_t pos = 0;
            while (pos < s.size()) {
                std::size_t start = pos;
                utf8_decode(s, pos);
                if (auto r = run_item(Value::str(s.substr(start, pos - start)))) return std::move(*r);
            }
            return Value::unit();
        }
        default: return Flow::runtime("cannot iterate over " + value_debug(seq));
    }
}

EvalResult eval_match(Interpreter& in, const MatchExpr& m, Scope& scope) {
    auto s = eval_expr(in, *m.scrutinee, scope);
    if (!s) return s;
    for (const MatchArm& arm : m.arms) {
        auto b = value_pattern_test(arm.pattern, s.value());
        if (!b) continue;
        Scope armscope = scope.snapshot();
        for (auto& [name, v] : *b) armscope.set(name, std::move(v));
        return eval_expr(in, arm.body, armscope);
    }
    return Value::unit();
}

}  // namespace

EvalResult resolve_name(Interpreter& in, std::string_view name, Scope& scope) {
    if (const Value* v = scope.find(name)) return *v;
    if (auto g = in.globals.find(name); g != in.globals.end()) return g->second;
    if (auto f = in.functions.find(name); f != in.functions.end()) {
        auto fv = std::make_shared<FnValue>();
        fv->params = f->second->params;
        fv->body = f->second->body;
        fv->captures = empty_captures();
        return Value::fn(std::move(fv));
    }
    if (auto v = in.variant_defs.find(name); v != in.variant_defs.end() && v->second.second == 0) {
        auto pos = name.rfind("::");
        std::string variant(pos == std::string_view::npos ? name : name.substr(pos + 2));
        return Value::variant(v->second.first, std::move(variant), {});
    }
    for (const auto& c : kConstants)
        if (c.name == name) return Value::number(c.value);
    return Flow::runtime("undefined: '" + std::string(name) + "'");
}

EvalResult eval_expr(Interpreter& in, const Expr& e, Scope& scope) {
    switch (e.kind()) {
        case Expr::Ref: return eval_expr(in, *e.as<RefExpr>().inner, scope);
        case Expr::Await: return eval_expr(in, *e.as<AwaitExpr>().inner, scope);
        case Expr::Str: return Value::str(e.as<StrExpr>().value);
        case Expr::Number: return Value::number(e.as<NumberExpr>().value);
        case Expr::Bool: return Value::boolean(e.as<BoolExpr>().value);
        case Expr::Unit:
        case Expr::Asm: return Value::unit();
        case Expr::Ident: return resolve_name(in, e.as<IdentExpr>().name, scope);
        case Expr::Path: {
            const auto& segs = e.as<PathExpr>().segments;
            if (segs.size() == 1) return resolve_name(in, segs[0], scope);
            return Value::str(join_path(segs));
        }
        case Expr::Array: {
            std::vector<Value> items;
            if (auto r = eval_args(in, e.as<ArrayExpr>().elems, scope, items); !r) return r;
            return Value::list(std::move(items));
        }
        case Expr::Range: {
            const auto& r = e.as<RangeExpr>();
            auto a = eval_expr(in, *r.start, scope);
            if (!a) return a;
            auto b = eval_expr(in, *r.end, scope);
            if (!b) return b;
            auto an = value_as_number(a.value());
            if (!an) return an.take_flow();
            auto bn = value_as_number(b.value());
            if (!bn) return bn.take_flow();
            std::int64_t lo = number_to_range(an.value()), hi = number_to_range(bn.value());
            std::vector<Value> items;
            if (lo < hi) {
                items.reserve(static_cast<std::size_t>(hi - lo));
                for (std::int64_t i = lo; i < hi; ++i) items.push_back(Value::number(static_cast<double>(i)));
            }
            return Value::list(std::move(items));
        }
        case Expr::BinOp: {
            const auto& b = e.as<BinOpExpr>();
            auto l = eval_expr(in, *b.left, scope);
            if (!l) return l;
            auto r = eval_expr(in, *b.right, scope);
            if (!r) return r;
            if (l.value().is_number() && r.value().is_number()) {
                double x = l.value().as_number(), y = r.value().as_number();
                switch (b.op) {
                    case BinaryOp::Add: return Value::number(x + y);
                    case BinaryOp::Sub: return Value::number(x - y);
                    case BinaryOp::Mul: return Value::number(x * y);
                    case BinaryOp::Lt: return Value::boolean(x < y);
                    case BinaryOp::Gt: return Value::boolean(x > y);
                    case BinaryOp::Le: return Value::boolean(x <= y);
                    case BinaryOp::Ge: return Value::boolean(x >= y);
                    default: break;
                }
            }
            return eval_binary_op(b.op, l.take(), r.take());
        }
        case Expr::Index: return eval_index(in, e.as<IndexExpr>(), scope);
        case Expr::Call: return eval_call(in, e.as<CallExpr>(), scope);
        case Expr::MethodCall: {
            const auto& m = e.as<MethodCallExpr>();
            auto recv = eval_expr(in, *m.receiver, scope);
            if (!recv) return recv;
            std::vector<Value> args;
            if (auto r = eval_args(in, m.args, scope, args); !r) return r;
            return value_get_field(recv.take(), m.method, args);
        }
        case Expr::Do: {
            Scope inner = scope.snapshot();
            return run_block(in, e.as<DoExpr>().body, inner);
        }
        case Expr::If: {
            const auto& f = e.as<IfExpr>();
            auto c = eval_expr(in, *f.cond, scope);
            if (!c) return c;
            if (truthy(c.value())) return run_block(in, f.then, scope);
            for (const auto& [cond, body] : f.elseifs) {
                auto ec = eval_expr(in, cond, scope);
                if (!ec) return ec;
                if (truthy(ec.value())) return run_block(in, body, scope);
            }
            if (f.else_body) return run_block(in, *f.else_body, scope);
            return Value::unit();
        }
        case Expr::While: {
            const auto& w = e.as<WhileExpr>();
            for (;;) {
                if (in.cancelled()) return Flow::runtime("cancelled");
                auto c = eval_expr(in, *w.cond, scope);
                if (!c) return c;
                if (!truthy(c.value())) break;
                auto r = exec_function_body(in, w.body, scope);
                if (!r) {
                    if (r.flow().kind == Flow::Break) break;
                    return r.take_flow();
                }
            }
            return Value::unit();
        }
        case Expr::For: return eval_for(in, e.as<ForExpr>(), scope);
        case Expr::Match: return eval_match(in, e.as<MatchExpr>(), scope);
        case Expr::Closure: {
            const auto& c = e.as<ClosureExpr>();
            auto fv = std::make_shared<FnValue>();
            fv->params = c.params;
            Block body;
            body.push_back(Stmt{ExprStmt{*c.body}});
            fv->body = std::make_shared<const Block>(std::move(body));
            fv->captures = std::make_shared<const Scope>(scope.snapshot());
            return Value::fn(std::move(fv));
        }
    }
    return Value::unit();
}

namespace {

enum class FastOp { None, Push, Set };

FastOp fast_op_of(std::string_view n) {
    struct Entry { std::string_view name; FastOp op; };
    static constexpr Entry kNames[] = {
        {"list_push", FastOp::Push}, {"列表添加", FastOp::Push}, {"목록추가", FastOp::Push},
        {"リスト追加", FastOp::Push}, {"เพิ่มรายการ", FastOp::Push},
        {"list_set", FastOp::Set}, {"设元素", FastOp::Set}, {"要素設定", FastOp::Set},
        {"요소설정", FastOp::Set}, {"ตั้งรายการ", FastOp::Set},
    };
    if (n.size() < 8 || n.size() > 33) return FastOp::None;
    for (const auto& e : kNames)
        if (e.name == n) return e.op;
    return FastOp::None;
}

// `xs = list_push(xs, v)` / `xs = list_set(xs, i, v)` on a local list:
// changes the list in place instead of copying it. Returns nullopt when the
// statement does not qualify and must run the ordinary way.
std::optional<Result<std::optional<Value>>> try_list_fast_path(Interpreter& in, const BindStmt& b, Scope& scope) {
    const auto* call = b.value.get_if<CallExpr>();
    if (!call) return std::nullopt;
    const auto* callee = call->callee->get_if<IdentExpr>();
    if (!callee) return std::nullopt;
    FastOp op = fast_op_of(callee->name);
    if (op == FastOp::None) return std::nullopt;
    if (call->args.size() != (op == FastOp::Push ? 2u : 3u)) return std::nullopt;
    const auto* first = call->args[0].get_if<IdentExpr>();
    if (!first || first->name != b.name) return std::nullopt;
    if (in.functions.find(callee->name) != in.functions.end()) return std::nullopt;
    const Value* cur = scope.find(b.name);
    if (!cur || !cur->is_list()) return std::nullopt;

    using R = Result<std::optional<Value>>;
    std::uint64_t index = 0;
    Value item;
    if (op == FastOp::Push) {
        auto v = eval_expr(in, call->args[1], scope);
        if (!v) return R(v.take_flow());
        item = v.take();
    } else {
        auto iv = eval_expr(in, call->args[1], scope);
        if (!iv) return R(iv.take_flow());
        auto v = eval_expr(in, call->args[2], scope);
        if (!v) return R(v.take_flow());
        item = v.take();
        // Same failure as the ordinary call: a bad index stops the statement
        // and leaves the list as it was.
        auto n = value_as_number(iv.value());
        if (!n) return R(n.take_flow());
        index = number_to_index(n.value());
    }
    // The evaluation above may have rebound the name; look again.
    Value listv;
    if (!scope.take_own(b.name, listv)) {
        const Value* again = scope.find(b.name);
        if (!again || !again->is_list()) return std::nullopt;
        listv = *again;
    }
    if (!listv.is_list()) {
        scope.set(b.name, std::move(listv));
        return std::nullopt;
    }
    if (op == FastOp::Push) {
        list_make_mut(listv.as_list()).push_back(std::move(item));
    } else if (index < listv.as_list().size()) {
        list_make_mut(listv.as_list())[index] = std::move(item);
    }
    scope.set(b.name, std::move(listv));
    return R(std::optional<Value>());
}

}  // namespace

Result<std::optional<Value>> exec_function_body(Interpreter& in, const Block& body, Scope& scope) {
    using R = Result<std::optional<Value>>;
    std::optional<Value> last;
    for (const Stmt& st : body) {
        switch (st.kind()) {
            case Stmt::Expr: {
                auto r = eval_expr(in, std::get<ExprStmt>(st.node).expr, scope);
                if (!r) return r.take_flow();
                last = r.take();
                break;
            }
            case Stmt::Return: {
                auto r = eval_expr(in, std::get<ReturnStmt>(st.node).value, scope);
                if (!r) return r.take_flow();
                return Flow::ret(r.take());
            }
            case Stmt::Bind: {
                const auto& b = std::get<BindStmt>(st.node);
                if (auto fast = try_list_fast_path(in, b, scope)) {
                    if (!*fast) return std::move(*fast);
                    last.reset();
                    break;
                }
                auto r = eval_expr(in, b.value, scope);
                if (!r) return r.take_flow();
                scope.set(b.name, r.take());
                last.reset();
                break;
            }
        }
    }
    return R(std::move(last));
}

namespace {

EvalResult finish_call(Interpreter& in, Result<std::optional<Value>> r) {
    if (!r) {
        Flow& f = r.flow();
        if (f.kind == Flow::Runtime) in.save_trace_once();
        in.call_stack.pop_back();
        if (f.kind == Flow::Return) return std::move(f.value);
        return r.take_flow();
    }
    in.call_stack.pop_back();
    if (r.value()) return std::move(*r.value());
    return Value::unit();
}

}  // namespace

EvalResult call_value(Interpreter& in, const Value& fnv, std::vector<Value> args) {
    if (fnv.kind() != Value::Fn) return Flow::runtime("cannot call " + value_debug(fnv));
    std::shared_ptr<const FnValue> f = fnv.fn_ptr();  // keeps the body alive
    Scope env = f->captures->snapshot_const();
    std::size_t n = std::min(f->params.size(), args.size());
    for (std::size_t i = 0; i < n; ++i) env.set(f->params[i], std::move(args[i]));
    if (in.cancelled()) return Flow::runtime("cancelled");
    CallGuard guard(in);
    in.call_stack.emplace_back("<closure>");
    if (guard.too_deep()) {
        in.save_trace_once();
        in.call_stack.pop_back();
        return Flow::runtime(std::string(kDepthLimitMessage));
    }
    return finish_call(in, exec_function_body(in, *f->body, env));
}

BuiltinResult call_user_function(Interpreter& in, const std::shared_ptr<const FnDef>& def,
                                 std::string_view called_name, std::vector<Value>& args) {
    std::shared_ptr<const FnDef> keep = def;
    Scope env;
    std::size_t n = std::min(keep->params.size(), args.size());
    for (std::size_t i = 0; i < n; ++i) env.set(keep->params[i], std::move(args[i]));
    if (in.cancelled()) return Flow::runtime("cancelled");
    CallGuard guard(in);
    in.call_stack.emplace_back(called_name);
    if (guard.too_deep()) {
        in.save_trace_once();
        in.call_stack.pop_back();
        return Flow::runtime(std::string(kDepthLimitMessage));
    }
    return finish_call(in, exec_function_body(in, *keep->body, env));
}

std::string utf8_encode_char(char32_t c) {
    std::string s;
    lang::utf8_append(s, c);
    return s;
}

}  // namespace tovu::runtime
