#include "runtime/eval.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "codec/hex.h"
#include "lang/utf8.h"
#include "platform/number_cast.h"
#include "runtime/arg_list.h"
#include "runtime/bare_variants.h"
#include "runtime/builtin_fns.h"
#include "runtime/builtin_library.h"
#include "runtime/builtin_table.h"
#include "runtime/call_wrapper.h"
#include "runtime/compact_body.h"
#include "runtime/dispatch.h"
#include "runtime/display.h"
#include "runtime/families.h"
#include "runtime/field_take.h"
#include "runtime/fn_recycle.h"
#include "runtime/interpreter.h"
#include "runtime/list_growth.h"
#include "runtime/min_max.h"
#include "runtime/number_rem.h"
#include "runtime/ops.h"
#include "runtime/profiler.h"
#include "runtime/resolve.h"
#include "runtime/scope.h"
#include "runtime/short_hex.h"
#include "runtime/stack_guard.h"
#include "runtime/text_piece.h"
#include "runtime/text_util.h"

// Kept out of line so that the evaluator's recursive frames stay small: every
// tovu call level nests several of them on the native stack. Each starts on
// a cache line, so that where an unrelated change moves the code does not
// change how fast the hot ones run (measured: a few per cent on `fib`).
#define TOVU_NOINLINE [[gnu::noinline, gnu::aligned(64)]]

namespace tovu::runtime {

using namespace tovu::lang;

namespace {

// number_to_index where the hot paths read and change items, inlined.
[[gnu::always_inline]] inline std::uint64_t item_index(double d) { return platform::saturate_u64(d); }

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

// Where the running code keeps its names: the slots of a resolved body
// (null for a body run by name) over a scope of named bindings (a
// closure's captures, the entry's globals, a caller's scope).
struct Frame {
    Scope* scope;
    Value* slots;
    const FrameLayout* layout;
};

// The scope of a user function's frame: a resolved body binds only slots,
// so the scope stays empty and may be shared (copies of an empty scope
// change nothing in it).
Scope g_unused_scope;
inline Scope& unused_scope() { return g_unused_scope; }

// The slots of one call, freed when the call ends however it ends.
class FrameSlots {
public:
    [[gnu::always_inline]] FrameSlots(Interpreter& in, std::size_t n)
        : in_(in), mark_(in.slots.mark()), n_(n), p_(in.slots.push(n)) {}
    [[gnu::always_inline]] ~FrameSlots() {
        // A slot that owns nothing is marked absent in place; the general
        // assignment would build and drop an absent value per slot.
        for (Value *v = p_, *end = p_ + n_; v != end; ++v) {
            const auto k = v->kind();
            if (k == Value::Number || k == Value::Bool || k == Value::Unit || v->is_absent())
                new (v) Value(Value::absent());
            else
                *v = Value::absent();
        }
        in_.slots.pop(mark_, p_, 0);
    }
    FrameSlots(const FrameSlots&) = delete;
    FrameSlots& operator=(const FrameSlots&) = delete;
    Value* data() const { return p_; }

private:
    Interpreter& in_;
    SlotStack::Mark mark_;
    std::size_t n_;
    Value* p_;
};

// `do` blocks, `for` iterations and match arms run on a copy of the frame:
// the slots they bind are saved before and put back after.
class SavedSlots {
public:
    SavedSlots(Interpreter& in, const Frame& f, const SlotList& writes)
        : in_(in), f_(f), writes_(writes), n_(f.slots ? writes.size() : 0) {
        if (!n_) return;
        mark_ = in.slots.mark();
        p_ = in.slots.push(n_);
        for (std::size_t i = 0; i < n_; ++i) p_[i] = f.slots[writes[i]];
    }
    // Back to the saved state, keeping the copy for another round.
    void restore_copy() {
        for (std::size_t i = 0; i < n_; ++i) f_.slots[writes_[i]] = p_[i];
    }
    ~SavedSlots() {
        if (!n_) return;
        for (std::size_t i = 0; i < n_; ++i) f_.slots[writes_[i]] = std::move(p_[i]);
        in_.slots.pop(mark_, p_, n_);
    }
    SavedSlots(const SavedSlots&) = delete;
    SavedSlots& operator=(const SavedSlots&) = delete;

private:
    Interpreter& in_;
    const Frame& f_;
    const SlotList& writes_;
    std::size_t n_;
    SlotStack::Mark mark_{};
    Value* p_ = nullptr;
};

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

EvalResult eval(Interpreter& in, const Expr& e, Frame& f);
[[gnu::always_inline]] inline EvalResult eval_here(Interpreter& in, const Expr& e, Frame& f);
Result<std::optional<Value>> exec_body(Interpreter& in, const Block& body, Frame& f, bool frame_end = false);
TOVU_NOINLINE std::optional<EvalResult> list_change_at_frame_end(Interpreter& in, const CallExpr& c, Frame& f);

// Call sites remember the user function or core built-in a name meant.
// kSiteUserFit: a user function whose frame takes the site's arguments
// straight into its slots (checked once per names epoch); kSiteCompact: the
// same for a function with a compact body (the target is that body).
// kSiteFamily: a built-in family (its index in `id`) took the name.
enum SiteKind : std::uint8_t {
    kSiteNone,
    kSiteUser,
    kSiteCore,
    kSiteUserFit,
    kSiteCompact,
    kSiteForm,
    kSiteVariant,
    kSiteFamily
};

// The binding a slot or, failing that, the scope holds for a name.
inline const Value* find_local(const Frame& f, std::int32_t slot, std::string_view name) {
    if (slot >= 0 && f.slots) {
        const Value& v = f.slots[slot];
        if (!v.is_absent()) return &v;
    }
    if (!f.scope->has_bindings()) return nullptr;
    return f.scope->find(name);
}

// Whether the scope may bind a name to something other than the top-level
// binding of that name as the interpreter holds it now (a scope of the
// top-level bindings themselves does not: Scope::mark_top_level).
[[gnu::always_inline]] inline bool scope_may_hide(const Interpreter& in, const Scope& scope) {
    return scope.has_bindings() && scope.top_level_epoch() != in.names_epoch;
}

inline void bind_local(Frame& f, std::int32_t slot, std::string_view name, Value v) {
    if (slot >= 0 && f.slots) f.slots[slot] = std::move(v);
    else f.scope->set(name, std::move(v));
}

TOVU_NOINLINE EvalResult read_name(Interpreter& in, std::int32_t slot, std::string_view name, Frame& f) {
    if (slot >= 0 && f.slots) {
        const Value& v = f.slots[slot];
        if (!v.is_absent()) return v;
    }
    return resolve_name(in, name, *f.scope);
}

// A number an expression gives without running anything that could fail
// or bind: a literal, a local slot holding a number, or +, - or * of two
// such. The common operands (`n - 1`, `i < 10`) then cost no result objects.
[[gnu::always_inline]] inline bool plain_leaf(const Expr& e, const Frame& f, double& out) {
    if (e.kind() == Expr::Number) {
        out = e.known<NumberExpr>().value;
        return true;
    }
    if (e.kind() != Expr::Ident) return false;
    const std::int32_t slot = e.known<IdentExpr>().slot;
    if (slot < 0 || !f.slots || !f.slots[slot].is_number()) return false;
    out = f.slots[slot].as_number();
    return true;
}

// The arithmetic operators, whose value on two numbers is a number.
[[gnu::always_inline]] inline bool arith_op(BinaryOp op) { return op <= BinaryOp::Rem; }

[[gnu::always_inline]] inline double arith_value(BinaryOp op, double x, double y) {
    switch (op) {
        case BinaryOp::Add: return x + y;
        case BinaryOp::Sub: return x - y;
        case BinaryOp::Mul: return x * y;
        case BinaryOp::Div: return x / y;
        default: return number_rem(x, y);
    }
}

template <bool (*Leaf)(const Expr&, const Frame&, double&)>
bool nested_arith(const BinOpExpr& b, const Frame& f, double& out, int depth);

// An operand of a quick operation: a leaf, or (a few levels down) an
// arithmetic operation on such operands, read out of line.
template <bool (*Leaf)(const Expr&, const Frame&, double&)>
[[gnu::always_inline]] inline bool arith_operand(const Expr& e, const Frame& f, double& out, int depth) {
    if (Leaf(e, f, out)) return true;
    return e.kind() == Expr::BinOp && depth > 0 && nested_arith<Leaf>(e.known<BinOpExpr>(), f, out, depth - 1);
}

// Operations nested below a quick one (`x * k + 1`): each reads only
// literals and local numbers, so giving up part way changes nothing.
template <bool (*Leaf)(const Expr&, const Frame&, double&)>
[[gnu::noinline]] bool nested_arith(const BinOpExpr& b, const Frame& f, double& out, int depth) {
    if (!arith_op(b.op)) return false;
    double x, y;
    if (!arith_operand<Leaf>(*b.left, f, x, depth) || !arith_operand<Leaf>(*b.right, f, y, depth)) return false;
    out = arith_value(b.op, x, y);
    return true;
}

// Levels of operations read as one quick number below the first.
constexpr int kQuickDepth = 3;

// A leaf, or an arithmetic operation on leaves and such operations, as
// `Leaf` reads them.
template <bool (*Leaf)(const Expr&, const Frame&, double&)>
[[gnu::always_inline]] inline bool leaf_or_sum(const Expr& e, const Frame& f, double& out) {
    if (Leaf(e, f, out)) return true;
    if (e.kind() != Expr::BinOp) return false;
    const auto& b = e.known<BinOpExpr>();
    if (!arith_op(b.op)) return false;
    double x, y;
    if (!arith_operand<Leaf>(*b.left, f, x, kQuickDepth) || !arith_operand<Leaf>(*b.right, f, y, kQuickDepth))
        return false;
    out = arith_value(b.op, x, y);
    return true;
}

// A literal, a local number or arithmetic on such.
[[gnu::always_inline]] inline bool plain_number(const Expr& e, const Frame& f, double& out) {
    return leaf_or_sum<plain_leaf>(e, f, out);
}

bool quick_list_item(const IndexExpr& ix, const Frame& f, double& out);

// The index of a quick item read: plain leaves, or a number item of
// another local list at such an index (`board[line[0]]`), one level down.
[[gnu::always_inline]] inline bool quick_index(const Expr& e, const Frame& f, double& out, bool nested) {
    if (plain_number(e, f, out)) return true;
    if (!nested || e.kind() != Expr::Index) return false;
    const auto& inner = e.known<IndexExpr>();
    if (inner.index->kind() == Expr::Index) return false;
    return quick_list_item(inner, f, out);
}

// `xs[i]`, `xs[i + 1]`, `xs[ks[i]]`: a number item of a list in a local
// slot, at an index as quick_index reads it, read where it is bound. An
// index past the end, or an item that is not a number, takes the ordinary
// path (and its error).
[[gnu::noinline]] bool quick_list_item(const IndexExpr& ix, const Frame& f, double& out) {
    if (ix.target->kind() != Expr::Ident || !f.slots) return false;
    const std::int32_t slot = ix.target->known<IdentExpr>().slot;
    if (slot < 0 || !f.slots[slot].is_list()) return false;
    double d;
    if (!quick_index(*ix.index, f, d, true)) return false;
    const auto& items = f.slots[slot].as_list().items();
    const std::uint64_t i = item_index(d);
    if (i >= items.size() || !items[i].is_number()) return false;
    out = items[i].as_number();
    return true;
}

[[gnu::always_inline]] inline bool quick_leaf(const Expr& e, const Frame& f, double& out) {
    if (plain_leaf(e, f, out)) return true;
    return e.kind() == Expr::Index && quick_list_item(e.known<IndexExpr>(), f, out);
}

// The same, where a leaf may also be a number item of a local list.
[[gnu::always_inline]] inline bool quick_number(const Expr& e, const Frame& f, double& out) {
    return leaf_or_sum<quick_leaf>(e, f, out);
}

// A comparison of two numbers as the operators define it; false for an
// operator that is no comparison.
[[gnu::always_inline]] inline bool number_compare(BinaryOp op, double x, double y, bool& out) {
    switch (op) {
        case BinaryOp::Lt: out = x < y; return true;
        case BinaryOp::Gt: out = x > y; return true;
        case BinaryOp::Le: out = x <= y; return true;
        case BinaryOp::Ge: out = x >= y; return true;
        case BinaryOp::Eq: out = std::fabs(x - y) < kNumberEqTolerance; return true;
        case BinaryOp::Ne: out = !(std::fabs(x - y) < kNumberEqTolerance); return true;
        default: return false;
    }
}

bool quick_logic(const BinOpExpr& b, const Frame& f, bool& out, int depth);

// Levels of `&&` and `||` read as one quick condition: a line's three
// cells tested alike take two.
constexpr int kQuickLogicDepth = 4;

// The same for a comparison of two quick numbers, or `&&` and `||` of
// such comparisons (read out of line).
[[gnu::always_inline]] inline bool quick_condition(const Expr& e, const Frame& f, bool& out) {
    if (e.kind() != Expr::BinOp) return false;
    const auto& b = e.known<BinOpExpr>();
    if (b.op < BinaryOp::Eq || b.op > BinaryOp::Ge) {
        if (b.op != BinaryOp::And && b.op != BinaryOp::Or) return false;
        return quick_logic(b, f, out, kQuickLogicDepth);
    }
    double x, y;
    if (!quick_number(*b.left, f, x) || !quick_number(*b.right, f, y)) return false;
    return number_compare(b.op, x, y, out);
}

// One side of a quick `&&` or `||`: a comparison of quick numbers, or
// (a few levels down) another `&&` or `||` of such sides.
[[gnu::always_inline]] inline bool quick_logic_side(const Expr& e, const Frame& f, bool& out, int depth) {
    if (e.kind() != Expr::BinOp) return false;
    const auto& b = e.known<BinOpExpr>();
    if (b.op == BinaryOp::And || b.op == BinaryOp::Or) return depth > 0 && quick_logic(b, f, out, depth - 1);
    if (b.op < BinaryOp::Eq || b.op > BinaryOp::Ge) return false;
    double x, y;
    if (!quick_number(*b.left, f, x) || !quick_number(*b.right, f, y)) return false;
    return number_compare(b.op, x, y, out);
}

// `&&` and `||` run both sides, and every side here only reads numbers
// where they lie and cannot fail: the answer is the truth of both, as the
// operators give it. Giving up part way changes nothing (the ordinary
// path runs the whole condition again, errors and all).
[[gnu::noinline]] bool quick_logic(const BinOpExpr& b, const Frame& f, bool& out, int depth) {
    bool x, y;
    if (!quick_logic_side(*b.left, f, x, depth) || !quick_logic_side(*b.right, f, y, depth)) return false;
    out = b.op == BinaryOp::And ? (x && y) : (x || y);
    return true;
}

// A block of one expression statement, the most common body.
inline const Expr* sole_expr(const Block& b) {
    if (b.size() != 1 || b[0].kind() != Stmt::Expr) return nullptr;
    return &std::get_if<ExprStmt>(&b[0].node)->expr;
}

inline bool is_true(const Value& v) { return v.kind() == Value::Bool ? v.as_bool() : truthy(v); }

TOVU_NOINLINE EvalResult run_statements(Interpreter& in, const Block& b, Frame& f) {
    auto r = exec_body(in, b, f);
    if (!r) return r.pass<Value>();
    if (r.value()) return std::move(*r.value());
    return Value::unit();
}

// Runs statements in the frame; the value of the block, or Unit.
[[gnu::always_inline]] inline EvalResult run_block(Interpreter& in, const Block& b, Frame& f) {
    if (const Expr* e = sole_expr(b)) return eval_here(in, *e, f);
    return run_statements(in, b, f);
}

EvalResult eval_args(Interpreter& in, const std::vector<Expr>& args, Frame& f, std::vector<Value>& out) {
    out.reserve(args.size());
    for (const Expr& a : args) {
        auto r = eval(in, a, f);
        if (!r) return r;
        out.push_back(r.take());
    }
    return Value::unit();
}

TOVU_NOINLINE EvalResult finish_call(Interpreter& in, Result<std::optional<Value>>&& r) {
    if (!r) {
        Flow& fl = r.flow();
        if (fl.kind == Flow::Runtime) in.save_trace_once();
        in.call_stack.pop_back();
        if (fl.kind == Flow::Return) return std::move(fl.value);
        return r.pass<Value>();
    }
    in.call_stack.pop_back();
    if (r.value()) return std::move(*r.value());
    return Value::unit();
}

TOVU_NOINLINE EvalResult run_call_body(Interpreter& in, const Block& body, Frame& callee) {
    return finish_call(in, exec_body(in, body, callee, true));
}


// A call refused after its name went onto the call stack: cancelled, or
// the stack or the depth ran out.
TOVU_NOINLINE EvalResult refused_call(Interpreter& in) {
    if (in.cancelled()) {
        in.call_stack.pop_back();
        return Flow::runtime("cancelled");
    }
    in.save_trace_once();
    in.call_stack.pop_back();
    return Flow::runtime(std::string(kDepthLimitMessage));
}

// The end of a call whose body stopped: a `return` hands its value back, an
// error freezes the trace first.
TOVU_NOINLINE void end_stopped_call(Interpreter& in, EvalResult& r) {
    Flow& fl = r.flow();
    if (fl.kind == Flow::Runtime) in.save_trace_once();
    in.call_stack.pop_back();
    if (fl.kind == Flow::Return) r = EvalResult(std::move(fl.value));
}

// A body of one expression, its result built where the caller wants it.
[[gnu::always_inline]] inline EvalResult run_sole_expr(Interpreter& in, const Expr& e, Frame& callee) {
    if (e.kind() == Expr::Call && e.known<CallExpr>().site.kind == kSiteCore) [[unlikely]]
        if (auto done = list_change_at_frame_end(in, e.known<CallExpr>(), callee)) {
            EvalResult r = std::move(*done);
            if (!r) end_stopped_call(in, r);
            else in.call_stack.pop_back();
            return r;
        }
    EvalResult r = eval_here(in, e, callee);
    if (!r) [[unlikely]] end_stopped_call(in, r);
    else in.call_stack.pop_back();
    return r;
}

// Runs a resolved body whose parameters are already in `slots`.
[[gnu::always_inline]] inline EvalResult run_frame(Interpreter& in, const Block& body, const FrameLayout& layout,
                                                   Value* slots, Scope& scope, std::string_view name) {
    CallGuard guard(in);
    in.call_stack.emplace_back(name);
    if (in.cancelled() || guard.too_deep()) [[unlikely]] return refused_call(in);
    Frame callee{&scope, slots, &layout};
    if (const Expr* e = sole_expr(body)) [[likely]] return run_sole_expr(in, *e, callee);
    return run_call_body(in, body, callee);
}

TOVU_NOINLINE EvalResult enter_frame(Interpreter& in, const Block& body, const FrameLayout& layout, Value* slots,
                                     Scope& scope, std::string_view name) {
    return run_frame(in, body, layout, slots, scope, name);
}

// Runs a body that binds its names in `env` (a body the resolver did not
// see).
TOVU_NOINLINE EvalResult run_by_name(Interpreter& in, const Block& body, Scope& env, std::string_view name) {
    CallGuard guard(in);
    in.call_stack.emplace_back(name);
    if (in.cancelled() || guard.too_deep()) [[unlikely]] return refused_call(in);
    Frame f{&env, nullptr, nullptr};
    return finish_call(in, exec_body(in, body, f));
}

// A closure's capture slots, filled from the values it was made with. They
// come after every slot the body binds, so they are still absent here and
// are built over, not assigned.
[[gnu::always_inline]] inline void place_captures(const FnValue& fn, Value* slots) {
    const auto& caps = fn.layout->captures;
    // Not made from slots: names are looked up. (The sizes are compared in
    // bytes, without the division a vector's size takes.)
    const auto value_bytes = reinterpret_cast<const char*>(std::to_address(fn.capture_values.end())) -
                             reinterpret_cast<const char*>(fn.capture_values.data());
    const auto cap_bytes = reinterpret_cast<const char*>(std::to_address(caps.end())) -
                           reinterpret_cast<const char*>(caps.data());
    if (value_bytes * static_cast<std::ptrdiff_t>(sizeof(caps[0])) !=
        cap_bytes * static_cast<std::ptrdiff_t>(sizeof(Value)))
        return;
    const Value* from = fn.capture_values.data();
    for (const auto& cap : caps) {
        if (!from->is_absent()) new (slots + cap.second) Value(*from);
        ++from;
    }
}

// The captures themselves, for a body that only reads its scope (it runs
// no construct that would copy or change it), instead of a copy per call.
inline Scope& shared_captures(const FnValue& fn) { return const_cast<Scope&>(*fn.captures); }

const FnDef* user_function_at(Interpreter& in, const CallSiteCache& site, std::string_view name) {
    if (site.epoch != in.names_epoch) {
        // The cache belongs to the site, not to the tree's meaning: filling
        // it in changes nothing a reader of the tree sees.
        auto& s = const_cast<CallSiteCache&>(site);
        auto it = in.functions.find(name);
        s.epoch = in.names_epoch;
        s.kind = it != in.functions.end() ? kSiteUser : kSiteNone;
        s.target = it != in.functions.end() ? it->second.get() : nullptr;
    }
    if (site.kind == kSiteCompact) return static_cast<const CompactFn*>(site.target)->def;
    return site.kind == kSiteUser || site.kind == kSiteUserFit ? static_cast<const FnDef*>(site.target) : nullptr;
}

// A named call that is neither a local function value nor a user function.
TOVU_NOINLINE EvalResult call_named_other(Interpreter& in, const CallSiteCache& site, std::string_view name,
                                          std::vector<Value>& args) {
    // Remembered only after the globals held no function of this name.
    if (site.epoch == in.names_epoch && !profile_settings().enabled) {
        if (site.kind == kSiteCore) return builtin_fn(static_cast<BuiltinId>(site.id))(in, args);
        if (site.kind == kSiteForm) {
            const auto* names = static_cast<const FormNames*>(site.target);
            return call_constructor({&names->fields, nullptr, names}, name, args);
        }
        if (site.kind == kSiteVariant)
            return call_constructor(
                {nullptr, static_cast<const std::pair<std::string, std::uint64_t>*>(site.target)}, name, args);
        if (site.kind == kSiteFamily)
            if (auto answer = family_at(site.id)(in, name, args)) return std::move(*answer);
    }
    if (auto g = in.globals.find(name); g != in.globals.end() && g->second.kind() == Value::Fn) {
        Value fv = g->second;
        return call_value(in, fv, std::move(args));
    }
    auto r = call_builtin_profiled(in, name, args);
    // A name the families left to the core table keeps going there while the
    // name tables stay as they are (isolates check capabilities every call);
    // a built-in whose calls may name files keeps its NUL check at every call.
    if (auto core = core_call_to_remember(in, name); core && !core->checks_paths && site.epoch == in.names_epoch) {
        auto& s = const_cast<CallSiteCache&>(site);
        s.kind = kSiteCore;
        s.id = static_cast<std::uint32_t>(core->id);
    } else if (auto ctor = constructor_call_to_remember(in, name); ctor && site.epoch == in.names_epoch) {
        // A constructor of the program's forms and variants, on the same terms.
        auto& s = const_cast<CallSiteCache&>(site);
        s.kind = ctor->fields ? kSiteForm : kSiteVariant;
        s.target = ctor->fields ? static_cast<const void*>(ctor->names) : static_cast<const void*>(ctor->variant);
    } else if (auto family = family_call_to_remember(in, name); family && site.epoch == in.names_epoch) {
        auto& s = const_cast<CallSiteCache&>(site);
        s.kind = kSiteFamily;
        s.id = *family;
    }
    return r;
}

TOVU_NOINLINE EvalResult call_by_path(Interpreter& in, const PathExpr& p, const CallExpr& c, Frame& f) {
    std::vector<Value> args;
    if (auto r = eval_args(in, c.args, f, args); !r) return r;
    std::string name = join_path(p.segments);
    return call_builtin_profiled(in, name, args);
}

TOVU_NOINLINE EvalResult call_computed(Interpreter& in, const CallExpr& c, Frame& f) {
    std::vector<Value> args;
    if (auto r = eval_args(in, c.args, f, args); !r) return r;
    auto fn = eval(in, *c.callee, f);
    if (!fn) return fn;
    return call_value(in, fn.value(), std::move(args));
}

// The general named call, once the arguments are known.
TOVU_NOINLINE EvalResult call_named_with(Interpreter& in, const IdentExpr& id, const CallExpr& c, Frame& f,
                                         std::vector<Value>& args) {
    // A function value held in a local binding is called as a value; every
    // other name goes through the named-call path.
    if (const Value* local = find_local(f, id.slot, id.name); local && local->kind() == Value::Fn) {
        Value fv = *local;
        return call_value(in, fv, std::move(args));
    }
    if (const FnDef* def = user_function_at(in, c.site, id.name)) {
        // The profiler times user functions as it times built-ins: through
        // the wrapper, whose dispatcher finds the user function first.
        if (profile_settings().enabled) [[unlikely]]
            return call_builtin_profiled(in, id.name, args);
        return call_user_function(in, std::shared_ptr<const FnDef>(std::shared_ptr<const FnDef>(), def), id.name,
                                  args);
    }
    return call_named_other(in, c.site, id.name, args);
}

// `len(t)` of a local text, counted where it is bound; nullopt when the
// call does not qualify. The site says the name reached the core `len` last
// time and the name tables have not changed since.
TOVU_NOINLINE std::optional<EvalResult> len_in_place(Interpreter& in, const IdentExpr& id, const CallExpr& c,
                                                     Frame& f) {
    if (c.args.size() != 1 || c.site.kind != kSiteCore || c.site.id != static_cast<std::uint32_t>(BuiltinId::len) ||
        c.site.epoch != in.names_epoch || profile_settings().enabled || c.args[0].kind() != Expr::Ident)
        return std::nullopt;
    if (const Value* fn = find_local(f, id.slot, id.name); fn && fn->kind() == Value::Fn) return std::nullopt;
    const auto& arg = c.args[0].known<IdentExpr>();
    const Value* v = find_local(f, arg.slot, arg.name);
    if (!v) return std::nullopt;
    if (v->is_list()) return EvalResult(Value::number(static_cast<double>(v->as_list().size())));
    if (!v->is_str()) return std::nullopt;
    return EvalResult(Value::number(static_cast<double>(v->text_char_count())));
}


// The caller's slot whose list the call being placed takes over (see
// handed_over_by_bind); null: none.
thread_local Value* t_handed_over = nullptr;

TOVU_NOINLINE EvalResult call_named(Interpreter& in, const IdentExpr& id, const CallExpr& c, Frame& f) {
    if (auto r = len_in_place(in, id, c, f)) return std::move(*r);
    std::vector<Value> args;
    if (auto r = eval_args(in, c.args, f, args); !r) return r;
    if (!c.args.empty() && c.args[0].kind() == Expr::MethodCall && c.args[0].known<MethodCallExpr>().take)
        [[unlikely]] {
        const auto& m = c.args[0].known<MethodCallExpr>();
        const std::int32_t s = m.receiver->known<IdentExpr>().slot;
        if (f.slots && !f.slots[s].is_absent()) let_go_of_field(f.slots[s], m, args[0]);
    }
    return call_named_with(in, id, c, f, args);
}

TOVU_NOINLINE EvalResult call_named_from_slots(Interpreter& in, const IdentExpr& id, const CallExpr& c, Frame& f,
                                               const FrameLayout& layout, Value* s, std::size_t count);

// An argument that is no quick number, built over the callee's absent slot;
// out of line, so that the argument loop keeps its registers for the quick
// ones.
TOVU_NOINLINE Result<bool> arg_into_slot(Interpreter& in, const Expr& a, Frame& f, Value* slot) {
    // A bound local is copied in place, without a result around it.
    if (a.kind() == Expr::Ident) {
        const std::int32_t from = a.known<IdentExpr>().slot;
        if (from >= 0 && f.slots && !f.slots[from].is_absent()) {
            if (f.slots + from == t_handed_over) [[unlikely]] {
                new (slot) Value(std::move(f.slots[from]));
                f.slots[from] = Value::absent();
                t_handed_over = nullptr;
                return true;
            }
            new (slot) Value(f.slots[from]);
            return true;
        }
    }
    auto r = eval_here(in, a, f);
    if (!r) [[unlikely]] return r.pass<bool>();
    new (slot) Value(std::move(r.value()));
    return true;
}

// The arguments of a call evaluated straight into the callee's parameter
// slots, which are fresh (absent) and written once each (the caller checked
// that the parameters are distinct). A failed argument stops the call.
[[gnu::always_inline]] inline Result<bool> args_into_slots(Interpreter& in, const std::vector<Expr>& args,
                                                           const FrameLayout& layout, Frame& f, Value* s) {
    const std::int32_t* to = layout.param_slots.data();
    for (const Expr* a = args.data(), *end = std::to_address(args.end()); a != end; ++a, ++to) {
        // An absent slot owns nothing: it is built over, not assigned.
        Value* slot = s + *to;
        double d;
        if (plain_number(*a, f, d)) {
            new (slot) Value(Value::number(d));
            continue;
        }
        if (auto r = arg_into_slot(in, *a, f, slot); !r) [[unlikely]] return r;
    }
    return true;
}

// No more arguments than the callee has parameters (compared without the
// division a vector's size takes).
[[gnu::always_inline]] inline bool fits_params(const std::vector<Expr>& args, const FrameLayout& layout) {
    const auto bytes = reinterpret_cast<const char*>(std::to_address(args.end())) -
                       reinterpret_cast<const char*>(args.data());
    const auto params = reinterpret_cast<const char*>(std::to_address(layout.param_slots.end())) -
                        reinterpret_cast<const char*>(layout.param_slots.data());
    return static_cast<std::size_t>(bytes) <= static_cast<std::size_t>(params) / sizeof(std::int32_t) * sizeof(Expr);
}

// An argument whose evaluation cannot run code or bind a name.
inline bool plain_operand(const Expr& e) {
    switch (e.kind()) {
        case Expr::Number:
        case Expr::Str:
        case Expr::Bool:
        case Expr::Unit:
        case Expr::Ident: return true;
        default: return false;
    }
}

// Arguments that only read bindings and apply operators to them: running
// them calls nothing, so the called name keeps its binding meanwhile.
inline bool plain_args(const std::vector<Expr>& args) {
    for (const Expr& a : args) {
        if (plain_operand(a)) continue;
        if (a.kind() != Expr::BinOp) return false;
        const auto& b = a.known<BinOpExpr>();
        if (!plain_operand(*b.left) || !plain_operand(*b.right)) return false;
    }
    return true;
}

// An argument that reads names other than slot `s` and applies operators
// to them, nothing else: its order against a read of `s` does not show.
inline bool reads_other_names(const Expr& a, std::int32_t s) {
    auto other = [s](const Expr& e) {
        return plain_operand(e) && !(e.kind() == Expr::Ident && e.known<IdentExpr>().slot == s);
    };
    if (other(a)) return true;
    if (a.kind() != Expr::BinOp) return false;
    const auto& b = a.known<BinOpExpr>();
    return other(*b.left) && other(*b.right);
}

// `list_set(xs, i, v)` or `list_push(xs, v)` whose value the frame
// returns, `xs` a local list: nothing of the frame reads the slot again (a
// failed call ends the frame as well), so the list is handed to the
// built-in rather than copied, and one its caller handed over changes in
// place. The other arguments only read names other than `xs`, so their
// order against it does not show. nullopt: the ordinary call.
TOVU_NOINLINE std::optional<EvalResult> list_change_at_frame_end(Interpreter& in, const CallExpr& c, Frame& f) {
    const CallSiteCache& site = c.site;
    const auto id = static_cast<BuiltinId>(site.id);
    if (site.kind != kSiteCore || site.epoch != in.names_epoch || profile_settings().enabled ||
        (id != BuiltinId::list_set && id != BuiltinId::list_push) || !f.slots || c.args.empty() ||
        c.args[0].kind() != Expr::Ident)
        return std::nullopt;
    const auto* callee = c.callee->get_if<IdentExpr>();
    if (!callee) return std::nullopt;
    if (const Value* local = find_local(f, callee->slot, callee->name); local && local->kind() == Value::Fn)
        return std::nullopt;
    const std::int32_t slot = c.args[0].known<IdentExpr>().slot;
    if (slot < 0 || !f.slots[slot].is_list()) return std::nullopt;
    for (std::size_t i = 1; i < c.args.size(); ++i)
        if (!reads_other_names(c.args[i], slot)) return std::nullopt;
    std::vector<Value> args(1);
    args.reserve(c.args.size());
    for (std::size_t i = 1; i < c.args.size(); ++i) {
        auto r = eval(in, c.args[i], f);
        if (!r) return EvalResult(std::move(r));
        args.push_back(r.take());
    }
    args[0] = std::move(f.slots[slot]);
    f.slots[slot] = Value::absent();
    return EvalResult(builtin_fn(id)(in, args));
}

// How many of the arguments of `c` are slot `s` itself, when the others
// only read other names and the callee is not `s`; -1 otherwise.
int times_named(const CallExpr& c, std::int32_t s) {
    const auto* callee = c.callee->get_if<IdentExpr>();
    if (!callee || callee->slot == s) return -1;
    int named = 0;
    for (const Expr& a : c.args) {
        if (a.kind() == Expr::Ident && a.known<IdentExpr>().slot == s) ++named;
        else if (!reads_other_names(a, s)) return -1;
    }
    return named;
}

// Whether evaluating `e` reads slot `s` nowhere and runs no code: names
// other than `s`, constants, and operators and items of them.
bool leaves_slot(const Expr& e, std::int32_t s) {
    switch (e.kind()) {
        case Expr::Number:
        case Expr::Str:
        case Expr::Bool:
        case Expr::Unit: return true;
        case Expr::Ident: return e.known<IdentExpr>().slot != s;
        case Expr::BinOp: {
            const auto& b = e.known<BinOpExpr>();
            return leaves_slot(*b.left, s) && leaves_slot(*b.right, s);
        }
        case Expr::Index: {
            const auto& ix = e.known<IndexExpr>();
            return leaves_slot(*ix.target, s) && leaves_slot(*ix.index, s);
        }
        default: return false;
    }
}

bool tail_hands_over(const Expr& e, std::int32_t s);

// A block whose statements before the last bind other slots to values
// that leave `s` (see leaves_slot), its last one an expression that hands
// `s` over in its last place.
bool block_hands_over(const Block& b, std::int32_t s) {
    if (b.empty() || b.back().kind() != Stmt::Expr) return false;
    for (std::size_t i = 0; i + 1 < b.size(); ++i) {
        if (b[i].kind() != Stmt::Bind) return false;
        const auto& bs = std::get<BindStmt>(b[i].node);
        if (bs.slot < 0 || bs.slot == s || !leaves_slot(bs.value, s)) return false;
    }
    return tail_hands_over(std::get<ExprStmt>(b.back().node).expr, s);
}

// `bind xs = match k { 0 => put(xs, i), _ => xs }` (or an `if`, or a
// `do`): what runs before the value's last place leaves `xs` (see
// leaves_slot) and binds no slot of its name, and each last place is a
// call that names `xs` once among arguments that otherwise read other
// names, or a plain read. The one call that runs is the last to read the
// list before the bind writes over it, so it may take it over.
bool tail_hands_over(const Expr& e, std::int32_t s) {
    switch (e.kind()) {
        case Expr::Call: {
            const int named = times_named(e.known<CallExpr>(), s);
            return named == 0 || named == 1;
        }
        case Expr::Match: {
            const auto& m = e.known<MatchExpr>();
            if (!leaves_slot(*m.scrutinee, s)) return false;
            for (const MatchArm& arm : m.arms) {
                for (const auto& [name, p] : arm.pattern_slots)
                    if (p == s) return false;
                for (const std::int32_t w : arm.writes)
                    if (w == s) return false;
                if (!tail_hands_over(arm.body, s)) return false;
            }
            return true;
        }
        case Expr::If: {
            const auto& fe = e.known<IfExpr>();
            if (!leaves_slot(*fe.cond, s) || !block_hands_over(fe.then, s)) return false;
            for (const auto& ei : fe.elseifs)
                if (!leaves_slot(ei.cond, s) || !block_hands_over(ei.body, s)) return false;
            return !fe.else_body || block_hands_over(*fe.else_body, s);
        }
        case Expr::Do: {
            const auto& d = e.known<DoExpr>();
            for (const std::int32_t w : d.writes)
                if (w == s) return false;
            return block_hands_over(d.body, s);
        }
        default: return e.kind() == Expr::Ident || leaves_slot(e, s);
    }
}

// `bind xs = put(xs, i, v)`: the bind writes over `xs` once the call is
// done, and a failed call ends the frame, so nothing reads the list the slot
// holds again; the call's arguments, placed in its callee's slots, take it
// over rather than copy it, and a callee that changes it in place needs no
// copy. The slot, when the list is named once among the arguments and the
// others only read other names (so that their order against it does not
// show), and the callee is not the slot's own name; null otherwise. A bind
// whose value is a match, an `if` or a `do` hands it to the call in the
// value's last place (see tail_hands_over).
TOVU_NOINLINE Value* handed_over_by_bind(const BindStmt& b, Frame& f) {
    const bool hands = b.value.kind() == Expr::Call ? times_named(b.value.known<CallExpr>(), b.slot) == 1
                                                    : tail_hands_over(b.value, b.slot);
    return hands ? f.slots + b.slot : nullptr;
}

inline bool may_hand_over(const Expr& e) {
    const auto k = e.kind();
    return k == Expr::Call || k == Expr::Match || k == Expr::If || k == Expr::Do;
}

// The call of `held`, the function value the name meant before the
// arguments ran; `recheck`: the arguments may have rebound the name.
[[gnu::always_inline]] inline EvalResult call_held_value(Interpreter& in, const Value& held, const IdentExpr& id,
                                                         const CallExpr& c, Frame& f, bool recheck) {
    const FnValue& fn = held.as_fn();
    if (!fn.layout || !fn.layout->distinct_params || !fits_params(c.args, *fn.layout))
        return call_named(in, id, c, f);
    const FrameLayout& layout = *fn.layout;
    FrameSlots slots(in, layout.names.size());
    Value* s = slots.data();
    if (auto a = args_into_slots(in, c.args, layout, f, s); !a) return a.pass<Value>();
    // The named call looks the name up after its arguments: a name that now
    // means something else takes the general path with the same arguments.
    if (recheck) {
        const Value* now = find_local(f, id.slot, id.name);
        if (!now || now->kind() != Value::Fn || now->fn_ptr() != held.fn_ptr()) [[unlikely]]
            return call_named_from_slots(in, id, c, f, layout, s, c.args.size());
    }
    place_captures(fn, s);
    // The common closure runs in this native frame.
    if (layout.scope_read_only) [[likely]] return run_frame(in, *fn.body, layout, s, shared_captures(fn), "<closure>");
    Scope env = fn.captures->snapshot_const();
    return enter_frame(in, *fn.body, layout, s, env, "<closure>");
}

// A call of a function value held in a local: the arguments go straight
// into the closure's slots. The local keeps the function alive through the
// call (the callee cannot reach the caller's bindings) unless the arguments
// may rebind it; then the call holds a copy of its own.
TOVU_NOINLINE EvalResult call_local_value(Interpreter& in, const Value& local, const IdentExpr& id, const CallExpr& c,
                                          Frame& f) {
    if (plain_args(c.args)) return call_held_value(in, local, id, c, f, false);
    const Value held = local;
    return call_held_value(in, held, id, c, f, true);
}

// The arguments moved back out of a callee's slots, when the call turns out
// to need the general path after all.
TOVU_NOINLINE EvalResult call_named_from_slots(Interpreter& in, const IdentExpr& id, const CallExpr& c, Frame& f,
                                               const FrameLayout& layout, Value* s, std::size_t count) {
    std::vector<Value> args(count);
    for (std::size_t i = 0; i < count; ++i) {
        Value& v = s[layout.param_slots[i]];
        if (!v.is_absent()) args[i] = std::move(v);
    }
    return call_named_with(in, id, c, f, args);
}

// A call whose first argument is a field read the form may let go of
// (field_take.h), placed in the callee's slots: the form gives the field
// up to `arg`, the callee's parameter, which then holds the list alone.
inline bool takes_field(const CallExpr& c) {
    return !c.args.empty() && c.args[0].kind() == Expr::MethodCall && c.args[0].known<MethodCallExpr>().take;
}

TOVU_NOINLINE void let_field_go_to(const CallExpr& c, Frame& f, const Value& arg) {
    const auto& m = c.args[0].known<MethodCallExpr>();
    const std::int32_t s = m.receiver->known<IdentExpr>().slot;
    if (f.slots && !f.slots[s].is_absent()) let_go_of_field(f.slots[s], m, arg);
}

// A call of a resolved user function: the arguments go straight into the
// callee's slots.
[[gnu::always_inline]] inline EvalResult call_resolved(Interpreter& in, const FnDef& def, const IdentExpr& id,
                                                       const CallExpr& c, Frame& f) {
    const FrameLayout& layout = *def.layout;
    const std::uint64_t epoch = in.names_epoch;
    FrameSlots slots(in, layout.names.size());
    Value* s = slots.data();
    // The most common call: one argument that is a quick number. It runs
    // nothing, so the name still means the function looked up.
    double d;
    if (c.args.size() == 1 && plain_number(c.args[0], f, d)) [[likely]] {
        new (s + layout.param_slots[0]) Value(Value::number(d));
    } else {
        if (auto a = args_into_slots(in, c.args, layout, f, s); !a) [[unlikely]] return a.pass<Value>();
        // The arguments may have rebound the name or changed the functions;
        // then the call is looked up again, as if it had not been remembered.
        if (epoch != in.names_epoch || (id.slot >= 0 && f.slots && !f.slots[id.slot].is_absent())) [[unlikely]]
            return call_named_from_slots(in, id, c, f, layout, s, c.args.size());
        if (takes_field(c)) [[unlikely]] let_field_go_to(c, f, s[layout.param_slots[0]]);
    }
    return run_frame(in, *def.body, layout, s, unused_scope(), id.name);
}

TOVU_NOINLINE EvalResult call_compact(Interpreter& in, const CompactFn& code, const IdentExpr& id, const CallExpr& c,
                                      Frame& f);

TOVU_NOINLINE EvalResult eval_call(Interpreter& in, const CallExpr& c, Frame& f) {
    const Expr& callee = *c.callee;
    if (const auto* id = callee.get_if<IdentExpr>()) {
        if (f.slots) {
            if (const Value* local = find_local(f, id->slot, id->name)) {
                if (local->kind() == Value::Fn) return call_local_value(in, *local, *id, c, f);
            } else {
                if (c.site.epoch == in.names_epoch) [[likely]] {
                    if (c.site.kind == kSiteCompact)
                        return call_compact(in, *static_cast<const CompactFn*>(c.site.target), *id, c, f);
                    if (c.site.kind == kSiteUserFit)
                        return call_resolved(in, *static_cast<const FnDef*>(c.site.target), *id, c, f);
                }
                const FnDef* def = user_function_at(in, c.site, id->name);
                // Surplus arguments and repeated parameter names take the
                // general path, and so does every call while the thread
                // profiles (the direct roads are never remembered then).
                if (def && !profile_settings().enabled && def->layout && def->layout->distinct_params && fits_params(c.args, *def->layout)) {
                    auto& site = const_cast<CallSiteCache&>(c.site);
                    if (const CompactFn* code = compact_of(in, *def)) {
                        site.kind = kSiteCompact;
                        site.target = code;
                        return call_compact(in, *code, *id, c, f);
                    }
                    site.kind = kSiteUserFit;
                    return call_resolved(in, *def, *id, c, f);
                }
            }
        }
        return call_named(in, *id, c, f);
    }
    if (const auto* p = callee.get_if<PathExpr>()) return call_by_path(in, *p, c, f);
    return call_computed(in, c, f);
}

// An index that reads names and numbers only: evaluating it cannot change
// a binding, so the target may be read after it.
TOVU_NOINLINE EvalResult eval_index(Interpreter& in, const IndexExpr& ix, Frame& f) {
    // A local text or list is indexed where it is bound, without a copy of
    // it (a text copy costs its length, and only the bound value keeps the
    // text's position cache).
    if (ix.target->kind() == Expr::Ident && index_is_pure(*ix.index)) {
        const auto& id = ix.target->known<IdentExpr>();
        if (const Value* local = find_local(f, id.slot, id.name); local && (local->is_str() || local->is_list())) {
            auto idx = eval(in, *ix.index, f);
            if (!idx) return idx;
            if ((local = find_local(f, id.slot, id.name))) return value_index(*local, idx.value());
        }
    }
    auto base = eval(in, *ix.target, f);
    if (!base) return base;
    auto idx = eval(in, *ix.index, f);
    if (!idx) return idx;
    return value_index(base.value(), idx.value());
}

// The bounds of a range, whole numbers as the range value makes them.
TOVU_NOINLINE std::optional<EvalResult> range_bounds(Interpreter& in, const RangeExpr& r, Frame& f,
                                                     std::int64_t& lo, std::int64_t& hi) {
    auto a = eval(in, *r.start, f);
    if (!a) return a;
    auto b = eval(in, *r.end, f);
    if (!b) return b;
    auto an = value_as_number(a.value());
    if (!an) return an.pass<Value>();
    auto bn = value_as_number(b.value());
    if (!bn) return bn.pass<Value>();
    lo = number_to_range(an.value());
    hi = number_to_range(bn.value());
    return std::nullopt;
}

TOVU_NOINLINE EvalResult eval_for(Interpreter& in, const ForExpr& fe, Frame& f) {
    // A range is counted through, not built: its rounds need no list, so a
    // range far longer than memory holds runs (and stops where the body
    // returns) as a counted number does.
    std::int64_t lo = 0, hi = 0;
    const auto* range = fe.iter->get_if<RangeExpr>();
    if (range) {
        if (auto stop = range_bounds(in, *range, f, lo, hi)) return std::move(*stop);
    }
    EvalResult it = range ? EvalResult(Value::unit()) : eval(in, *fe.iter, f);
    if (!it) return it;
    Value& seq = it.value();
    SavedSlots saved(in, f, fe.writes);
    bool first = true;
    auto run_item = [&](Value item) -> std::optional<EvalResult> {
        if (in.cancelled()) return EvalResult(Flow::runtime("cancelled"));
        if (!first) saved.restore_copy();
        first = false;
        Scope iter = f.scope->snapshot();
        Frame sub{&iter, f.slots, f.layout};
        bind_local(sub, fe.slot, fe.var, std::move(item));
        auto r = exec_body(in, fe.body, sub);
        if (!r) {
            if (r.flow().kind == Flow::Break) return EvalResult(Value::unit());
            return r.pass<Value>();
        }
        return std::nullopt;
    };
    if (range) {
        for (std::int64_t i = lo; i < hi; ++i)
            if (auto r = run_item(Value::number(static_cast<double>(i)))) return std::move(*r);
        return Value::unit();
    }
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

// The arm that fits, its body run by `body` (the arm's expression and its
// frame).
template <class Body>
[[gnu::always_inline]] inline EvalResult match_with(Interpreter& in, const MatchExpr& m, Frame& f, Body&& body) {
    auto s = eval(in, *m.scrutinee, f);
    if (!s) return s;
    for (const MatchArm& arm : m.arms) {
        if (const VariantPat* vp = compact::plain_variant_pattern(arm.pattern); vp && s.value().kind() == Value::Variant) {
            // `s` holds the variant for the whole arm: the parts bound from
            // it stay alive whatever the binding drops.
            const VariantValue& var = s.value().as_variant();
            if (var.payload.size() != vp->subs.size() || var.variant != vp->name) continue;
            SavedSlots saved(in, f, arm.writes);
            Scope armscope = f.scope->snapshot();
            Frame sub{&armscope, f.slots, f.layout};
            // The resolver gave the names their slots in the pattern's order.
            std::size_t k = 0;
            for (std::size_t i = 0; i < vp->subs.size(); ++i) {
                if (vp->subs[i].kind() != Pattern::Ident) continue;
                const std::int32_t slot = k < arm.pattern_slots.size() ? arm.pattern_slots[k].second : -1;
                ++k;
                bind_local(sub, slot, std::get<IdentPat>(vp->subs[i].node).name, var.payload[i]);
            }
            return body(arm.body, sub);
        }
        auto b = value_pattern_test(arm.pattern, s.value());
        if (!b) continue;
        SavedSlots saved(in, f, arm.writes);
        Scope armscope = f.scope->snapshot();
        Frame sub{&armscope, f.slots, f.layout};
        for (auto& [name, v] : *b) {
            std::int32_t slot = -1;
            for (const auto& [n, sl] : arm.pattern_slots)
                if (n == name) {
                    slot = sl;
                    break;
                }
            bind_local(sub, slot, name, std::move(v));
        }
        return body(arm.body, sub);
    }
    return Value::unit();
}

TOVU_NOINLINE EvalResult eval_match(Interpreter& in, const MatchExpr& m, Frame& f) {
    return match_with(in, m, f, [&](const Expr& e, Frame& sub) { return eval(in, e, sub); });
}

TOVU_NOINLINE EvalResult eval_do(Interpreter& in, const DoExpr& d, Frame& f) {
    SavedSlots saved(in, f, d.writes);
    Scope inner = f.scope->snapshot();
    Frame sub{&inner, f.slots, f.layout};
    return run_block(in, d.body, sub);
}

// A resolved closure made in a frame of slots. It sees the frame as it is
// now: the scope with the bound slots on top, which it reads in its capture
// slots; the frame's own capture slots hold what its scope already binds
// under those names. The bound slots are bound again by name in its scope
// only where it may read them so. The value comes from the thread's
// recycled ones, so a closure made and dropped in every round of a loop
// allocates nothing. `captured` is the snapshot of the frame's scope;
// `slots_only`, closure_reads_frame_in_slots_only of the two layouts.
[[gnu::always_inline]] inline EvalResult made_from_slots(const ClosureExpr& c, Frame& f, Scope captured,
                                                         bool slots_only,
                                                         const std::vector<std::int32_t>* by_name = nullptr) {
    std::shared_ptr<FnValue> fv = recycled_fn_value();
    if (fv->body != c.block) {
        fv->params = c.params;
        fv->body = c.block;
        fv->layout = c.layout;
    }
    if (!c.layout->captures.empty()) {
        fv->capture_values.reserve(c.layout->captures.size());
        for (const auto& [from, to] : c.layout->captures) fv->capture_values.push_back(f.slots[from]);
    }
    if (by_name) {
        // Only the slots of the names the closure may read by name.
        for (const std::int32_t i : *by_name)
            if (!f.slots[i].is_absent()) captured.set(f.layout->names[static_cast<std::size_t>(i)], f.slots[i]);
    } else if (!slots_only) [[unlikely]] {
        const std::size_t bound = f.layout->names.size() - f.layout->captures.size();
        captured.reserve(bound);
        for (std::size_t i = 0; i < bound; ++i)
            if (!f.slots[i].is_absent()) captured.set(f.layout->names[i], f.slots[i]);
    }
    if (fv->captures) const_cast<Scope&>(*fv->captures) = std::move(captured);
    else fv->captures = std::make_shared<const Scope>(std::move(captured));
    return Value::fn(std::move(fv));
}

// The compact form's closure: out of line, so that the machine's loop keeps
// its registers. The scope may be one a call shares (a closure's captures):
// it is copied, not frozen in place, when it binds names of its own.
TOVU_NOINLINE void compact_closure(const CompactFn& fn, Value* base, Scope* scope, const compact::Op& op) {
    Frame here{scope, base, fn.layout};
    const compact::Closure& made = fn.closures[static_cast<std::size_t>(op.b)];
    EvalResult r = made_from_slots(*made.expr, here, scope->own_size() ? scope->snapshot_const() : scope->snapshot(),
                                   made.slots_only, made.some_slots ? &made.by_name : nullptr);
    base[op.a] = std::move(r.value());
}

TOVU_NOINLINE EvalResult eval_closure(Interpreter& in, const ClosureExpr& c, Frame& f) {
    if (c.block && f.slots) [[likely]]
        return made_from_slots(c, f, f.scope->snapshot(), closure_reads_frame_in_slots_only(*c.layout, *f.layout));
    auto fv = std::make_shared<FnValue>();
    fv->params = c.params;
    if (c.block) {
        fv->body = c.block;
        fv->layout = c.layout;
    } else {
        Block body;
        body.push_back(Stmt{ExprStmt{*c.body}});
        fv->body = std::make_shared<const Block>(std::move(body));
    }
    // The closure sees the frame as it is now: the scope with the bound
    // slots on top. The frame's own capture slots hold what its scope
    // already binds under those names.
    Scope captured = f.scope->snapshot();
    if (f.slots) {
        const std::size_t bound = f.layout->names.size() - f.layout->captures.size();
        captured.reserve(bound);
        for (std::size_t i = 0; i < bound; ++i)
            if (!f.slots[i].is_absent()) captured.set(f.layout->names[i], f.slots[i]);
        if (c.layout && !c.layout->captures.empty()) {
            fv->capture_values.reserve(c.layout->captures.size());
            for (const auto& [from, to] : c.layout->captures) fv->capture_values.push_back(f.slots[from]);
        }
    }
    fv->captures = std::make_shared<const Scope>(std::move(captured));
    return Value::fn(std::move(fv));
}

TOVU_NOINLINE EvalResult eval_range(Interpreter& in, const RangeExpr& r, Frame& f) {
    std::int64_t lo = 0, hi = 0;
    if (auto stop = range_bounds(in, r, f, lo, hi)) return std::move(*stop);
    return range_list(lo, hi);
}

TOVU_NOINLINE EvalResult eval_array(Interpreter& in, const ArrayExpr& a, Frame& f) {
    std::vector<Value> items;
    if (auto r = eval_args(in, a.elems, f, items); !r) return r;
    return Value::list(std::move(items));
}

TOVU_NOINLINE EvalResult eval_method(Interpreter& in, const MethodCallExpr& m, Frame& f) {
    // A method of a local binding reads the binding in place when nothing in
    // the arguments could change it.
    if (const auto* id = m.receiver->get_if<IdentExpr>(); id && id->slot >= 0 && f.slots &&
                                                         !f.slots[id->slot].is_absent()) {
        bool plain = true;
        for (const auto& a : m.args) plain = plain && plain_operand(a);
        if (plain) {
            std::vector<Value> args;
            if (auto r = eval_args(in, m.args, f, args); !r) return r;
            return value_method(f.slots[id->slot], m.method, args);
        }
    }
    auto recv = eval(in, *m.receiver, f);
    if (!recv) return recv;
    std::vector<Value> args;
    if (auto r = eval_args(in, m.args, f, args); !r) return r;
    return value_get_field(recv.take(), m.method, args);
}

TOVU_NOINLINE EvalResult eval_while(Interpreter& in, const WhileExpr& w, Frame& f) {
    for (;;) {
        if (in.cancelled()) return Flow::runtime("cancelled");
        bool quick;
        if (quick_condition(*w.cond, f, quick)) {
            if (!quick) break;
        } else {
            auto c = eval(in, *w.cond, f);
            if (!c) return c;
            if (!is_true(c.value())) break;
        }
        auto r = exec_body(in, w.body, f);
        if (!r) {
            if (r.flow().kind == Flow::Break) break;
            return r.pass<Value>();
        }
    }
    return Value::unit();
}

// The branch whose condition holds, run by `run` (the block and the frame).
template <class Run>
[[gnu::always_inline]] inline EvalResult if_with(Interpreter& in, const IfExpr& fe, Frame& f, Run&& run) {
    bool quick;
    if (quick_condition(*fe.cond, f, quick)) {
        if (quick) return run(fe.then, f);
    } else {
        auto c = eval(in, *fe.cond, f);
        if (!c) return c;
        if (is_true(c.value())) return run(fe.then, f);
    }
    for (const auto& [cond, body] : fe.elseifs) {
        auto ec = eval(in, cond, f);
        if (!ec) return ec;
        if (is_true(ec.value())) return run(body, f);
    }
    if (fe.else_body) return run(*fe.else_body, f);
    return Value::unit();
}

TOVU_NOINLINE EvalResult eval_if(Interpreter& in, const IfExpr& fe, Frame& f) {
    return if_with(in, fe, f, [&](const Block& b, Frame& at) { return run_block(in, b, at); });
}

// The value of a bind that hands its list over (see tail_hands_over): a
// `list_push` or `list_set` of it in the value's last place, an arm's or
// a branch of one statement, is given the list; a user function's call
// takes it from its argument (see arg_into_slot).
EvalResult eval_handing_over(Interpreter& in, const Expr& e, Frame& f) {
    switch (e.kind()) {
        case Expr::Call:
            if (t_handed_over && !e.known<CallExpr>().args.empty()) {
                const Expr& a = e.known<CallExpr>().args[0];
                if (a.kind() == Expr::Ident && f.slots + a.known<IdentExpr>().slot == t_handed_over)
                    if (auto r = list_change_at_frame_end(in, e.known<CallExpr>(), f)) {
                        t_handed_over = nullptr;
                        return std::move(*r);
                    }
            }
            return eval(in, e, f);
        case Expr::Match:
            return match_with(in, e.known<MatchExpr>(), f,
                              [&](const Expr& body, Frame& sub) { return eval_handing_over(in, body, sub); });
        case Expr::If:
            return if_with(in, e.known<IfExpr>(), f, [&](const Block& b, Frame& at) {
                if (b.size() == 1 && b[0].kind() == Stmt::Expr)
                    return eval_handing_over(in, std::get<ExprStmt>(b[0].node).expr, at);
                return run_block(in, b, at);
            });
        default: return eval(in, e, f);
    }
}

TOVU_NOINLINE EvalResult eval_text(const StrExpr& s) { return Value::str(s.value); }

TOVU_NOINLINE EvalResult eval_path(Interpreter& in, const PathExpr& p, Frame& f) {
    if (p.segments.size() == 1) return read_name(in, p.slot, p.segments[0], f);
    return Value::str(join_path(p.segments));
}

TOVU_NOINLINE EvalResult eval_binop_slow(BinaryOp op, EvalResult& l, EvalResult& r) {
    return eval_binary_op(op, l.take(), r.take());
}

// Every operator on two numbers, as eval_binary_op computes it.
[[gnu::always_inline]] inline Value number_value(BinaryOp op, double x, double y) {
    switch (op) {
        case BinaryOp::Add: return Value::number(x + y);
        case BinaryOp::Sub: return Value::number(x - y);
        case BinaryOp::Mul: return Value::number(x * y);
        case BinaryOp::Div: return Value::number(x / y);
        case BinaryOp::Rem: return Value::number(number_rem(x, y));
        case BinaryOp::And: return Value::boolean(x != 0.0 && y != 0.0);
        case BinaryOp::Or: return Value::boolean(x != 0.0 || y != 0.0);
        default: {
            bool b = false;
            number_compare(op, x, y, b);
            return Value::boolean(b);
        }
    }
}

[[gnu::always_inline]] inline EvalResult number_binop(BinaryOp op, double x, double y) {
    return number_value(op, x, y);
}

// One side of an equality read where it is: a text literal or a bound
// local slot.
struct EqSide {
    const Value* value = nullptr;
    const std::string* text = nullptr;
};
[[gnu::always_inline]] inline bool eq_side(const Expr& e, const Frame& f, EqSide& out) {
    if (e.kind() == Expr::Str) {
        out.text = &e.known<StrExpr>().value;
        return true;
    }
    if (e.kind() != Expr::Ident || !f.slots) return false;
    const std::int32_t slot = e.known<IdentExpr>().slot;
    if (slot < 0 || f.slots[slot].is_absent()) return false;
    out.value = &f.slots[slot];
    return true;
}

// `c == " "`, `a != b` of text literals and locals, compared as
// values_equal compares them without copying either side; false when an
// operand is anything else.
TOVU_NOINLINE bool equal_in_place(const BinOpExpr& b, const Frame& f, bool& out) {
    EqSide l, r;
    if (!eq_side(*b.left, f, l) || !eq_side(*b.right, f, r)) return false;
    bool same;
    if (l.value && r.value) same = values_equal(*l.value, *r.value);
    else if (l.text && r.text) same = *l.text == *r.text;
    else {
        const Value& v = l.value ? *l.value : *r.value;
        same = v.is_str() && v.as_str() == *(l.text ? l.text : r.text);
    }
    out = b.op == BinaryOp::Eq ? same : !same;
    return true;
}

TOVU_NOINLINE EvalResult eval_binop(Interpreter& in, const BinOpExpr& b, Frame& f) {
    double x, y;
    if (quick_number(*b.left, f, x) && quick_number(*b.right, f, y)) return number_binop(b.op, x, y);
    if (bool same; (b.op == BinaryOp::Eq || b.op == BinaryOp::Ne) && equal_in_place(b, f, same))
        return Value::boolean(same);
    auto l = eval_here(in, *b.left, f);
    if (!l) return l;
    auto r = eval_here(in, *b.right, f);
    if (!r) return r;
    if (l.value().is_number() && r.value().is_number())
        return number_binop(b.op, l.value().as_number(), r.value().as_number());
    if (b.op >= BinaryOp::And && l.value().kind() == Value::Bool && r.value().kind() == Value::Bool)
        return Value::boolean(b.op == BinaryOp::And ? l.value().as_bool() && r.value().as_bool()
                                                    : l.value().as_bool() || r.value().as_bool());
    return eval_binop_slow(b.op, l, r);
}

// ---- compact bodies ----

// A compact frame's caller, kept while the callee runs: calls from one
// compact body to another take no native frame of their own. The frames'
// slots are cut from blocks taken from the slot stack; a call that starts a
// block gives it back when it returns.
struct CompactReturn {
    const CompactFn* fn;
    const compact::Op* next;
    Value* base;
    Scope* scope;
    std::int32_t dst;
    std::uint8_t flags;  // kFrameNewBlock: the callee's slots start a block (the fields below are set);
                         // kFrameLent: some parameter of the callee was lent its value;
                         // kFrameClosure: the callee is a closure (the trace names it so);
                         // kFrameNamed: the callee's trace name was pushed;
                         // kFrameLentParts: the callee lends its arms' parts;
                         // kFrameFirst: the record under the run's first frame, whose
                         // value goes to the run's result
    Value* limit;    // the caller's block end (its free slots start after its own)
    SlotStack::Mark block_mark;
};
enum : std::uint8_t {
    kFrameNewBlock = 1,
    kFrameLent = 2,
    kFrameClosure = 4,
    kFrameNamed = 8,
    kFrameLentParts = 16,
    kFrameFirst = 32,
};
// A return that does more than clear the callee's slots and go back: one
// test of the record's flags on the common path.
constexpr std::uint8_t kFrameEndsSlowly = kFrameNewBlock | kFrameLent | kFrameNamed | kFrameLentParts | kFrameFirst;

// The records of the thread's runs, each run using the ones above those it
// found. Plain pointers, so that the hot path has no guard for the
// thread-local's construction; the storage is owned below.
struct CompactReturns {
    CompactReturn* begin;
    CompactReturn* end;  // written back only where a nested run may start
    CompactReturn* cap;
};
thread_local CompactReturns t_compact_returns = {nullptr, nullptr, nullptr};
struct CompactReturnsOwner {
    ~CompactReturnsOwner() { std::free(t_compact_returns.begin); }
};

// Room for more records; `top` is the caller's end, the same place in the
// new storage is returned.
TOVU_NOINLINE CompactReturn* grow_compact_returns(CompactReturn* top) {
    thread_local CompactReturnsOwner owner;
    auto& r = t_compact_returns;
    const std::size_t used = static_cast<std::size_t>(top - r.begin);
    const std::size_t cap = r.cap == r.begin ? 64 : static_cast<std::size_t>(r.cap - r.begin) * 2;
    void* p = std::realloc(r.begin, cap * sizeof(CompactReturn));
    if (!p) throw std::bad_alloc();
    r.begin = static_cast<CompactReturn*>(p);
    r.cap = r.begin + cap;
    r.end = r.begin + used;
    return r.end;
}

// Free slots a run starts with beyond its first frame's, so that its first
// calls need no block of their own; more are taken from the slot stack a
// block at a time.
constexpr std::size_t kCompactFirstSlots = 32;
constexpr std::size_t kCompactBlockSlots = 64;

// List objects of a few items that the compact form's frames dropped as
// their last holder, emptied and kept with their room for the next list
// literal (a literal per call is common): a list is otherwise two
// allocations and two frees. Plain thread-locals, so that the hot paths
// have no guard for their construction; the objects are freed when the
// thread ends.
constexpr std::size_t kSpareLists = 64;
constexpr std::size_t kSpareListRoom = 16;
struct SpareLists {
    ListObj* obj[kSpareLists];
    std::size_t count;
    bool owned;   // the owner below is set up
    bool closed;  // the thread is ending: nothing more is kept
};
thread_local SpareLists t_spare_lists = {};
struct SpareListsOwner {
    ~SpareListsOwner() {
        auto& s = t_spare_lists;
        for (std::size_t i = 0; i < s.count; ++i) delete s.obj[i];
        s.count = 0;
        s.closed = true;
    }
};

TOVU_NOINLINE void own_spare_lists() {
    thread_local SpareListsOwner owner;
    t_spare_lists.owned = true;
}

// A slot's list that only the slot holds, given up: its items are dropped
// and the object kept when there is room.
TOVU_NOINLINE void keep_spare_list(Value* v) {
    auto& s = t_spare_lists;
    if (!s.owned) own_spare_lists();
    ListObj* p = v->as_list().release();
    new (v) Value(Value::absent());  // the list reference is null now: nothing to drop
    p->items.clear();
    if (s.count == kSpareLists || s.closed) {
        delete p;
        return;
    }
    s.obj[s.count++] = p;
}

// Whether a slot holds a list the pool takes: its only holder, with room
// for a literal of a few items.
[[gnu::always_inline]] inline bool spare_list_fits(const Value& v) {
    if (!v.is_list()) return false;
    const ListObj* p = v.as_list().get();
    return p && p->strong == 1 && p->items.capacity() <= kSpareListRoom;
}

// A list object only the caller holds, with room for `n` items.
[[gnu::always_inline]] inline ListObj* spare_list(std::size_t n) {
    auto& s = t_spare_lists;
    ListObj* p = s.count ? s.obj[--s.count] : new ListObj();
    p->items.reserve(n);
    return p;
}

// A value moved into `to`, which holds nothing to drop: the bits copied
// and the source left Unit, as a move leaves it, without the general move's
// dispatch on the kind. A text is moved as such (its characters may live
// inside the value).
[[gnu::always_inline]] inline void move_into(Value* to, Value& from) {
    if (from.is_str()) {
        new (to) Value(std::move(from));
        return;
    }
    std::memcpy(static_cast<void*>(to), static_cast<const void*>(&from), sizeof(Value));
    new (&from) Value();
}

// A slot's value dropped and the slot marked absent; a list only it held
// goes to the pool.
[[gnu::always_inline]] inline void drop_slot(Value* v) {
    if (spare_list_fits(*v)) keep_spare_list(v);
    else *v = Value::absent();
}

// A value written over a slot, the slot's old value dropped as drop_slot
// drops it.
[[gnu::always_inline]] inline void put_value(Value& to, Value&& v) {
    if (spare_list_fits(to)) keep_spare_list(&to);
    else to = Value::absent();
    move_into(&to, v);
}

// A compact frame's slots, each marked absent again (as FrameSlots does).
[[gnu::always_inline]] inline void clear_compact_slots(Value* p, std::int32_t n) {
    for (Value *v = p, *end = p + n; v != end; ++v) {
        if (v->owns_nothing()) [[likely]]
            v->plain_to_absent();
        else
            drop_slot(v);
    }
}

// A value shown in a lent slot: the same bits, no reference of its own.
[[gnu::always_inline]] inline void lend_value(Value* to, const Value& from) {
    std::memcpy(static_cast<void*>(to), static_cast<const void*>(&from), sizeof(Value));
}

// A number, boolean or unit: its bits are the whole value.
[[gnu::always_inline]] inline bool plain_item(const Value& v) {
    const auto k = v.kind();
    return k == Value::Number || k == Value::Bool || k == Value::Unit;
}

// An item read into a slot: a plain item over a slot that owns nothing is
// its bits, with no drop.
[[gnu::always_inline]] inline void item_into(Value& dst, const Value& item) {
    if (dst.owns_nothing() && plain_item(item)) lend_value(&dst, item);
    else dst = item;
}

// Lent parameters marked absent without dropping what they show (their
// owner drops it).
[[gnu::always_inline]] inline void forget_lent(Value* p, std::uint64_t lent) {
    for (; lent; lent &= lent - 1) p[__builtin_ctzll(lent)].plain_to_absent();
}

// The temporaries of call `cl` that read a named slot before a later
// argument ran something (`f(grid, n % w)`), let go of once the body they
// were lent to returned: the callee did not own them, and one would share
// the slot's list or form until some later operation wrote over it, so
// that `grid = list_set(grid, k, v)` in a branch after the call copied the
// grid at every round.
// The same holds for a named slot the call would have moved (nothing of the
// frame reads it again, compact::Call::moves) but lent to a parameter the
// callee only reads (`put(m, d, value(r, a))`, `r` read for the last
// time): the slot let go of it there, unless its own frame was lent it or
// the call's value went there.
TOVU_NOINLINE void drop_lent_copies(const CompactFn& fn, const compact::Call& cl, Value* base,
                                    const CompactFn& callee, std::int32_t dst) {
    const std::int32_t* args = fn.args.data() + cl.first_arg;
    for (std::uint64_t m = cl.copied_args; m; m &= m - 1) {
        Value& v = base[args[std::countr_zero(m)]];
        if (!v.owns_nothing()) v = Value();
    }
    for (std::uint64_t m = cl.moves; m; m &= m - 1) {
        const auto i = static_cast<std::uint32_t>(std::countr_zero(m));
        const std::int32_t a = args[i];
        const std::int32_t p = i < cl.argc && i < callee.layout->param_slots.size() ? callee.params[i] : -1;
        if (a < 0 || a >= fn.named || a >= 64 || a == dst || ((fn.lent_params | fn.lent_parts) >> a & 1) || p < 0 ||
            p >= 64 || !(callee.lent_params >> p & 1))
            continue;
        if (Value& v = base[a]; !v.owns_nothing()) v = Value();
    }
}

// The arguments past a closure's parameters, worked out and not placed:
// a temporary lets go of its value, as the callee would have taken it.
TOVU_NOINLINE void drop_surplus_args(const CompactFn& fn, const compact::Call& cl, Value* base,
                                     std::uint32_t placed) {
    const std::int32_t* args = fn.args.data() + cl.first_arg;
    for (std::uint32_t i = placed; i < cl.argc; ++i)
        if (args[i] >= fn.named) base[args[i]] = Value();
}

// Where an operand is: a slot of the frame or a constant.
[[gnu::always_inline]] inline const Value& operand_at(const Value* base, const Value* consts, std::int32_t x) {
    return x >= 0 ? base[x] : consts[~x];
}

// Keeps the top-level binding `name` means in `g` for the names epoch,
// when no binding of `scope` is in the way.
TOVU_NOINLINE void remember_global_read(const Interpreter& in, std::string_view name, const Scope& scope,
                                        CompactFn::GlobalRead& g) {
    if (scope_may_hide(in, scope)) return;
    const auto found = in.globals.find(name);
    if (found != in.globals.end()) {
        g.value = found->second;
        g.epoch = in.names_epoch;
        return;
    }
    // A variant without parts (`Blank`, `Cross`) read by its bare name is
    // the same value at every read: made once and shared.
    if (bare_variant_value(in, name, g.value)) g.epoch = in.names_epoch;
}

// The index of a compact item read as a number (an operand, or
// arithmetic on two), when it is one.
[[gnu::always_inline]] inline bool index_number(const compact::Index& ix, const Value* base, const Value* consts,
                                                double& d) {
    const Value& l = operand_at(base, consts, ix.left);
    if (!l.is_number()) return false;
    d = l.as_number();
    if (!ix.arith) return true;
    const Value& r = operand_at(base, consts, ix.right);
    if (!r.is_number()) return false;
    d = arith_value(ix.op, d, r.as_number());
    return true;
}

// An operand's value as the tree walker would have it: a named slot that
// holds nothing is read by name, a temporary is moved out (it is read once).
TOVU_NOINLINE EvalResult operand_value(Interpreter& in, const CompactFn& fn, Value* base, Scope* scope,
                                       std::int32_t x) {
    if (x < 0) return fn.consts[~x];
    if (x >= fn.named) return std::move(base[x]);
    if (!base[x].is_absent()) return base[x];
    return resolve_name(in, fn.layout->names[x], *scope);
}

// An operation on two operands that are not both numbers.
// `a + b` of two texts, joined where they are instead of copied into
// values first, with the characters of both (as the general path, which
// shows a text as itself). A left operand that is a temporary (read once)
// or the slot the result is written to (`w = w + x`; `dst`, or -1) gives
// its characters up to the result. Null when either is no text.
// A text and a number (`"line:" + i`, a key) are joined the same way, the
// number written in its display form straight after or before the text.
std::optional<Value> joined_text_number(const Value& l, const Value& r) {
    std::string joined;
    if (l.is_str()) {
        joined.reserve(l.as_str().size() + 8);
        joined = l.as_str();
        number_display_into(r.as_number(), joined);
    } else {
        number_display_into(l.as_number(), joined);
        joined += r.as_str();
    }
    return Value::str(std::move(joined));
}

std::optional<Value> joined_texts(const CompactFn& fn, Value* base, std::int32_t dst, std::int32_t a,
                                  std::int32_t b) {
    const Value& l = operand_at(base, fn.consts.data(), a);
    const Value& r = operand_at(base, fn.consts.data(), b);
    if ((l.is_str() && r.is_number()) || (l.is_number() && r.is_str())) return joined_text_number(l, r);
    if (!l.is_str() || !r.is_str() || (dst >= 0 && b == dst)) return std::nullopt;
    std::string joined;
    if ((dst >= 0 && a == dst) || a >= fn.named) {
        joined = std::move(base[a].as_str());
    } else {
        joined.reserve(l.as_str().size() + r.as_str().size());
        joined = l.as_str();
    }
    joined += r.as_str();
    return Value::str(std::move(joined));
}

// The same for kAdd (which writes slot op.a), written there; false, with
// nothing done, when either operand is no text.
TOVU_NOINLINE bool compact_text_add(const CompactFn& fn, Value* base, const compact::Op& op) {
    // `w = w + x`: the characters go on the end of the slot's own text,
    // with no text moved out and back in.
    if (op.b == op.a && op.c != op.a) {
        Value& w = base[op.a];
        const Value& r = operand_at(base, fn.consts.data(), op.c);
        if (w.is_str() && r.is_str()) {
            w.as_str() += r.as_str();
            return true;
        }
    }
    std::optional<Value> t = joined_texts(fn, base, op.a, op.b, op.c);
    if (!t) return false;
    base[op.a] = std::move(*t);
    return true;
}

TOVU_NOINLINE EvalResult compact_binop_slow(Interpreter& in, const CompactFn& fn, Value* base, Scope* scope,
                                            const compact::Op& op, std::int32_t a, std::int32_t b) {
    // Only kAdd writes its value to a slot (op.a); kAddRet's goes to the caller.
    if (op.bop == BinaryOp::Add)
        if (std::optional<Value> t = joined_texts(fn, base, op.code == compact::kAdd ? op.a : -1, a, b))
            return std::move(*t);
    auto l = operand_value(in, fn, base, scope, a);
    if (!l) return l;
    auto r = operand_value(in, fn, base, scope, b);
    if (!r) return r;
    if (l.value().is_number() && r.value().is_number())
        return number_value(op.bop, l.value().as_number(), r.value().as_number());
    return eval_binop_slow(op.bop, l, r);
}

// An operand added to `out` as operand_value gives it, where it is: a
// constant or a bound slot copied, a temporary moved (it is read once), a
// named slot that holds nothing read by name (false with its failure in
// `stop`).
[[gnu::always_inline]] inline bool take_operand(Interpreter& in, const CompactFn& fn, Value* base, Scope* scope,
                                                std::int32_t x, std::vector<Value>& out, EvalResult& stop) {
    if (x < 0) {
        out.emplace_back(fn.consts[~x]);
    } else if (x >= fn.named) {
        out.emplace_back(std::move(base[x]));
    } else if (!base[x].is_absent()) {
        out.emplace_back(base[x]);
    } else {
        stop = operand_value(in, fn, base, scope, x);
        if (!stop) return false;
        out.push_back(stop.take());
    }
    return true;
}

// Whether this thread's profiler is on, read where the settings live (a
// thread's settings stay at one place while it runs, whatever is put in
// them) without a call to find them each time.
inline bool profiling_on() {
    thread_local const ProfileState* settings = nullptr;
    if (!settings) [[unlikely]]
        settings = &profile_settings();
    return settings->enabled;
}

// Whether named slot `x` (below 64) holds what the frame was lent, which
// is not its to move or let go of.
[[gnu::always_inline]] inline bool lent_slot(const CompactFn& fn, std::int32_t x) {
    return (fn.lent_params | fn.lent_parts) >> x & 1;
}

// A call's `drops` slot lets go of the list or form its argument's
// temporary shares with it (compact::Call::drops), unless the frame was
// lent it: a form handed on so may give up a field (field_take.h).
[[gnu::always_inline]] inline void drop_copied_slot(const CompactFn& fn, const compact::Call& cl, Value* base) {
    const std::int32_t o = cl.drops;
    if (lent_slot(fn, o)) return;
    Value& slot = base[o];
    const Value& arg = base[fn.args[cl.first_arg + cl.drop_arg]];
    if (slot.is_list() && arg.is_list() && slot.as_list().same(arg.as_list())) slot = Value();
    else if (slot.kind() == Value::Struct && arg.kind() == Value::Struct && slot.struct_ptr() == arg.struct_ptr())
        slot = Value();
}


// A call's dead slots (compact::Call::dead) let go of the lists and forms
// they hold, unless the frame was lent them, so that a callee that
// changes one of those (a field of a form handed over) holds it alone. A
// frame whose match arms lend parts of a value to their names keeps
// everything: a part a callee is handed may live only in a dead slot's
// value (`Link(_, r) => keep(r)`, the matched value dead at the call).
TOVU_NOINLINE void drop_dead_slots(const CompactFn& fn, const compact::Call& cl, Value* base) {
    if (fn.lent_parts) return;
    for (std::uint64_t m = cl.dead & ~fn.lent_params; m; m &= m - 1) {
        Value& v = base[std::countr_zero(m)];
        const auto k = v.kind();
        if (k == Value::List || k == Value::Struct || k == Value::Variant) v = Value();
    }
}

// A call of a compiled function whose first argument reads a field the
// form may let go of (`Editor(put(ed.undo, ed.top, e), ...)`): once the
// arguments sit in the callee's slots the form gives the field up, so the
// callee holds the list alone and changes it in place. A parameter the
// callee only reads is lent, and keeps the field where it is.
TOVU_NOINLINE void let_field_go_to_callee(const CompactFn& fn, const compact::Call& cl, Value* base,
                                          const CompactFn& callee, Value* callee_base) {
    const std::int32_t p = callee.params[0];
    if (lent_slot(fn, cl.field_slot) || (p < 64 && (callee.lent_params >> p & 1))) return;
    let_go_of_field(base[cl.field_slot], *cl.field_take, callee_base[p]);
}
// The call's site found the name meaning a core built-in (or a family's,
// `kind`) while the names were as they are, and nothing of the frame has
// the name (a top-level binding of it holds no function: the site was
// remembered after the globals held none): the general path would call
// that built-in.
[[gnu::always_inline]] inline bool core_site_holds(const Interpreter& in, const compact::Call& cl, const Value* base,
                                                   const Scope* scope, SiteKind kind = kSiteCore) {
    const CallSiteCache& site = cl.expr->site;
    return site.kind == kind && site.epoch == in.names_epoch && !profiling_on() &&
           (cl.callee_slot < 0 || base[cl.callee_slot].is_absent()) &&
           !(scope_may_hide(in, *scope) && scope->find(cl.name));
}

// A call the compact machine does not run itself: the arguments collected
// in order, then the general named call (which looks the name up now, as
// the tree walker does after the arguments).
// Core built-ins that only read their text arguments where they lie (as
// views), so a text of a named slot may be lent to them rather than copied.
bool reads_texts_only(BuiltinId id) {
    switch (id) {
        case BuiltinId::substr:
        case BuiltinId::str_find:
        case BuiltinId::starts_with:
        case BuiltinId::ends_with:
        case BuiltinId::trim:
        case BuiltinId::str_replace: return true;
        default: return false;
    }
}

// Arguments lent a named slot's text, marked absent again before the
// argument list lets go of them (their slot owns the bytes), also when the
// call throws.
struct LentTexts {
    std::vector<Value>& args;
    std::uint64_t lent = 0;
    ~LentTexts() {
        for (std::uint64_t m = lent; m; m &= m - 1) args[static_cast<std::size_t>(std::countr_zero(m))].plain_to_absent();
    }
};

// A kDropRow (compact::Code): the record at the put back's place leaves a
// list the slot holds alone before the new record is worked out, so that
// the record's other holder (`g` of `bind g = gs[i]`) holds it alone and
// may let go of the field the new record grows (field_take.h). Nothing but
// the call can reach the list's items meanwhile, and the call writes over
// that place. Only a record another value still holds leaves (nothing is
// freed earlier than it was), only while the name means the built-in and
// the program cannot load a script (which could give it another meaning
// while the value runs), and never past the end, where the call leaves the
// list as it was.
TOVU_NOINLINE void drop_put_back_row(const Interpreter& in, const CompactFn& fn, Value* base, const Scope* scope,
                                     const compact::Op& op) {
    const lang::CallExpr* call = nullptr;
    if (op.c >= 0) {
        const compact::Call& cl = fn.calls[static_cast<std::size_t>(op.c)];
        if (!core_site_holds(in, cl, base, scope)) return;
        call = cl.expr;
    } else if (op.c <= -2) {
        // A list statement's, run once its check found the built-in.
        if (profiling_on()) return;
        call = fn.list_stmts[static_cast<std::size_t>(-2 - op.c)].call;
    } else {
        return;
    }
    if (lent_slot(fn, op.a) || in.may_load_scripts) return;
    Value& list = base[op.a];
    if (!list.is_list() || !list.as_list().unique()) return;
    const Value* at = nullptr;
    if (op.bop == lang::BinaryOp::Mul) {
        // The place is a field of a record (`o.month`), read as the call
        // reads it next: the record's first field of the name.
        const Value& form = base[op.b];
        if (form.kind() != Value::Struct) return;
        at = form.as_struct().find(call->args[1].known<lang::MethodCallExpr>().method);
    } else {
        at = &operand_at(base, fn.consts.data(), op.b);
    }
    if (!at || !at->is_number()) return;
    const std::uint64_t k = item_index(at->as_number());
    if (k >= list.as_list().size()) return;
    Value& row = list_make_mut(list.as_list())[k];
    if (row.kind() == Value::Struct && row.struct_ptr().use_count() > 1) row = Value();
}

TOVU_NOINLINE EvalResult compact_call_general(Interpreter& in, const CompactFn& fn, Value* base, Scope* scope,
                                              const compact::Call& cl) {
    ArgList list;
    std::vector<Value>& args = *list;
    if (cl.arg_op != compact::kArgNone) {
        // As the tree walker works out `slot + k` / `slot - k`.
        auto l = operand_value(in, fn, base, scope, cl.arg_slot);
        if (!l) return l;
        const BinaryOp op = cl.arg_op == compact::kArgAdd ? BinaryOp::Add : BinaryOp::Sub;
        EvalResult v = l.value().is_number() ? EvalResult(number_value(op, l.value().as_number(), cl.arg_k))
                                             : eval_binary_op(op, l.take(), Value::number(cl.arg_k));
        if (!v) return v;
        args.push_back(v.take());
        Frame f{scope, base, fn.layout};
        return call_named_with(in, *cl.callee, *cl.expr, f, args);
    }
    const std::int32_t* from = fn.args.data() + cl.first_arg;
    if (cl.drops >= 0) drop_copied_slot(fn, cl, base);
    // `substr(text, i, 1)` over a long text copied the text into the
    // arguments at every call.
    LentTexts texts{args};
    // (The built-in is asked first: every other call is turned down there.)
    const bool lend_texts = reads_texts_only(static_cast<BuiltinId>(cl.expr->site.id)) && cl.argc <= 64 &&
                            core_site_holds(in, cl, base, scope);
    EvalResult stop(Value::unit());
    for (std::uint32_t i = 0; i < cl.argc; ++i) {
        // A named slot nothing reads before it is written (compact::Call::
        // moves) gives its value to the call: `list_set(items, i, e)` in the
        // last place changes a list the frame holds alone in place.
        const std::int32_t x = from[i];
        if (lend_texts && x >= 0 && x < fn.named && base[x].is_str()) {
            // What is known of its characters stays with the slot's text.
            base[x].text_is_ascii();
            args.emplace_back();
            lend_value(&args.back(), base[x]);
            texts.lent |= std::uint64_t{1} << i;
            continue;
        }
        if (i < 64 && (cl.moves >> i & 1) && x >= 0 && x < 64 && !lent_slot(fn, x) && !base[x].is_absent()) {
            args.emplace_back(std::move(base[x]));
            continue;
        }
        if (!take_operand(in, fn, base, scope, x, args, stop)) return stop;
    }
    if (cl.field_take && !lent_slot(fn, cl.field_slot)) [[unlikely]]
        let_go_of_field(base[cl.field_slot], *cl.field_take, args[0]);
    if (core_site_holds(in, cl, base, scope)) return builtin_fn(static_cast<BuiltinId>(cl.expr->site.id))(in, args);
    if (core_site_holds(in, cl, base, scope, kSiteFamily))
        if (auto answer = family_at(cl.expr->site.id)(in, cl.name, args)) return std::move(*answer);
    Frame f{scope, base, fn.layout};
    return call_named_with(in, *cl.callee, *cl.expr, f, args);
}

// What the call's name means now, when it is a body the machine runs:
// a closure in a local (with its captures' scope) or a user function; a
// null body otherwise. Returned whole, so that the run's own copies of the
// three are not kept in memory for this call.
struct CompactCallee {
    const CompactFn* fn;
    Scope* scope;
    const FnValue* closure;
};
TOVU_NOINLINE CompactCallee compact_callee(Interpreter& in, const compact::Call& cl, const Value* base,
                                           Scope* scope) {
    const IdentExpr& id = *cl.callee;
    if (id.slot >= 0 && !base[id.slot].is_absent()) {
        const Value& local = base[id.slot];
        if (local.kind() != Value::Fn) return {nullptr, nullptr, nullptr};
        const FnValue& fv = local.as_fn();
        if (!fv.layout) return {nullptr, nullptr, nullptr};
        if (cl.closure_body != fv.body.get() || cl.closure_layout != fv.layout.get()) {
            // Surplus arguments are dropped once worked out, as the tree
            // walker drops them; a call that places arguments otherwise
            // (`slot + k`, fields read where they lie) takes the general
            // path with them.
            const std::size_t params = fv.layout->param_slots.size();
            const bool surplus = params < cl.argc;
            cl.closure = !surplus || (cl.arg_op == compact::kArgNone && !cl.deferred_args && !cl.field_take)
                             ? compact_of_closure(in, fv.body, fv.layout)
                             : nullptr;
            cl.closure_argc = surplus ? static_cast<std::uint32_t>(params) : cl.argc;
            cl.closure_body = fv.body.get();
            cl.closure_layout = fv.layout.get();
        }
        return {cl.closure, &shared_captures(fv), &fv};
    }
    if (scope->has_bindings() && scope->find(id.name)) return {nullptr, nullptr, nullptr};
    if (cl.epoch != in.names_epoch) {
        const FnDef* def = user_function_at(in, cl.expr->site, id.name);
        cl.user = def && !profile_settings().enabled && def->layout && def->layout->distinct_params &&
                          def->layout->param_slots.size() >= cl.argc
                      ? compact_of(in, *def)
                      : nullptr;
        cl.epoch = in.names_epoch;
    }
    return {cl.user, &unused_scope(), nullptr};
}

// A call of one plain argument whose site says the name reached the core
// `len`, with nothing local of the name.
[[gnu::always_inline]] inline bool core_len_call(const Interpreter& in, const compact::Call& cl, const Value* base,
                                                 const Scope* scope) {
    return cl.argc == 1 && cl.arg_op == compact::kArgNone &&
           cl.expr->site.id == static_cast<std::uint32_t>(BuiltinId::len) && core_site_holds(in, cl, base, scope);
}

// The length `len` gives a list or a text, into `out`; false for anything
// else.
[[gnu::always_inline]] inline bool length_of(const Value& v, double& out) {
    if (v.is_list()) out = static_cast<double>(v.as_list().size());
    else if (v.is_str()) out = static_cast<double>(v.text_char_count());
    else return false;
    return true;
}

// `len(xs)` in the compact form, as len_in_place reads it: a call the
// machine does not run itself, of a named slot or constant that holds a
// text or a list, while the site says the name reached the core `len` and
// nothing local has the name.
TOVU_NOINLINE bool compact_len(Interpreter& in, const CompactFn& fn, Value* base, const Scope* scope,
                               const compact::Call& cl, double& out) {
    if (!core_len_call(in, cl, base, scope)) return false;
    const std::int32_t a = fn.args[cl.first_arg];
    if (!length_of(operand_at(base, fn.consts.data(), a), out)) return false;
    // A temporary (`len(rows[i])`) is read once: what it holds goes now, as
    // the call taking it would let it go, so that the list it shares is
    // its holder's alone again.
    if (a >= fn.named) base[a] = Value();
    return true;
}

// The item `len(xs[i])` reads, counted where it lies when the call op
// after the read means the core `len` (compact_len's terms): the count
// over the call's destination. False, with nothing done, for anything
// else: the read and the call then run as they are.
TOVU_NOINLINE bool length_for_len(const Interpreter& in, Value* base, const Scope* scope, const Value& item,
                                  const compact::Op& call) {
    double n = 0;
    if (call.code != compact::kCall || !core_len_call(in, *compact::call_at(call), base, scope) || !length_of(item, n))
        return false;
    base[call.a] = Value::number(n);
    return true;
}

// `floor(x)`, `abs(x)`, `int(x)`, `sqrt(x)`, `ceil(x)`, `round(x)`, `exp(x)`,
// `ln(x)`, `log10(x)`, `log2(x)` of a number in the compact form, as the built-in works it out: a call the
// machine does not run itself, while the site says the name reached that
// core built-in and nothing of the frame has the name.
TOVU_NOINLINE bool compact_number_call(const Interpreter& in, const CompactFn& fn, const Value* base,
                                       const Scope* scope, const compact::Call& cl, double& out) {
    if (cl.argc != 1 || cl.arg_op != compact::kArgNone) return false;
    const BuiltinId id = static_cast<BuiltinId>(cl.expr->site.id);
    if (id != BuiltinId::floor && id != BuiltinId::ceil && id != BuiltinId::abs && id != BuiltinId::sqrt &&
        id != BuiltinId::round && id != BuiltinId::int_part && id != BuiltinId::exp && id != BuiltinId::ln &&
        id != BuiltinId::log10 && id != BuiltinId::log2)
        return false;
    const Value& v = operand_at(base, fn.consts.data(), fn.args[cl.first_arg]);
    if (!v.is_number() || !core_site_holds(in, cl, base, scope)) return false;
    const double x = v.as_number();
    switch (id) {
        case BuiltinId::floor: out = std::floor(x); break;
        case BuiltinId::ceil: out = std::ceil(x); break;
        case BuiltinId::abs: out = std::fabs(x); break;
        case BuiltinId::sqrt: out = std::sqrt(x); break;
        case BuiltinId::round: out = std::round(x); break;
        case BuiltinId::exp: out = std::exp(x); break;
        case BuiltinId::ln: out = std::log(x); break;
        case BuiltinId::log10: out = std::log10(x); break;
        case BuiltinId::log2: out = std::log2(x); break;
        default: out = std::trunc(x); break;
    }
    return true;
}

// `min(x, y)`, `max(x, y)` and `pow(x, y)` of two numbers (a squared
// distance written `pow(x - m, 2)` would otherwise gather both into a list
// and convert each back), and `str_find(t, s)` of two
// texts, in the compact form as the built-ins work them out, on the same
// terms as compact_number_call. A temporary text argument (`s[i]`) keeps
// its room for the next character read into it (a text shares nothing
// that its holding could keep from being changed in place).
// The answer of such a call of `x` and `y`, wherever they lie.
[[gnu::always_inline]] inline bool pair_call_of(const Interpreter& in, const Value* base, const Scope* scope,
                                                const compact::Call& cl, const Value& x, const Value& y,
                                                double& out) {
    if (cl.argc != 2 || cl.arg_op != compact::kArgNone) return false;
    const BuiltinId id = static_cast<BuiltinId>(cl.expr->site.id);
    if (id == BuiltinId::str_find) {
        if (!x.is_str() || !y.is_str() || !core_site_holds(in, cl, base, scope)) return false;
        out = static_cast<double>(x.text_find_in(y.as_str()));
        return true;
    }
    if (id != BuiltinId::min && id != BuiltinId::max && id != BuiltinId::pow) return false;
    if (!x.is_number() || !y.is_number() || !core_site_holds(in, cl, base, scope)) return false;
    const double a = x.as_number(), b = y.as_number();
    out = id == BuiltinId::min ? number_min(a, b) : id == BuiltinId::max ? number_max(a, b) : std::pow(a, b);
    return true;
}

TOVU_NOINLINE bool compact_pair_call(const Interpreter& in, const CompactFn& fn, Value* base, const Scope* scope,
                                     const compact::Call& cl, double& out) {
    const std::int32_t ax = fn.args[cl.first_arg], ay = fn.args[cl.first_arg + 1];
    return pair_call_of(in, base, scope, cl, operand_at(base, fn.consts.data(), ax),
                        operand_at(base, fn.consts.data(), ay), out);
}

// `clamp(x, lo, hi)` of three numbers in the compact form (`img[clamp(y +
// dy, 0, h - 1)]`, a picture's border), worked out as the built-in works it
// out, bounds given the other way round swapped and fmin over fmax, so -0
// and NaN come out as ever; the built-in would gather the three into a
// list and read each back as a number. Anything but three numbers, or
// another meaning of the name, goes on by name.
TOVU_NOINLINE bool compact_clamp_call(const Interpreter& in, const CompactFn& fn, const Value* base,
                                      const Scope* scope, const compact::Call& cl, double& out) {
    if (cl.argc != 3 || cl.arg_op != compact::kArgNone ||
        static_cast<BuiltinId>(cl.expr->site.id) != BuiltinId::clamp)
        return false;
    const std::int32_t* args = fn.args.data() + cl.first_arg;
    const Value* consts = fn.consts.data();
    const Value& x = operand_at(base, consts, args[0]);
    const Value& lo = operand_at(base, consts, args[1]);
    const Value& hi = operand_at(base, consts, args[2]);
    if (!x.is_number() || !lo.is_number() || !hi.is_number() || !core_site_holds(in, cl, base, scope)) return false;
    double low = lo.as_number(), high = hi.as_number();
    if (!(low <= high)) std::swap(low, high);
    out = std::fmin(std::fmax(x.as_number(), low), high);
    return true;
}

// `list_get(xs, i)` of a list and a number in the compact form: the item
// at a whole index within the list read into the call's slot as `xs[i]`
// reads it, on the terms of compact_pair_call. The built-in would gather
// both arguments, convert the index and copy the item; past the end, no
// list or no number, the call goes on by name and answers as ever. A
// temporary list (`list_get(rows[r], c)`) goes once read, as compact_len
// lets its temporary go.
// The read itself, for a call known to be of two arguments and no
// argument worked out by the call (kListGet's).
[[gnu::always_inline]] inline bool list_get_in_place(const Interpreter& in, const CompactFn& fn, Value* base,
                                                     const Scope* scope, const compact::Call& cl,
                                                     std::int32_t dst) {
    const std::int32_t a = fn.args[cl.first_arg], b = fn.args[cl.first_arg + 1];
    if (a == dst) return false;
    const Value& xs = operand_at(base, fn.consts.data(), a);
    const Value& at = operand_at(base, fn.consts.data(), b);
    if (!xs.is_list() || !at.is_number() || !core_site_holds(in, cl, base, scope)) return false;
    const auto& items = xs.as_list().items();
    const std::uint64_t k = item_index(at.as_number());
    if (k >= items.size()) return false;
    const Value& item = items[static_cast<std::size_t>(k)];
    Value& to = base[dst];
    // A number over a slot that owns nothing is written as its double (a
    // copy of the whole value costs more here than the read).
    if (item.is_number() && to.owns_nothing()) to.plain_to_number(item.as_number());
    else item_into(to, item);
    if (a >= fn.named) base[a] = Value();
    return true;
}

TOVU_NOINLINE bool compact_list_get(const Interpreter& in, const CompactFn& fn, Value* base, const Scope* scope,
                                    const compact::Call& cl, std::int32_t dst) {
    if (cl.argc != 2 || cl.arg_op != compact::kArgNone ||
        static_cast<BuiltinId>(cl.expr->site.id) != BuiltinId::list_get)
        return false;
    return list_get_in_place(in, fn, base, scope, cl, dst);
}

// `substr(t, i, n)` or `substr(t, i)` of an all-ASCII text, in the
// compact form as the built-in cuts it, written over the call's
// destination (ascii_piece's terms) while the site says the name reached
// the core `substr` and nothing of the frame has the name. A loop that
// reads a text a character or two at a time made an argument list, a
// lent text and a result for each.
TOVU_NOINLINE bool compact_substr(const Interpreter& in, const CompactFn& fn, Value* base, const Scope* scope,
                                  const compact::Call& cl, Value& dst) {
    if (cl.arg_op != compact::kArgNone || cl.drops >= 0 || cl.field_take) return false;
    const std::int32_t* from = fn.args.data() + cl.first_arg;
    const Value* consts = fn.consts.data();
    std::string_view piece;
    if (!ascii_piece(operand_at(base, consts, from[0]), operand_at(base, consts, from[1]),
                     cl.argc == 3 ? &operand_at(base, consts, from[2]) : nullptr, piece) ||
        !core_site_holds(in, cl, base, scope))
        return false;
    piece_into(piece, dst);
    return true;
}

// `str_lower(t)` and `str_upper(t)` of an all-ASCII text in the compact
// form, on the terms of compact_substr: its full Unicode case mapping is
// the byte-wise one, written over the call's destination (`c =
// str_lower(c)` in its own slot) in the room of the text it holds.
TOVU_NOINLINE bool compact_case_call(const Interpreter& in, const CompactFn& fn, Value* base, const Scope* scope,
                                     const compact::Call& cl, Value& dst) {
    if (cl.arg_op != compact::kArgNone || cl.drops >= 0 || cl.field_take) return false;
    const BuiltinId id = static_cast<BuiltinId>(cl.expr->site.id);
    if (id != BuiltinId::str_lower && id != BuiltinId::str_upper) return false;
    const Value& t = operand_at(base, fn.consts.data(), fn.args[cl.first_arg]);
    if (!t.is_str() || !t.text_is_ascii() || !core_site_holds(in, cl, base, scope)) return false;
    const bool upper = id == BuiltinId::str_upper;
    if (&dst != &t) piece_into(t.as_str(), dst);
    ascii_case_map(dst.as_str(), upper);
    dst.note_text_ascii(true);
    return true;
}

// `starts_with(t, p)` and `ends_with(t, s)` of two texts in the compact
// form, as the built-ins compare them (byte for byte), on the terms of
// compact_pair_call: the answer over the call's destination.
TOVU_NOINLINE bool compact_affix_test(const Interpreter& in, const CompactFn& fn, const Value* base,
                                      const Scope* scope, const compact::Call& cl, Value& dst) {
    if (cl.arg_op != compact::kArgNone) return false;
    const BuiltinId id = static_cast<BuiltinId>(cl.expr->site.id);
    if (id != BuiltinId::starts_with && id != BuiltinId::ends_with) return false;
    const Value& t = operand_at(base, fn.consts.data(), fn.args[cl.first_arg]);
    const Value& a = operand_at(base, fn.consts.data(), fn.args[cl.first_arg + 1]);
    if (!t.is_str() || !a.is_str() || !core_site_holds(in, cl, base, scope)) return false;
    const std::string_view text = t.as_str();
    dst = Value::boolean(id == BuiltinId::starts_with ? text.starts_with(a.as_str()) : text.ends_with(a.as_str()));
    return true;
}

// The character-code calls GUIDE.md shows (`hex_u8(text_hex(c), 0).value`,
// `hex_text(u8_hex(n)).value`) in the compact form, on short texts, as the
// encoders' family answers them: `hex_u8(h, k)` of a valid hex text of at
// most eight bytes and a whole offset within it gives Ok of the byte,
// `hex_text(h)` of such a text of ASCII bytes Ok of the text, `text_hex(t)`
// of a text its bytes in lower-case hex, `u8_hex(n)` of a whole number
// 0-255 its two digits; anything else (a failure among them) goes the
// family's way. The answer over the call's destination while the site says
// the name reached that family and nothing of the frame has the name.
TOVU_NOINLINE bool compact_hex_call(const Interpreter& in, const CompactFn& fn, Value* base, const Scope* scope,
                                    const compact::Call& cl, Value& dst) {
    if (cl.argc == 0 || cl.argc > 2 || cl.arg_op != compact::kArgNone || cl.drops >= 0 || cl.field_take) return false;
    const std::string_view name = cl.name;
    if (name.size() != 6 && name.size() != 8) return false;
    const BuiltinLibrary* lib = installed_builtin_library();
    if (!lib || cl.expr->site.id != lib->hex_family) return false;
    const std::int32_t* from = fn.args.data() + cl.first_arg;
    const Value& x = operand_at(base, fn.consts.data(), from[0]);
    std::uint8_t bytes[kShortHexBytes];
    std::size_t n = 0;
    if (name == "hex_u8") {
        if (cl.argc != 2 || !x.is_str()) return false;
        const Value& k = operand_at(base, fn.consts.data(), from[1]);
        if (!k.is_number() || !short_hex_bytes(x.as_str(), bytes, n)) return false;
        const double off = k.as_number();
        if (!(off >= 0 && off < static_cast<double>(n)) || std::trunc(off) != off) return false;
        if (!core_site_holds(in, cl, base, scope, kSiteFamily)) return false;
        dst = Value::ok(Value::number(bytes[static_cast<std::size_t>(off)]));
        return true;
    }
    if (cl.argc != 1) return false;
    if (name == "hex_text") {
        if (!x.is_str() || !short_hex_bytes(x.as_str(), bytes, n)) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (bytes[i] >= 0x80) return false;
        if (!core_site_holds(in, cl, base, scope, kSiteFamily)) return false;
        Value t = Value::str(std::string(reinterpret_cast<const char*>(bytes), n));
        t.note_text_ascii(true);
        dst = Value::ok(std::move(t));
        return true;
    }
    if (name == "text_hex") {
        if (!x.is_str() || !core_site_holds(in, cl, base, scope, kSiteFamily)) return false;
        std::string hex = codec::hex_encode_lower(std::string_view(x.as_str()));
        piece_into(hex, dst);
        return true;
    }
    if (name == "u8_hex") {
        if (!x.is_number()) return false;
        const double v = x.as_number();
        if (!(v >= 0 && v <= 255) || std::trunc(v) != v || !core_site_holds(in, cl, base, scope, kSiteFamily))
            return false;
        static constexpr char kDigits[] = "0123456789abcdef";
        const auto b = static_cast<unsigned>(v);
        const char two[2] = {kDigits[b >> 4], kDigits[b & 15]};
        piece_into(std::string_view(two, 2), dst);
        return true;
    }
    return false;
}

// `st_get(k, d)`, `st_get(k)`, `st_set(k, v)`, `st_add(k, n)`,
// `st_has(k)`, `st_lget(k, i)`, `st_llen(k)` and `st_lpush(k, v)` of a
// text key in the compact form, done on the store where
// the key lies (runtime/store_calls.h) while the site says the name reached
// the store's family and nothing of the frame has the name: the value put
// over the call's destination. False, with nothing done, for anything else
// (a key of no text, a sum of no number, another count of arguments).
// `st_lset(k, i, v)` of an index within the list kept under a text key
// (a histogram's counts kept in the store from a `for` loop's rounds): the
// item replaced where it lies, as the family replaces it; false, with
// nothing done, for anything else (no list, an index past its end, which
// the family grows the list for, another meaning of the name).
TOVU_NOINLINE bool compact_store_lset(Interpreter& in, const CompactFn& fn, Value* base, const Scope* scope,
                                      const compact::Call& cl, Value& dst) {
    const BuiltinLibrary* lib = installed_builtin_library();
    const StoreAccess* st = lib ? lib->store : nullptr;
    if (!st || cl.expr->site.id != st->family) return false;
    const std::int32_t* from = fn.args.data() + cl.first_arg;
    const Value& key = operand_at(base, fn.consts.data(), from[0]);
    const Value& at = operand_at(base, fn.consts.data(), from[1]);
    const Value& v = operand_at(base, fn.consts.data(), from[2]);
    // A value that owns nothing (a count): one that does is handed over
    // by the call, which lets go of a temporary's share.
    if (!key.is_str() || !at.is_number() || v.is_absent() || !v.owns_nothing() ||
        !core_site_holds(in, cl, base, scope, kSiteFamily))
        return false;
    const Value* kept = st->find(in, key.as_str());
    if (!kept || kept->kind() != Value::List) return false;
    // Past the family's last index it changes nothing.
    constexpr std::uint64_t kLastIndex = 4194303;
    const std::uint64_t i = platform::saturate_u64(at.as_number());
    if (i >= kept->as_list().size() || i > kLastIndex) return false;
    // Copied before the list is made its own: `v` may be one of its items.
    Value copy = v;
    list_make_mut(const_cast<Value*>(kept)->as_list())[static_cast<std::size_t>(i)] = std::move(copy);
    dst = Value::unit();
    return true;
}

TOVU_NOINLINE bool compact_store_call(Interpreter& in, const CompactFn& fn, Value* base, const Scope* scope,
                                      const compact::Call& cl, Value& dst) {
    if (cl.argc == 0 || cl.argc > 3 || cl.arg_op != compact::kArgNone || cl.field_take) return false;
    if (cl.argc == 3)
        return cl.drops < 0 && store_command_of(cl.name) == StoreCommand::LSet &&
               compact_store_lset(in, fn, base, scope, cl, dst);
    const StoreCall op = store_call_of(cl.name);
    if (op == StoreCall::None) return false;
    const BuiltinLibrary* lib = installed_builtin_library();
    const StoreAccess* st = lib ? lib->store : nullptr;
    if (!st || cl.expr->site.id != st->family) return false;
    const std::int32_t* from = fn.args.data() + cl.first_arg;
    const Value& key = operand_at(base, fn.consts.data(), from[0]);
    const Value* arg = cl.argc == 2 ? &operand_at(base, fn.consts.data(), from[1]) : nullptr;
    if (!key.is_str() || ((op == StoreCall::Has || op == StoreCall::LLen) && arg) ||
        ((op == StoreCall::Add || op == StoreCall::LGet) && arg && !arg->is_number()) ||
        !core_site_holds(in, cl, base, scope, kSiteFamily))
        return false;
    // A slot whose value an argument's temporary copied, read no more, lets
    // go of it before the command, as the general call's would.
    if (cl.drops >= 0) drop_copied_slot(fn, cl, base);
    const std::string_view k = key.as_str();
    // A temporary value argument (`st_set(k, rows[i])`) is read once: a
    // list or form it shares goes when the command is done, as the call
    // taking it would let it go, so that its holder has it alone again.
    struct LetGo {
        Value* temp;
        ~LetGo() {
            if (temp && !temp->is_str() && !temp->owns_nothing()) *temp = Value();
        }
    } let_go{arg && from[1] >= fn.named && &base[from[1]] != &dst ? &base[from[1]] : nullptr};
    switch (op) {
        case StoreCall::Get:
            if (const Value* kept = st->find(in, k)) store_copy_into(*st, *kept, dst);
            else if (arg) store_copy_into(*st, *arg, dst);
            else dst = Value::number(0);
            return true;
        case StoreCall::Set: {
            Value& slot = st->slot(in, k);
            if (arg) store_copy_into(*st, *arg, slot);
            else slot = Value::unit();
            dst = Value::unit();
            return true;
        }
        case StoreCall::Add: {
            Value& slot = st->slot(in, k);
            const double sum = (slot.is_number() ? slot.as_number() : 0) + (arg ? arg->as_number() : 0);
            slot = Value::number(sum);
            dst = Value::number(sum);
            return true;
        }
        case StoreCall::Has: dst = Value::number(st->find(in, k) ? 1 : 0); return true;
        case StoreCall::LGet: {
            const std::uint64_t i = arg ? platform::saturate_u64(arg->as_number()) : 0;
            const Value* item = store_list_item(st->find(in, k), i);
            if (item) dst = *item;
            else dst = Value::number(0);
            return true;
        }
        case StoreCall::LLen: dst = Value::number(store_list_length(st->find(in, k))); return true;
        case StoreCall::LPush:
            store_list_push(st->find(in, k), st->slot, in, k, arg ? *arg : Value::unit());
            dst = Value::unit();
            return true;
        case StoreCall::None: break;
    }
    return false;
}

// kCallGlobal: the call worked out as compact_len or compact_pair_call
// would, with each top-level name whose binding is known (read by no
// kNameCheck, so its temporary holds nothing of it) shown where it lies.
// False when the call is no such one: the known bindings are then copied
// into their temporaries, as kName would have read them, for the call's
// other ways.
TOVU_NOINLINE bool call_with_globals(const Interpreter& in, const CompactFn& fn, Value* base, const Scope* scope,
                                     const compact::Call& cl, double& out) {
    const Value* v[2] = {nullptr, nullptr};
    std::uint8_t known = 0;
    const std::int32_t* from = fn.args.data() + cl.first_arg;
    for (std::uint32_t i = 0; i < cl.argc; ++i) {
        if (cl.global_args >> i & 1) {
            const CompactFn::GlobalRead& g = fn.global_reads[static_cast<std::size_t>(cl.global_read[i])];
            if (g.epoch == in.names_epoch && !scope_may_hide(in, *scope)) {
                v[i] = &g.value;
                known |= static_cast<std::uint8_t>(1u << i);
                continue;
            }
        }
        v[i] = &operand_at(base, fn.consts.data(), from[i]);
    }
    bool done = false;
    if (cl.argc == 1) done = core_len_call(in, cl, base, scope) && length_of(*v[0], out);
    else done = pair_call_of(in, base, scope, cl, *v[0], *v[1], out);
    if (done && cl.argc == 1 && !(known & 1) && from[0] >= fn.named) {
        // As compact_len lets its temporary go.
        base[from[0]] = Value();
    }
    if (!done)
        for (std::uint32_t i = 0; i < cl.argc; ++i)
            if (known >> i & 1) base[from[i]] = *v[i];
    return done;
}

// Two short texts compared without a library call (a variant's name
// against a pattern's).
[[gnu::always_inline]] inline bool same_text(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    for (std::size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

// `==` of two values where they lie, as values_equal has it: two texts
// told apart by their sizes or first bytes without a call (`op == "push"`
// down a chain of operation names).
[[gnu::always_inline]] inline bool equal_in_place(const Value& a, const Value& b) {
    if (!a.is_str() || !b.is_str()) return values_equal(a, b);
    const std::string& x = a.as_str();
    const std::string& y = b.as_str();
    const std::size_t n = x.size();
    if (n != y.size()) return false;
    return n == 0 || (x[0] == y[0] && std::memcmp(x.data(), y.data(), n) == 0);
}

// kJumpText's compare, apart from the machine's loop, whose registers
// the loops of numbers keep.
TOVU_NOINLINE bool text_equals_constant(const Value& a, const Value& b) { return equal_in_place(a, b); }

// kIndexPair: the item of a row of a list, both read where they lie,
// written over the op's slot; false, with nothing done, unless the row is
// a list and both indexes are whole numbers within their lists.
TOVU_NOINLINE bool index_pair_into(const CompactFn& fn, Value* base, const compact::Op& op) {
    if (op.b < 0) return false;
    const compact::Index& rx = fn.indexes[static_cast<std::size_t>(op.b)];
    const compact::Index& ix = fn.indexes[static_cast<std::size_t>(op.c)];
    const Value& t = base[rx.target];
    double d = 0, e = 0;
    if (!t.is_list() || !index_number(rx, base, fn.consts.data(), d)) return false;
    const auto& rows = t.as_list().items();
    const std::uint64_t i = item_index(d);
    if (i >= rows.size()) return false;
    const Value& row = rows[i];
    if (!row.is_list() || !index_number(ix, base, fn.consts.data(), e)) return false;
    const auto& items = row.as_list().items();
    const std::uint64_t k = item_index(e);
    if (k >= items.size()) return false;
    item_into(base[op.a], items[k]);
    return true;
}

// kIndexVia: `board[line[k]]`, the inner item read where it lies and used
// as the index at once, with no temporary written.
TOVU_NOINLINE bool index_via_into(const CompactFn& fn, Value* base, const compact::Op& op) {
    if (op.b < 0) return false;
    const compact::Index& inner = fn.indexes[static_cast<std::size_t>(op.b)];
    const compact::Index& outer = fn.indexes[static_cast<std::size_t>(op.c)];
    const Value& t = base[outer.target];
    const Value& line = base[inner.target];
    double d = 0;
    if (!t.is_list() || !line.is_list() || !index_number(inner, base, fn.consts.data(), d)) return false;
    const auto& keys = line.as_list().items();
    const std::uint64_t k = item_index(d);
    if (k >= keys.size() || !keys[k].is_number()) return false;
    const auto& items = t.as_list().items();
    const std::uint64_t i = item_index(keys[k].as_number());
    if (i >= items.size()) return false;
    item_into(base[op.a], items[i]);
    return true;
}

// The item of list `t` that read `ix` shows, where it lies: null unless `t`
// is a list and the index a whole number within it.
[[gnu::always_inline]] inline const Value* item_of(const compact::Index& ix, const Value& t, const Value* base,
                                                   const Value* consts) {
    double d = 0;
    if (!t.is_list() || !index_number(ix, base, consts, d)) return nullptr;
    const auto& items = t.as_list().items();
    const std::uint64_t i = item_index(d);
    return i < items.size() ? &items[i] : nullptr;
}

// The item a kIndex `read` shows, read as item_of reads it: inline,
// for the two reads of a kJumpItems.
[[gnu::always_inline]] inline const Value* read_item_in_place(const CompactFn& fn, const Value* base,
                                                              const compact::Op& read) {
    const compact::Index& ix = fn.indexes[static_cast<std::size_t>(read.b)];
    return item_of(ix, base[ix.target], base, fn.consts.data());
}

// The item a kJumpItem's read (`read`: a kIndex, or a kIndexPair and its
// two reads) shows, where it lies in its list; null unless the read's
// target is a list (a row of lists for a pair) and its index a whole
// number within it, as op_index and index_pair_into read it.
TOVU_NOINLINE const Value* item_in_place(const CompactFn& fn, const Value* base, const compact::Op& read) {
    const Value* consts = fn.consts.data();
    const compact::Index* ix = &fn.indexes[static_cast<std::size_t>(read.b)];
    const Value* t = &base[ix->target];
    if (read.code == compact::kIndexPair) {
        if (!(t = item_of(*ix, *t, base, consts))) return nullptr;
        ix = &fn.indexes[static_cast<std::size_t>(read.c)];
    }
    return item_of(*ix, *t, base, consts);
}

// `==` or `!=` of an item and an operand as kJumpCmp and kJumpText test
// them: two numbers by number_compare, anything else by equal_in_place.
[[gnu::always_inline]] inline bool item_test_holds(BinaryOp op, const Value& item, const Value& r) {
    bool holds = false;
    if (item.is_number() && r.is_number()) number_compare(op, item.as_number(), r.as_number(), holds);
    else holds = equal_in_place(item, r) == (op == BinaryOp::Eq);
    return holds;
}

// Where a kJumpItem or kJumpField at `pc` goes on from the value it found
// in place (`found`): past its group when the test holds, else where the
// test jumps; null when the ops must run (nothing found, or operand a
// holding nothing).
[[gnu::always_inline]] inline const compact::Op* jump_on_test(const CompactFn& fn, const Value* base,
                                                              const compact::Op* pc, const Value* found) {
    if (!found) return nullptr;
    const Value& r = operand_at(base, fn.consts.data(), pc->a);
    if (r.is_absent()) [[unlikely]] return nullptr;
    const compact::Op* end = pc + pc->b;
    return item_test_holds(pc->bop, *found, r) ? end : fn.ops.data() + end[-1].c;
}

// A form's record of `count` fields given these names, each field's value
// written by `put(i, field)` in order over the field it held.
template <class Put>
[[gnu::always_inline]] inline void fill_form_record(StructValue& s, const FormNames* names, std::uint32_t count,
                                                    Put&& put) {
    s.names = names;
    for (std::uint32_t i = 0; i < count; ++i) put(i, s.value(i));
}

// The same in a new record (its fields unit to start with).
template <class Put>
[[gnu::always_inline]] inline Value compact_form_record(const FormNames* names, std::uint32_t count, Put&& put) {
    StructRef s = recycled_struct_value(names);
    fill_form_record(*s, names, count, put);
    return Value::make_struct(std::move(s));
}

// Whether no operand of a form's constructor is the slot `dst` (whose
// record may then be filled in place).
[[gnu::always_inline]] inline bool form_operands_spare(const std::int32_t* from, std::uint32_t count,
                                                       std::int32_t dst) {
    for (std::uint32_t i = 0; i < count; ++i)
        if (from[i] == dst) return false;
    return true;
}

// A form's or variant's constructor, as the call by name makes it once the
// site found it: while the name tables stay as they are, nothing local has
// the name and the count fits, the record is built from the operands where
// they are (a form's fields without an argument list first). False leaves
// the call to the general path (its errors, a slot read by name).
TOVU_NOINLINE bool compact_construct(Interpreter& in, const CompactFn& fn, Value* base, const Scope* scope,
                                     const compact::Call& cl, std::int32_t dst) {
    const CallSiteCache& site = cl.expr->site;
    if ((site.kind != kSiteForm && site.kind != kSiteVariant) || site.epoch != in.names_epoch ||
        cl.arg_op != compact::kArgNone || profile_settings().enabled)
        return false;
    if (cl.callee_slot >= 0 && !base[cl.callee_slot].is_absent()) return false;
    if (scope_may_hide(in, *scope) && scope->find(cl.name)) return false;
    const std::int32_t* from = fn.args.data() + cl.first_arg;
    for (std::uint32_t i = 0; i < cl.argc; ++i)
        if (from[i] >= 0 && from[i] < fn.named && base[from[i]].is_absent()) return false;
    const auto operand = [&](std::int32_t x) -> Value {
        if (x < 0) return fn.consts[~x];
        if (x >= fn.named) return std::move(base[x]);
        return base[x];
    };
    if (site.kind == kSiteForm) {
        const auto* names = static_cast<const FormNames*>(site.target);
        if (names->fields.size() != cl.argc) return false;
        Value& to = base[dst];
        if (to.kind() == Value::Struct && to.struct_ptr().use_count() == 1 &&
            to.as_struct().size() == cl.argc && form_operands_spare(from, cl.argc, dst)) {
            // `bind a = Body(a.x + dx, ...)`: the record the slot holds alone
            // is the one the slot gets, so it is changed where it is (no one
            // else sees it) instead of made anew and the old one dropped.
            auto& s = const_cast<StructValue&>(to.as_struct());
            fill_form_record(s, names, cl.argc, [&](std::uint32_t i, Value& field) {
                const std::int32_t x = from[i];
                const Value& v = x < 0 ? fn.consts[~x] : base[x];
                if (v.owns_nothing() && field.owns_nothing())
                    std::memcpy(static_cast<void*>(&field), static_cast<const void*>(&v), sizeof(Value));
                else if (x >= fn.named) field = std::move(base[x]);
                else field = v;
            });
            return true;
        }
        // Each operand written straight into its field (a temporary moved).
        to = compact_form_record(names, cl.argc, [&](std::uint32_t i, Value& field) {
            const std::int32_t x = from[i];
            const Value& v = x < 0 ? fn.consts[~x] : base[x];
            if (v.owns_nothing()) std::memcpy(static_cast<void*>(&field), static_cast<const void*>(&v), sizeof(Value));
            else if (x >= fn.named) field = std::move(base[x]);
            else field = v;
        });
        return true;
    }
    const auto& [enum_name, arity] = *static_cast<const std::pair<std::string, std::uint64_t>*>(site.target);
    if (arity != cl.argc) return false;
    std::vector<Value> items;
    items.reserve(cl.argc);
    for (std::uint32_t i = 0; i < cl.argc; ++i) items.push_back(operand(from[i]));
    base[dst] = Value::variant(enum_name, std::string(variant_name_of(cl.name)), std::move(items));
    return true;
}

// A number written over a slot (a temporary or a named slot).
[[gnu::always_inline]] inline void put_number(Value& v, double d) {
    if (v.owns_nothing()) [[likely]]
        v.plain_to_number(d);
    else
        v = Value::number(d);
}

// `st_set(k, st_get(k, d) + n)` (or `- n`) of a text key whose kept value is
// a number, with `n` a number: the three ops from `pc` (the get's, marked
// store_bump by the compact form) done on the value where the store keeps
// it, with one lookup of the key; the temporaries and the set's value left
// as the three would leave them. False, with nothing done, for anything
// else (a key kept by no value or holding no number, which the get gives
// and the operator adds to as they would; a name that means something else
// now; ops changed since), which then run one by one.
TOVU_NOINLINE bool compact_store_bump(Interpreter& in, const CompactFn& fn, Value* base, const Scope* scope,
                                      const compact::Call& get, const compact::Op* pc) {
    const compact::Op& arith = pc[1];
    const compact::Op& set_op = pc[2];
    if (set_op.code != compact::Code::kCall) return false;
    const bool sub = arith.code == compact::Code::kSub || arith.code == compact::Code::kSubK;
    if (!sub && arith.code != compact::Code::kAdd && arith.code != compact::Code::kAddK) return false;
    const compact::Call& set = *compact::call_at(set_op);
    const BuiltinLibrary* lib = installed_builtin_library();
    const StoreAccess* st = lib ? lib->store : nullptr;
    if (!st || get.expr->site.id != st->family || set.expr->site.id != st->family) return false;
    const Value& key = operand_at(base, fn.consts.data(), fn.args[get.first_arg]);
    const Value& by = operand_at(base, fn.consts.data(), arith.c);
    // (The names were read as st_get and st_set when the ops were made.)
    if (!key.is_str() || !by.is_number() || !core_site_holds(in, get, base, scope, kSiteFamily) ||
        !core_site_holds(in, set, base, scope, kSiteFamily))
        return false;
    const Value* kept = st->find(in, key.as_str());
    if (!kept || !kept->is_number()) return false;
    if (set.drops >= 0) drop_copied_slot(fn, set, base);
    const double was = kept->as_number();
    const double now = sub ? was - by.as_number() : was + by.as_number();
    const_cast<Value*>(kept)->plain_to_number(now);
    put_number(base[pc->a], was);
    put_number(base[arith.a], now);
    base[set_op.a] = Value::unit();
    return true;
}

// A truth value written over a slot.
[[gnu::always_inline]] inline void put_bool(Value& v, bool b) {
    if (v.owns_nothing()) [[likely]]
        new (&v) Value(Value::boolean(b));
    else
        v = Value::boolean(b);
}

// `list_push` (push) or `list_set` at `index` done on the list itself; a
// set past the end changes nothing.
[[gnu::always_inline]] inline void change_list_in_place(Value& list, bool push, std::uint64_t index, Value&& item) {
    if (push) {
        auto& items = list_make_mut(list.as_list());
        // A list grown one item at a time in a loop grows as the built-in
        // grows it.
        if (pushed_list_grows_ahead(items)) grow_pushed_list(items);
        items.push_back(std::move(item));
    } else if (index < list.as_list().size()) {
        list_make_mut(list.as_list())[index] = std::move(item);
    }
}

// The slots a match arm binds, copied before its pattern binds them (the
// arm's end puts them back).
[[gnu::always_inline]] inline void save_arm_slots(const compact::Arm& m, Value* base) {
    const std::int32_t* w = m.arm->writes.data();
    for (std::uint32_t k = 0; k < m.saves; ++k) base[m.first_save + static_cast<std::int32_t>(k)] = base[w[k]];
}

// An arm's pattern tested as the tree walker tests it, its names bound to
// their slots; false when the pattern does not fit.
TOVU_NOINLINE bool match_arm_general(const compact::Arm& m, const Value& v, Value* base) {
    auto b = value_pattern_test(m.arm->pattern, v);
    if (!b) return false;
    save_arm_slots(m, base);
    for (auto& [name, value] : *b)
        for (const auto& [n, slot] : m.arm->pattern_slots)
            if (n == name) {
                base[slot] = std::move(value);
                break;
            }
    return true;
}

enum ArmTest { kArmFits, kArmFails, kArmStopped };

// Whether a variant has an arm's variant name and payload size (the arm's
// variant pattern then fits it: its parts are `_` or names).
[[gnu::always_inline]] inline bool variant_arm_fits(const compact::Arm& m, const VariantValue& var) {
    const auto bytes = static_cast<std::size_t>(reinterpret_cast<const char*>(std::to_address(var.payload.end())) -
                                                reinterpret_cast<const char*>(var.payload.data()));
    return bytes == m.payload_bytes && m.variant_words.same(var.variant, m.variant_name);
}

// An arm that lends its variant's parts, on a variant: the parts shown in
// their slots.
[[gnu::always_inline]] inline void lend_arm_parts(const CompactFn& fn, const compact::Arm& m, const VariantValue& var,
                                                  Value* base) {
    for (const compact::ArmPart *p = fn.arm_parts.data() + m.first_part, *end = p + m.parts; p != end; ++p)
        lend_value(base + p->slot, var.payload[p->index]);
}

// A match arm's test (kMatch): the subject is operand a, the arm b. A
// named subject that holds nothing is read by name once, by the first arm
// (a failure of that read is left in `stop`).
TOVU_NOINLINE ArmTest compact_match(Interpreter& in, const CompactFn& fn, Value* base, Scope* scope,
                                    const compact::Op& op, EvalResult& stop) {
    const compact::Arm& m = fn.arms[static_cast<std::size_t>(op.b)];
    const Value* v = &operand_at(base, fn.consts.data(), op.a);
    if (v->is_absent()) [[unlikely]] {
        if (m.first) {
            stop = resolve_name(in, fn.layout->names[static_cast<std::size_t>(op.a)], *scope);
            if (!stop) return kArmStopped;
            base[m.alt] = stop.take();
        }
        v = &base[m.alt];
    }
    if (m.variant && v->kind() == Value::Variant) [[likely]] {
        const VariantValue& var = v->as_variant();
        if (!variant_arm_fits(m, var)) return kArmFails;
        if (m.lend) {
            // The subject outlives the frame's use of its parts.
            lend_arm_parts(fn, m, var, base);
            return kArmFits;
        }
        save_arm_slots(m, base);
        for (const compact::ArmPart *p = fn.arm_parts.data() + m.first_part, *end = p + m.parts; p != end; ++p)
            base[p->slot] = var.payload[p->index];
        return kArmFits;
    }
    if (m.text) {
        // A text pattern fits a text of its characters only, and binds nothing.
        if (!v->is_str() || !m.variant_words.same(v->as_str(), m.variant_name)) return kArmFails;
        save_arm_slots(m, base);
        return kArmFits;
    }
    if (m.bind_slot != -2) {
        // `_` or a name: fits every value, as the general test has it.
        save_arm_slots(m, base);
        if (m.bind_slot >= 0) base[m.bind_slot] = *v;
        return kArmFits;
    }
    if (m.arm->pattern.kind() == lang::Pattern::Number) {
        // `0 =>`: an equal number (within the tolerance of ==), binding
        // nothing, as the general test has it (a helper's `match i { 0 =>
        // p.a, 1 => p.b, ... }` tests a number at each call).
        const double k = std::get<lang::NumberPat>(m.arm->pattern.node).value;
        if (!v->is_number() || !(std::fabs(v->as_number() - k) < kNumberEqTolerance)) return kArmFails;
        save_arm_slots(m, base);
        return kArmFits;
    }
    return match_arm_general(m, *v, base) ? kArmFits : kArmFails;
}

// An index the machine does not read itself, as the tree walker reads it:
// the target (by name when its slot holds nothing), the index, then
// value_index with its errors.
TOVU_NOINLINE EvalResult compact_index_slow(Interpreter& in, const CompactFn& fn, Value* base, Scope* scope,
                                            const compact::Index& ix) {
    // A bound target is read where it is: a text is not copied, and only
    // the bound value keeps the text's position cache (a scan from the
    // start stays linear).
    EvalResult target(Value::unit());
    const Value* t = &base[ix.target];
    if (t->is_absent()) {
        target = operand_value(in, fn, base, scope, ix.target);
        if (!target) return target;
        t = &target.value();
    }
    EvalResult index = operand_value(in, fn, base, scope, ix.left);
    if (!index) return index;
    if (ix.arith) {
        auto r = operand_value(in, fn, base, scope, ix.right);
        if (!r) return r;
        if (index.value().is_number() && r.value().is_number())
            index.value() = number_value(ix.op, index.value().as_number(), r.value().as_number());
        else
            index = eval_binop_slow(ix.op, index, r);
        if (!index) return index;
    }
    return value_index(*t, index.value());
}

// `t[i]` of a text at a number index within it: its character written
// over `dst` (a text there keeps its room), as value_index gives it; false,
// with nothing done, for anything else (the general read, with its error).
TOVU_NOINLINE bool text_item_into(const compact::Index& ix, const Value& t, const Value* base, const Value* consts,
                                  Value& dst) {
    double d = 0;
    std::string_view c;
    if (!index_number(ix, base, consts, d) || !t.text_char_at(number_to_index(d), c)) return false;
    if (dst.is_str()) dst.as_str().assign(c);
    else dst = Value::str(std::string(c));
    return true;
}

// A field value copied over `dst` where either owns something (out of
// line: the scan below stays a leaf that saves no registers).
TOVU_NOINLINE void field_copy_into(const Value& v, Value& dst) { dst = v; }

// Whether a field's name is the read's: the size, then a word or two
// against the read's own (Method::words), settle most names at once (`x`,
// `vx`, `pieces` beside `source`).
[[gnu::always_inline]] inline bool field_name_is(const std::string& name, const compact::Method& m) {
    return m.words.same(name, m.name);
}

// The record's first field of the read's name, null when there is none: at
// the index the read found last when the record has the names it found it
// under (every record of one form), else looked for among the names.
[[gnu::always_inline]] inline const Value* field_named(const compact::Method& m, const StructValue& s) {
    std::atomic_ref<std::uint64_t> seen(m.seen);
    const auto names_word = reinterpret_cast<std::uint64_t>(s.names);
    const std::uint64_t last = seen.load(std::memory_order_relaxed);
    if (((last ^ names_word) << 16) == 0) return &s.value(last >> 48);
    const std::string* names = s.names->fields.data();
    const std::uint32_t n = s.count;
    for (std::uint32_t i = 0; i < n; ++i)
        if (field_name_is(names[i], m)) {
            if (i <= 0xFFFF && (names_word >> 48) == 0)
                seen.store(names_word | (std::uint64_t{i} << 48), std::memory_order_relaxed);
            return &s.value(i);
        }
    return nullptr;
}

// A field read `recv.name` of a slot (named, or a temporary) holding a record, written over
// `dst` as the general method reads it (the first field of the name), with
// no result in between; false, with nothing done, when the slot holds no
// record or the record no such field (the general method then reads it,
// with its error).
TOVU_NOINLINE bool compact_field_into(const compact::Method& m, const Value& recv, Value& dst) {
    if (recv.kind() != Value::Struct) return false;
    const Value* v = field_named(m, recv.as_struct());
    if (!v) return false;
    // Read before `dst` is written: it may be the slot that holds the record.
    if (v->is_number() && dst.owns_nothing()) dst.plain_to_number(v->as_number());
    else field_copy_into(*v, dst);
    return true;
}

// The field a kJumpField at `pc` tests, where its record lies (a named
// slot's, or an item's in its list: the group's read is a plain kIndex);
// null when the ops must read it.
TOVU_NOINLINE const Value* field_test_in_place(const CompactFn& fn, const Value* base, const compact::Op* pc) {
    const compact::Method& m = fn.methods[static_cast<std::size_t>(pc[1 + pc->c].b)];
    const Value* recv = pc->c ? read_item_in_place(fn, base, pc[1]) : &base[m.receiver];
    if (!recv || recv->kind() != Value::Struct) return nullptr;
    return field_named(m, recv->as_struct());
}

// Where a field read a call defers (Call::field_args) finds its field in
// place: a record's first field of the name; null when it must be read the
// general way.
[[gnu::always_inline]] inline const Value* field_in_place(const compact::Method& m, const Value& recv) {
    if (recv.kind() != Value::Struct) return nullptr;
    return field_named(m, recv.as_struct());
}

// `len(r.name)` in the compact form, on compact_len's terms: the field is
// counted where the record holds it, with no copy into the argument's
// temporary (a list's count taken and let go, a long text's room). False,
// with nothing done, for anything else (a missing field, a receiver that
// is no record, a field that is neither list nor text): the call then
// reads the field into its temporary and runs as it is, with its error.
TOVU_NOINLINE bool field_len(const Interpreter& in, const CompactFn& fn, const Value* base, const Scope* scope,
                             const compact::Call& cl, double& out) {
    if (cl.field_args != 1 || cl.item_args || !core_len_call(in, cl, base, scope)) return false;
    const compact::Method& m = fn.methods[cl.first_field];
    const Value* v = field_in_place(m, base[m.receiver]);
    return v && length_of(*v, out);
}

EvalResult compact_method(Interpreter& in, const CompactFn& fn, Value* base, Scope* scope, const compact::Method& m);

// Where an item read a call defers (Call::item_args) finds its item in
// place: a list's item at a whole number within it; null when it must be
// read as kIndex reads it.
[[gnu::always_inline]] inline const Value* item_in_place(const compact::Index& ix, const Value* base,
                                                         const Value* consts) {
    return item_of(ix, base[ix.target], base, consts);
}

// The field and item reads call `cl` defers, each written into its
// argument's temporary as kMethod and kIndex write it, in order, but those
// of `found` (shown in place by the call); false with the failed read's
// stop.
TOVU_NOINLINE bool read_field_args(Interpreter& in, const CompactFn& fn, Value* base, Scope* scope,
                                   const compact::Call& cl, std::uint8_t found, EvalResult& stop) {
    const std::int32_t* args = fn.args.data() + cl.first_arg;
    std::uint32_t k = cl.first_field;
    std::uint32_t j = cl.first_item;
    for (std::uint32_t i = 0; i < cl.argc && i < 8; ++i) {
        Value& dst = base[args[i]];
        if (cl.item_args >> i & 1) {
            const compact::Index& ix = fn.indexes[j++];
            if (found >> i & 1) continue;
            if (const Value* item = item_in_place(ix, base, fn.consts.data())) {
                dst = *item;
                continue;
            }
            const Value& t = base[ix.target];
            if (t.is_str() && text_item_into(ix, t, base, fn.consts.data(), dst)) continue;
            EvalResult r = compact_index_slow(in, fn, base, scope, ix);
            if (!r) {
                stop = std::move(r);
                return false;
            }
            dst = std::move(r.value());
            continue;
        }
        if (!(cl.field_args >> i & 1)) continue;
        const compact::Method& m = fn.methods[k++];
        if (found >> i & 1) continue;
        if (compact_field_into(m, base[m.receiver], dst)) continue;
        EvalResult r = compact_method(in, fn, base, scope, m);
        if (!r) {
            stop = std::move(r);
            return false;
        }
        dst = std::move(r.value());
    }
    return true;
}

// Which of the fields and items call `cl` defers its callee is handed
// where they lie (`at` their places): every one the record or list in its
// slot holds. The rest
// are read into their temporaries, in order; false with a failed read's
// stop.
TOVU_NOINLINE bool place_field_args(Interpreter& in, const CompactFn& fn, Value* base, Scope* scope,
                                    const compact::Call& cl, const Value** at, std::uint8_t& found,
                                    EvalResult& stop) {
    found = 0;
    std::uint32_t k = cl.first_field;
    std::uint32_t j = cl.first_item;
    for (std::uint32_t i = 0; i < cl.argc && i < 8; ++i) {
        if (cl.item_args >> i & 1) {
            if ((at[i] = item_in_place(fn.indexes[j++], base, fn.consts.data())))
                found = static_cast<std::uint8_t>(found | 1u << i);
            continue;
        }
        if (!(cl.field_args >> i & 1)) continue;
        const compact::Method& m = fn.methods[k++];
        if ((at[i] = field_in_place(m, base[m.receiver]))) found = static_cast<std::uint8_t>(found | 1u << i);
    }
    return found == (cl.field_args | cl.item_args) || read_field_args(in, fn, base, scope, cl, found, stop);
}

// The arguments of call `cl` placed in the callee's slots, as the call
// places them, but those of `found`, fields of forms the caller's slots hold
// (`at` their places), which stay as they are until the callee ends: each
// lent to a parameter the callee lends, else copied. True when any is lent.
TOVU_NOINLINE bool place_args_with_fields(const CompactFn& fn, const compact::Call& cl, Value* base,
                                          const CompactFn& callee, Value* callee_base, const Value* const* at,
                                          std::uint8_t found) {
    bool lent = false;
    const std::int32_t* args = fn.args.data() + cl.first_arg;
    for (std::uint32_t i = 0; i < cl.argc; ++i) {
        const std::int32_t a = args[i];
        const std::int32_t p = callee.params[i];
        Value* slot = callee_base + p;
        const bool lends = p < 64 && (callee.lent_params >> p & 1);
        if (i < 8 && (found >> i & 1)) {
            if (!at[i]->is_number() && lends) {
                lend_value(slot, *at[i]);
                lent = true;
            } else {
                new (slot) Value(*at[i]);
            }
            continue;
        }
        const Value& from = operand_at(base, fn.consts.data(), a);
        if (!from.is_number() && lends) {
            lend_value(slot, from);
            lent = true;
        } else if (a >= fn.named) {
            move_into(slot, base[a]);
        } else if ((cl.moves >> i & 1) && !lent_slot(fn, a)) {
            move_into(slot, base[a]);
        } else {
            new (slot) Value(from);
        }
    }
    return lent;
}

// A method call as eval_method makes it (see compact::Method).
TOVU_NOINLINE EvalResult compact_method(Interpreter& in, const CompactFn& fn, Value* base, Scope* scope,
                                        const compact::Method& m) {
    const std::int32_t* from = fn.args.data() + m.first_arg;
    if (m.argc == 0 && m.in_place && base[m.receiver].kind() == Value::Struct) {
        // A field read, as the general method finds it (a missing field
        // takes that path and its error).
        for (const auto& [name, v] : base[m.receiver].as_struct().fields())
            if (same_text(name, m.name)) return v;
    }
    ArgList list;
    std::vector<Value>& args = *list;
    EvalResult stop(Value::unit());
    if (m.in_place && !base[m.receiver].is_absent()) {
        for (std::uint32_t i = 0; i < m.argc; ++i)
            if (!take_operand(in, fn, base, scope, from[i], args, stop)) return stop;
        if (m.takes && base[m.receiver].is_list() && !lent_slot(fn, m.receiver)) {
            Value list = std::move(base[m.receiver]);
            base[m.receiver] = Value();
            change_list_in_place(list, true, 0, std::move(args[0]));
            return list;
        }
        const Value& recv = base[m.receiver];
        return value_method(recv, m.id, m.name, args);
    }
    if (m.receiver < 0) {
        // A constant receiver (a number, text, truth value or unit) is
        // asked where it is, once the arguments are worked out.
        for (std::uint32_t i = 0; i < m.argc; ++i)
            if (!take_operand(in, fn, base, scope, from[i], args, stop)) return stop;
        const Value& recv = fn.consts[~m.receiver];
        return value_method(recv, m.id, m.name, args);
    }
    if (m.receiver >= fn.named) {
        // A temporary (worked out before the arguments) is read once, here,
        // where it is, and asked for the method by its looked-up name; Ok and
        // Err take the general way (they give their inner value).
        for (std::uint32_t i = 0; i < m.argc; ++i)
            if (!take_operand(in, fn, base, scope, from[i], args, stop)) return stop;
        Value& recv = base[m.receiver];
        if (recv.kind() == Value::Ok || recv.kind() == Value::Err) return value_get_field(std::move(recv), m.name, args);
        EvalResult r = value_method(recv, m.id, m.name, args);
        recv = Value();
        return r;
    }
    auto recv = operand_value(in, fn, base, scope, m.receiver);
    if (!recv) return recv;
    for (std::uint32_t i = 0; i < m.argc; ++i)
        if (!take_operand(in, fn, base, scope, from[i], args, stop)) return stop;
    return value_get_field(recv.take(), m.name, args);
}

// A list literal of the machine's operands, in order (a named slot that
// holds nothing read by name in its place).
TOVU_NOINLINE EvalResult compact_array(Interpreter& in, const CompactFn& fn, Value* base, Scope* scope,
                                       std::int32_t first, std::int32_t count) {
    // Held from the start: a failed operand drops it.
    ListRef list = ListRef::adopt(spare_list(static_cast<std::size_t>(count)));
    std::vector<Value>& items = list_make_mut(list);
    const std::int32_t* from = fn.args.data() + first;
    EvalResult stop(Value::unit());
    for (std::int32_t i = 0; i < count; ++i)
        if (!take_operand(in, fn, base, scope, from[i], items, stop)) return stop;
    return Value::list(std::move(list));
}

// kRange: `a..b` of operands `start` and `end`, both read (a name that is
// not bound fails there) before either is made a number, as eval_range
// reads them.
TOVU_NOINLINE EvalResult compact_range(Interpreter& in, const CompactFn& fn, Value* base, Scope* scope,
                                       std::int32_t start, std::int32_t end) {
    std::vector<Value> ends;
    ends.reserve(2);
    EvalResult stop(Value::unit());
    if (!take_operand(in, fn, base, scope, start, ends, stop) || !take_operand(in, fn, base, scope, end, ends, stop))
        return stop;
    auto lo = value_as_number(ends[0]);
    if (!lo) return lo.pass<Value>();
    auto hi = value_as_number(ends[1]);
    if (!hi) return hi.pass<Value>();
    return range_list(number_to_range(lo.value()), number_to_range(hi.value()));
}

// kCallValue: the `count` arguments from args[first], then the callee
// after them, taken in that order; then the callee's value called as the
// tree walker calls a computed callee.
TOVU_NOINLINE EvalResult compact_call_value(Interpreter& in, const CompactFn& fn, Value* base, Scope* scope,
                                            std::int32_t first, std::int32_t count) {
    const std::int32_t* from = fn.args.data() + first;
    std::vector<Value> args;
    args.reserve(static_cast<std::size_t>(count) + 1);
    EvalResult stop(Value::unit());
    for (std::int32_t i = 0; i <= count; ++i)
        if (!take_operand(in, fn, base, scope, from[i], args, stop)) return stop;
    const Value callee = std::move(args.back());
    args.pop_back();
    return call_value(in, callee, std::move(args));
}

// kCallPath: the `count` arguments from args[first], then the function
// named by the path after them called as call_by_path calls it.
TOVU_NOINLINE EvalResult compact_call_path(Interpreter& in, const CompactFn& fn, Value* base, Scope* scope,
                                           std::int32_t first, std::int32_t count) {
    const std::int32_t* from = fn.args.data() + first;
    std::vector<Value> args;
    args.reserve(static_cast<std::size_t>(count));
    EvalResult stop(Value::unit());
    for (std::int32_t i = 0; i < count; ++i)
        if (!take_operand(in, fn, base, scope, from[i], args, stop)) return stop;
    return call_builtin_profiled(in, fn.paths[static_cast<std::size_t>(from[count])], args);
}

// The same when no operand is a named slot that holds nothing (nothing is
// read by name, so nothing can fail): the list is built and written to
// `dst` with no result in between. False, with nothing done, otherwise.
TOVU_NOINLINE bool compact_array_into(const CompactFn& fn, Value* base, std::int32_t first, std::int32_t count,
                                      Value& dst) {
    const std::int32_t* from = fn.args.data() + first;
    for (std::int32_t i = 0; i < count; ++i)
        if (from[i] >= 0 && from[i] < fn.named && base[from[i]].is_absent()) return false;
    ListRef list = ListRef::adopt(spare_list(static_cast<std::size_t>(count)));
    std::vector<Value>& items = list_make_mut(list);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t x = from[i];
        if (x < 0) items.emplace_back(fn.consts[~x]);
        else if (x >= fn.named) move_into(&items.emplace_back(), base[x]);
        else items.emplace_back(base[x]);
    }
    put_value(dst, Value::list(std::move(list)));
    return true;
}

// The tree walker's conditions for changing a list statement's slot in
// place, before anything runs: the name is no local and no user function,
// and the slot holds a list.
[[gnu::always_inline]] inline bool list_stmt_fits(Interpreter& in, const compact::ListStmt& ls, const Value* base,
                                                   std::int32_t named) {
    // A name the frame binds only later (`bind xs = list_push(xs, limit)`
    // before the function's own `bind limit = ...`) is the top-level
    // binding of that name until then, which the call reads by name.
    auto unbound = [&](std::int32_t x) { return x >= 0 && x < named && base[x].is_absent(); };
    if (unbound(ls.item) || (!ls.push && unbound(ls.index))) [[unlikely]]
        return false;
    // The list method's push has no name a function could take.
    if (!ls.callee) return base[ls.slot].is_list();
    if (ls.callee->slot >= 0 && !base[ls.callee->slot].is_absent()) return false;
    if (ls.epoch != in.names_epoch) {
        ls.user = user_function_at(in, ls.call->site, ls.callee->name) != nullptr;
        ls.epoch = in.names_epoch;
    }
    return !ls.user && base[ls.slot].is_list();
}

// Whether every call on the way from a row taken out of its list to the
// statement that puts it back means its built-in (compact::PutBackGuard):
// no local or binding of the scope has the name, and no user function or
// global function (both change only with the names epoch, which nothing on
// the way can change). A function of the program may be a call on the way
// that is handed no part of the list, while the program cannot load a
// script. The profiler's wrappers are calls of their own.
TOVU_NOINLINE bool put_back_guards_hold(Interpreter& in, const CompactFn& fn, std::uint32_t first,
                                        std::uint32_t count, const Value* base, const Scope* scope) {
    if (profiling_on()) return false;
    for (std::uint32_t k = 0; k < count; ++k) {
        const compact::PutBackGuard& g = fn.put_back_guards[first + k];
        if (g.callee->slot >= 0 && !base[g.callee->slot].is_absent()) return false;
        if (scope->has_bindings() && scope->find(g.callee->name)) return false;
        if (g.epoch != in.names_epoch) {
            const auto global = in.globals.find(g.callee->name);
            g.user = user_function_at(in, g.call->site, g.callee->name) != nullptr ||
                     (global != in.globals.end() && global->second.kind() == Value::Fn);
            g.epoch = in.names_epoch;
        }
        if (g.user) {
            if (g.sees_list || in.may_load_scripts) return false;
            continue;
        }
        if (g.constructor) {
            const CallSiteCache& site = g.call->site;
            if ((site.kind != kSiteForm && site.kind != kSiteVariant) || site.epoch != in.names_epoch) return false;
        }
    }
    return true;
}

// An item read that may leave its list (compact::Index::take), at `i` in
// bounds: moved out to `dst` when the list is only the slot's, the frame
// owns it, and any put back's calls mean their built-ins. False, with
// nothing done, otherwise.
TOVU_NOINLINE bool take_item(Interpreter& in, const CompactFn& fn, const compact::Index& ix, std::uint64_t i,
                             Value* base, const Scope* scope, Value& dst) {
    Value& t = base[ix.target];
    if (!t.as_list().unique() || ((fn.lent_params | fn.lent_parts) >> ix.target & 1)) return false;
    if (ix.guards != 0 && !put_back_guards_hold(in, fn, ix.first_guard, ix.guards, base, scope)) return false;
    // Held apart first: the list may be the slot written.
    Value item = std::move(list_make_mut(t.as_list())[i]);
    dst = std::move(item);
    return true;
}

// A kFilledList's list: n copies of the value into the slot, where the
// count is a whole number list_iota takes as it is and the names mean
// their built-ins; false, with nothing done, where the statement must run
// as written.
TOVU_NOINLINE bool fill_list(Interpreter& in, const CompactFn& fn, const compact::FilledList& f, std::int32_t slot,
                             Value* base, const Scope* scope) {
    const Value& n = operand_at(base, fn.consts.data(), f.count);
    if (!n.is_number() || ((fn.lent_params | fn.lent_parts) >> slot & 1)) return false;
    const double k = n.as_number();
    if (!(k >= 0 && k <= 4096) || std::floor(k) != k ||
        !put_back_guards_hold(in, fn, f.first_guard, f.guards, base, scope))
        return false;
    const Value& v = operand_at(base, fn.consts.data(), f.value);
    std::vector<Value> items;
    items.reserve(static_cast<std::size_t>(k));
    for (std::size_t i = 0; i < static_cast<std::size_t>(k); ++i) items.push_back(clone_value(v));
    base[slot] = Value::list(std::move(items));
    return true;
}

// A kPopLast's pop: the slot's list without its last item, in place when
// the slot holds it alone (and the frame owns it), else a list of the
// other items; false, with nothing done, where the statement must run as
// written.
TOVU_NOINLINE bool pop_last_item(Interpreter& in, const CompactFn& fn, const compact::PopLast& p, std::int32_t slot,
                                 Value* base, const Scope* scope) {
    Value& v = base[slot];
    if (!v.is_list() || ((fn.lent_params | fn.lent_parts) >> slot & 1) ||
        !put_back_guards_hold(in, fn, p.first_guard, p.guards, base, scope))
        return false;
    ListRef& list = v.as_list();
    if (list.unique()) {
        auto& items = list_make_mut(list);
        if (!items.empty()) items.pop_back();
        return true;
    }
    const auto& items = list.items();
    std::vector<Value> rest;
    rest.reserve(items.empty() ? 0 : items.size() - 1);
    for (std::size_t i = 0; i + 1 < items.size(); ++i) rest.push_back(clone_value(items[i]));
    v = Value::list(std::move(rest));
    return true;
}

// The change itself, once the operands are worked out: kArmFits when done,
// kArmFails when the slot holds no list any more (the statement then runs
// as a call), kArmStopped with the index's error in `stop`.
TOVU_NOINLINE ArmTest compact_list_op(const CompactFn& fn, const compact::ListStmt& ls, Value* base,
                                      EvalResult& stop) {
    const Value* consts = fn.consts.data();
    std::uint64_t index = 0;
    if (!ls.push) {
        const Value& iv = operand_at(base, consts, ls.index);
        if (iv.is_number()) {
            index = item_index(iv.as_number());
        } else {
            auto n = value_as_number(iv);
            if (!n) {
                stop = n.pass<Value>();
                return kArmStopped;
            }
            index = item_index(n.value());
        }
    }
    Value& cur = base[ls.slot];
    if (!cur.is_list()) return kArmFails;
    if (ls.push) {
        // An item that owns nothing pushed onto a list only the slot
        // holds, with room left: its bits written at the end.
        const Value& plain = operand_at(base, consts, ls.item);
        auto& list = cur.as_list();
        if (plain_item(plain) && list.unique() && list.items().size() < list.items().capacity()) [[likely]] {
            lend_value(&list_make_mut(list).emplace_back(), plain);
            return kArmFits;
        }
    }
    Value item = ls.item >= fn.named || (ls.moves_item && !lent_slot(fn, ls.item)) ? std::move(base[ls.item])
                                                                                  : operand_at(base, consts, ls.item);
    change_list_in_place(cur, ls.push, index, std::move(item));
    return kArmFits;
}

// kForInit: what a `for` loop walks, as eval_for walks it (see
// compact::For for the four slots from `s`): a list's items, the rounds a
// number or a range counts, a text's characters as a list of them; false
// with the error in `stop` for any other value. The slots the body binds
// are then saved.
TOVU_NOINLINE bool start_for(const compact::For& fo, Value* base, EvalResult& stop) {
    Value* s = base + fo.state;
    double from = 0, rounds = 0;
    if (fo.range) {
        auto a = value_as_number(s[0]);
        if (!a) return (stop = a.pass<Value>()), false;
        auto b = value_as_number(s[2]);
        if (!b) return (stop = b.pass<Value>()), false;
        const std::int64_t lo = number_to_range(a.value()), hi = number_to_range(b.value());
        from = static_cast<double>(lo);
        rounds = range_rounds(lo, hi);
        s[0] = Value::unit();
    } else {
        switch (s[0].kind()) {
            case Value::List: rounds = static_cast<double>(s[0].as_list().size()); break;
            case Value::Number:
                rounds = static_cast<double>(std::max<std::int64_t>(number_to_range(s[0].as_number()), 0));
                s[0] = Value::unit();
                break;
            case Value::Str: {
                std::vector<Value> chars = text_characters(s[0].as_str());
                rounds = static_cast<double>(chars.size());
                s[0] = Value::list(std::move(chars));
                break;
            }
            default: return (stop = Flow::runtime("cannot iterate over " + value_debug(s[0]))), false;
        }
    }
    s[1] = Value::number(0.0);
    s[2] = Value::number(rounds);
    s[3] = Value::number(from);
    const std::int32_t* w = fo.loop->writes.data();
    for (std::uint32_t k = 0; k < fo.saves; ++k) base[fo.first_save + static_cast<std::int32_t>(k)] = base[w[k]];
    return true;
}

// kForRound: the slots a round's binds wrote put back as they were before
// the loop, the saved values kept for the next round.
TOVU_NOINLINE void restore_for_slots(const compact::For& fo, Value* base) {
    const std::int32_t* w = fo.loop->writes.data();
    for (std::uint32_t k = 0; k < fo.saves; ++k)
        if (static_cast<std::int32_t>(k) != fo.loop_save) base[w[k]] = base[fo.first_save + static_cast<std::int32_t>(k)];
}

// kForEnd: what the loop held let go of (the slots are as before it), so a
// list walked or saved is its slot's alone again.
TOVU_NOINLINE void end_for(const compact::For& fo, Value* base) {
    // The loop's name, which the rounds left bound to the last item.
    if (fo.loop_save >= 0) base[fo.loop->slot] = std::move(base[fo.first_save + fo.loop_save]);
    for (std::uint32_t k = 0; k < fo.saves; ++k) base[fo.first_save + static_cast<std::int32_t>(k)] = Value();
    base[fo.state] = Value();
}

// The slots a match arm bound put back once its body has run (kUnmatch);
// arm-local ones, which nothing saved, left empty again. Out of line, as
// the test and binding of the parts in compact_match: the machine's loop
// keeps its registers and layout for the other operations.
TOVU_NOINLINE void restore_arm_slots(const compact::Arm& m, Value* base) {
    const std::int32_t* w = m.arm->writes.data();
    if (m.drops) {
        for (std::size_t k = 0; k < m.arm->writes.size(); ++k) base[w[k]] = Value::absent();
        return;
    }
    for (std::uint32_t k = 0; k < m.saves; ++k) {
        Value& saved = base[m.first_save + static_cast<std::int32_t>(k)];
        base[w[k]] = std::move(saved);
        saved = Value::absent();
    }
}

// The trace names and call depth of a run's frames are written to the
// interpreter only where something may read them (an error, a call the
// machine does not run itself, a slow path): the names of frames
// `named + 1 .. depth` are pushed here, from their return records (the
// last `depth` below `rtop`), and the depth is made exact.
[[gnu::cold]] TOVU_NOINLINE void sync_compact_frames(Interpreter& in, CompactReturn* rtop, std::size_t depth,
                                                     std::size_t& named, std::uint32_t first_depth) {
    in.call_depth = first_depth + static_cast<std::uint32_t>(depth);
    for (std::size_t level = named + 1; level <= depth; ++level) {
        CompactReturn& r = rtop[static_cast<std::ptrdiff_t>(level) - static_cast<std::ptrdiff_t>(depth) - 1];
        in.call_stack.emplace_back(r.flags & kFrameClosure ? std::string_view("<closure>")
                                                           : compact::call_at(r.next[-1])->name);
        // Its return pops the name (the return tests no count of its own).
        r.flags |= kFrameNamed;
    }
    named = depth;
}

// kItemArith at `pc`: the value written and the op after the group, or
// null when the ops must run (see compact::kItemArith). The temporaries
// the ops would write are left as they are: one that holds a list or a
// form takes the ops' way, which lets go of it.
TOVU_NOINLINE const compact::Op* item_arith_into(const CompactFn& fn, Value* base, const compact::Op* pc) {
    const std::int32_t mode = pc->a;
    const compact::Op& read = pc[mode == 2 ? 2 : 1];
    const compact::Op& ar = mode >= 3 ? pc[4] : (&read)[1];
    const Value* item = mode >= 3 ? item_in_place(fn, base, read) : read_item_in_place(fn, base, read);
    if (!item || !item->is_number() || !base[read.a].owns_nothing() || (mode == 2 && !base[pc[1].a].owns_nothing()))
        return nullptr;
    const bool left = mode == 0 || mode == 3;
    const Value& other = operand_at(base, fn.consts.data(), left ? ar.c : mode == 2 ? pc[1].b : ar.b);
    if (!other.is_number()) return nullptr;
    const double x = item->as_number(), y = other.as_number();
    put_number(base[ar.a], left ? arith_value(ar.bop, x, y) : arith_value(ar.bop, y, x));
    return &ar + 1;
}

// kItemField at `pc`: the field of the item the kIndex after it reads,
// written over the kMethod's slot after that, where the record lies; false,
// with nothing done, when the ops must run (see compact::kItemField).
TOVU_NOINLINE bool item_field_into(const CompactFn& fn, Value* base, const compact::Op* pc) {
    const compact::Op& read = pc[1];
    const compact::Op& get = pc[2];
    Value& temp = base[read.a];
    if (!temp.owns_nothing()) return false;
    const Value* item = read_item_in_place(fn, base, read);
    if (!item || item->kind() != Value::Struct) return false;
    const Value* v = field_named(fn.methods[static_cast<std::size_t>(get.b)], item->as_struct());
    if (!v) return false;
    Value& dst = base[get.a];
    if (v->is_number() && dst.owns_nothing()) dst.plain_to_number(v->as_number());
    else field_copy_into(*v, dst);
    if (get.a != read.a) temp = Value();
    return true;
}

// kListSetItem at `pc` once its statement fits: the item written and the
// op after the statement, or null when the statement's ops must run.
TOVU_NOINLINE const compact::Op* list_set_item_into(const CompactFn& fn, Value* base, const compact::Op* pc) {
    const compact::ListStmt& ls = fn.list_stmts[static_cast<std::size_t>(pc->b)];
    Value& cur = base[ls.slot];
    const Value& iv = operand_at(base, fn.consts.data(), ls.index_in_place);
    if (!cur.as_list().unique() || !iv.is_number()) return nullptr;
    const Value* item = read_item_in_place(fn, base, pc[ls.item_read]);
    const std::uint64_t i = item_index(iv.as_number() + ls.index_add);
    if (!item || i >= cur.as_list().size()) return nullptr;
    auto& items = list_make_mut(cur.as_list());
    if (plain_item(*item) && plain_item(items[i])) {
        lend_value(&items[i], *item);
    } else {
        // A record or a list shared with its other place (copied out
        // first: it may be the item written over).
        Value copy = *item;
        items[i] = std::move(copy);
    }
    return fn.ops.data() + pc[pc->a].a;
}

// kSwapItems at `pc`: the op after the three statements once the items
// are exchanged, or null (nothing done) when the statements must run.
TOVU_NOINLINE const compact::Op* swap_items_into(Interpreter& in, const CompactFn& fn, Value* base,
                                                 const compact::Op* pc) {
    const compact::Swap& sw = fn.swaps[static_cast<std::size_t>(pc->b)];
    const compact::ListStmt* guards = fn.list_stmts.data() + sw.first;
    if (!list_stmt_fits(in, guards[0], base, fn.named) || !list_stmt_fits(in, guards[1], base, fn.named) ||
        lent_slot(fn, sw.list))
        return nullptr;
    ListRef& list = base[sw.list].as_list();
    if (!list.unique()) return nullptr;
    const double size = static_cast<double>(list.size());
    std::size_t at[2];
    for (int q = 0; q < 2; ++q) {
        const Value& v = operand_at(base, fn.consts.data(), sw.at[q]);
        if (!v.is_number()) return nullptr;
        // A whole number within the list, as the item read takes it (and
        // list_set, which cuts a fraction, names the same item).
        const double x = v.as_number() + sw.add[q];
        if (!(x >= 0 && x < size) || x != static_cast<double>(static_cast<std::size_t>(x))) return nullptr;
        at[q] = static_cast<std::size_t>(x);
    }
    auto& items = list_make_mut(list);
    std::swap(items[at[0]], items[at[1]]);
    // `t` holds the item it read, now at the second place.
    if (!sw.returned) base[sw.item] = items[at[1]];
    return fn.ops.data() + pc->a;
}

// Whether every named slot a call hands over holds a value: one that holds
// nothing is read by name, which the call itself does.
// The items a helper written in place reads where they lie (`trucks[j]`
// of `fits(trucks[j], p)`): each slot holds a list with an item at its
// index, which is a number; otherwise the call runs and reads them itself.
TOVU_NOINLINE bool inline_items_there(const CompactFn& fn, const Value* base, const compact::Call& cl) {
    const compact::InlineItem* it = fn.inline_items.data() + cl.first_inline_item;
    for (std::uint32_t k = 0; k < cl.inline_items; ++k, ++it) {
        const Value& xs = base[it->list];
        const Value& at = operand_at(base, fn.consts.data(), it->index);
        if (!xs.is_list() || !at.is_number() || item_index(at.as_number()) >= xs.as_list().size()) return false;
    }
    return true;
}

[[gnu::always_inline]] inline bool inline_args_bound(const CompactFn& fn, const Value* base, const compact::Call& cl) {
    const std::int32_t* args = fn.args.data() + cl.first_arg;
    for (std::uint32_t i = 0; i < cl.argc; ++i)
        if (args[i] >= 0 && args[i] < fn.named && base[args[i]].is_absent()) return false;
    return cl.inline_items == 0 || inline_items_there(fn, base, cl);
}

// An error in a helper's body written in place of its call (kInlineGuard)
// is traced as in the helper's own frame.
[[gnu::cold]] TOVU_NOINLINE void trace_inlined_helper(Interpreter& in, const CompactFn& fn, const compact::Op* pc,
                                                     EvalResult& stop) {
    if (stop.flow().kind != Flow::Runtime) return;
    const auto at = static_cast<std::int32_t>(pc - fn.ops.data());
    for (const CompactFn::InlineSpan& span : fn.inline_spans)
        if (at >= span.first && at < span.end) {
            in.call_stack.emplace_back(span.name);
            in.save_trace_once();
            in.call_stack.pop_back();
            return;
        }
}

// Runs a compact body whose parameters are already in `base` (slots the
// caller owns, free ones after them up to `limit`), and every compact body
// it calls, to the value of the call. A frame's free slots always start
// after its own (`base + fn->slots`): no pointer of their own is kept.
thread_local std::uint64_t t_compact_runs = 0;

TOVU_NOINLINE EvalResult run_compact(Interpreter& in, const CompactFn* fn, Value* base, Scope* scope,
                                     std::string_view name, Value* limit, bool as_call = true) {
    // In the order of compact::Code.
    static const void* const kLabels[] = {
        &&op_move, &&op_name, &&op_add, &&op_sub, &&op_mul, &&op_bin, &&op_jlt, &&op_jle, &&op_jgt,
        &&op_jge, &&op_jcmp, &&op_junless, &&op_jump, &&op_call, &&op_ret, &&op_cancelled,
        &&op_add_ret, &&op_sub_ret, &&op_match, &&op_unmatch, &&op_index, &&op_array,
        &&op_list_check, &&op_list_op, &&op_method, &&op_add_k, &&op_sub_k, &&op_jlt_k, &&op_jle_k,
        &&op_jgt_k, &&op_jge_k, &&op_loop, &&op_list_fits_op, &&op_closure,
        &&op_cmp, &&op_logic, &&op_loop_lt, &&op_loop_le, &&op_loop_gt, &&op_loop_ge, &&op_index_pair,
        &&op_jtext, &&op_for_init, &&op_for_next, &&op_for_round, &&op_for_end, &&op_jump_item,
        &&op_name_check, &&op_call_global, &&op_jump_absent, &&op_take, &&op_jump_items, &&op_len,
        &&op_index_via, &&op_cmp_logic, &&op_jump_len, &&op_pop_last, &&op_item_arith, &&op_list_set_item,
        &&op_jump_field, &&op_chain, &&op_name_index, &&op_item_field, &&op_list_get, &&op_loop_both,
        &&op_loop_len, &&op_swap_items, &&op_drop_row, &&op_inline_guard, &&op_filled_list, &&op_range,
        &&op_do_save, &&op_do_restore, &&op_call_value, &&op_call_path,
    };
#define TOVU_DISPATCH() goto* kLabels[pc->code]
#define TOVU_SYNC() sync_compact_frames(in, rtop, depth, named, first_depth)
#define TOVU_NEXT()  \
    do {             \
        ++pc;        \
        TOVU_DISPATCH(); \
    } while (0)
    // The first frame is a call's, or the program's entry block (no call
    // of its own).
    if (as_call) {
        ++in.call_depth;
        in.call_stack.emplace_back(name);
        if (in.cancelled() || in.call_depth > kMaxCallDepth || stack_nearly_full()) [[unlikely]] {
            EvalResult r = refused_call(in);
            --in.call_depth;
            return r;
        }
    }
    const Scope* const first_scope = scope;
    const std::uint64_t run = ++t_compact_runs;
    CompactReturn* rtop = t_compact_returns.end;
    Value result;
    // The first frame returns through a record of its own, as every call
    // does: its value goes to `result`, and its end is the slow one.
    if (rtop == t_compact_returns.cap) [[unlikely]] rtop = grow_compact_returns(rtop);
    {
        CompactReturn& r = *rtop++;
        r.fn = fn;
        r.next = nullptr;
        r.base = &result;
        r.scope = scope;
        r.dst = 0;
        r.flags = kFrameFirst;
    }
    std::size_t depth = 0;  // frames this run entered beyond the first
    std::size_t named = 0;  // of those, the ones whose trace name was pushed (the outermost ones)
    // While the run lasts, `in.call_depth` is the first frame's until a sync.
    const std::uint32_t first_depth = in.call_depth;
    const std::size_t depth_room = first_depth >= kMaxCallDepth ? 0 : kMaxCallDepth - first_depth;
    const compact::Op* pc = fn->ops.data();
    EvalResult stop(Value::unit());
    const compact::Call* cl = nullptr;
    const CompactFn* callee = nullptr;
    Scope* callee_scope = nullptr;
    const FnValue* closure = nullptr;
    std::int32_t x = 0;
    Value* to = nullptr;
    double arg_number = 0;
    // The fields a call hands over where they lie (Call::field_args).
    const Value* field_at[8] = {};
    std::uint8_t fields_found = 0;
    TOVU_DISPATCH();

op_move: {
    const Value& v = operand_at(base, fn->consts.data(), pc->b);
    if (v.is_number()) [[likely]] {
        put_number(base[pc->a], v.as_number());
        TOVU_NEXT();
    }
    if (v.is_absent()) [[unlikely]] {
        TOVU_SYNC();
        stop = resolve_name(in, fn->layout->names[pc->b], *scope);
        if (!stop) goto failed;
        base[pc->a] = stop.take();
    } else {
        base[pc->a] = v;
    }
    TOVU_NEXT();
}
op_jump_absent:
    pc = base[pc->a].is_absent() ? fn->ops.data() + pc->c : pc + 1;
    TOVU_DISPATCH();
op_inline_guard:
    // The tests kCall makes before it runs the helper's frame.
    cl = compact::call_at(*pc);
    if (cl->epoch == in.names_epoch && cl->user && cl->user->def == cl->inlined && depth < depth_room &&
        (scope == &g_unused_scope || (scope == first_scope && cl->scope_run == run) || !scope->has_bindings()) &&
        !in.cancelled()) [[likely]] {
        if (!cl->inline_checks) TOVU_NEXT();
        if (inline_args_bound(*fn, base, *cl)) TOVU_NEXT();
    }
    pc = fn->ops.data() + pc->a;
    TOVU_DISPATCH();
op_name_index: {
    const CompactFn::GlobalRead& g = fn->global_reads[static_cast<std::size_t>(pc->b)];
    if (g.epoch == in.names_epoch && g.value.is_list() && !scope_may_hide(in, *scope)) [[likely]] {
        const compact::Index& ix = fn->indexes[static_cast<std::size_t>(pc[1].b)];
        double d = 0;
        if (!ix.take && !ix.for_len && index_number(ix, base, fn->consts.data(), d)) [[likely]] {
            const auto& items = g.value.as_list().items();
            if (const std::uint64_t i = item_index(d); i < items.size()) [[likely]] {
                const Value& item = items[i];
                if (pc->c == 1 && item.is_list()) {
                    const compact::Index& in_row = fn->indexes[static_cast<std::size_t>(pc[2].b)];
                    const auto& row = item.as_list().items();
                    double e = 0;
                    if (!in_row.take && !in_row.for_len && index_number(in_row, base, fn->consts.data(), e))
                        if (const std::uint64_t j = item_index(e); j < row.size()) {
                            const Value& part = row[j];
                            Value& to = base[pc[2].a];
                            if (to.owns_nothing() && plain_item(part)) [[likely]]
                                lend_value(&to, part);
                            else
                                to = part;
                            // Both temporaries end as the reads leave them:
                            // the first let go of, the row's held no more
                            // than the reads after it would have held it.
                            if (!base[pc->a].owns_nothing()) base[pc->a] = Value();
                            if (!base[pc[1].a].owns_nothing()) base[pc[1].a] = Value();
                            pc += 3;
                            TOVU_DISPATCH();
                        }
                }
                Value& dst = base[pc[1].a];
                if (dst.owns_nothing() && plain_item(item)) [[likely]]
                    lend_value(&dst, item);
                else
                    dst = item;
                // The temporary ends as the kIndex leaves it.
                if (!base[pc->a].owns_nothing()) base[pc->a] = Value();
                pc += 2;
                TOVU_DISPATCH();
            }
        }
    }
    goto op_name;
}
op_name_check: {
    const CompactFn::GlobalRead& g = fn->global_reads[static_cast<std::size_t>(pc->b)];
    if (g.epoch == in.names_epoch && !scope_may_hide(in, *scope)) [[likely]]
        TOVU_NEXT();
    goto op_name;
}
op_call_global:
    if (double n; call_with_globals(in, *fn, base, scope, *compact::call_at(*pc), n)) [[likely]] {
        put_number(base[pc->a], n);
        TOVU_NEXT();
    }
    goto op_call;
op_name: {
    // A name no scope binding can hide is a top-level binding's, which
    // only loading a program changes, and that changes the names epoch.
    CompactFn::GlobalRead& g = fn->global_reads[static_cast<std::size_t>(pc->b)];
    if (g.epoch == in.names_epoch && !scope_may_hide(in, *scope)) [[likely]] {
        base[pc->a] = g.value;
        TOVU_NEXT();
    }
    TOVU_SYNC();
    remember_global_read(in, fn->names[pc->b], *scope, g);
    stop = resolve_name(in, fn->names[pc->b], *scope);
    if (!stop) goto failed;
    base[pc->a] = stop.take();
    TOVU_NEXT();
}

#define TOVU_ARITH(OP)                                                                   \
    {                                                                                    \
        const Value& l = operand_at(base, fn->consts.data(), pc->b);                               \
        const Value& r = operand_at(base, fn->consts.data(), pc->c);                               \
        if (l.is_number() && r.is_number()) [[likely]] {                                 \
            put_number(base[pc->a], l.as_number() OP r.as_number());                     \
            TOVU_NEXT();                                                                 \
        }                                                                                \
        goto bin_slow;                                                                   \
    }
op_add: TOVU_ARITH(+)
op_sub: TOVU_ARITH(-)
op_mul: TOVU_ARITH(*)
#undef TOVU_ARITH
    // The right operand is a number constant.
#define TOVU_ARITH_K(OP)                                                                 \
    {                                                                                    \
        const Value& l = operand_at(base, fn->consts.data(), pc->b);                               \
        if (l.is_number()) [[likely]] {                                                  \
            put_number(base[pc->a], l.as_number() OP fn->consts[~pc->c].as_number());        \
            TOVU_NEXT();                                                                 \
        }                                                                                \
        goto bin_slow;                                                                   \
    }
op_add_k: TOVU_ARITH_K(+)
op_sub_k: TOVU_ARITH_K(-)
#undef TOVU_ARITH_K
op_bin: {
    const Value& l = operand_at(base, fn->consts.data(), pc->b);
    const Value& r = operand_at(base, fn->consts.data(), pc->c);
    if (l.is_number() && r.is_number()) {
        base[pc->a] = number_value(pc->bop, l.as_number(), r.as_number());
        TOVU_NEXT();
    }
    goto bin_slow;
}
op_cmp: {
    const Value& l = operand_at(base, fn->consts.data(), pc->b);
    const Value& r = operand_at(base, fn->consts.data(), pc->c);
    if (l.is_number() && r.is_number()) [[likely]] {
        bool holds = false;
        number_compare(pc->bop, l.as_number(), r.as_number(), holds);
        put_bool(base[pc->a], holds);
        TOVU_NEXT();
    }
    goto bin_slow;
}
op_cmp_logic: {
    const compact::Op& cmp = pc[1];
    const compact::Op& logic = pc[2];
    const Value& l = operand_at(base, fn->consts.data(), cmp.b);
    const Value& r = operand_at(base, fn->consts.data(), cmp.c);
    const Value& left = operand_at(base, fn->consts.data(), logic.b);
    bool holds = false;
    if (left.kind() != Value::Bool) [[unlikely]]
        TOVU_NEXT();
    // Two numbers by any comparison; anything else by `==` and `!=` only,
    // where the operands are (as kCmp's slow way compares them).
    bool compared = false;
    if (l.is_number() && r.is_number()) [[likely]] {
        compared = number_compare(cmp.bop, l.as_number(), r.as_number(), holds);
    } else if ((cmp.bop == BinaryOp::Eq || cmp.bop == BinaryOp::Ne) && !l.is_absent() && !r.is_absent()) {
        holds = equal_in_place(l, r) == (cmp.bop == BinaryOp::Eq);
        compared = true;
    }
    if (compared) [[likely]] {
        holds = logic.bop == BinaryOp::And ? left.as_bool() && holds : left.as_bool() || holds;
        if (pc->a) {
            pc = holds ? pc + 4 : fn->ops.data() + pc[3].c;
            TOVU_DISPATCH();
        }
        put_bool(base[logic.a], holds);
        pc += 3;
        TOVU_DISPATCH();
    }
    TOVU_NEXT();
}
op_logic: {
    const Value& l = operand_at(base, fn->consts.data(), pc->b);
    const Value& r = operand_at(base, fn->consts.data(), pc->c);
    if (l.kind() == Value::Bool && r.kind() == Value::Bool) [[likely]] {
        put_bool(base[pc->a], pc->bop == BinaryOp::And ? l.as_bool() && r.as_bool() : l.as_bool() || r.as_bool());
        TOVU_NEXT();
    }
    // Two numbers, as kBin has them; anything else the slow way.
    if (l.is_number() && r.is_number()) {
        base[pc->a] = number_value(pc->bop, l.as_number(), r.as_number());
        TOVU_NEXT();
    }
    goto bin_slow;
}
bin_slow:
    // `a < b && c < d`: both sides are worked out (as the tree walker does),
    // and two booleans are combined here.
    if (pc->bop == BinaryOp::Eq || pc->bop == BinaryOp::Ne) {
        // Compared where the operands are (a text is not copied).
        const Value& l = operand_at(base, fn->consts.data(), pc->b);
        const Value& r = operand_at(base, fn->consts.data(), pc->c);
        if (!l.is_absent() && !r.is_absent()) {
            base[pc->a] = Value::boolean(equal_in_place(l, r) == (pc->bop == BinaryOp::Eq));
            TOVU_NEXT();
        }
    }
    if (pc->bop >= BinaryOp::And) {
        const Value& l = operand_at(base, fn->consts.data(), pc->b);
        const Value& r = operand_at(base, fn->consts.data(), pc->c);
        if (l.kind() == Value::Bool && r.kind() == Value::Bool) {
            base[pc->a] = Value::boolean(pc->bop == BinaryOp::And ? l.as_bool() && r.as_bool()
                                                                  : l.as_bool() || r.as_bool());
            TOVU_NEXT();
        }
    }
    // Two texts joined cannot fail: no trace is written for them.
    if (pc->bop == BinaryOp::Add && compact_text_add(*fn, base, *pc)) TOVU_NEXT();
    TOVU_SYNC();
    stop = compact_binop_slow(in, *fn, base, scope, *pc, pc->b, pc->c);
    if (!stop) goto failed;
    base[pc->a] = stop.take();
    TOVU_NEXT();

#define TOVU_JUMP_CMP(OP)                                                                \
    {                                                                                    \
        const Value& l = operand_at(base, fn->consts.data(), pc->a);                               \
        const Value& r = operand_at(base, fn->consts.data(), pc->b);                               \
        if (l.is_number() && r.is_number()) [[likely]] {                                 \
            pc = l.as_number() OP r.as_number() ? pc + 1 : fn->ops.data() + pc->c;       \
            TOVU_DISPATCH();                                                             \
        }                                                                                \
        goto cmp_slow;                                                                   \
    }
op_jlt: TOVU_JUMP_CMP(<)
op_jle: TOVU_JUMP_CMP(<=)
op_jgt: TOVU_JUMP_CMP(>)
op_jge: TOVU_JUMP_CMP(>=)
#undef TOVU_JUMP_CMP
#define TOVU_JUMP_CMP_K(OP)                                                              \
    {                                                                                    \
        const Value& l = operand_at(base, fn->consts.data(), pc->a);                               \
        if (l.is_number()) [[likely]] {                                                  \
            pc = l.as_number() OP fn->consts[~pc->b].as_number() ? pc + 1 : fn->ops.data() + pc->c; \
            TOVU_DISPATCH();                                                             \
        }                                                                                \
        goto cmp_slow;                                                                   \
    }
op_jlt_k: TOVU_JUMP_CMP_K(<)
op_jle_k: TOVU_JUMP_CMP_K(<=)
op_jgt_k: TOVU_JUMP_CMP_K(>)
op_jge_k: TOVU_JUMP_CMP_K(>=)
#undef TOVU_JUMP_CMP_K
op_jcmp: {
    const Value& l = operand_at(base, fn->consts.data(), pc->a);
    const Value& r = operand_at(base, fn->consts.data(), pc->b);
    if (l.is_number() && r.is_number()) {
        bool holds = false;
        number_compare(pc->bop, l.as_number(), r.as_number(), holds);
        pc = holds ? pc + 1 : fn->ops.data() + pc->c;
        TOVU_DISPATCH();
    }
    goto cmp_slow;
}
op_jtext: {
    const Value& l = operand_at(base, fn->consts.data(), pc->a);
    if (l.is_str()) [[likely]] {
        const bool equal = text_equals_constant(l, fn->consts[static_cast<std::size_t>(~pc->b)]);
        pc = equal == (pc->bop == BinaryOp::Eq) ? pc + 1 : fn->ops.data() + pc->c;
        TOVU_DISPATCH();
    }
    goto cmp_slow;
}
cmp_slow:
    if (pc->bop == BinaryOp::Eq || pc->bop == BinaryOp::Ne) {
        const Value& l = operand_at(base, fn->consts.data(), pc->a);
        const Value& r = operand_at(base, fn->consts.data(), pc->b);
        if (!l.is_absent() && !r.is_absent()) {
            pc = equal_in_place(l, r) == (pc->bop == BinaryOp::Eq) ? pc + 1 : fn->ops.data() + pc->c;
            TOVU_DISPATCH();
        }
    }
    TOVU_SYNC();
    stop = compact_binop_slow(in, *fn, base, scope, *pc, pc->a, pc->b);
    if (!stop) goto failed;
    pc = is_true(stop.value()) ? pc + 1 : fn->ops.data() + pc->c;
    TOVU_DISPATCH();
op_junless: {
    const Value& v = operand_at(base, fn->consts.data(), pc->a);
    bool holds;
    if (v.kind() == Value::Bool) {
        holds = v.as_bool();
    } else {
        TOVU_SYNC();
        stop = operand_value(in, *fn, base, scope, pc->a);
        if (!stop) goto failed;
        holds = is_true(stop.value());
    }
    pc = holds ? pc + 1 : fn->ops.data() + pc->c;
    TOVU_DISPATCH();
}
op_jump:
    pc = fn->ops.data() + pc->c;
    TOVU_DISPATCH();

op_pop_last:
    if (pop_last_item(in, *fn, fn->pops[static_cast<std::size_t>(pc->b)], pc->a, base, scope)) {
        pc = fn->ops.data() + pc->c;
        TOVU_DISPATCH();
    }
    TOVU_NEXT();
op_jump_len: {
    const compact::Call& lc = *compact::call_at(pc[2]);
    const Value& v = base[fn->args[lc.first_arg]];
    const Value& i = base[pc[1].b];
    double n = 0;
    if (i.is_number() && length_of(v, n) && core_len_call(in, lc, base, scope)) [[likely]] {
        bool holds = false;
        number_compare(pc[3].bop, i.as_number(), n, holds);
        pc = holds ? pc + 4 : fn->ops.data() + pc[3].c;
        TOVU_DISPATCH();
    }
    TOVU_NEXT();
}
op_list_get:
    // The names as the call would find them: no user function (the epoch
    // the call last looked in), no local; the rest as compact_list_get.
    cl = compact::call_at(*pc);
    if (cl->epoch == in.names_epoch && !cl->user &&
        cl->expr->site.id == static_cast<std::uint32_t>(BuiltinId::list_get) &&
        list_get_in_place(in, *fn, base, scope, *cl, pc->a)) [[likely]]
        TOVU_NEXT();
    goto op_call;
op_len: {
    // A list's length read where the slot holds it; the rest (a text, a
    // slot that holds nothing, another meaning of the name) is the call's.
    const compact::Call& lc = *compact::call_at(*pc);
    const Value& v = base[fn->args[lc.first_arg]];
    if (v.is_list() && core_len_call(in, lc, base, scope)) [[likely]] {
        put_number(base[pc->a], static_cast<double>(v.as_list().size()));
        TOVU_NEXT();
    }
}
    goto op_call;
op_call:
    cl = compact::call_at(*pc);
    closure = nullptr;
    x = cl->callee_slot;
    if (x < 0 || base[x].is_absent()) {
        if (cl->epoch == in.names_epoch && cl->user &&
            (scope == &g_unused_scope || (scope == first_scope && cl->scope_run == run) || !scope->has_bindings()))
            [[likely]] {
            callee = cl->user;
            if (cl->arg_op != compact::kArgNone) goto call_number;
            callee_scope = &g_unused_scope;
            goto call_checked;
        }
        // No user function has the name while the epoch stays (a built-in,
        // a form): compact_callee would find no body either.
        if (cl->epoch == in.names_epoch && !cl->user) goto call_general;
    } else if (base[x].kind() == Value::Fn) {
        const FnValue& fv = base[x].as_fn();
        if (fv.body.get() == cl->closure_body && fv.layout.get() == cl->closure_layout && cl->closure) [[likely]] {
            callee = cl->closure;
            callee_scope = &shared_captures(fv);
            closure = &fv;
            goto call_checked;
        }
    }
    {
        const CompactCallee found = compact_callee(in, *cl, base, scope);
        if (!found.fn) goto call_general;
        callee = found.fn;
        callee_scope = found.scope;
        closure = found.closure;
    }
    if (!closure && scope == first_scope) cl->scope_run = run;
call_checked:
    if (cl->arg_op != compact::kArgNone) {
        const Value& v = base[cl->arg_slot];
        if (!v.is_number()) [[unlikely]] goto call_general;
        arg_number = cl->arg_op == compact::kArgAdd ? v.as_number() + cl->arg_k : v.as_number() - cl->arg_k;
    }
    // A named argument slot that holds nothing is read by name, in its
    // place among the arguments: the general call does that.
    if (cl->named_args) [[unlikely]] {
        const std::int32_t* args = fn->args.data() + cl->first_arg;
        for (std::uint32_t i = 0; i < cl->argc; ++i)
            if (args[i] >= 0 && args[i] < fn->named && base[args[i]].is_absent()) goto call_general;
    }
    if (cl->deferred_args) [[unlikely]] {
        if (!place_field_args(in, *fn, base, scope, *cl, field_at, fields_found, stop)) {
            fields_found = 0;
            goto failed;
        }
    }
    // The native stack is as deep as at the run's start, where it was checked.
    if (in.cancelled() || depth >= depth_room) [[unlikely]] {
        TOVU_SYNC();
        // The name is worked out here only: the calls that go ahead do not need it.
        in.call_stack.emplace_back(closure ? std::string_view("<closure>") : cl->name);
        stop = refused_call(in);
        fields_found = 0;
        goto failed;
    }
    {
        const std::size_t n = static_cast<std::size_t>(callee->slots);
        // The caller's free slots start after its own.
        Value* callee_base = base + fn->slots;
        const bool new_block = reinterpret_cast<std::uintptr_t>(callee_base) + n * sizeof(Value) >
                               reinterpret_cast<std::uintptr_t>(limit);
        if (rtop == t_compact_returns.cap) [[unlikely]] rtop = grow_compact_returns(rtop);
        {
            // The block fields are written only for a call that starts a block.
            CompactReturn& r = *rtop++;
            r.fn = fn;
            r.next = pc + 1;
            r.base = base;
            r.scope = scope;
            r.dst = pc->a;
            r.flags = static_cast<std::uint8_t>((new_block ? kFrameNewBlock : 0) | (closure ? kFrameClosure : 0) |
                                                (callee->lent_parts ? kFrameLentParts : 0));
        }
        if (new_block) [[unlikely]] {
            CompactReturn& r = rtop[-1];
            r.limit = limit;
            r.block_mark = in.slots.mark();
            const std::size_t size = n > kCompactBlockSlots ? n : kCompactBlockSlots;
            callee_base = in.slots.push(size);
            limit = callee_base + size;
        }
        const std::int32_t* params = callee->params;
        if (cl->arg_op != compact::kArgNone) {
            callee_base[params[0]].plain_to_number(arg_number);  // a free slot: absent
        } else {
            if (cl->drops >= 0) [[unlikely]]
                drop_copied_slot(*fn, *cl, base);
            const std::int32_t* args = fn->args.data() + cl->first_arg;
            if (fields_found) [[unlikely]] {
                if (place_args_with_fields(*fn, *cl, base, *callee, callee_base, field_at, fields_found))
                    rtop[-1].flags |= kFrameLent;
                fields_found = 0;
                if (cl->field_take) let_field_go_to_callee(*fn, *cl, base, *callee, callee_base);
            } else {
                const std::uint32_t placed = closure ? cl->closure_argc : cl->argc;
                if (placed < cl->argc) [[unlikely]]
                    drop_surplus_args(*fn, *cl, base, placed);
                for (std::uint32_t i = 0; i < placed; ++i) {
                    const std::int32_t a = args[i];
                    const std::int32_t p = params[i];
                    Value* slot = callee_base + p;
                    const Value& from = operand_at(base, fn->consts.data(), a);
                    if (!from.is_number() && p < 64 && (callee->lent_params >> p & 1)) {
                        lend_value(slot, from);
                        rtop[-1].flags |= kFrameLent;
                    } else if (a >= fn->named) {
                        move_into(slot, base[a]);
                    } else if ((cl->moves >> i & 1) && !lent_slot(*fn, a)) {
                        move_into(slot, base[a]);
                    } else {
                        new (slot) Value(from);
                    }
                }
                if (cl->field_take) [[unlikely]]
                    let_field_go_to_callee(*fn, *cl, base, *callee, callee_base);
            }
        }
        if (cl->dead) [[unlikely]]
            drop_dead_slots(*fn, *cl, base);
        if (closure) place_captures(*closure, callee_base);
        ++depth;
        fn = callee;
        base = callee_base;
        scope = callee_scope;
        pc = fn->ops.data();
    }
    TOVU_DISPATCH();
call_number:
    // A user function's call whose one argument is `slot + k` or `slot - k`
    // (the common recursive step), into slots of the block: the record's
    // plain fields and the number, nothing else. Any other case (a slot
    // that holds no number, a stop, a new block) is the entry above.
    {
        const Value& v = base[cl->arg_slot];
        Value* callee_base = base + fn->slots;
        if (!v.is_number() || in.cancelled() || depth >= depth_room || rtop == t_compact_returns.cap ||
            callee_base + callee->slots > limit) [[unlikely]] {
            closure = nullptr;
            callee_scope = &g_unused_scope;
            goto call_checked;
        }
        const double d = cl->arg_op == compact::kArgAdd ? v.as_number() + cl->arg_k : v.as_number() - cl->arg_k;
        CompactReturn& r = *rtop++;
        r.fn = fn;
        r.next = pc + 1;
        r.base = base;
        r.scope = scope;
        r.dst = pc->a;
        r.flags = callee->lent_parts ? kFrameLentParts : 0;
        callee_base[callee->params[0]].plain_to_number(d);  // a free slot: absent
        ++depth;
        fn = callee;
        base = callee_base;
        scope = &g_unused_scope;
        pc = fn->ops.data();
    }
    TOVU_DISPATCH();
call_general:
    if (cl->deferred_args) [[unlikely]] {
        if (double n; field_len(in, *fn, base, scope, *cl, n)) {
            put_number(base[pc->a], n);
            TOVU_NEXT();
        }
        if (!read_field_args(in, *fn, base, scope, *cl, 0, stop)) goto failed;
    }
    // The quick calls of core built-ins all test for a core site: a
    // family's call (the store's `st_add(k, x)` in a loop) goes straight
    // to its own.
    if (cl->expr->site.kind != kSiteFamily) {
        // The site's built-in picks which of the two may answer: `len(xs)` in a
        // loop's condition goes straight to its own.
        if (double n; cl->argc == 1 && (cl->expr->site.id == static_cast<std::uint32_t>(BuiltinId::len)
                                            ? compact_len(in, *fn, base, scope, *cl, n)
                                            : compact_number_call(in, *fn, base, scope, *cl, n))) {
            put_number(base[pc->a], n);
            TOVU_NEXT();
        }
        if (cl->argc == 1 && compact_case_call(in, *fn, base, scope, *cl, base[pc->a])) TOVU_NEXT();
        if (cl->argc == 2) {
            // `list_get(xs, i)` answers with an item, the others with a number.
            if (cl->expr->site.id == static_cast<std::uint32_t>(BuiltinId::list_get)) {
                if (compact_list_get(in, *fn, base, scope, *cl, pc->a)) TOVU_NEXT();
            } else if (double n; compact_pair_call(in, *fn, base, scope, *cl, n)) {
                put_number(base[pc->a], n);
                TOVU_NEXT();
            }
        }
        if (double n; cl->argc == 3 && compact_clamp_call(in, *fn, base, scope, *cl, n)) {
            put_number(base[pc->a], n);
            TOVU_NEXT();
        }
        if (cl->argc == 2 && compact_affix_test(in, *fn, base, scope, *cl, base[pc->a])) TOVU_NEXT();
        if ((cl->argc == 2 || cl->argc == 3) && cl->expr->site.id == static_cast<std::uint32_t>(BuiltinId::substr) &&
            compact_substr(in, *fn, base, scope, *cl, base[pc->a]))
            TOVU_NEXT();
    } else {
        if (cl->store_bump && compact_store_bump(in, *fn, base, scope, *cl, pc)) {
            pc += 2;
            TOVU_NEXT();
        }
        if (compact_store_call(in, *fn, base, scope, *cl, base[pc->a]) ||
            compact_hex_call(in, *fn, base, scope, *cl, base[pc->a]))
            TOVU_NEXT();
    }
    if (compact_construct(in, *fn, base, scope, *cl, pc->a)) TOVU_NEXT();
    // Runs started from here put their records above this run's.
    t_compact_returns.end = rtop;
    TOVU_SYNC();
    stop = compact_call_general(in, *fn, base, scope, *cl);
    rtop = t_compact_returns.end;
    if (!stop) goto failed;
    base[pc->a] = stop.take();
    TOVU_NEXT();

op_ret:
    x = pc->a;
    to = &rtop[-1].base[rtop[-1].dst];
    if (x >= fn->named) {
        put_value(*to, std::move(base[x]));
    } else {
        const Value& v = operand_at(base, fn->consts.data(), x);
        if (v.is_number()) [[likely]] {
            put_number(*to, v.as_number());
        } else if (v.is_absent()) [[unlikely]] {
            TOVU_SYNC();
            stop = resolve_name(in, fn->layout->names[x], *scope);
            if (!stop) goto failed;
            *to = stop.take();
        } else {
            *to = v;
        }
    }
    goto returned;
#define TOVU_ARITH_RET(OP)                                                               \
    {                                                                                    \
        to = &rtop[-1].base[rtop[-1].dst];                                               \
        const Value& l = operand_at(base, fn->consts.data(), pc->b);                               \
        const Value& r = operand_at(base, fn->consts.data(), pc->c);                               \
        if (l.is_number() && r.is_number()) [[likely]] {                                 \
            put_number(*to, l.as_number() OP r.as_number());                             \
            goto returned;                                                               \
        }                                                                                \
        TOVU_SYNC();                                                                     \
        stop = compact_binop_slow(in, *fn, base, scope, *pc, pc->b, pc->c);             \
        if (!stop) goto failed;                                                          \
        *to = stop.take();                                                               \
        goto returned;                                                                   \
    }
op_add_ret: TOVU_ARITH_RET(+)
op_sub_ret: TOVU_ARITH_RET(-)
#undef TOVU_ARITH_RET

returned:
    // The value is in place: the caller's slot, or `result` for the first
    // frame.
    {
        const CompactReturn& back = rtop[-1];
        if (!(back.flags & kFrameEndsSlowly)) [[likely]] {
            clear_compact_slots(base, fn->slots);
        } else {
            if (back.flags & kFrameFirst) goto left;
            if (back.flags & kFrameNamed) {
                in.call_stack.pop_back();
                --named;
            }
            if (back.flags & kFrameLent) forget_lent(base, fn->lent_params);
            if (back.flags & kFrameLentParts) forget_lent(base, fn->lent_parts);
            clear_compact_slots(base, fn->slots);
            if (back.flags & kFrameNewBlock) {
                in.slots.pop(back.block_mark, base, 0);
                limit = back.limit;
            }
            if (const compact::Op& op = back.next[-1]; (back.flags & kFrameLent) && op.code == compact::kCall)
                if (const compact::Call& cl = *compact::call_at(op); cl.copied_args | cl.moves)
                    drop_lent_copies(*back.fn, cl, back.base, *fn, back.dst);
        }
        fn = back.fn;
        base = back.base;
        scope = back.scope;
        pc = back.next;
        --rtop;
        --depth;
    }
    TOVU_DISPATCH();

op_match: {
    // An arm that lends its parts (a variant pattern, so the only test is
    // the variant's name and size) on a variant, and `_` on a bound value
    // when the arm saves nothing, are decided here; the rest out of line,
    // so the loop's other operations keep their registers.
    const compact::Arm& m = fn->arms[static_cast<std::size_t>(pc->b)];
    const Value& v = operand_at(base, fn->consts.data(), pc->a);
    if (m.lend && v.kind() == Value::Variant) [[likely]] {
        const VariantValue& var = v.as_variant();
        if (!variant_arm_fits(m, var)) {
            pc = fn->ops.data() + pc->c;
            TOVU_DISPATCH();
        }
        lend_arm_parts(*fn, m, var, base);
        TOVU_NEXT();
    }
    if (m.bind_slot == -1 && m.saves == 0 && !v.is_absent()) TOVU_NEXT();
    if (m.text && m.saves == 0 && v.is_str()) {
        if (m.variant_words.same(v.as_str(), m.variant_name)) TOVU_NEXT();
        pc = fn->ops.data() + pc->c;
        TOVU_DISPATCH();
    }
}
    switch (compact_match(in, *fn, base, scope, *pc, stop)) {
        case kArmFits: TOVU_NEXT();
        case kArmFails:
            pc = fn->ops.data() + pc->c;
            TOVU_DISPATCH();
        default: TOVU_SYNC(); goto failed;
    }
op_unmatch:
    restore_arm_slots(fn->arms[static_cast<std::size_t>(pc->b)], base);
    TOVU_NEXT();

op_index: {
    const compact::Index& ix = fn->indexes[static_cast<std::size_t>(pc->b)];
    const Value& t = base[ix.target];
    if (t.is_list()) [[likely]] {
        double d = 0;
        const bool number = index_number(ix, base, fn->consts.data(), d);
        const auto& items = t.as_list().items();
        if (number) [[likely]] {
            if (const std::uint64_t i = item_index(d); i < items.size()) [[likely]] {
                if (ix.for_len) [[unlikely]]
                    if (length_for_len(in, base, scope, items[i], pc[1])) {
                        if (ix.drop_target) base[ix.target] = Value();
                        pc += 2;
                        TOVU_DISPATCH();
                    }
                if (ix.take) [[unlikely]]
                    if (take_item(in, *fn, ix, i, base, scope, base[pc->a])) TOVU_NEXT();
                // A number, truth value or unit over a slot that owns
                // nothing: its bits, with no drop.
                const Value& item = items[i];
                Value& dst = base[pc->a];
                if (dst.owns_nothing() && plain_item(item)) [[likely]]
                    lend_value(&dst, item);
                else
                    dst = item;
                if (ix.drop_target) base[ix.target] = Value();
                TOVU_NEXT();
            }
        }
    }
    if (t.is_str() && text_item_into(ix, t, base, fn->consts.data(), base[pc->a])) {
        if (ix.drop_target) base[ix.target] = Value();
        TOVU_NEXT();
    }
    // An index reads nothing of the trace or the depth (a failure writes
    // them, on its way out); the item is built where the result is.
    {
        EvalResult r = compact_index_slow(in, *fn, base, scope, ix);
        if (!r) [[unlikely]] {
            stop = std::move(r);
            goto failed;
        }
        base[pc->a] = std::move(r.value());
        if (ix.drop_target) base[ix.target] = Value();
    }
    TOVU_NEXT();
}
op_jump_item:
    if (const compact::Op* next = jump_on_test(*fn, base, pc, item_in_place(*fn, base, pc[pc->c]))) [[likely]] {
        pc = next;
        TOVU_DISPATCH();
    }
    TOVU_NEXT();
op_jump_field:
    if (const compact::Op* next = jump_on_test(*fn, base, pc, field_test_in_place(*fn, base, pc))) [[likely]] {
        pc = next;
        TOVU_DISPATCH();
    }
    TOVU_NEXT();
op_item_field:
    if (item_field_into(*fn, base, pc)) [[likely]] {
        pc += 3;
        TOVU_DISPATCH();
    }
    TOVU_NEXT();
op_jump_items:
    if (const Value* left = read_item_in_place(*fn, base, pc[1])) [[likely]]
        if (const Value* right = read_item_in_place(*fn, base, pc[2])) [[likely]] {
            bool holds = false;
            if (left->is_number() && right->is_number()) {
                number_compare(pc->bop, left->as_number(), right->as_number(), holds);
            } else if (pc->bop == BinaryOp::Eq || pc->bop == BinaryOp::Ne) {
                holds = equal_in_place(*left, *right) == (pc->bop == BinaryOp::Eq);
            } else {
                TOVU_NEXT();
            }
            const compact::Op* end = pc + pc->b;
            pc = holds ? end : fn->ops.data() + end[-1].c;
            TOVU_DISPATCH();
        }
    TOVU_NEXT();
op_index_pair:
    if (index_pair_into(*fn, base, *pc)) [[likely]] {
        pc += 3;
        TOVU_DISPATCH();
    }
    TOVU_NEXT();
op_chain: {
    const compact::Chain& ch = fn->chains[static_cast<std::size_t>(pc->b)];
    // A top-level name is read as its kName reads it: while the names
    // stay as they were when it was last found, and no scope binding may
    // hide it.
    const Value* globals[compact::kMostChainGlobals];
    for (std::size_t g = 0; g < ch.globals.size(); ++g) {
        if (ch.globals[g] < 0) TOVU_NEXT();
        const CompactFn::GlobalRead& read = fn->global_reads[static_cast<std::size_t>(ch.globals[g])];
        if (read.epoch != in.names_epoch || scope_may_hide(in, *scope)) TOVU_NEXT();
        globals[g] = &read.value;
    }
    if (const int v = compact::logic_chain_value(ch, base, fn->consts.data(), globals); v >= 0) [[likely]] {
        const compact::Op* end = fn->ops.data() + pc->c;
        if (ch.jumps) {
            pc = v ? end + 1 : fn->ops.data() + end->c;
            TOVU_DISPATCH();
        }
        put_bool(base[pc->a], v != 0);
        pc = end;
        TOVU_DISPATCH();
    }
    TOVU_NEXT();
}
op_index_via:
    if (index_via_into(*fn, base, *pc)) [[likely]] {
        pc = fn->ops.data() + pc[4].c;
        TOVU_DISPATCH();
    }
    TOVU_NEXT();
op_do_save: {
    const std::int32_t* w = fn->args.data() + pc->b;
    for (std::int32_t k = 0; k < pc->c; ++k) base[pc->a + k] = base[w[k]];
    TOVU_NEXT();
}
op_do_restore: {
    const std::int32_t* w = fn->args.data() + pc->b;
    for (std::int32_t k = 0; k < pc->c; ++k) {
        base[w[k]] = std::move(base[pc->a + k]);
        base[pc->a + k] = Value();
    }
    TOVU_NEXT();
}
op_range:
    TOVU_SYNC();
    stop = compact_range(in, *fn, base, scope, pc->b, pc->c);
    if (!stop) goto failed;
    base[pc->a] = stop.take();
    TOVU_NEXT();
op_call_value:
    t_compact_returns.end = rtop;
    TOVU_SYNC();
    stop = compact_call_value(in, *fn, base, scope, pc->b, pc->c);
    rtop = t_compact_returns.end;
    if (!stop) goto failed;
    base[pc->a] = stop.take();
    TOVU_NEXT();
op_call_path:
    t_compact_returns.end = rtop;
    TOVU_SYNC();
    stop = compact_call_path(in, *fn, base, scope, pc->b, pc->c);
    rtop = t_compact_returns.end;
    if (!stop) goto failed;
    base[pc->a] = stop.take();
    TOVU_NEXT();
op_array:
    if (compact_array_into(*fn, base, pc->b, pc->c, base[pc->a])) [[likely]]
        TOVU_NEXT();
    TOVU_SYNC();
    stop = compact_array(in, *fn, base, scope, pc->b, pc->c);
    if (!stop) goto failed;
    base[pc->a] = stop.take();
    TOVU_NEXT();
op_item_arith:
    // `total + xs[i]`, `xs[i] - mean`: the read just after, of a plain
    // index, worked out here (a sum's round is little more than this).
    if (pc->a <= 1) [[likely]] {
        const compact::Op& read = pc[1];
        const compact::Op& ar = pc[2];
        const Value* item = read_item_in_place(*fn, base, read);
        if (item && item->is_number() && base[read.a].owns_nothing()) [[likely]] {
            const Value& other = operand_at(base, fn->consts.data(), pc->a == 0 ? ar.c : ar.b);
            if (other.is_number()) [[likely]] {
                const double x = item->as_number(), y = other.as_number();
                put_number(base[ar.a], pc->a == 0 ? arith_value(ar.bop, x, y) : arith_value(ar.bop, y, x));
                pc += 3;
                TOVU_DISPATCH();
            }
        }
        TOVU_NEXT();
    }
    if (const compact::Op* next = item_arith_into(*fn, base, pc)) [[likely]] {
        pc = next;
        TOVU_DISPATCH();
    }
    TOVU_NEXT();
op_list_set_item:
    if (!list_stmt_fits(in, fn->list_stmts[static_cast<std::size_t>(pc->b)], base, fn->named)) {
        pc = fn->ops.data() + pc->c;
        TOVU_DISPATCH();
    }
    if (const compact::Op* next = list_set_item_into(*fn, base, pc)) [[likely]] {
        pc = next;
        TOVU_DISPATCH();
    }
    TOVU_NEXT();
op_swap_items:
    if (const compact::Op* next = swap_items_into(in, *fn, base, pc)) [[likely]] {
        pc = next;
        TOVU_DISPATCH();
    }
    TOVU_NEXT();
op_drop_row:
    drop_put_back_row(in, *fn, base, scope, *pc);
    TOVU_NEXT();
op_filled_list:
    if (fill_list(in, *fn, fn->fills[static_cast<std::size_t>(pc->b)], pc->a, base, scope)) [[likely]] {
        pc = fn->ops.data() + pc->c;
        TOVU_DISPATCH();
    }
    TOVU_NEXT();
op_list_check:
    pc = list_stmt_fits(in, fn->list_stmts[static_cast<std::size_t>(pc->b)], base, fn->named) ? pc + 1
                                                                                    : fn->ops.data() + pc->c;
    TOVU_DISPATCH();
op_list_fits_op:
    if (!list_stmt_fits(in, fn->list_stmts[static_cast<std::size_t>(pc->b)], base, fn->named)) {
        pc = fn->ops.data() + pc->c;
        TOVU_DISPATCH();
    }
    goto op_list_op;
op_list_op: {
    // `list_set` of a number index in bounds and an item that owns nothing,
    // on a list only the slot holds, over an item that owns nothing: the
    // item's bits are written in place (the sieve's inner loop).
    const compact::ListStmt& ls = fn->list_stmts[static_cast<std::size_t>(pc->b)];
    Value& cur = base[ls.slot];
    if (!ls.push && cur.is_list() && cur.as_list().unique()) [[likely]] {
        const Value& iv = operand_at(base, fn->consts.data(), ls.index);
        const Value& item = operand_at(base, fn->consts.data(), ls.item);
        if (iv.is_number() && plain_item(item)) [[likely]] {
            const std::uint64_t i = item_index(iv.as_number());
            auto& items = list_make_mut(cur.as_list());
            if (i < items.size() && plain_item(items[i])) [[likely]] {
                lend_value(&items[i], item);
                pc = fn->ops.data() + pc->a;
                TOVU_DISPATCH();
            }
        }
    }
}
    switch (compact_list_op(*fn, fn->list_stmts[static_cast<std::size_t>(pc->b)], base, stop)) {
        case kArmFits:
            pc = fn->ops.data() + pc->a;
            TOVU_DISPATCH();
        case kArmFails:
            pc = fn->ops.data() + pc->c;
            TOVU_DISPATCH();
        default: goto failed;
    }

op_method:
    // A method reads nothing of the trace or the depth (a failure writes
    // them, on its way out).
    {
        const compact::Method& m = fn->methods[static_cast<std::size_t>(pc->b)];
        if (m.argc == 0 && m.in_place && compact_field_into(m, base[m.receiver], base[pc->a])) {
            // Only a list or a record is worth the form's letting go.
            if (m.lets_go && !base[pc->a].owns_nothing() && !lent_slot(*fn, m.receiver)) [[unlikely]]
                let_go_of_field(base[m.receiver], *m.lets_go, base[pc->a]);
            TOVU_NEXT();
        }
        // `rows[j].col`: a field of a record worked out into a temporary
        // for this read alone, read as a named slot's is; the temporary then
        // lets go of the record, as the general read does (unless the
        // field went over it).
        if (m.argc == 0 && !m.in_place && m.receiver >= fn->named &&
            compact_field_into(m, base[m.receiver], base[pc->a])) {
            if (pc->a != m.receiver) base[m.receiver] = Value();
            TOVU_NEXT();
        }
        // `a.tag` of a variant in a named slot or a temporary, with no copy
        // of the variant and no look-up of the method by its name; a
        // temporary lets go of the variant, as the general read does.
        if (m.id == MethodId::Tag && m.argc == 0 && m.receiver >= 0 &&
            variant_tag_into(base[m.receiver], base[pc->a])) {
            if (m.receiver >= fn->named && pc->a != m.receiver) base[m.receiver] = Value();
            TOVU_NEXT();
        }
        EvalResult r = compact_method(in, *fn, base, scope, m);
        if (!r) [[unlikely]] {
            stop = std::move(r);
            goto failed;
        }
        base[pc->a] = std::move(r.value());
    }
    TOVU_NEXT();

op_closure:
    // Cannot fail, and reads nothing of the trace or the depth.
    compact_closure(*fn, base, scope, *pc);
    TOVU_NEXT();

op_cancelled:
    if (in.cancelled()) [[unlikely]] {
        TOVU_SYNC();
        stop = Flow::runtime("cancelled");
        goto failed;
    }
    TOVU_NEXT();
op_for_init:
    if (!start_for(fn->fors[static_cast<std::size_t>(pc->b)], base, stop)) [[unlikely]] {
        TOVU_SYNC();
        goto failed;
    }
    TOVU_NEXT();
op_for_next: {
    if (in.cancelled()) [[unlikely]] {
        TOVU_SYNC();
        stop = Flow::runtime("cancelled");
        goto failed;
    }
    Value* s = base + pc->a;
    const double round = s[1].as_number();
    if (!(round < s[2].as_number())) {
        pc = fn->ops.data() + pc->c;
        TOVU_DISPATCH();
    }
    Value& item = base[fn->fors[static_cast<std::size_t>(pc->b)].loop->slot];
    if (s[0].is_list()) {
        const Value& next = s[0].as_list().items()[static_cast<std::size_t>(round)];
        if (item.owns_nothing() && plain_item(next)) lend_value(&item, next);
        else item = next;
    } else {
        put_number(item, s[3].as_number() + round);
    }
    put_number(s[1], round + 1);
    TOVU_NEXT();
}
op_for_round: {
    const compact::For& fo = fn->fors[static_cast<std::size_t>(pc->b)];
    if (fo.round_saves != 0) restore_for_slots(fo, base);
    pc = fn->ops.data() + pc->c;
    TOVU_DISPATCH();
}
op_for_end:
    end_for(fn->fors[static_cast<std::size_t>(pc->b)], base);
    TOVU_NEXT();
op_loop:
    if (in.cancelled()) [[unlikely]] {
        TOVU_SYNC();
        stop = Flow::runtime("cancelled");
        goto failed;
    }
    pc = fn->ops.data() + pc->c;
    TOVU_DISPATCH();
#define TOVU_LOOP_CMP(OP)                                                                \
    {                                                                                    \
        if (in.cancelled()) [[unlikely]] {                                               \
            TOVU_SYNC();                                                                 \
            stop = Flow::runtime("cancelled");                                           \
            goto failed;                                                                 \
        }                                                                                \
        const Value& l = operand_at(base, fn->consts.data(), pc->a);                     \
        const Value& r = operand_at(base, fn->consts.data(), pc->b);                     \
        if (l.is_number() && r.is_number()) [[likely]] {                                 \
            pc = l.as_number() OP r.as_number() ? fn->ops.data() + pc->c : pc + 1;       \
            TOVU_DISPATCH();                                                             \
        }                                                                                \
        pc = fn->ops.data() + pc->c - 1;                                                 \
        TOVU_DISPATCH();                                                                 \
    }
op_loop_both: {
    if (in.cancelled()) [[unlikely]] {
        TOVU_SYNC();
        stop = Flow::runtime("cancelled");
        goto failed;
    }
    const compact::Op* head = fn->ops.data() + pc->c;
    const Value* consts = fn->consts.data();
    const Value& a = operand_at(base, consts, head[0].b);
    const Value& b = operand_at(base, consts, head[0].c);
    const Value& c = operand_at(base, consts, head[2].b);
    const Value& d = operand_at(base, consts, head[2].c);
    bool left = false, right = false;
    if (a.is_number() && b.is_number() && c.is_number() && d.is_number() &&
        number_compare(head[0].bop, a.as_number(), b.as_number(), left) &&
        number_compare(head[2].bop, c.as_number(), d.as_number(), right)) [[likely]] {
        const bool holds = head[3].bop == BinaryOp::And ? left && right : left || right;
        pc = holds ? head + 5 : fn->ops.data() + head[4].c;
        TOVU_DISPATCH();
    }
    pc = head;
    TOVU_DISPATCH();
}
op_loop_len:
    if (in.cancelled()) [[unlikely]] {
        TOVU_SYNC();
        stop = Flow::runtime("cancelled");
        goto failed;
    }
    pc = fn->ops.data() + pc->c;
    goto op_jump_len;
op_loop_lt: TOVU_LOOP_CMP(<)
op_loop_le: TOVU_LOOP_CMP(<=)
op_loop_gt: TOVU_LOOP_CMP(>)
op_loop_ge: TOVU_LOOP_CMP(>=)
op_take: {
    Value& v = base[pc->b];
    // A number owns nothing to move; an absent slot is read by name.
    if (v.is_number()) [[likely]] {
        put_number(base[pc->a], v.as_number());
        TOVU_NEXT();
    }
    if (v.is_absent()) goto op_move;
    base[pc->a] = std::move(v);
    v = Value::unit();
    TOVU_NEXT();
}
#undef TOVU_LOOP_CMP

failed:
    // The frame stops as a tree-walker frame does: an error freezes the
    // trace first; the stop is then the caller's.
    TOVU_SYNC();
    if (!fn->inline_spans.empty()) [[unlikely]]
        trace_inlined_helper(in, *fn, pc, stop);
    for (;;) {
        Flow& fl = stop.flow();
        if (fl.kind == Flow::Runtime) in.save_trace_once();
        if (fl.kind == Flow::Return) {
            to = depth == 0 ? &result : &rtop[-1].base[rtop[-1].dst];
            *to = std::move(fl.value);
            stop = EvalResult(Value::unit());
            goto returned;
        }
        if (depth == 0) goto left;
        // Every frame's name was pushed on the way in (the sync above).
        in.call_stack.pop_back();
        --in.call_depth;
        --named;
        const CompactReturn& back = rtop[-1];
        if (back.flags & kFrameLent) forget_lent(base, fn->lent_params);
        if (fn->lent_parts) forget_lent(base, fn->lent_parts);
        clear_compact_slots(base, fn->slots);
        if (back.flags & kFrameNewBlock) {
            in.slots.pop(back.block_mark, base, 0);
            limit = back.limit;
        }
        fn = back.fn;
        base = back.base;
        scope = back.scope;
        --rtop;
        --depth;
    }

left:
    // The run's first frame ends: returned (`stop` holds no failure then,
    // and the value is in `result`) or stopped.
    in.call_depth = first_depth;
    if (as_call) {
        in.call_stack.pop_back();
        --in.call_depth;
    }
    if (fn->lent_parts) forget_lent(base, fn->lent_parts);
    // The records end where this run found them: a run it was started from
    // (a call it left to the general path) takes its own back from here,
    // wherever the storage now is.
    t_compact_returns.end = rtop - 1;
    if (!stop) return stop;
    return result;
#undef TOVU_NEXT
#undef TOVU_SYNC
#undef TOVU_DISPATCH
}

// The slots of a run's first frame and the free ones after them, freed
// when the call ends however it ends (the free ones are absent again by
// then: every frame marks its own slots absent when it ends).
class CompactSlots {
public:
    [[gnu::always_inline]] CompactSlots(Interpreter& in, std::size_t n)
        : in_(in), mark_(in.slots.mark()), n_(n), p_(in.slots.push(n + kCompactFirstSlots)) {}
    [[gnu::always_inline]] ~CompactSlots() {
        clear_compact_slots(p_, static_cast<std::int32_t>(n_));
        in_.slots.pop(mark_, p_, 0);
    }
    CompactSlots(const CompactSlots&) = delete;
    CompactSlots& operator=(const CompactSlots&) = delete;
    Value* data() const { return p_; }
    Value* free_end() const { return p_ + n_ + kCompactFirstSlots; }

private:
    Interpreter& in_;
    SlotStack::Mark mark_;
    std::size_t n_;
    Value* p_;
};

// A named call of a user function with a compact body, from the tree walker.
TOVU_NOINLINE EvalResult call_compact(Interpreter& in, const CompactFn& code, const IdentExpr& id, const CallExpr& c,
                                      Frame& f) {
    const FrameLayout& layout = *code.layout;
    const std::uint64_t epoch = in.names_epoch;
    CompactSlots slots(in, static_cast<std::size_t>(code.slots));
    Value* s = slots.data();
    double d;
    if (c.args.size() == 1 && plain_number(c.args[0], f, d)) [[likely]] {
        s[layout.param_slots[0]].plain_to_number(d);  // a fresh slot: absent
    } else {
        if (auto a = args_into_slots(in, c.args, layout, f, s); !a) [[unlikely]] return a.pass<Value>();
        if (epoch != in.names_epoch || (id.slot >= 0 && f.slots && !f.slots[id.slot].is_absent())) [[unlikely]]
            return call_named_from_slots(in, id, c, f, layout, s, c.args.size());
        if (takes_field(c)) [[unlikely]] let_field_go_to(c, f, s[layout.param_slots[0]]);
    }
    return run_compact(in, &code, s, &unused_scope(), id.name, slots.free_end());
}

// The dispatch on the expression's kind. Inlined where the evaluator spends
// its time (conditions, operands, call bodies and arguments), which saves a
// native call level per step there.
[[gnu::always_inline]] inline EvalResult eval_here(Interpreter& in, const Expr& e, Frame& f) {
    switch (e.kind()) {
        case Expr::Ident: {
            const auto& id = e.known<IdentExpr>();
            if (id.slot >= 0 && f.slots) {
                const Value& v = f.slots[id.slot];
                // A number is built straight into the result.
                if (v.is_number()) return Value::number(v.as_number());
                if (!v.is_absent()) return v;
            }
            return read_name(in, -1, id.name, f);
        }
        case Expr::Number: return Value::number(e.known<NumberExpr>().value);
        case Expr::BinOp: return eval_binop(in, e.known<BinOpExpr>(), f);
        case Expr::Call: return eval_call(in, e.known<CallExpr>(), f);
        case Expr::If: return eval_if(in, e.known<IfExpr>(), f);
        case Expr::Bool: return Value::boolean(e.known<BoolExpr>().value);
        case Expr::Ref: return eval(in, *e.known<RefExpr>().inner, f);
        case Expr::Await: return eval(in, *e.known<AwaitExpr>().inner, f);
        case Expr::Str: return eval_text(e.known<StrExpr>());
        case Expr::Unit:
        case Expr::Asm: return Value::unit();
        case Expr::Path: return eval_path(in, e.known<PathExpr>(), f);
        case Expr::Array: return eval_array(in, e.known<ArrayExpr>(), f);
        case Expr::Range: return eval_range(in, e.known<RangeExpr>(), f);
        case Expr::Index: return eval_index(in, e.known<IndexExpr>(), f);
        case Expr::MethodCall: return eval_method(in, e.known<MethodCallExpr>(), f);
        case Expr::Do: return eval_do(in, e.known<DoExpr>(), f);
        case Expr::While: return eval_while(in, e.known<WhileExpr>(), f);
        case Expr::For: return eval_for(in, e.known<ForExpr>(), f);
        case Expr::Match: return eval_match(in, e.known<MatchExpr>(), f);
        case Expr::Closure: return eval_closure(in, e.known<ClosureExpr>(), f);
    }
    return Value::unit();
}

EvalResult eval(Interpreter& in, const Expr& e, Frame& f) { return eval_here(in, e, f); }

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

// An item argument of a list statement that runs nothing: a literal or a
// quick number.
[[gnu::always_inline]] inline bool plain_item(const Expr& e, const Frame& f, Value& out) {
    if (e.kind() == Expr::Bool) {
        out = Value::boolean(e.known<BoolExpr>().value);
        return true;
    }
    double d;
    if (!quick_number(e, f, d)) return false;
    out = Value::number(d);
    return true;
}

// The list statement of a slot changed where the slot holds it, its index
// a quick number (so no conversion can fail); nullopt when the statement
// takes the ordinary fast path.
// `at` is the index (a set's), `arg` the item.
TOVU_NOINLINE std::optional<Result<std::optional<Value>>> list_op_in_place(Interpreter& in, const Expr* at,
                                                                          const Expr& arg, std::int32_t slot,
                                                                          Frame& f) {
    using R = Result<std::optional<Value>>;
    double index = 0;
    if (at && !quick_number(*at, f, index)) return std::nullopt;
    Value item;
    if (!plain_item(arg, f, item)) {
        auto v = eval(in, arg, f);
        if (!v) return v.pass<std::optional<Value>>();
        item = v.take();
    }
    // The item may have rebound the slot: the ordinary path then runs the
    // statement again, as it does after a rebinding argument.
    Value& cur = f.slots[slot];
    if (!cur.is_list()) return std::nullopt;
    change_list_in_place(cur, !at, at ? item_index(index) : 0, std::move(item));
    return R(std::optional<Value>());
}

// `bind a = xs` marked to move (BindStmt::take): the value leaves xs's
// slot for a's, which then holds it alone. False when xs's slot holds
// nothing (it is read by name) or the bind has no slot.
TOVU_NOINLINE bool move_bound(const BindStmt& b, Frame& f) {
    const std::int32_t from_slot = b.value.known<IdentExpr>().slot;
    if (b.slot < 0 || from_slot < 0) return false;
    Value& from = f.slots[from_slot];
    if (from.is_absent()) return false;
    f.slots[b.slot] = std::move(from);
    from = Value::unit();
    return true;
}

// `xs = list_push(xs, v)` / `xs = list_set(xs, i, v)` on a local list:
// changes the list in place instead of copying it. Returns nullopt when the
// statement does not qualify and must run the ordinary way.
TOVU_NOINLINE std::optional<Result<std::optional<Value>>> try_list_fast_path(Interpreter& in, const BindStmt& b,
                                                                            Frame& f) {
    using R = Result<std::optional<Value>>;
    const bool by_slot = f.slots && b.slot >= 0;
    if (b.list_op == 3) {
        // `xs = xs.push(v)`: the method's push made as list_push makes it,
        // the receiver read after the item as the method reads a local.
        if (!by_slot || !f.slots[b.slot].is_list()) return std::nullopt;
        return list_op_in_place(in, nullptr, b.value.known<MethodCallExpr>().args[0], b.slot, f);
    }
    FastOp op = FastOp::None;
    const auto* call = b.value.get_if<CallExpr>();
    if (!call) return std::nullopt;
    const auto* callee = call->callee->get_if<IdentExpr>();
    if (!callee) return std::nullopt;
    if (by_slot) {
        if (!b.list_op || (callee->slot >= 0 && !f.slots[callee->slot].is_absent())) return std::nullopt;
        op = b.list_op == 1 ? FastOp::Push : FastOp::Set;
        if (user_function_at(in, call->site, callee->name)) return std::nullopt;
        if (!f.slots[b.slot].is_list()) return std::nullopt;
    } else {
        op = fast_op_of(callee->name);
        if (op == FastOp::None) return std::nullopt;
        if (call->args.size() != (op == FastOp::Push ? 2u : 3u)) return std::nullopt;
        const auto* first = call->args[0].get_if<IdentExpr>();
        if (!first || first->name != b.name) return std::nullopt;
        if (in.functions.find(callee->name) != in.functions.end()) return std::nullopt;
        const Value* cur = f.scope->find(b.name);
        if (!cur || !cur->is_list()) return std::nullopt;
    }

    if (by_slot) {
        const bool push = op == FastOp::Push;
        if (auto done = list_op_in_place(in, push ? nullptr : &call->args[1], call->args[push ? 1 : 2], b.slot, f))
            return std::move(*done);
    }
    std::uint64_t index = 0;
    Value item;
    if (op == FastOp::Push) {
        auto v = eval(in, call->args[1], f);
        if (!v) return v.pass<std::optional<Value>>();
        item = v.take();
    } else {
        auto iv = eval(in, call->args[1], f);
        if (!iv) return iv.pass<std::optional<Value>>();
        auto v = eval(in, call->args[2], f);
        if (!v) return v.pass<std::optional<Value>>();
        item = v.take();
        // Same failure as the ordinary call: a bad index stops the statement
        // and leaves the list as it was.
        auto n = value_as_number(iv.value());
        if (!n) return n.pass<std::optional<Value>>();
        index = item_index(n.value());
    }
    // The evaluation above may have rebound the name; look again.
    Value listv;
    if (by_slot) {
        Value& cur = f.slots[b.slot];
        if (!cur.is_list()) return std::nullopt;
        listv = std::move(cur);
        cur = Value::absent();
    } else if (!f.scope->take_own(b.name, listv)) {
        const Value* again = f.scope->find(b.name);
        if (!again || !again->is_list()) return std::nullopt;
        listv = *again;
    }
    if (!listv.is_list()) {
        bind_local(f, b.slot, b.name, std::move(listv));
        return std::nullopt;
    }
    change_list_in_place(listv, op == FastOp::Push, index, std::move(item));
    bind_local(f, b.slot, b.name, std::move(listv));
    return R(std::optional<Value>());
}

Result<std::optional<Value>> exec_body(Interpreter& in, const Block& body, Frame& f, bool frame_end) {
    using R = Result<std::optional<Value>>;
    std::optional<Value> last;
    for (const Stmt& st : body) {
        switch (st.kind()) {
            case Stmt::Expr: {
                const Expr& e = std::get<ExprStmt>(st.node).expr;
                if (frame_end && &st == &body.back() && e.kind() == Expr::Call)
                    if (auto done = list_change_at_frame_end(in, e.known<CallExpr>(), f)) {
                        if (!*done) return done->pass<std::optional<Value>>();
                        return R(done->take());
                    }
                auto r = eval_here(in, e, f);
                if (!r) return r.pass<std::optional<Value>>();
                last = r.take();
                break;
            }
            case Stmt::Return: {
                auto r = eval(in, std::get<ReturnStmt>(st.node).value, f);
                if (!r) return r.pass<std::optional<Value>>();
                return Flow::ret(r.take());
            }
            case Stmt::Bind: {
                const auto& b = std::get<BindStmt>(st.node);
                if (b.list_op || !f.slots) {
                    if (auto fast = try_list_fast_path(in, b, f)) {
                        if (!*fast) return std::move(*fast);
                        last.reset();
                        break;
                    }
                }
                double d;
                if (b.slot >= 0 && f.slots && quick_number(b.value, f, d)) {
                    f.slots[b.slot] = Value::number(d);
                    last.reset();
                    break;
                }
                if (b.take && f.slots && move_bound(b, f)) {
                    last.reset();
                    break;
                }
                const Value* handed = nullptr;
                if (b.slot >= 0 && f.slots && may_hand_over(b.value) && f.slots[b.slot].is_list())
                    [[unlikely]] handed = t_handed_over = handed_over_by_bind(b, f);
                auto r = handed && b.value.kind() != Expr::Call ? eval_handing_over(in, b.value, f)
                                                               : eval_here(in, b.value, f);
                t_handed_over = nullptr;
                if (!r) return r.pass<std::optional<Value>>();
                if (b.slot >= 0 && f.slots) f.slots[b.slot] = std::move(r.value());
                else f.scope->set(b.name, r.take());
                last.reset();
                break;
            }
        }
    }
    return R(std::move(last));
}

}  // namespace

EvalResult resolve_name(Interpreter& in, std::string_view name, Scope& scope) {
    if (const Value* v = scope.find(name)) return *v;
    if (auto g = in.globals.find(name); g != in.globals.end()) return g->second;
    if (auto f = in.functions.find(name); f != in.functions.end()) {
        auto fv = std::make_shared<FnValue>();
        fv->params = f->second->params;
        fv->body = f->second->body;
        fv->layout = f->second->layout;
        fv->captures = empty_captures();
        return Value::fn(std::move(fv));
    }
    if (auto v = in.variant_defs.find(name); v != in.variant_defs.end() && v->second.second == 0) {
        return Value::variant(v->second.first, std::string(variant_name_of(name)), {});
    }
    for (const auto& c : kConstants)
        if (c.name == name) return Value::number(c.value);
    if (auto failed = in.failed_globals.find(name); failed != in.failed_globals.end())
        return Flow::runtime("undefined: '" + std::string(name) + "': its top-level bind failed: " + failed->second);
    return Flow::runtime("undefined: '" + std::string(name) + "'");
}

EvalResult eval_expr(Interpreter& in, const Expr& e, Scope& scope) {
    Frame f{&scope, nullptr, nullptr};
    return eval(in, e, f);
}

EvalResult eval_resolved(Interpreter& in, const Expr& e, const FrameLayout& layout, Scope& scope) {
    // A `do` block (a program's entry) runs in compact form where it can:
    // its frame is new, so the slots it saves and restores are all absent,
    // and it binds nothing by name, so it reads its scope as is.
    if (const auto* d = e.get_if<DoExpr>()) {
        CompactFn code;
        if (compact_compile_entry(code, d->body, layout, &in)) {
            CompactSlots slots(in, static_cast<std::size_t>(code.slots));
            return run_compact(in, &code, slots.data(), &scope, {}, slots.free_end(), false);
        }
    }
    FrameSlots slots(in, layout.names.size());
    Frame f{&scope, slots.data(), &layout};
    return eval(in, e, f);
}

Result<std::optional<Value>> exec_function_body(Interpreter& in, const Block& body, Scope& scope) {
    Frame f{&scope, nullptr, nullptr};
    return exec_body(in, body, f);
}

EvalResult call_value(Interpreter& in, const Value& fnv, std::vector<Value> args) {
    if (fnv.kind() != Value::Fn) return Flow::runtime("cannot call " + value_debug(fnv));
    const Value keep = fnv;  // the caller's binding may be rebound by the call
    return call_value(in, keep, args.data(), args.size());
}

EvalResult call_value(Interpreter& in, const Value& fnv, Value* args, std::size_t count) {
    if (fnv.kind() != Value::Fn) return Flow::runtime("cannot call " + value_debug(fnv));
    const FnValue* fp = &fnv.as_fn();  // the caller keeps it alive
    if (fp->layout) {
        const FrameLayout& layout = *fp->layout;
        // A body the compact machine runs takes it, as a call of the value
        // from compact code does (a comparator handed to a sort, a function
        // value called from compiled code).
        if (layout.param_slots.size() >= count)
            if (const CompactFn* code = compact_of_closure(in, fp->body, fp->layout)) {
                CompactSlots slots(in, static_cast<std::size_t>(code->slots));
                Value* s = slots.data();
                for (std::size_t i = 0; i < count; ++i) new (s + layout.param_slots[i]) Value(std::move(args[i]));
                place_captures(*fp, s);
                return run_compact(in, code, s, &shared_captures(*fp), "<closure>", slots.free_end());
            }
        FrameSlots slots(in, layout.names.size());
        std::size_t n = std::min(layout.param_slots.size(), count);
        for (std::size_t i = 0; i < n; ++i) slots.data()[layout.param_slots[i]] = std::move(args[i]);
        place_captures(*fp, slots.data());
        if (layout.scope_read_only) return enter_frame(in, *fp->body, layout, slots.data(), shared_captures(*fp), "<closure>");
        Scope env = fp->captures->snapshot_const();
        return enter_frame(in, *fp->body, layout, slots.data(), env, "<closure>");
    }
    Scope env = fp->captures->snapshot_const();
    std::size_t n = std::min(fp->params.size(), count);
    for (std::size_t i = 0; i < n; ++i) env.set(fp->params[i], std::move(args[i]));
    return run_by_name(in, *fp->body, env, "<closure>");
}

// One arm of a quick pick: an item of a list in a slot at a plain index
// (`lines[i]`, `lines[i + 1]`) or a text or number in a slot. An index
// past the end, or anything else, takes the ordinary path (and its error).
static const Value* quick_pick_arm(const Block& arm, const Frame& f) {
    const Expr* e = sole_expr(arm);
    if (!e) return nullptr;
    if (e->kind() == Expr::Ident) {
        const std::int32_t slot = e->known<IdentExpr>().slot;
        if (slot < 0) return nullptr;
        const Value& v = f.slots[slot];
        return v.is_str() || v.is_number() ? &v : nullptr;
    }
    if (e->kind() != Expr::Index) return nullptr;
    const auto& ix = e->known<IndexExpr>();
    if (ix.target->kind() != Expr::Ident) return nullptr;
    const std::int32_t slot = ix.target->known<IdentExpr>().slot;
    if (slot < 0 || !f.slots[slot].is_list()) return nullptr;
    double d;
    if (!plain_number(*ix.index, f, d)) return nullptr;
    const auto& items = f.slots[slot].as_list().items();
    const std::uint64_t i = item_index(d);
    return i < items.size() ? &items[i] : nullptr;
}

// A closure that picks one of a few items by quick conditions, as a list
// is rebuilt around a changed place (`|i| if i < at { xs[i] } else {
// xs[i + 1] }`): nothing in it can fail, bind or call, so the item is
// copied out with no run of the body.
static const Value* quick_pick(const Expr& e, const Frame& f) {
    if (e.kind() != Expr::If) return nullptr;
    const auto& x = e.known<IfExpr>();
    if (!x.else_body) return nullptr;
    bool holds;
    if (!quick_condition(*x.cond, f, holds)) return nullptr;
    if (holds) return quick_pick_arm(x.then, f);
    for (const auto& ei : x.elseifs) {
        if (!quick_condition(ei.cond, f, holds)) return nullptr;
        if (holds) return quick_pick_arm(ei.body, f);
    }
    return quick_pick_arm(*x.else_body, f);
}

ItemCalls::ItemCalls(Interpreter& in, const Value& fn) : in_(in), fn_(fn) {
    if (fn.kind() != Value::Fn) return;
    const FnValue& fv = fn.as_fn();
    // A body that copies or changes its scope gets a new one per call.
    if (!fv.layout || !fv.layout->scope_read_only || fv.layout->param_slots.empty()) return;
    const FrameLayout& layout = *fv.layout;
    size_ = layout.names.size();
    // Capture slots come after every slot the body binds, and the body
    // never binds them: they keep their values from call to call.
    bound_ = size_;
    for (const auto& cap : layout.captures)
        if (static_cast<std::size_t>(cap.second) < bound_) bound_ = static_cast<std::size_t>(cap.second);
    compact_ = compact_of_closure(in, fv.body, fv.layout);
    mark_ = in.slots.mark();
    slots_ = in.slots.push(compact_ ? static_cast<std::size_t>(compact_->slots) + kCompactFirstSlots : size_);
    place_captures(fv, slots_);
}

ItemCalls::~ItemCalls() {
    if (!slots_) return;
    clear_compact_slots(slots_, compact_ ? compact_->slots : static_cast<std::int32_t>(size_));
    in_.slots.pop(mark_, slots_, 0);
}

EvalResult ItemCalls::call(Value& arg) {
    if (!slots_) return call_value(in_, fn_, &arg, 1);
    const FnValue& fv = fn_.as_fn();
    const FrameLayout& layout = *fv.layout;
    slots_[layout.param_slots[0]] = std::move(arg);
    // A body of arithmetic or a comparison on local numbers and literals
    // (`x * k + 1`, `y % 3 == 0`) runs nothing that could fail, bind or
    // call, so no trace name or depth of its own can be seen: it is worked
    // out in place. A cancelled run takes the call, which refuses it.
    if (const Expr* e = sole_expr(*fv.body); e && !in_.cancelled()) {
        Frame f{&shared_captures(fv), slots_, &layout};
        double d;
        bool holds;
        if (quick_number(*e, f, d)) [[likely]] {
            slots_[layout.param_slots[0]] = Value::absent();
            return Value::number(d);
        }
        if (quick_condition(*e, f, holds)) {
            slots_[layout.param_slots[0]] = Value::absent();
            return Value::boolean(holds);
        }
        if (const Value* picked = quick_pick(*e, f)) {
            Value out(*picked);
            slots_[layout.param_slots[0]] = Value::absent();
            return out;
        }
    }
    if (compact_) {
        // Every call starts as a frame of its own would: the slots the body
        // binds and its temporaries empty, the captures placed again (the
        // machine may move a capture on to a call in the last place).
        EvalResult r = run_compact(in_, compact_, slots_, &shared_captures(fv), "<closure>",
                                   slots_ + compact_->slots + kCompactFirstSlots);
        clear_compact_slots(slots_, compact_->slots);
        place_captures(fv, slots_);
        return r;
    }
    EvalResult r = run_frame(in_, *fv.body, layout, slots_, shared_captures(fv), "<closure>");
    clear_compact_slots(slots_, static_cast<std::int32_t>(bound_));
    return r;
}

BuiltinResult call_user_function(Interpreter& in, const std::shared_ptr<const FnDef>& def,
                                 std::string_view called_name, std::vector<Value>& args) {
    // Held for the call: a definition replaced while it runs stays alive
    // (an unowned pointer comes from a call site; the interpreter keeps
    // replaced definitions).
    std::shared_ptr<const FnDef> keep = def;
    if (keep->layout) {
        const FrameLayout& layout = *keep->layout;
        FrameSlots slots(in, layout.names.size());
        std::size_t n = std::min(layout.param_slots.size(), args.size());
        for (std::size_t i = 0; i < n; ++i) slots.data()[layout.param_slots[i]] = std::move(args[i]);
        return enter_frame(in, *keep->body, layout, slots.data(), unused_scope(), called_name);
    }
    Scope env;
    std::size_t n = std::min(keep->params.size(), args.size());
    for (std::size_t i = 0; i < n; ++i) env.set(keep->params[i], std::move(args[i]));
    return run_by_name(in, *keep->body, env, called_name);
}

std::string utf8_encode_char(char32_t c) {
    std::string s;
    lang::utf8_append(s, c);
    return s;
}

}  // namespace tovu::runtime
