#include "runtime/compact_body.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <atomic>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/number_cast.h"
#include "runtime/arm_locals.h"
#include "runtime/builtin_table.h"
#include "runtime/interpreter.h"
#include "runtime/leaf_inline.h"
#include "runtime/ops.h"
#include "runtime/resolve.h"

namespace tovu::runtime {

using compact::Code;
using compact::Op;

namespace {

// Compiles one body; `ok` falls at the first construct the form does not
// cover. Temporaries are taken and given back in stack order.
class BodyCompiler {
public:
    BodyCompiler(CompactFn& out, const lang::FrameLayout& layout, bool is_call = true) : out_(out), is_call_(is_call) {
        out_.layout = &layout;
        out_.params = layout.param_slots.data();
        out_.named = static_cast<std::int32_t>(layout.names.size());
        next_ = max_ = out_.named;
    }

    bool compile(const lang::Block& body) {
        arm_local_ = arm_local_slots(body, *out_.layout);
        block(body, -1, true);
        out_.slots = max_;
        decide_lent_parts();
        const std::uint64_t handed_on = handed_on_slots() | pushed_receivers_ | moved_items_;
        for (const std::int32_t p : out_.layout->param_slots)
            if (p >= 0 && p < 64 && !((written_ | row_taken_ | handed_on) >> p & 1))
                out_.lent_params |= std::uint64_t{1} << p;
        // A frame lent a slot does not own its value: the call would not
        // have taken it over either.
        for (const std::size_t k : inline_drops_)
            if (out_.ops[k].b < 64 && ((out_.lent_params | out_.lent_parts) >> out_.ops[k].b & 1)) {
                out_.ops[k] = Op{Code::kJump, lang::BinaryOp::Add, 0, 0, static_cast<std::int32_t>(k + 1)};
                out_.ops[k + 1] = Op{Code::kJump, lang::BinaryOp::Add, 0, 0, static_cast<std::int32_t>(k + 2)};
            }
        static_assert(offsetof(Op, c) == offsetof(Op, b) + sizeof(std::int32_t), "b and c hold a pointer");
        for (Op& op : out_.ops)
            if (op.code == Code::kCall || op.code == Code::kCallGlobal || op.code == Code::kLen ||
                op.code == Code::kListGet || op.code == Code::kInlineGuard) {
                const compact::Call* c = &out_.calls[static_cast<std::size_t>(op.b)];
                std::memcpy(&op.b, &c, sizeof c);
            }
        return ok_;
    }

    // Calls of small helpers are written in place from `in`'s functions.
    void inline_from(Interpreter* in) { in_ = in; }
    // The body is a function's of the program (called by its name or as a
    // value of that name): its scope binds no name but its slots.
    void of_named_function() { named_fn_ = true; }

private:
    std::int32_t temp() {
        const std::int32_t t = next_++;
        max_ = std::max(max_, next_);
        return t;
    }
    std::int32_t konst(Value v) {
        out_.consts.push_back(std::move(v));
        return ~static_cast<std::int32_t>(out_.consts.size() - 1);
    }
    std::size_t emit(Code code, std::int32_t a, std::int32_t b = 0, std::int32_t c = 0,
                     lang::BinaryOp bop = lang::BinaryOp::Add) {
        out_.ops.push_back(Op{code, bop, a, b, c});
        return out_.ops.size() - 1;
    }
    void patch_here(std::size_t at) { out_.ops[at].c = static_cast<std::int32_t>(out_.ops.size()); }

    static Code arith_code(lang::BinaryOp op) {
        switch (op) {
            case lang::BinaryOp::Add: return Code::kAdd;
            case lang::BinaryOp::Sub: return Code::kSub;
            case lang::BinaryOp::Mul: return Code::kMul;
            case lang::BinaryOp::And:
            case lang::BinaryOp::Or: return Code::kLogic;
            default: return op >= lang::BinaryOp::Eq ? Code::kCmp : Code::kBin;
        }
    }
    static Code compare_code(lang::BinaryOp op) {
        switch (op) {
            case lang::BinaryOp::Lt: return Code::kJumpLt;
            case lang::BinaryOp::Le: return Code::kJumpLe;
            case lang::BinaryOp::Gt: return Code::kJumpGt;
            case lang::BinaryOp::Ge: return Code::kJumpGe;
            default: return Code::kJumpCmp;
        }
    }

    // The code for `code` when its right operand `right` is a number
    // constant, where the machine has one.
    Code with_number_right(Code code, std::int32_t right) const {
        if (right >= 0 || !out_.consts[static_cast<std::size_t>(~right)].is_number()) return code;
        switch (code) {
            case Code::kAdd: return Code::kAddK;
            case Code::kSub: return Code::kSubK;
            case Code::kJumpLt: return Code::kJumpLtK;
            case Code::kJumpLe: return Code::kJumpLeK;
            case Code::kJumpGt: return Code::kJumpGtK;
            case Code::kJumpGe: return Code::kJumpGeK;
            default: return code;
        }
    }

    // kJumpCmp (`==`, `!=`) whose right operand is a text constant.
    Code with_text_right(Code code, std::int32_t right) const {
        if (code != Code::kJumpCmp || right >= 0 || !out_.consts[static_cast<std::size_t>(~right)].is_str())
            return code;
        return Code::kJumpText;
    }

    bool named_slot(const lang::Expr& e) const {
        if (e.kind() != lang::Expr::Ident) return false;
        const std::int32_t s = e.known<lang::IdentExpr>().slot;
        return s >= 0 && s < out_.named;
    }
    // Read where it is used: a constant, or a named slot (an absent slot is
    // read by name then, which may fail).
    bool deferrable(const lang::Expr& e) const {
        switch (e.kind()) {
            case lang::Expr::Number:
            case lang::Expr::Bool:
            case lang::Expr::Str:
            case lang::Expr::Unit: return true;
            default: return named_slot(e);
        }
    }
    std::int32_t constant_of(const lang::Expr& e) {
        switch (e.kind()) {
            case lang::Expr::Number: return konst(Value::number(e.known<lang::NumberExpr>().value));
            case lang::Expr::Bool: return konst(Value::boolean(e.known<lang::BoolExpr>().value));
            case lang::Expr::Str: return konst(Value::str(e.known<lang::StrExpr>().value));
            default: return konst(Value::unit());
        }
    }

    // The operands of one operation, evaluated in order. A constant or a
    // named slot after the last operand that runs code is read by the
    // operation itself; one before it is read into a temporary where it
    // stands, since the code after it may rebind the slot or fail first.
    // The operands' slots, worked out in order; per operand, with
    // `copied_from`, the named slot a temporary holds a copy of (one read
    // before a later operand runs something), else -1.
    std::vector<std::int32_t> operands(const std::vector<const lang::Expr*>& es,
                                       std::vector<std::int32_t>* copied_from = nullptr) {
        if (copied_from) copied_from->assign(es.size(), -1);
        // A list a row is taken from (RowTake) is read by the operation,
        // after the row is changed: a copy read before would share it.
        const std::int32_t late = std::exchange(late_slot_, -1);
        std::size_t last_run = 0;
        bool any_run = false;
        // Quiet operands (`d - 1`, `k + i`) bind nothing: a parameter before
        // them is read where it is bound, as no slot of the frame can change
        // while they are worked out.
        std::size_t last_loud = 0;
        bool any_loud = false;
        for (std::size_t i = 0; i < es.size(); ++i)
            if (!deferrable(*es[i])) {
                last_run = i;
                any_run = true;
                if (!quiet(*es[i])) {
                    last_loud = i;
                    any_loud = true;
                }
            }
        std::vector<std::int32_t> out;
        out.reserve(es.size());
        for (std::size_t i = 0; i < es.size(); ++i) {
            const lang::Expr& e = *es[i];
            if (deferrable(e) && e.kind() != lang::Expr::Ident) {
                out.push_back(constant_of(e));
            } else if (deferrable(e) && (!any_run || i > last_run || e.known<lang::IdentExpr>().slot == late ||
                                         (parameter_slot(e) && (!any_loud || i > last_loud)))) {
                out.push_back(e.known<lang::IdentExpr>().slot);
            } else {
                const std::int32_t t = temp();
                into(e, t);
                out.push_back(t);
                if (copied_from && named_slot(e)) (*copied_from)[i] = e.known<lang::IdentExpr>().slot;
            }
        }
        return out;
    }

    // A parameter's slot, bound from the frame's start: never read by name.
    bool parameter_slot(const lang::Expr& e) const {
        if (!named_slot(e)) return false;
        const std::int32_t s = e.known<lang::IdentExpr>().slot;
        for (const std::int32_t p : out_.layout->param_slots)
            if (p == s) return true;
        return false;
    }
    // Arithmetic on constants and names: it binds nothing and runs nothing
    // of the program, so a parameter read after it reads the same value
    // (and a parameter's read cannot fail before it).
    bool quiet(const lang::Expr& e) const {
        if (e.kind() != lang::Expr::BinOp) return false;
        const auto& b = e.known<lang::BinOpExpr>();
        return b.op <= lang::BinaryOp::Rem && deferrable(*b.left) && deferrable(*b.right);
    }

    void into(const lang::Expr& e, std::int32_t dst) {
        if (!ok_) return;
        switch (e.kind()) {
            case lang::Expr::Number:
            case lang::Expr::Bool:
            case lang::Expr::Str:
            case lang::Expr::Unit: emit(Code::kMove, dst, constant_of(e)); return;
            case lang::Expr::Ident: {
                const auto& id = e.known<lang::IdentExpr>();
                // A temporary stands for a name of a helper's own whose
                // body is written in place (inline_call).
                if (named_slot(e) || id.slot >= out_.named) {
                    emit(Code::kMove, dst, id.slot);
                    return;
                }
                out_.names.push_back(id.name);
                out_.global_reads.emplace_back();
                emit(Code::kName, dst, static_cast<std::int32_t>(out_.names.size() - 1));
                return;
            }
            case lang::Expr::BinOp: {
                const auto& b = e.known<lang::BinOpExpr>();
                if ((b.op == lang::BinaryOp::And || b.op == lang::BinaryOp::Or) && !in_chain_ &&
                    logic_chain(e, dst))
                    return;
                const std::int32_t mark = next_;
                auto ops = operands({b.left.get(), b.right.get()});
                const Code code = with_number_right(arith_code(b.op), ops[1]);
                // The comparison on the right of `&&` / `||` is the last op
                // made: a kCmpLogic goes before it, where a jump to the
                // comparison finds the two worked out alike.
                if (code == Code::kLogic && !out_.ops.empty() && out_.ops.back().code == Code::kCmp &&
                    out_.ops.back().a == ops[1] && ops[1] >= out_.named && ops[0] != ops[1]) {
                    const Op cmp = out_.ops.back();
                    out_.ops.back() = Op{Code::kCmpLogic, lang::BinaryOp::Add, 0, 0, 0};
                    out_.ops.push_back(cmp);
                }
                if (b.op <= lang::BinaryOp::Rem) item_arith(ops);
                emit(code, dst, ops[0], ops[1], b.op);
                next_ = mark;
                return;
            }
            case lang::Expr::Call: call(e.known<lang::CallExpr>(), dst); return;
            case lang::Expr::While: {
                // Each round: the cancel check, the condition, the body's
                // statements (their value is dropped); then Unit. The
                // check of every round after the first is made by the jump
                // back to the condition.
                const auto& w = e.known<lang::WhileExpr>();
                emit(Code::kCancelled, 0);
                const auto top = static_cast<std::int32_t>(out_.ops.size());
                const std::size_t exit = jump_unless(*w.cond);
                const std::int32_t mark = next_;
                loop_ = &w;
                statements(w.body);
                loop_ = nullptr;
                next_ = mark;
                loop_back(top, exit);
                patch_here(exit);
                if (dst != unread_dst_) emit(Code::kMove, dst, konst(Value::unit()));
                return;
            }
            case lang::Expr::For: for_loop(e.known<lang::ForExpr>(), dst); return;
            case lang::Expr::If: if_expr(e.known<lang::IfExpr>(), dst, false); return;
            case lang::Expr::Match: {
                // An arm puts its slots back after its body, so a value
                // bound to one of them is built in a temporary first. Any
                // other slot is written by an arm's last operation, as an
                // `if` writes it, so that `bind xs = match k { 0 =>
                // list_push(xs, i), ... }` hands the list to the call.
                if (dst >= out_.named || !arms_bind(e.known<lang::MatchExpr>(), dst)) {
                    match(e.known<lang::MatchExpr>(), dst, false);
                    return;
                }
                const std::int32_t mark = next_;
                const std::int32_t t = temp();
                match(e.known<lang::MatchExpr>(), t, false);
                emit(Code::kMove, dst, t);
                next_ = mark;
                return;
            }
            case lang::Expr::Index: index(e.known<lang::IndexExpr>(), dst); return;
            case lang::Expr::Array: {
                const auto& a = e.known<lang::ArrayExpr>();
                const std::int32_t mark = next_;
                std::vector<const lang::Expr*> es;
                es.reserve(a.elems.size());
                for (const lang::Expr& x : a.elems) es.push_back(&x);
                auto ops = operands(es);
                const auto first = static_cast<std::int32_t>(out_.args.size());
                out_.args.insert(out_.args.end(), ops.begin(), ops.end());
                emit(Code::kArray, dst, first, static_cast<std::int32_t>(ops.size()));
                next_ = mark;
                return;
            }
            case lang::Expr::Do: do_block(e.known<lang::DoExpr>(), dst); return;
            case lang::Expr::Range: {
                const auto& r = e.known<lang::RangeExpr>();
                const std::int32_t mark = next_;
                auto ops = operands({r.start.get(), r.end.get()});
                emit(Code::kRange, dst, ops[0], ops[1]);
                next_ = mark;
                return;
            }
            case lang::Expr::MethodCall: method(e.known<lang::MethodCallExpr>(), dst); return;
            case lang::Expr::Ref: into(*e.known<lang::RefExpr>().inner, dst); return;
            case lang::Expr::Await: into(*e.known<lang::AwaitExpr>().inner, dst); return;
            case lang::Expr::Closure: {
                // Made from the frame's slots, as the tree walker makes a
                // resolved closure; it reads slots (its captures) and binds
                // none, and the scans of reads count it as reading any.
                const auto& c = e.known<lang::ClosureExpr>();
                if (!c.block || !c.layout) {
                    ok_ = false;
                    return;
                }
                compact::Closure made{&c, closure_reads_frame_in_slots_only(*c.layout, *out_.layout)};
                if (!made.slots_only && c.layout->scope_read_only) {
                    made.some_slots = true;
                    made.by_name = frame_slots_read_by_name(*c.layout, *out_.layout);
                }
                out_.closures.push_back(std::move(made));
                emit(Code::kClosure, dst, static_cast<std::int32_t>(out_.closures.size() - 1));
                return;
            }
            default: ok_ = false; return;
        }
    }

    // What the loop walks, worked out once (a range's two ends, or the
    // value); the slots its body binds saved; then each round: the next
    // item bound, the body's statements (their value dropped), the saved
    // slots put back, as the tree walker scopes a round's binds. Unit.
    void for_loop(const lang::ForExpr& f, std::int32_t dst) {
        if (f.slot < 0 || f.slot >= out_.named) ok_ = false;
        for (const std::int32_t w : f.writes)
            if (w < 0 || w >= out_.named) ok_ = false;
        if (!ok_) return;
        const std::int32_t mark = next_;
        compact::For d{&f, temp(), false, 0, 0};
        for (int k = 0; k < 3; ++k) temp();
        if (const auto* r = f.iter->get_if<lang::RangeExpr>()) {
            d.range = true;
            into(*r->start, d.state);
            into(*r->end, d.state + 2);
        } else {
            into(*f.iter, d.state);
        }
        if (!f.writes.empty()) {
            d.first_save = next_;
            d.saves = static_cast<std::uint32_t>(f.writes.size());
            for (std::size_t w = 0; w < f.writes.size(); ++w) {
                temp();
                if (f.writes[w] == f.slot) d.loop_save = static_cast<std::int32_t>(w);
            }
            d.round_saves = d.saves - (d.loop_save >= 0 ? 1 : 0);
        }
        // The loop's name and the body's binds are writes of their slots:
        // none is a parameter lent by the caller or an arm's lent part.
        for (const std::int32_t w : f.writes) written_ |= bit(w);
        written_ |= bit(f.slot);
        if (f.slot < 64) ++other_writes_[f.slot];
        out_.fors.push_back(d);
        const auto index = static_cast<std::int32_t>(out_.fors.size() - 1);
        emit(Code::kForInit, d.state, index);
        const auto top = static_cast<std::int32_t>(out_.ops.size());
        const std::size_t next = emit(Code::kForNext, d.state, index);
        again_ = true;
        statements(f.body);
        again_ = false;
        emit(Code::kForRound, d.state, index, top);
        patch_here(next);
        emit(Code::kForEnd, d.state, index);
        next_ = mark;
        if (dst != unread_dst_) emit(Code::kMove, dst, konst(Value::unit()));
    }

    // `bind d = do { ... }`, a match arm's `do { ... }`: the block's value
    // worked out into a temporary between the save and the putting back of
    // the slots it binds, then moved to `dst` (which may be one of them).
    void do_block(const lang::DoExpr& d, std::int32_t dst) {
        for (const std::int32_t w : d.writes)
            if (w < 0 || w >= out_.named) ok_ = false;
        if (!ok_) return;
        if (d.writes.empty()) {
            block(d.body, dst, false);
            return;
        }
        const std::int32_t mark = next_;
        const std::int32_t first_save = next_;
        for (std::size_t w = 0; w < d.writes.size(); ++w) temp();
        const std::int32_t value = temp();
        const auto at = static_cast<std::int32_t>(out_.args.size());
        out_.args.insert(out_.args.end(), d.writes.begin(), d.writes.end());
        const auto count = static_cast<std::int32_t>(d.writes.size());
        for (const std::int32_t w : d.writes) written_ |= bit(w);
        emit(Code::kDoSave, first_save, at, count);
        block(d.body, value, false);
        emit(Code::kDoRestore, first_save, at, count);
        emit(Code::kTake, dst, value);
        next_ = mark;
    }

    void call(const lang::CallExpr& c, std::int32_t dst) {
        const auto* id = c.callee->get_if<lang::IdentExpr>();
        if (!id) {
            value_call(c, dst);
            return;
        }
        if (inline_call(c, *id, dst)) return;
        plain_call(c, *id, dst);
    }

    // The arguments, then the callee, worked out in that order as the tree
    // walker's call of a computed callee does; the call itself is that of
    // the value (call_value), with its errors.
    // A module's function by its path (`m::f(x)`) is looked up by that
    // name once its arguments are known.
    void value_call(const lang::CallExpr& c, std::int32_t dst) {
        const std::int32_t mark = next_;
        const auto* path = c.callee->get_if<lang::PathExpr>();
        std::vector<const lang::Expr*> es;
        es.reserve(c.args.size() + 1);
        for (const lang::Expr& a : c.args) es.push_back(&a);
        if (!path) es.push_back(c.callee.get());
        auto ops = operands(es);
        const auto first = static_cast<std::int32_t>(out_.args.size());
        out_.args.insert(out_.args.end(), ops.begin(), ops.end());
        if (path) {
            out_.paths.push_back(lang::join_path(path->segments));
            out_.args.push_back(static_cast<std::int32_t>(out_.paths.size() - 1));
        }
        emit(path ? Code::kCallPath : Code::kCallValue, dst, first, static_cast<std::int32_t>(c.args.size()));
        next_ = mark;
    }

    // `larger_at(out, j, v)` of `fn larger_at(xs, j, v) { if j >= 0 { xs[j]
    // > v } else { false } }`: the helper's body of the caller's slots in
    // place of the call, behind a kInlineGuard whose other way is the call
    // (runtime/leaf_inline.h). The arguments are slots bound on every way
    // here (no read by name) and constants, so the body reads what the
    // call would have handed over, and nothing runs before it that the
    // call would have run first.
    bool inline_call(const lang::CallExpr& c, const lang::IdentExpr& id, std::int32_t dst) {
        if (!in_ || id.slot >= 0 || c.args.empty() || find_core_builtin(id.name)) return false;
        const auto it = in_->functions.find(id.name);
        if (it == in_->functions.end() || !it->second) return false;
        // Only arguments the body may read where they lie: one worked out
        // into a temporary before the body (`xs[i] - m`) read slower than
        // the call.
        // An item of a named slot at a named slot or a number
        // (`fits(trucks[j], p)`) stands in the body where its parameter is
        // read, read where the list holds it; the guard checks first that
        // the item is there, and the call runs otherwise (it reads the item,
        // and fails where it would).
        std::vector<const lang::Expr*> args;
        std::vector<compact::InlineItem> items;
        for (const lang::Expr& a : c.args) {
            if (a.kind() == lang::Expr::Index) {
                const auto& ix = a.known<lang::IndexExpr>();
                const auto ik = ix.index->kind();
                if (!named_slot(*ix.target) || !(ik == lang::Expr::Number || named_slot(*ix.index))) return false;
                items.push_back({ix.target->known<lang::IdentExpr>().slot,
                                 ik == lang::Expr::Number ? constant_of(*ix.index)
                                                          : ix.index->known<lang::IdentExpr>().slot});
            } else if (!deferrable(a)) {
                return false;
            }
            args.push_back(&a);
        }
        if (items.size() > 0xff) return false;
        std::unique_ptr<LeafBody> body = leaf_body_for_call(*in_, *it->second, args, next_);
        if (!body || (!body->globals.empty() && !reads_top_level_as_helper(body->globals))) return false;
        const std::int32_t mark_locals = next_;
        for (std::int32_t k = 0; k < body->locals; ++k) temp();
        const std::size_t guard = emit(Code::kInlineGuard, 0);
        const auto first = static_cast<std::int32_t>(out_.ops.size());
        const std::int32_t mark = next_;
        for (const LeafBody::Bind& b : body->binds) into(b.value, b.slot);
        into(body->value, dst);
        // The helper's names end with its frame: one that may hold a list
        // or a form lets go of it, so that the caller's list stays its own.
        for (const LeafBody::Bind& b : body->binds)
            if (b.value.kind() != lang::Expr::Number && b.value.kind() != lang::Expr::BinOp &&
                b.value.kind() != lang::Expr::Call)
                emit(Code::kMove, b.slot, konst(Value::unit()));
        next_ = mark;
        const std::size_t body_end = emit(Code::kJump, 0);
        out_.inline_spans.push_back({first, static_cast<std::int32_t>(body_end), id.name});
        out_.ops[guard].a = static_cast<std::int32_t>(out_.ops.size());
        const std::size_t call_at = out_.calls.size();
        plain_call(c, id, dst);
        std::vector<std::int32_t> let_go;
        if (out_.calls.size() == call_at + 1 && out_.ops.back().code == Code::kCall) {
            compact::Call& cl = out_.calls[call_at];
            cl.inlined = it->second.get();
            cl.first_inline_item = static_cast<std::uint32_t>(out_.inline_items.size());
            cl.inline_items = static_cast<std::uint8_t>(items.size());
            cl.inline_checks = cl.named_args || !items.empty();
            out_.inline_items.insert(out_.inline_items.end(), items.begin(), items.end());
            out_.ops[guard].b = static_cast<std::int32_t>(call_at);
            // A slot the call would have taken over (nothing reads it
            // again before it is bound anew) lets go of its value after
            // the body too, so that a list it shared is changed in place
            // later, as after the call.
            for (std::uint32_t i = 0; i < cl.argc && i < 64; ++i) {
                const std::int32_t a = out_.args[cl.first_arg + i];
                if ((cl.moves >> i & 1) && a >= 0 && a < out_.named && a != dst) let_go.push_back(a);
            }
        } else {
            // Some other form of the call: it always runs.
            out_.ops[guard] = Op{Code::kJump, lang::BinaryOp::Add, 0, 0, out_.ops[guard].a};
        }
        if (let_go.empty()) {
            patch_here(body_end);
        } else {
            const std::size_t past = emit(Code::kJump, 0);
            patch_here(body_end);
            const std::int32_t mark_drop = next_;
            const std::int32_t t = temp();
            for (const std::int32_t a : let_go) {
                inline_drops_.push_back(emit(Code::kTake, t, a));
                emit(Code::kMove, t, konst(Value::unit()));
            }
            next_ = mark_drop;
            patch_here(past);
        }
        next_ = mark_locals;
        out_.inline_bodies.push_back(std::move(body));
        return true;
    }

    // Whether a read by name here of each of `names` finds the top-level
    // binding the helper's own read would: in a function's own body (not
    // a closure's, which reads the scope it captured, nor the entry's)
    // that has no name of its own among them.
    bool reads_top_level_as_helper(const std::vector<std::string>& names) const {
        if (!is_call_ || !named_fn_ || !out_.layout->captures.empty()) return false;
        for (const std::string& n : names)
            for (const std::string& own : out_.layout->names)
                if (own == n) return false;
        return true;
    }

    // The named slots (below 64) the expressions read, into `read`; false
    // when one of them is anything but names, constants, operators, field
    // reads, items, lists and calls of them.
    static bool slots_read(const std::vector<lang::Expr>& es, std::uint64_t& read) {
        for (const lang::Expr& e : es)
            if (!slots_read(e, read)) return false;
        return true;
    }
    static bool slots_read(const lang::Expr& e, std::uint64_t& read) {
        switch (e.kind()) {
            case lang::Expr::Number:
            case lang::Expr::Str:
            case lang::Expr::Bool:
            case lang::Expr::Unit: return true;
            case lang::Expr::Ident: {
                const std::int32_t s = e.known<lang::IdentExpr>().slot;
                if (s >= 64) return false;
                if (s >= 0) read |= std::uint64_t{1} << s;
                return true;
            }
            case lang::Expr::BinOp: {
                const auto& b = e.known<lang::BinOpExpr>();
                return slots_read(*b.left, read) && slots_read(*b.right, read);
            }
            case lang::Expr::Index: {
                const auto& ix = e.known<lang::IndexExpr>();
                return slots_read(*ix.target, read) && slots_read(*ix.index, read);
            }
            case lang::Expr::MethodCall: {
                const auto& m = e.known<lang::MethodCallExpr>();
                return slots_read(*m.receiver, read) && slots_read(m.args, read);
            }
            case lang::Expr::Call: {
                const auto& c = e.known<lang::CallExpr>();
                return slots_read(*c.callee, read) && slots_read(c.args, read);
            }
            case lang::Expr::Array: return slots_read(e.known<lang::ArrayExpr>().elems, read);
            default: return false;
        }
    }

    void plain_call(const lang::CallExpr& c, const lang::IdentExpr& ident, std::int32_t dst) {
        const auto* id = &ident;
        if (c.args.size() == 1 && c.args[0].kind() == lang::Expr::BinOp) {
            const auto& b = c.args[0].known<lang::BinOpExpr>();
            if ((b.op == lang::BinaryOp::Add || b.op == lang::BinaryOp::Sub) && named_slot(*b.left) &&
                b.right->kind() == lang::Expr::Number) {
                compact::Call cl{&c, id, id->name, id->slot, static_cast<std::uint32_t>(out_.args.size()), 1, false};
                cl.arg_op = b.op == lang::BinaryOp::Add ? compact::kArgAdd : compact::kArgSub;
                cl.arg_slot = b.left->known<lang::IdentExpr>().slot;
                cl.arg_k = b.right->known<lang::NumberExpr>().value;
                out_.args.push_back(0);  // not read
                out_.calls.push_back(cl);
                emit(Code::kCall, dst, static_cast<std::int32_t>(out_.calls.size() - 1));
                return;
            }
        }
        const std::int32_t mark = next_;
        // Before the operands' ops, which other steps below look at from
        // first_op on.
        const std::size_t drop_row = put_back_row_drop(c, dst);
        const std::size_t first_op = out_.ops.size();
        std::vector<const lang::Expr*> es;
        es.reserve(c.args.size());
        for (const lang::Expr& a : c.args) es.push_back(&a);
        std::vector<std::int32_t> copied_from;
        const bool hands_over = tail_call_ == &c && is_call_;
        const RowTake row(*this, nested_put_back(c, [&](std::int32_t t) {
            return t != id->slot && (hands_over || t == dst);
        }));
        auto ops = operands(es, &copied_from);
        bool named_args = false;
        for (std::int32_t o : ops)
            named_args = named_args || (o >= 0 && o < out_.named && !(o < 64 && (bound_ & bit(o))));
        compact::Call cl{&c, id, id->name, id->slot, static_cast<std::uint32_t>(out_.args.size()),
                         static_cast<std::uint32_t>(ops.size()), named_args};
        // In the last place of a function, nothing of the frame reads its
        // slots again; a call whose value a bind writes over a named slot
        // is the bind's last operation, so that slot is not read again
        // before it is written (a failed call ends the frame, the entry's
        // as well: `heap = push(heap, e)` in a program's loop hands its
        // list over as it does in a function).
        const bool tail = tail_call_ == &c && is_call_;
        // A call that may change an argument it takes over in place: a user
        // function, list_set or list_push. Such a call that a bind's value
        // is, of a slot nothing reads after it, takes the slot over too.
        const auto core = id->slot < 0 ? find_core_builtin(id->name) : std::nullopt;
        const bool changing = !core || *core == BuiltinId::list_set || *core == BuiltinId::list_push;
        auto not_read_again = [&](std::int32_t o) {
            return o >= 0 && o < out_.named && o < 64 && o != id->slot &&
                   (tail || o == dst || (changing && unread_after(c, o)));
        };
        for (std::size_t i = 0; i < ops.size() && i < 64; ++i) {
            const std::int32_t o = ops[i];
            if (not_read_again(o) && std::count(ops.begin(), ops.end(), o) == 1) cl.moves |= std::uint64_t{1} << i;
            // A temporary of this call's own (taken after `dst`).
            if (copied_from[i] >= 0) cl.copied_args |= std::uint64_t{1} << i;
        }
        // `heap = push(heap, Entry(d, v))`: the list was read into a
        // temporary before the record was made, and the slot it came from
        // is not read again before it is written either.
        for (std::size_t i = 0; i < ops.size() && cl.drops < 0; ++i) {
            const std::int32_t o = copied_from[i];
            if (!not_read_again(o) || std::count(ops.begin(), ops.end(), o) != 0 ||
                std::count(copied_from.begin(), copied_from.end(), o) != 1)
                continue;
            cl.drops = o;
            cl.drop_arg = static_cast<std::uint32_t>(i);
        }
        // Slots the call's arguments do not name, dead from here on, let
        // go of what they hold before a function of the program runs.
        // A slot any argument reads (a field or an item may be lent to the
        // callee where it lies) keeps its value.
        if (std::uint64_t read = 0; changing && !core && id->slot < 0 && slots_read(c.args, read)) {
            const std::int32_t named = std::min<std::int32_t>(out_.named, 64);
            for (std::int32_t t = 0; t < named; ++t)
                if (t != dst && !(read >> t & 1) && std::count(ops.begin(), ops.end(), t) == 0 &&
                    std::count(copied_from.begin(), copied_from.end(), t) == 0 && unread_after(c, t))
                    cl.dead |= std::uint64_t{1} << t;
        }
        // A parameter a call that may change it in place takes over is not
        // lent by the caller: a lent one cannot be handed on, and `fn put(xs,
        // i, v) { list_set(xs, i, v) }` would copy the list its caller hands
        // over at every call. Built-ins that only read keep their lends.
        if (changing) changing_calls_.push_back(static_cast<std::uint32_t>(out_.calls.size()));
        if (!c.args.empty() && c.args[0].kind() == lang::Expr::MethodCall) {
            const auto& m = c.args[0].known<lang::MethodCallExpr>();
            if (m.take && named_slot(*m.receiver) && m.receiver->known<lang::IdentExpr>().slot < 64) {
                // The frame must own the form that lets go of its field.
                cl.field_take = &m;
                cl.field_slot = m.receiver->known<lang::IdentExpr>().slot;
                row_taken_ |= bit(cl.field_slot);
            }
        }
        Code code = global_args_in_place(c, ops, first_op, cl) ? Code::kCallGlobal : Code::kCall;
        // A function of the program may still read its field arguments
        // where they lie: the form lets go of the field after they are
        // placed, when the callee is not lent it.
        // No other argument may read the field it lets go of: one placed
        // where it lies would lose it while the callee runs.
        auto same_field = [&](const lang::Expr& a) {
            if (a.kind() != lang::Expr::MethodCall) return false;
            const auto& m = a.known<lang::MethodCallExpr>();
            return m.args.empty() && named_slot(*m.receiver) &&
                   m.receiver->known<lang::IdentExpr>().slot == cl.field_slot && m.method == cl.field_take->method;
        };
        if (code == Code::kCall && !core && cl.field_take &&
            std::none_of(c.args.begin() + 1, c.args.end(), same_field)) {
            const lang::MethodCallExpr* take = std::exchange(cl.field_take, nullptr);
            defer_field_args(c, ops, first_op, dst, cl, true);
            cl.field_take = take;
        } else if (code == Code::kCall) {
            defer_field_args(c, ops, first_op, dst, cl, !core);
        }
        // `while i < len(xs)`: the loop's condition asks at every round.
        if (code == Code::kCall && names_core_len(*id) && ops.size() == 1 && ops[0] >= 0 && ops[0] < out_.named &&
            !cl.deferred_args && cl.drops < 0 && !cl.field_take)
            code = Code::kLen;
        // `list_get(src, i)` in a loop (a merge's reads): the item read in
        // its op, with no way through the general call's tests.
        if (code == Code::kCall && names_core_list_get(*id) && ops.size() == 2 && ops[0] != dst &&
            !cl.deferred_args && cl.drops < 0 && !cl.field_take)
            code = Code::kListGet;
        out_.args.insert(out_.args.end(), ops.begin(), ops.end());
        out_.calls.push_back(cl);
        // A row taken out by the call itself (RowTake) needs no drop.
        if (drop_row != kNoOp && !row.set) out_.ops[drop_row].c = static_cast<std::int32_t>(out_.calls.size() - 1);
        if (bound_put_back_ == &c) {
            if (!row.set) out_.ops[bound_drop_].c = static_cast<std::int32_t>(out_.calls.size() - 1);
            bound_put_back_ = nullptr;
        }
        // `len(xs[i])`: the item read just before is the call's one
        // argument, a temporary nothing else reads.
        if (ops.size() == 1 && c.args[0].kind() == lang::Expr::Index && ops[0] >= out_.named && !out_.ops.empty()) {
            const Op& last = out_.ops.back();
            if (last.code == Code::kIndex && last.a == ops[0])
                out_.indexes[static_cast<std::size_t>(last.b)].for_len = true;
        }
        emit(code, dst, static_cast<std::int32_t>(out_.calls.size() - 1));
        mark_store_bump();
        next_ = mark;
    }

    // The three ops just emitted are `st_set(k, st_get(k, d) + n)` (or `-
    // n`): the get into a temporary, the operator on it into another, and
    // the set of the same key (or of its copy made before the get) from that one, with nothing of the
    // calls' own ways (deferred reads, a slot let go of). The get is marked
    // for the machine to do them at once (compact_store_bump), which it does
    // only while both names mean the store's and the value kept is a number.
    void mark_store_bump() {
        const std::size_t n = out_.ops.size();
        if (n < 3) return;
        const Op& get = out_.ops[n - 3];
        const Op& arith = out_.ops[n - 2];
        const Op& set = out_.ops[n - 1];
        if (get.code != Code::kCall || set.code != Code::kCall) return;
        if (arith.code != Code::kAdd && arith.code != Code::kAddK && arith.code != Code::kSub &&
            arith.code != Code::kSubK)
            return;
        compact::Call& g = out_.calls[static_cast<std::size_t>(get.b)];
        const compact::Call& s = out_.calls[static_cast<std::size_t>(set.b)];
        if (g.name != "st_get" || s.name != "st_set" || g.argc != 2 || s.argc != 2) return;
        auto plain = [](const compact::Call& c) {
            return c.arg_op == compact::kArgNone && !c.deferred_args && !c.field_take && c.global_args == 0;
        };
        // (The set's key slot let go of at the call, its last read, is
        // let go of by the machine as the call would.)
        if (!plain(g) || !plain(s) || g.drops >= 0) return;
        const std::int32_t* ga = out_.args.data() + g.first_arg;
        const std::int32_t* sa = out_.args.data() + s.first_arg;
        const std::int32_t key = ga[0];
        // The set's key is most often a copy of the key's slot made before
        // the get ran (a later argument runs a call): the same text, since
        // the store's calls bind no name.
        const bool copied = n >= 4 && out_.ops[n - 4].code == Code::kMove && out_.ops[n - 4].a == sa[0] &&
                            out_.ops[n - 4].b == key && sa[0] >= out_.named;
        if ((sa[0] != key && !copied) || key == get.a || key == arith.a || get.a < out_.named || arith.a < out_.named ||
            arith.a == get.a || arith.b != get.a || arith.c == get.a || sa[1] != arith.a)
            return;
        g.store_bump = true;
    }

    static constexpr std::size_t kNoOp = ~std::size_t{0};

    // `list_set(gs, i, V)` in a call op of its own, `gs` a named slot that
    // the call hands over (nothing reads it after the call), `i` a named
    // slot, a number or a field of a record in another named slot (`o.month`:
    // nothing runs between the drop and the index's own read), V a value worked out before the call that reads no
    // `gs` and binds nothing (plain_value): a kDropRow before V's ops, whose
    // Call the caller fills in (until then it does nothing); kNoOp for any
    // other call.
    std::size_t put_back_row_drop(const lang::CallExpr& c, std::int32_t dst) {
        const auto* id = c.callee->get_if<lang::IdentExpr>();
        if (!id || id->slot >= 0 || c.args.size() != 3 || !named_slot(c.args[0])) return kNoOp;
        const auto core = find_core_builtin(id->name);
        if (!core || *core != BuiltinId::list_set) return kNoOp;
        const std::int32_t t = c.args[0].known<lang::IdentExpr>().slot;
        if (t >= 64) return kNoOp;
        const lang::Expr& at = c.args[1];
        const bool field_at = at.kind() == lang::Expr::MethodCall && at.known<lang::MethodCallExpr>().args.empty() &&
                              named_slot(*at.known<lang::MethodCallExpr>().receiver) &&
                              at.known<lang::MethodCallExpr>().receiver->known<lang::IdentExpr>().slot != t;
        if (at.kind() != lang::Expr::Number && !(named_slot(at) && at.known<lang::IdentExpr>().slot != t) && !field_at)
            return kNoOp;
        const lang::Expr& v = c.args[2];
        if (deferrable(v) || !plain_value(v, t, 0)) return kNoOp;
        const bool tail = tail_call_ == &c && is_call_;
        if (!tail && t != dst && !unread_after(c, t)) return kNoOp;
        if (field_at)
            return emit(Code::kDropRow, t, at.known<lang::MethodCallExpr>().receiver->known<lang::IdentExpr>().slot, -1,
                        lang::BinaryOp::Mul);
        const std::int32_t index = at.kind() == lang::Expr::Number ? constant_of(at) : at.known<lang::IdentExpr>().slot;
        return emit(Code::kDropRow, t, index, -1);
    }
    // `bind ng = V` followed by the frame's last statement `return
    // list_set(gs, at, ng)` (or the same call as the frame's value), V a
    // call of a name no core built-in has (`grow(g, amount, oid)`, the
    // helper's answer bound to a name before it goes back): the put back
    // is put_back_row_drop's with V in the call, so its kDropRow goes
    // before V's ops, and the list_set's call fills it in. Nothing runs
    // between V and the call but the bind of `ng`, which is neither the
    // list's slot nor the place's, and the frame ends with the call, so
    // the list is handed over. kNoOp for any other bind.
    std::size_t bound_put_back_drop(const lang::Block& b, std::size_t i, bool tail, const lang::BindStmt& bs) {
        if (!is_call_ || i + 2 != b.size() || bs.slot < 0 || bs.slot >= out_.named) return kNoOp;
        const lang::Stmt& next = b[i + 1];
        const lang::Expr* put = nullptr;
        if (next.kind() == lang::Stmt::Return) put = &std::get<lang::ReturnStmt>(next.node).value;
        else if (next.kind() == lang::Stmt::Expr && tail) put = &std::get<lang::ExprStmt>(next.node).expr;
        if (!put || put->kind() != lang::Expr::Call) return kNoOp;
        const auto& c = put->known<lang::CallExpr>();
        const auto* id = c.callee->get_if<lang::IdentExpr>();
        if (!id || id->slot >= 0 || c.args.size() != 3 || !named_slot(c.args[0]) || !named_slot(c.args[2]) ||
            c.args[2].known<lang::IdentExpr>().slot != bs.slot)
            return kNoOp;
        const auto core = find_core_builtin(id->name);
        if (!core || *core != BuiltinId::list_set) return kNoOp;
        const std::int32_t t = c.args[0].known<lang::IdentExpr>().slot;
        if (t >= 64 || t == bs.slot) return kNoOp;
        const lang::Expr& at = c.args[1];
        const bool field_at = at.kind() == lang::Expr::MethodCall && at.known<lang::MethodCallExpr>().args.empty() &&
                              named_slot(*at.known<lang::MethodCallExpr>().receiver);
        const std::int32_t at_slot = field_at ? at.known<lang::MethodCallExpr>().receiver->known<lang::IdentExpr>().slot
                                   : named_slot(at)  ? at.known<lang::IdentExpr>().slot
                                                     : -1;
        if (at.kind() != lang::Expr::Number && at_slot < 0) return kNoOp;
        if (at_slot == t || at_slot == bs.slot) return kNoOp;
        const lang::Expr& v = bs.value;
        if (v.kind() != lang::Expr::Call || !plain_value(v, t, 0)) return kNoOp;
        const auto* vid = v.known<lang::CallExpr>().callee->get_if<lang::IdentExpr>();
        if (!vid || vid->slot >= 0 || find_core_builtin(vid->name)) return kNoOp;
        bound_put_back_ = &c;
        if (field_at) return emit(Code::kDropRow, t, at_slot, -1, lang::BinaryOp::Mul);
        return emit(Code::kDropRow, t, at.kind() == lang::Expr::Number ? constant_of(at) : at_slot, -1);
    }

    // `xs = list_set(xs, at, V)` as a list statement, V a call of a name no
    // core built-in has (a record's constructor, most often) as
    // put_back_row_drop takes it: its kDropRow
    // goes after the place is worked out (any index: `o.month`,
    // `cidx[o.customer]`), so that a record no read before could take out
    // of the list (put_back_item takes a named slot's place) leaves it
    // before V is made. The list statement's check has tested the name and
    // the list; the drop asks the rest when it runs.
    bool drops_row_first(const lang::CallExpr& c, std::int32_t t) const {
        if (t < 0 || t >= 64 || c.args.size() != 3 || !named_slot(c.args[0]) ||
            c.args[0].known<lang::IdentExpr>().slot != t)
            return false;
        // A record's constructor or a function of the program: a core
        // built-in's value (`list_get(src, i)` in a merge's loop) leaves no
        // record with a grown list behind, and the drop would only slow the
        // list statement down.
        const lang::Expr& v = c.args[2];
        if (v.kind() != lang::Expr::Call || deferrable(v) || !plain_value(v, t, 0)) return false;
        const auto* id = v.known<lang::CallExpr>().callee->get_if<lang::IdentExpr>();
        return id && id->slot < 0 && !find_core_builtin(id->name);
    }

    // Whether `e` is made only of constants, names other than slot `t`,
    // arithmetic, lists, item and field reads, and calls of names (of
    // such values): it binds no name of the frame and makes no closure, so
    // nothing it runs reads `t` (a callee sees none of the frame's slots).
    static bool plain_value(const lang::Expr& e, std::int32_t t, int depth) {
        if (depth > 8) return false;
        const auto all = [&](const std::vector<lang::Expr>& es) {
            for (const lang::Expr& x : es)
                if (!plain_value(x, t, depth + 1)) return false;
            return true;
        };
        switch (e.kind()) {
            case lang::Expr::Str:
            case lang::Expr::Number:
            case lang::Expr::Bool:
            case lang::Expr::Unit: return true;
            case lang::Expr::Ident: return e.known<lang::IdentExpr>().slot != t;
            case lang::Expr::BinOp: {
                const auto& b = e.known<lang::BinOpExpr>();
                return plain_value(*b.left, t, depth + 1) && plain_value(*b.right, t, depth + 1);
            }
            case lang::Expr::Array: return all(e.known<lang::ArrayExpr>().elems);
            case lang::Expr::Index: {
                const auto& ix = e.known<lang::IndexExpr>();
                return plain_value(*ix.target, t, depth + 1) && plain_value(*ix.index, t, depth + 1);
            }
            case lang::Expr::MethodCall: {
                const auto& m = e.known<lang::MethodCallExpr>();
                return plain_value(*m.receiver, t, depth + 1) && all(m.args);
            }
            case lang::Expr::Call: {
                const auto& c = e.known<lang::CallExpr>();
                return c.callee->kind() == lang::Expr::Ident && c.callee->known<lang::IdentExpr>().slot != t &&
                       all(c.args);
            }
            default: return false;
        }
    }

    // The name of the core `len` (under any spelling), with no local of it.
    static bool names_core_len(const lang::IdentExpr& id) {
        if (id.slot >= 0) return false;
        const auto b = find_core_builtin(id.name);
        return b.has_value() && *b == BuiltinId::len;
    }
    // The same for the core `list_get`.
    static bool names_core_list_get(const lang::IdentExpr& id) {
        if (id.slot >= 0) return false;
        const auto b = find_core_builtin(id.name);
        return b.has_value() && *b == BuiltinId::list_get;
    }

    // `text_cmp(a.dept, b.dept)`: a call whose arguments are constants,
    // named slots and field reads of named slots (nothing runs between
    // them) reads those fields itself (Call::field_args), so that a field
    // handed to a parameter the callee lends is shown where it lies rather
    // than copied into a temporary. The form's slot must hold the same
    // value until the callee ends: no argument hands it over, and neither
    // the called name nor the call's value is its slot. A call of a name no
    // built-in has does the same with item reads of named slots at plain
    // indexes (Call::item_args): a list the caller's slot holds is changed
    // in place by nobody while the callee runs, since the slot keeps its
    // count (a built-in's own ways with its arguments stay as they are).
    void defer_field_args(const lang::CallExpr& c, const std::vector<std::int32_t>& ops, std::size_t first_op,
                          std::int32_t dst, compact::Call& cl, bool items) {
        if (ops.size() > 8 || cl.arg_op != compact::kArgNone || cl.field_take || cl.drops >= 0) return;
        std::uint8_t fields = 0, item_reads = 0;
        auto kept = [&](std::int32_t r) {
            return r != dst && r != cl.callee_slot && std::count(ops.begin(), ops.end(), r) == 0;
        };
        for (std::size_t i = 0; i < ops.size(); ++i) {
            const lang::Expr& a = c.args[i];
            if (deferrable(a)) continue;
            if (a.kind() == lang::Expr::Index && items) {
                const auto& ix = a.known<lang::IndexExpr>();
                if (!named_slot(*ix.target) || !plain_index(*ix.index) ||
                    !kept(ix.target->known<lang::IdentExpr>().slot))
                    return;
                item_reads = static_cast<std::uint8_t>(item_reads | 1u << i);
                continue;
            }
            if (a.kind() != lang::Expr::MethodCall) return;
            const auto& m = a.known<lang::MethodCallExpr>();
            if (!m.args.empty() || !named_slot(*m.receiver)) return;
            if (!kept(m.receiver->known<lang::IdentExpr>().slot)) return;
            fields = static_cast<std::uint8_t>(fields | 1u << i);
        }
        // The reads are the ops emitted since `first_op`, one kMethod or
        // kIndex each, in the arguments' order, their methods and their
        // indexes one after another.
        const std::size_t count = static_cast<std::size_t>(std::popcount(fields) + std::popcount(item_reads));
        if (count == 0 || out_.ops.size() - first_op != count) return;
        std::int32_t first = -1, first_index = -1, next_method = -1, next_index = -1;
        std::size_t k = first_op;
        for (std::size_t i = 0; i < ops.size(); ++i) {
            const bool field = fields >> i & 1;
            if (!field && !(item_reads >> i & 1)) continue;
            const Op& op = out_.ops[k++];
            if (op.a != ops[i]) return;
            if (field) {
                if (op.code != Code::kMethod || (next_method >= 0 && op.b != next_method)) return;
                if (first < 0) first = op.b;
                next_method = op.b + 1;
                continue;
            }
            if (op.code != Code::kIndex || (next_index >= 0 && op.b != next_index)) return;
            const compact::Index& d = out_.indexes[static_cast<std::size_t>(op.b)];
            const auto& ix = c.args[i].known<lang::IndexExpr>();
            if (d.target != ix.target->known<lang::IdentExpr>().slot || d.take || d.guards || d.for_len ||
                d.drop_target)
                return;
            if (first_index < 0) first_index = op.b;
            next_index = op.b + 1;
        }
        out_.ops.resize(first_op);
        cl.field_args = fields;
        cl.first_field = static_cast<std::uint32_t>(first < 0 ? 0 : first);
        cl.item_args = item_reads;
        cl.first_item = static_cast<std::uint32_t>(first_index < 0 ? 0 : first_index);
        cl.deferred_args = static_cast<std::uint8_t>(fields | item_reads);
    }

    // The built-ins kCallGlobal may work out with a top-level binding's
    // value where it lies.
    static bool reads_globals_in_place(std::string_view name) {
        return name == "len" || name == "str_find" || name == "min" || name == "max";
    }
    // An argument whose ops run nothing that could change what a name
    // means: a constant, a name, or an item of a named slot at a plain index.
    bool runs_no_code(const lang::Expr& e) const {
        if (deferrable(e) || e.kind() == lang::Expr::Ident) return true;
        if (e.kind() != lang::Expr::Index) return false;
        const auto& ix = e.known<lang::IndexExpr>();
        return named_slot(*ix.target) && plain_index(*ix.index);
    }
    // A call of one of those built-ins' names (whatever the name means when
    // it runs) whose arguments run no code and include top-level names, each
    // read by a kName op since `first_op`: those reads become kNameCheck
    // and `cl` records them.
    bool global_args_in_place(const lang::CallExpr& c, const std::vector<std::int32_t>& ops, std::size_t first_op,
                              compact::Call& cl) {
        if (ops.empty() || ops.size() > 2 || !reads_globals_in_place(cl.name)) return false;
        for (const lang::Expr& a : c.args)
            if (!runs_no_code(a)) return false;
        for (std::size_t i = 0; i < ops.size(); ++i) {
            if (c.args[i].kind() != lang::Expr::Ident || named_slot(c.args[i])) continue;
            for (std::size_t k = first_op; k < out_.ops.size(); ++k) {
                Op& op = out_.ops[k];
                if (op.code != Code::kName || op.a != ops[i]) continue;
                op.code = Code::kNameCheck;
                cl.global_args |= static_cast<std::uint8_t>(1u << i);
                cl.global_read[i] = op.b;
                break;
            }
        }
        return cl.global_args != 0;
    }

    // A loop's jump back to its condition at `top`; where the condition is
    // one comparison of numbers (`exit` is that op), the round's end tests
    // it itself and goes straight on to the body.
    void loop_back(std::int32_t top, std::size_t exit) {
        const Op cond = out_.ops[exit];
        Code code = Code::kLoop;
        if (exit == static_cast<std::size_t>(top)) {
            switch (cond.code) {
                case Code::kJumpLt:
                case Code::kJumpLtK: code = Code::kLoopLt; break;
                case Code::kJumpLe:
                case Code::kJumpLeK: code = Code::kLoopLe; break;
                case Code::kJumpGt:
                case Code::kJumpGtK: code = Code::kLoopGt; break;
                case Code::kJumpGe:
                case Code::kJumpGeK: code = Code::kLoopGe; break;
                default: break;
            }
        }
        if (code == Code::kLoop) {
            const auto at = static_cast<std::size_t>(top);
            const Op* o = out_.ops.data() + at;
            // `i < mid && j < hi`: both comparisons tested by the jump back.
            if (exit == at + 4 && o[0].code == Code::kCmp && o[1].code == Code::kCmpLogic && o[1].a == 1 &&
                o[2].code == Code::kCmp && o[3].code == Code::kLogic && o[3].b == o[0].a && o[3].c == o[2].a &&
                o[4].code == Code::kJumpUnless && o[4].a == o[3].a)
                code = Code::kLoopBoth;
            else if (o[0].code == Code::kJumpLen)
                code = Code::kLoopLen;
        }
        if (code == Code::kLoop || code == Code::kLoopBoth || code == Code::kLoopLen) emit(code, 0, 0, top);
        else emit(code, cond.a, cond.b, top + 1);
    }

    // `&&` / `||` of comparisons that read only the frame: a kChain, then
    // the expression's ops as they are made without it. Only a chain of
    // three or more tests that reads items of lists pays for its checks:
    // comparisons of names and numbers alone (`i < na && j < nb`, a merge's
    // loop), and two tests of items (`line[i] != -1 && line[i] != v`), cost
    // less as the compare-and-join ops they are made into anyway.
    bool logic_chain(const lang::Expr& e, std::int32_t dst) {
        auto chain = compact::plan_logic_chain(e, out_.named, [this](const lang::Expr& k) { return constant_of(k); });
        if (!chain || chain->tests.size() < 3 ||
            std::none_of(chain->needs.begin(), chain->needs.end(),
                         [](const compact::ChainNeed& nd) { return nd.kind == compact::ChainNeed::kList; }))
            return false;
        out_.chains.push_back(std::move(*chain));
        const std::size_t at = emit(Code::kChain, dst, static_cast<std::int32_t>(out_.chains.size() - 1));
        in_chain_ = true;
        into(e, dst);
        in_chain_ = false;
        patch_here(at);
        last_chain_ = at;
        // A top-level name is read where the expression's own kName reads
        // it, whose last find the chain shares.
        compact::Chain& made = out_.chains.back();
        for (std::size_t g = 0; g < made.global_names.size(); ++g)
            for (std::size_t k = at + 1; k < out_.ops.size(); ++k)
                if (out_.ops[k].code == Code::kName &&
                    out_.names[static_cast<std::size_t>(out_.ops[k].b)] == made.global_names[g]) {
                    made.globals[g] = out_.ops[k].b;
                    break;
                }
        return true;
    }

    // Jumps to the returned op's target (patched later) unless `cond` holds.
    std::size_t jump_unless(const lang::Expr& cond) {
        const std::int32_t mark = next_;
        std::size_t at;
        if (cond.kind() == lang::Expr::BinOp && cond.known<lang::BinOpExpr>().op >= lang::BinaryOp::Eq &&
            cond.known<lang::BinOpExpr>().op <= lang::BinaryOp::Ge) {
            const auto& b = cond.known<lang::BinOpExpr>();
            // `xs[i] == v` and `v == xs[i]` alike: equality does not care
            // which side the item is on, and `v` reads nothing before it.
            const bool equality = b.op == lang::BinaryOp::Eq || b.op == lang::BinaryOp::Ne;
            const bool item_left = equality && b.left->kind() == lang::Expr::Index && deferrable(*b.right);
            const bool item_right = equality && !item_left && b.right->kind() == lang::Expr::Index &&
                                    deferrable(*b.left);
            const bool items_test = b.left->kind() == lang::Expr::Index && b.right->kind() == lang::Expr::Index;
            const bool len_test = !item_left && !items_test && length_of_named(*b.right) && named_slot(*b.left);
            const bool field_test = equality && field_of_slot_or_item(*b.left) && deferrable(*b.right);
            const std::size_t lead = item_left || item_right ? emit(Code::kJumpItem, 0, 0, 0, b.op)
                                     : items_test           ? emit(Code::kJumpItems, 0, 0, 0, b.op)
                                     : len_test             ? emit(Code::kJumpLen, 0)
                                     : field_test           ? emit(Code::kJumpField, 0, 0, 0, b.op)
                                                            : 0;
            const bool saved_item_field = no_item_field_;
            no_item_field_ = no_item_field_ || field_test;
            auto ops = operands({b.left.get(), b.right.get()});
            no_item_field_ = saved_item_field;
            const Code code = with_text_right(with_number_right(compare_code(b.op), ops[1]), ops[1]);
            at = emit(code, ops[0], ops[1], 0, b.op);
            if (item_left || item_right) item_test_group(lead, at, item_right);
            else if (items_test) items_test_group(lead, at);
            else if (len_test) len_test_group(lead, at, b.left->known<lang::IdentExpr>().slot);
            else if (field_test) field_test_group(lead, at);
        } else {
            auto ops = operands({&cond});
            at = emit(Code::kJumpUnless, ops[0]);
            // A chain whose value only this jump reads jumps itself.
            if (last_chain_ != kNoChain && out_.ops[last_chain_].code == Code::kChain &&
                out_.ops[last_chain_].c == static_cast<std::int32_t>(at) && out_.ops[last_chain_].a == ops[0] &&
                ops[0] >= out_.named)
                out_.chains[static_cast<std::size_t>(out_.ops[last_chain_].b)].jumps = true;
            // The kCmpLogic that makes the tested value jumps itself.
            if (at >= 3 && out_.ops[at - 3].code == Code::kCmpLogic && out_.ops[at - 1].code == Code::kLogic &&
                out_.ops[at - 1].a == ops[0] && ops[0] >= out_.named)
                out_.ops[at - 3].a = 1;
        }
        next_ = mark;
        return at;
    }

    // The kJumpItem at `lead` made for the test at `at`: the group it
    // heads when the ops between are the one read of the test's left
    // operand (kIndex, or kIndexPair with its two reads), made without a
    // take; otherwise a jump to the op after it. With `right` the read is
    // of the test's right operand, after the left one's copy into a
    // temporary (a named slot read before the item), whose source the
    // group compares instead: a slot that holds nothing goes on to the ops.
    void item_test_group(std::size_t lead, std::size_t at, bool right) {
        Op& head = out_.ops[lead];
        const Op& test = out_.ops[at];
        std::size_t read_at = lead + 1;
        std::int32_t value = right ? test.a : test.b;
        if (right && read_at < at && out_.ops[read_at].code == Code::kMove && out_.ops[read_at].a == test.a) {
            value = out_.ops[read_at].b;
            ++read_at;
        }
        const Op& read = out_.ops[read_at];
        const std::int32_t item = right ? test.b : test.a;
        const bool single = at == read_at + 1 && plain_test_read(read, item);
        const bool pair = at == read_at + 3 && read.code == Code::kIndexPair && read.b >= 0 && read.a == item &&
                          plain_test_read(out_.ops[read_at + 2], item);
        if ((test.code == Code::kJumpCmp || test.code == Code::kJumpText) && (single || pair)) {
            head.a = value;
            head.b = static_cast<std::int32_t>(at + 1 - lead);
            head.c = static_cast<std::int32_t>(read_at - lead);
            return;
        }
        head.code = Code::kJump;
        head.c = static_cast<std::int32_t>(lead + 1);
    }

    // `r.f` or `xs[i].f` with no arguments: a field read kJumpField may
    // compare where the record holds it.
    static bool field_of_slot_or_item(const lang::Expr& e) {
        if (e.kind() != lang::Expr::MethodCall) return false;
        const auto& m = e.known<lang::MethodCallExpr>();
        if (!m.args.empty() || m.take) return false;
        const lang::Expr& r = *m.receiver;
        return r.kind() == lang::Expr::Ident || r.kind() == lang::Expr::Index;
    }

    // The kJumpField at `lead` made for the test at `at`: the group it
    // heads when the ops between are the field's read into the test's
    // left operand (a kMethod of a named slot read in place, or a plain
    // kIndex into a temporary and the kMethod of that temporary), with no
    // letting go of the field; otherwise a jump to the op after it.
    void field_test_group(std::size_t lead, std::size_t at) {
        Op& head = out_.ops[lead];
        const Op& test = out_.ops[at];
        const bool test_code = test.code == Code::kJumpCmp || test.code == Code::kJumpText;
        const std::size_t reads = at - lead - 1;
        const Op& read = out_.ops[at - 1];
        bool fits = test_code && (reads == 1 || reads == 2) && read.code == Code::kMethod && read.a == test.a &&
                    test.a >= out_.named && test.b != test.a;
        if (fits) {
            const compact::Method& m = out_.methods[static_cast<std::size_t>(read.b)];
            fits = m.argc == 0 && !m.lets_go && !m.takes &&
                   (reads == 1 ? m.in_place && m.receiver < out_.named
                               : !m.in_place && m.receiver >= out_.named &&
                                     plain_test_read(out_.ops[lead + 1], m.receiver));
        }
        if (fits) {
            head.a = test.b;
            head.b = static_cast<std::int32_t>(at + 1 - lead);
            head.c = static_cast<std::int32_t>(reads - 1);
            return;
        }
        head.code = Code::kJump;
        head.c = static_cast<std::int32_t>(lead + 1);
    }

    // A kIndex into `slot` that a kJumpItem or kJumpItems may read where
    // its item lies: made without a take, a length's read or a target to
    // let go of.
    bool plain_test_read(const Op& r, std::int32_t slot) const {
        if (r.code != Code::kIndex || r.a != slot) return false;
        const compact::Index& d = out_.indexes[static_cast<std::size_t>(r.b)];
        return !d.take && !d.for_len && !d.drop_target;
    }

    // The kJumpItems at `lead` made for the test at `at`: the group it
    // heads when the ops between are the reads of the test's two operands,
    // one kIndex each; otherwise a jump to the op after it.
    void items_test_group(std::size_t lead, std::size_t at) {
        Op& head = out_.ops[lead];
        const Op& test = out_.ops[at];
        const bool test_code = test.code == Code::kJumpCmp || test.code == Code::kJumpLt ||
                               test.code == Code::kJumpLe || test.code == Code::kJumpGt || test.code == Code::kJumpGe;
        if (test_code && at == lead + 3 && plain_test_read(out_.ops[lead + 1], test.a) &&
            plain_test_read(out_.ops[lead + 2], test.b)) {
            head.b = 4;
            return;
        }
        head.code = Code::kJump;
        head.c = static_cast<std::int32_t>(lead + 1);
    }

    // A plain kIndex of a named slot (not a row of a pair, nor a read by
    // name's temporary) into temporary `t`, which a fused op may read where
    // its item lies.
    bool named_item_read(const Op& r, std::int32_t t) const {
        return t >= out_.named && plain_test_read(r, t) &&
               out_.indexes[static_cast<std::size_t>(r.b)].target < out_.named;
    }

    // An arithmetic operator about to be emitted on `ops`, whose operand is
    // the item the last op read: a kItemArith goes before that read (or
    // before the kMove of the left operand just before it), where a jump to
    // the read finds the same ops after it.
    void item_arith(const std::vector<std::int32_t>& ops) {
        const std::size_t n = out_.ops.size();
        if (n == 0 || ops[0] == ops[1]) return;
        const Op& last = out_.ops[n - 1];
        if (named_item_read(last, ops[1])) {
            const bool moved = n >= 2 && out_.ops[n - 2].code == Code::kMove && out_.ops[n - 2].a == ops[0] &&
                               ops[0] >= out_.named && out_.ops[n - 2].b >= 0 && out_.ops[n - 2].b < out_.named;
            const std::size_t at = moved ? n - 2 : n - 1;
            out_.ops.insert(out_.ops.begin() + static_cast<std::ptrdiff_t>(at),
                            Op{Code::kItemArith, lang::BinaryOp::Add, moved ? 2 : 1, 0, 0});
        } else if (named_item_read(last, ops[0]) && ops[1] < out_.named) {
            out_.ops.insert(out_.ops.end() - 1, Op{Code::kItemArith, lang::BinaryOp::Add, 0, 0, 0});
        } else if (const std::int32_t side = pair_read_side(ops); side >= 0) {
            out_.ops.insert(out_.ops.end() - 3, Op{Code::kItemArith, lang::BinaryOp::Add, 3 + side, 0, 0});
        }
    }

    // `a + rows[i][k]`, `rows[i][k] * w`: the last three ops are a whole
    // kIndexPair group reading operand 1 (or operand 0, the other one read
    // in place); which, or -1.
    std::int32_t pair_read_side(const std::vector<std::int32_t>& ops) const {
        const std::size_t n = out_.ops.size();
        if (n < 3) return -1;
        const Op& pair = out_.ops[n - 3];
        if (pair.code != Code::kIndexPair || pair.b < 0 || !plain_test_read(out_.ops[n - 1], pair.a)) return -1;
        if (pair.a == ops[1] && ops[1] >= out_.named) return 1;
        if (pair.a == ops[0] && ops[0] >= out_.named && ops[1] < out_.named) return 0;
        return -1;
    }

    // `len(xs)` of a named slot.
    bool length_of_named(const lang::Expr& e) const {
        if (e.kind() != lang::Expr::Call) return false;
        const auto& c = e.known<lang::CallExpr>();
        const auto* id = c.callee->get_if<lang::IdentExpr>();
        return c.args.size() == 1 && named_slot(c.args[0]) && id && names_core_len(*id);
    }

    // The kJumpLen at `lead` made for the test at `at`: the group it heads
    // when the ops between are the copy of named slot `left` and the kLen
    // the test compares it with; otherwise a jump to the op after it.
    void len_test_group(std::size_t lead, std::size_t at, std::int32_t left) {
        Op& head = out_.ops[lead];
        const Op& test = out_.ops[at];
        const Op& copy = out_.ops[lead + 1];
        const bool number_test = test.code == Code::kJumpLt || test.code == Code::kJumpLe ||
                                 test.code == Code::kJumpGt || test.code == Code::kJumpGe ||
                                 (test.code == Code::kJumpCmp &&
                                  (test.bop == lang::BinaryOp::Eq || test.bop == lang::BinaryOp::Ne));
        if (number_test && at == lead + 3 && copy.code == Code::kMove && copy.b == left && copy.a == test.a &&
            out_.ops[lead + 2].code == Code::kLen && out_.ops[lead + 2].a == test.b)
            return;
        head.code = Code::kJump;
        head.c = static_cast<std::int32_t>(lead + 1);
    }

    void if_expr(const lang::IfExpr& fe, std::int32_t dst, bool tail) {
        std::vector<std::size_t> ends;
        std::size_t next = jump_unless(*fe.cond);
        block(fe.then, dst, tail);
        if (!tail) ends.push_back(emit(Code::kJump, 0));
        for (const auto& ei : fe.elseifs) {
            patch_here(next);
            next = jump_unless(ei.cond);
            block(ei.body, dst, tail);
            if (!tail) ends.push_back(emit(Code::kJump, 0));
        }
        patch_here(next);
        if (fe.else_body) block(*fe.else_body, dst, tail);
        else unit_result(dst, tail);
        for (std::size_t at : ends) patch_here(at);
    }

    // An index the compact read works out itself: an operand, or
    // arithmetic on two.
    bool plain_index(const lang::Expr& i) const {
        if (deferrable(i)) return true;
        if (i.kind() != lang::Expr::BinOp) return false;
        const auto& b = i.known<lang::BinOpExpr>();
        return b.op <= lang::BinaryOp::Rem && deferrable(*b.left) && deferrable(*b.right);
    }

    // An operand read where it is used: a constant or a named slot.
    std::int32_t deferred(const lang::Expr& e) {
        return e.kind() == lang::Expr::Ident ? e.known<lang::IdentExpr>().slot : constant_of(e);
    }

    // A named slot's item, an item's item (`rows[i][k]`: the inner item
    // worked out first, into a temporary, as the tree walker works out the
    // target before the index) or an item of any other value worked out
    // so (`easter(y)[1]`), at an operand, at arithmetic on two operands or
    // at any other index the compact form covers.
    void index(const lang::IndexExpr& ix, std::int32_t dst) {
        const std::int32_t mark = next_;
        std::int32_t target;
        // The kName of a top-level name read for this index alone.
        constexpr std::size_t kNoName = static_cast<std::size_t>(-1);
        std::size_t name_at = kNoName;
        if (named_slot(*ix.target)) {
            target = ix.target->known<lang::IdentExpr>().slot;
        } else if (ix.target->kind() == lang::Expr::Index) {
            const auto& row = ix.target->known<lang::IndexExpr>();
            // Both reads run nothing of their own (a named row list, plain
            // operands or arithmetic on them): they may be made in one.
            const bool pair = named_slot(*row.target) && plain_index(*row.index) && plain_index(*ix.index);
            const std::size_t pair_at = pair ? emit(Code::kIndexPair, dst) : 0;
            target = temp();
            index(row, target);
            if (!ok_) return;
            if (pair) pair_ = pair_at;
        } else {
            target = temp();
            name_at = out_.ops.size();
            into(*ix.target, target);
            if (!ok_) return;
            if (out_.ops.size() != name_at + 1 || out_.ops[name_at].code != Code::kName) name_at = kNoName;
        }
        compact::Index d{target, 0, 0, lang::BinaryOp::Add, false};
        d.drop_target = target >= out_.named && !named_slot(*ix.target) && ix.target->kind() != lang::Expr::Index;
        const lang::Expr& i = *ix.index;
        if (deferrable(i)) {
            d.left = deferred(i);
        } else if (i.kind() == lang::Expr::BinOp && i.known<lang::BinOpExpr>().op <= lang::BinaryOp::Rem &&
                   deferrable(*i.known<lang::BinOpExpr>().left) && deferrable(*i.known<lang::BinOpExpr>().right)) {
            const auto& b = i.known<lang::BinOpExpr>();
            d.left = deferred(*b.left);
            d.right = deferred(*b.right);
            d.op = b.op;
            d.arith = true;
        } else {
            // An index that runs something is worked out after the target,
            // as the tree walker works them out: a named target is read
            // first (by name when its slot holds nothing), into a
            // temporary. The tree walker reads a bound target in place
            // after a pure index (`dist[y * w + x]`).
            if (named_slot(*ix.target)) {
                if (index_is_pure(i)) {
                    pure_index(ix, dst);
                    next_ = mark;
                    return;
                }
                d.target = temp();
                emit(Code::kMove, d.target, target);
                d.drop_target = true;
            }
            d.left = temp();
            into(i, d.left);
            if (!ok_) return;
        }
        d.take = &ix == take_;
        if (d.take && !take_guards_.empty()) {
            d.first_guard = static_cast<std::uint32_t>(out_.put_back_guards.size());
            d.guards = static_cast<std::uint32_t>(take_guards_.size());
            for (const lang::CallExpr* c : take_guards_) {
                const auto* callee = c->callee->get_if<lang::IdentExpr>();
                out_.put_back_guards.push_back({c, callee});
                compact::PutBackGuard& g = out_.put_back_guards.back();
                g.constructor = !find_core_builtin(callee->name).has_value();
                g.sees_list = std::find(take_seeing_.begin(), take_seeing_.end(), callee->name) != take_seeing_.end();
            }
        }
        out_.indexes.push_back(d);
        const std::size_t at = emit(Code::kIndex, dst, static_cast<std::int32_t>(out_.indexes.size() - 1));
        if (name_at != kNoName && at == name_at + 1 && d.drop_target && !d.take && dst != target)
            out_.ops[name_at].code = Code::kNameIndex;
        // `DIRS[k][0]`: the row's read into this read's temporary, made by
        // a kNameIndex just before, is read no further than this op.
        if (ix.target->kind() == lang::Expr::Index && pair_ == kNoPair && at >= 2 && target >= out_.named &&
            out_.ops[at - 2].code == Code::kNameIndex && out_.ops[at - 1].code == Code::kIndex &&
            out_.ops[at - 1].a == target && !d.take && dst != target)
            out_.ops[at - 2].c = 1;
        if (pair_ != kNoPair) {
            // The pair op, the row's read, then this one's: the pair op
            // reads the descriptors of both; a read that takes its item
            // out of its list stays apart.
            Op& p = out_.ops[pair_];
            const Op& row = out_.ops[pair_ + 1];
            if (at == pair_ + 2 && row.code == Code::kIndex && !d.take &&
                !out_.indexes[static_cast<std::size_t>(row.b)].take) {
                p.b = row.b;
                p.c = static_cast<std::int32_t>(out_.indexes.size() - 1);
            } else {
                p.b = -1;
            }
            pair_ = kNoPair;
        }
        next_ = mark;
    }

    // `xs[y * w + x]` of a named slot, as the tree walker reads it: while
    // the slot holds a value, the index first and then the item where the
    // slot holds it; when it holds nothing, the target by name first (which
    // may fail before the index does), into a temporary. The index runs no
    // code, so both ways have it.
    void pure_index(const lang::IndexExpr& ix, std::int32_t dst) {
        const std::int32_t slot = ix.target->known<lang::IdentExpr>().slot;
        const bool via = ix.index->kind() == lang::Expr::Index && named_slot(*ix.index->known<lang::IndexExpr>().target);
        const std::size_t head = via ? emit(Code::kIndexVia, dst, -1) : 0;
        const std::size_t absent = emit(Code::kJumpAbsent, slot);
        const std::int32_t at = temp();
        into(*ix.index, at);
        out_.indexes.push_back(compact::Index{slot, at, 0, lang::BinaryOp::Add, false});
        emit(Code::kIndex, dst, static_cast<std::int32_t>(out_.indexes.size() - 1));
        const std::size_t done = emit(Code::kJump, 0);
        // The inner read is one plain kIndex into `at`: the head reads both.
        if (via && done == absent + 3 && plain_test_read(out_.ops[absent + 1], at)) {
            out_.ops[head].b = out_.ops[absent + 1].b;
            out_.ops[head].c = static_cast<std::int32_t>(out_.indexes.size() - 1);
        }
        patch_here(absent);
        const std::int32_t target = temp();
        emit(Code::kMove, target, slot);
        into(*ix.index, at);
        out_.indexes.push_back(compact::Index{target, at, 0, lang::BinaryOp::Add, false});
        out_.indexes.back().drop_target = true;
        emit(Code::kIndex, dst, static_cast<std::int32_t>(out_.indexes.size() - 1));
        patch_here(done);
    }

    // An argument the tree walker reads without running anything.
    static bool plain_operand(const lang::Expr& e) {
        switch (e.kind()) {
            case lang::Expr::Number:
            case lang::Expr::Str:
            case lang::Expr::Bool:
            case lang::Expr::Unit:
            case lang::Expr::Ident: return true;
            default: return false;
        }
    }

    void method(const lang::MethodCallExpr& m, std::int32_t dst) {
        bool plain = true;
        for (const lang::Expr& a : m.args) plain = plain && plain_operand(a);
        compact::Method d{m.method, method_id(m.method), 0, 0, 0, false};
        const std::int32_t mark = next_;
        if (plain && named_slot(*m.receiver)) {
            // An argument read by name could fail before the receiver is
            // found unbound: not covered.
            for (const lang::Expr& a : m.args)
                if (!deferrable(a)) {
                    ok_ = false;
                    return;
                }
            d.in_place = true;
            d.receiver = m.receiver->known<lang::IdentExpr>().slot;
            if (tail_method_ == &m && is_call_ && d.id == MethodId::Push && m.args.size() == 1 && d.receiver < 64 &&
                !(m.args[0].kind() == lang::Expr::Ident && m.args[0].known<lang::IdentExpr>().slot == d.receiver)) {
                d.takes = true;
                pushed_receivers_ |= bit(d.receiver);
            }
            d.first_arg = static_cast<std::uint32_t>(out_.args.size());
            for (const lang::Expr& a : m.args) out_.args.push_back(deferred(a));
        } else {
            std::vector<const lang::Expr*> es;
            es.reserve(m.args.size() + 1);
            es.push_back(m.receiver.get());
            for (const lang::Expr& a : m.args) es.push_back(&a);
            auto ops = operands(es);
            d.receiver = ops[0];
            d.first_arg = static_cast<std::uint32_t>(out_.args.size());
            out_.args.insert(out_.args.end(), ops.begin() + 1, ops.end());
        }
        d.argc = static_cast<std::uint32_t>(m.args.size());
        d.words.set(d.name);
        out_.methods.push_back(d);
        // `xs[i].f`: the item's read just before, into the receiver's
        // temporary, read with the field where the item lies. A jump to
        // the read finds the head before it, which goes on to it when the
        // read must be made. (A field compared by kJumpField is read in
        // place already.)
        const bool item_field = !d.in_place && d.argc == 0 && !no_item_field_ && !out_.ops.empty() &&
                                named_item_read(out_.ops.back(), d.receiver) &&
                                out_.indexes[static_cast<std::size_t>(out_.ops.back().b)].target != dst;
        if (item_field) out_.ops.insert(out_.ops.end() - 1, Op{Code::kItemField, lang::BinaryOp::Add, 0, 0, 0});
        emit(Code::kMethod, dst, static_cast<std::int32_t>(out_.methods.size() - 1));
        next_ = mark;
    }

    // `xs = list_set(xs, i, v)` / `list_push(xs, v)`: the check, the
    // operands, the change in place; the call as such where the check
    // fails (nothing has run then) or the operands rebound the slot (they
    // run again then, as in the tree walker).
    void list_stmt(const lang::BindStmt& bs) { list_stmt(bs.list_op, bs.slot, bs.value, false); }
    // `returned`: the value of the call's last place (tail_list_set), whose
    // operands take nothing out of another list.
    void list_stmt(std::uint8_t list_op, std::int32_t slot, const lang::Expr& value, bool returned) {
        // `xs = xs.push(v)` (the list method, under any of its names) has no
        // callee to test.
        const bool method = list_op == 3;
        const auto* call = method ? nullptr : &value.known<lang::CallExpr>();
        const auto* callee = method ? nullptr : call->callee->get_if<lang::IdentExpr>();
        if (!method && !callee) {
            ok_ = false;
            return;
        }
        const bool push = list_op != 2;
        out_.list_stmts.push_back(compact::ListStmt{call, callee, slot, push, 0, 0});
        const auto at = static_cast<std::int32_t>(out_.list_stmts.size() - 1);
        const std::size_t check = emit(Code::kListCheck, 0, at);
        const std::int32_t mark = next_;
        // Found by its place, not as the last: an operand may hold list
        // statements of its own (an `if` or a `do` block that changes
        // another list), which come after it.
        const auto mine = static_cast<std::size_t>(at);
        if (method) {
            const std::int32_t item = operands({&value.known<lang::MethodCallExpr>().args[0]})[0];
            out_.list_stmts[mine].item = item;
        } else if (push) {
            const std::int32_t item = operands({&call->args[1]})[0];
            out_.list_stmts[mine].item = item;
        } else {
            // The change in place is the put back, of the slot bound.
            const RowTake row(*this, nested_put_back(*call, [&](std::int32_t t) { return t == slot; }));
            const lang::IndexExpr* pushed = row.set || returned ? nullptr : pushed_item(value, slot);
            if (pushed) {
                take_ = pushed;
                row_taken_ |= bit(pushed->target->known<lang::IdentExpr>().slot);
            }
            std::vector<std::int32_t> ops;
            if (!row.set && !pushed && !returned && drops_row_first(*call, slot)) {
                // The place worked out first, as the call's arguments are,
                // then the drop, then the value.
                ops = operands({&call->args[1]});
                emit(Code::kDropRow, slot, ops[0], -2 - at);
                ops.push_back(operands({&call->args[2]})[0]);
            } else {
                ops = operands({&call->args[1], &call->args[2]});
            }
            if (pushed) take_ = nullptr;
            out_.list_stmts[mine].index = ops[0];
            out_.list_stmts[mine].item = ops[1];
            set_item_in_place(check, ops, slot);
            compact::ListStmt& ls = out_.list_stmts[mine];
            ls.moves_item = returned && ops[1] >= 0 && ops[1] < out_.named && ops[1] < 64 && ops[1] != slot;
            // A parameter moved in is the callee's own, as one handed to the
            // built-in in the last place is.
            if (ls.moves_item) moved_items_ |= bit(ops[1]);
        }
        // Operands read where they are: the check and the change are one
        // operation.
        const std::size_t op = out_.ops.size() == check + 1 ? check : emit(Code::kListOp, 0, at);
        if (op == check) out_.ops[op].code = Code::kListFitsOp;
        next_ = mark;
        const std::size_t done = emit(Code::kJump, 0);
        patch_here(check);
        patch_here(op);
        into(value, slot);
        patch_here(done);
        // Done in place: on past the call.
        out_.ops[op].a = out_.ops[done].c;
    }

    // `xs = list_set(xs, k, ys[i])` whose operands are `k` (read in place,
    // or copied by a kMove) and one plain read of a named slot: its check
    // becomes a kListSetItem (its kListOp is the next op emitted).
    void set_item_in_place(std::size_t check, const std::vector<std::int32_t>& ops, std::int32_t slot) {
        const std::size_t n = out_.ops.size();
        if (n < check + 2 || !named_item_read(out_.ops[n - 1], ops[1])) return;
        compact::ListStmt& ls = out_.list_stmts[static_cast<std::size_t>(out_.ops[check].b)];
        if (n == check + 2 && (ops[0] < 0 || ops[0] < out_.named)) {
            ls.index_in_place = ops[0];
        } else if (n == check + 3 && out_.ops[check + 1].code == Code::kMove && out_.ops[check + 1].a == ops[0] &&
                   ops[0] >= out_.named && out_.ops[check + 1].b >= 0 && out_.ops[check + 1].b < out_.named) {
            ls.index_in_place = out_.ops[check + 1].b;
        } else if (const Op& k = out_.ops[check + 1];
                   n == check + 3 && (k.code == Code::kAddK || k.code == Code::kSubK) && k.a == ops[0] &&
                   ops[0] >= out_.named && k.b >= 0 && k.b < out_.named && k.c < 0) {
            // `j + 1`, `j - 1` (a - b is a + (-b) to the bit).
            const double v = out_.consts[static_cast<std::size_t>(~k.c)].as_number();
            ls.index_in_place = k.b;
            ls.index_add = k.code == Code::kAddK ? v : -v;
        } else {
            return;
        }
        if (ls.index_in_place == slot) return;
        ls.item_read = static_cast<std::int32_t>(n - 1 - check);
        out_.ops[check].code = Code::kListSetItem;
        out_.ops[check].a = static_cast<std::int32_t>(n - check);
    }

    // The subject, then each arm in order: its test (on to the next arm when
    // the pattern does not fit), its body, its slots put back, the end. No
    // arm fitting gives Unit.
    void match(const lang::MatchExpr& m, std::int32_t dst, bool tail) {
        for (const lang::MatchArm& arm : m.arms) {
            for (const auto& [name, s] : arm.pattern_slots)
                if (s < 0 || s >= out_.named) ok_ = false;
            for (const std::int32_t w : arm.writes)
                if (w < 0 || w >= out_.named) ok_ = false;
        }
        if (!ok_) return;
        const std::int32_t mark = next_;
        // A named subject is tested where it is bound, unless a pattern
        // binds its slot (binding the parts would drop the variant read).
        bool in_place = named_slot(*m.scrutinee);
        const std::int32_t named = in_place ? m.scrutinee->known<lang::IdentExpr>().slot : -1;
        for (const lang::MatchArm& arm : m.arms)
            for (const auto& [name, s] : arm.pattern_slots)
                if (s == named) in_place = false;
        std::int32_t subject, alt = -1;
        if (in_place) {
            subject = named;
            alt = temp();
        } else {
            subject = temp();
            into(*m.scrutinee, subject);
        }
        std::vector<std::size_t> ends;
        for (std::size_t i = 0; i < m.arms.size() && ok_; ++i) {
            const lang::MatchArm& arm = m.arms[i];
            const std::int32_t arm_mark = next_;
            compact::Arm d{&arm, compact::plain_variant_pattern(arm.pattern), alt, i == 0,
                           static_cast<std::uint32_t>(out_.arm_parts.size()), 0, 0, 0};
            if (d.variant) {
                d.variant_name = d.variant->name;
                d.variant_words.set(d.variant_name);
                d.payload_bytes = d.variant->subs.size() * sizeof(Value);
                // The resolver gave the names their slots in the pattern's order.
                std::size_t k = 0;
                for (std::size_t p = 0; p < d.variant->subs.size(); ++p) {
                    if (d.variant->subs[p].kind() != lang::Pattern::Ident) continue;
                    if (k >= arm.pattern_slots.size()) {
                        ok_ = false;
                        return;
                    }
                    out_.arm_parts.push_back({static_cast<std::uint32_t>(p), arm.pattern_slots[k++].second});
                    ++d.parts;
                }
            }
            if (arm.pattern.kind() == lang::Pattern::Str) {
                d.text = true;
                d.variant_name = std::get<lang::StrPat>(arm.pattern.node).value;
                d.variant_words.set(d.variant_name);
            }
            if (arm.pattern.kind() == lang::Pattern::Wildcard) {
                d.bind_slot = -1;
            } else if (arm.pattern.kind() == lang::Pattern::Ident && arm.pattern_slots.size() == 1) {
                d.bind_slot = arm.pattern_slots[0].second;
            }
            bool local = true;
            for (const std::int32_t w : arm.writes) local = local && (bit(w) & arm_local_);
            if (!tail && !arm.writes.empty() && local) {
                d.drops = true;
            } else if (!tail && !arm.writes.empty()) {
                d.first_save = next_;
                d.saves = static_cast<std::uint32_t>(arm.writes.size());
                for (std::size_t w = 0; w < arm.writes.size(); ++w) temp();
            }
            for (const std::int32_t w : arm.writes)
                if (w < 64) written_ |= std::uint64_t{1} << w;
            const std::size_t candidates = candidates_.size();
            note_arm_writes(arm, d, in_place ? named : -1, tail);
            out_.arms.push_back(d);
            const auto index = static_cast<std::int32_t>(out_.arms.size() - 1);
            const std::size_t test = emit(Code::kMatch, subject, index);
            const std::uint64_t outer_bound = bound_;
            if (d.variant) {
                for (std::uint32_t k = 0; k < d.parts; ++k)
                    if (const std::int32_t p = out_.arm_parts[d.first_part + k].slot; p < 64) bound_ |= bit(p);
            } else if (d.bind_slot >= 0 && d.bind_slot < 64) {
                bound_ |= bit(d.bind_slot);
            }
            if (tail) {
                const auto first_call = static_cast<std::uint32_t>(out_.calls.size());
                tail_expr(arm.body);
                if (candidates_.size() > candidates) {
                    candidates_[candidates].first_call = first_call;
                    candidates_[candidates].end_call = static_cast<std::uint32_t>(out_.calls.size());
                }
            } else {
                into(arm.body, dst);
                if (d.saves || d.drops) emit(Code::kUnmatch, 0, index);
                ends.push_back(emit(Code::kJump, 0));
            }
            bound_ = outer_bound;
            patch_here(test);
            next_ = arm_mark;
        }
        unit_result(dst, tail);
        for (std::size_t at : ends) patch_here(at);
        next_ = mark;
    }

    // Whether an arm's pattern or body binds slot `s`.
    static bool arms_bind(const lang::MatchExpr& m, std::int32_t s) {
        for (const lang::MatchArm& arm : m.arms) {
            for (const auto& [name, p] : arm.pattern_slots)
                if (p == s) return true;
            for (const std::int32_t w : arm.writes)
                if (w == s) return true;
        }
        return false;
    }

    // Counts the slots an arm's pattern binds, as a possible lender of its
    // parts or as any other binding.
    void note_arm_writes(const lang::MatchArm& arm, const compact::Arm& d, std::int32_t subject, bool tail) {
        std::uint64_t parts = 0;
        bool may_lend = tail && is_call_ && d.variant && d.saves == 0 && subject >= 0 && subject < 64 &&
                        d.parts == arm.pattern_slots.size() && !pattern_name_fits_result(d.variant->name);
        for (const auto& [name, s] : arm.pattern_slots) {
            if (s >= 64 || s == subject || (parts & bit(s))) may_lend = false;
            parts |= bit(s);
        }
        for (const auto& [name, s] : arm.pattern_slots)
            if (s < 64) ++(may_lend ? part_writes_ : other_writes_)[s];
        if (may_lend && parts) candidates_.push_back({out_.arms.size(), subject, parts});
    }

    void unit_result(std::int32_t dst, bool tail) {
        if (tail) emit(Code::kRet, konst(Value::unit()));
        else if (dst != unread_dst_) emit(Code::kMove, dst, konst(Value::unit()));
    }

    // Whether the only value a block or statement leaves in its
    // destination is Unit (it ends with a bind, a loop, or an `if` whose
    // every branch does). A block that ends with a return leaves nothing
    // there: a walk's `if found { return i }` writes no Unit per round.
    static bool leaves_unit(const lang::Block& b) {
        if (b.empty()) return true;
        const lang::Stmt& st = b[b.size() - 1];
        if (st.kind() == lang::Stmt::Bind || st.kind() == lang::Stmt::Return) return true;
        return st.kind() == lang::Stmt::Expr && leaves_unit(std::get<lang::ExprStmt>(st.node).expr);
    }
    static bool leaves_unit(const lang::Expr& e) {
        if (e.kind() == lang::Expr::While || e.kind() == lang::Expr::For) return true;
        if (e.kind() != lang::Expr::If) return false;
        const auto& f = e.known<lang::IfExpr>();
        if (!leaves_unit(f.then)) return false;
        for (const auto& ei : f.elseifs)
            if (!leaves_unit(ei.body)) return false;
        return !f.else_body || leaves_unit(*f.else_body);
    }

    // A temporary nothing reads (a dropped statement value) that only ever
    // receives Unit: those writes are left out, so a loop's round ending
    // with a bind runs no operation for its value. The one before is put
    // back when the statement is done.
    class UnreadDst {
    public:
        UnreadDst(BodyCompiler& c, std::int32_t dst, bool unit) : c_(c), saved_(c.unread_dst_) {
            if (unit) c_.unread_dst_ = dst;
        }
        ~UnreadDst() { c_.unread_dst_ = saved_; }
        UnreadDst(const UnreadDst&) = delete;
        UnreadDst& operator=(const UnreadDst&) = delete;

    private:
        BodyCompiler& c_;
        std::int32_t saved_;
    };

    // `list_set(xs, i, v)` as the call's value, `xs` a named slot (the swap
    // helper's last line, `list_set(xs, b, t)`): compiled as `bind xs =
    // list_set(xs, i, v)` and the value of `xs`, so that a list the frame
    // holds alone changes where it lies instead of being copied by the
    // built-in. The frame ends with it, so nothing sees `xs` bound; where
    // the name is no longer the built-in's or the slot holds no list, the
    // call runs as written. Operands that may bind a name (a call, a
    // block) keep the call: the statement form reads `xs` after them.
    bool tail_list_set(const lang::Expr& e) {
        if (!is_call_ || e.kind() != lang::Expr::Call) return false;
        const auto& c = e.known<lang::CallExpr>();
        // A put back whose row a bind before it dropped: the call's own op,
        // as `return list_set(...)` has, fills the drop in.
        if (bound_put_back_ == &c) return false;
        const auto* callee = c.callee->get_if<lang::IdentExpr>();
        if (!callee || c.args.size() != 3 || !named_slot(c.args[0])) return false;
        const auto core = find_core_builtin(callee->name);
        if (!core || *core != BuiltinId::list_set) return false;
        const std::int32_t slot = c.args[0].known<lang::IdentExpr>().slot;
        if (slot >= 64 || (callee->slot >= 0 && callee->slot == slot)) return false;
        for (std::size_t k = 1; k < 3; ++k)
            if (!binds_nothing(c.args[k])) return false;
        const std::int32_t mark = next_;
        list_stmt(2, slot, e, true);
        written_ |= bit(slot);
        ++other_writes_[slot];
        // Moved out, not copied: the caller's slot then holds the list
        // alone, and changes it in place in turn.
        const std::int32_t t = temp();
        emit(Code::kTake, t, slot);
        emit(Code::kRet, t);
        next_ = mark;
        return true;
    }
    // `bind t = xs[i]`, `bind xs = list_set(xs, i, xs[j])` and `bind xs =
    // list_set(xs, j, t)` (or, as the call's value in the last place,
    // `list_set(xs, j, t)`) from b[k]: a kSwapItems before their ops. The
    // places are named slots other than `t` and `xs`, number constants, or
    // `s + c`, `s - c` of those, so none changes across the three. The bind
    // form needs a statement after it, where the swap jumps. 0: not a swap;
    // 1 the bind form, 2 the call's value.
    int swap_items(const lang::Block& b, std::size_t k, bool tail) {
        const auto bind_of = [&](std::size_t q) -> const lang::BindStmt* {
            return b[q].kind() == lang::Stmt::Bind ? &std::get<lang::BindStmt>(b[q].node) : nullptr;
        };
        const lang::BindStmt* take = bind_of(k);
        const lang::BindStmt* first = bind_of(k + 1);
        if (!take || !first || take->list_op || first->list_op != 2 || take->value.kind() != lang::Expr::Index)
            return 0;
        const std::int32_t t = take->slot, xs = first->slot;
        if (t < 0 || t >= out_.named || t >= 64 || xs < 0 || xs >= out_.named || xs >= 64 || t == xs) return 0;
        const auto& read = take->value.known<lang::IndexExpr>();
        if (!is_slot(*read.target, xs)) return 0;
        const auto& c1 = first->value.known<lang::CallExpr>();
        if (c1.args[2].kind() != lang::Expr::Index) return 0;
        const auto& other = c1.args[2].known<lang::IndexExpr>();
        if (!is_slot(*other.target, xs) || !same_working(*read.index, c1.args[1])) return 0;
        // The third: a list statement of `xs`, or the call's value.
        const lang::CallExpr* c2 = nullptr;
        int form = 0;
        if (const lang::BindStmt* second = bind_of(k + 2); second && second->list_op == 2 && second->slot == xs) {
            if (k + 3 >= b.size()) return 0;
            c2 = &second->value.known<lang::CallExpr>();
            form = 1;
        } else if (b[k + 2].kind() == lang::Stmt::Expr && k + 3 == b.size() && tail && is_call_) {
            const lang::Expr& e = std::get<lang::ExprStmt>(b[k + 2].node).expr;
            if (e.kind() != lang::Expr::Call) return 0;
            c2 = &e.known<lang::CallExpr>();
            const auto* callee = c2->callee->get_if<lang::IdentExpr>();
            const auto core = callee ? find_core_builtin(callee->name) : std::nullopt;
            if (!core || *core != BuiltinId::list_set || c2->args.size() != 3 || !is_slot(c2->args[0], xs)) return 0;
            form = 2;
        } else {
            return 0;
        }
        if (!is_slot(c2->args[2], t) || !same_working(*other.index, c2->args[1])) return 0;
        compact::Swap sw{xs, t, {0, 0}, {0, 0}, 0, form == 2};
        const lang::Expr* places[2] = {read.index.get(), other.index.get()};
        for (int q = 0; q < 2; ++q) {
            const lang::Expr* e = places[q];
            if (e->kind() == lang::Expr::BinOp) {
                const auto& op = e->known<lang::BinOpExpr>();
                if ((op.op != lang::BinaryOp::Add && op.op != lang::BinaryOp::Sub) ||
                    op.right->kind() != lang::Expr::Number)
                    return 0;
                const double v = op.right->known<lang::NumberExpr>().value;
                sw.add[q] = op.op == lang::BinaryOp::Add ? v : -v;
                e = op.left.get();
            }
            if (e->kind() == lang::Expr::Number) {
                if (sw.add[q] != 0) return 0;
                sw.at[q] = konst(Value::number(e->known<lang::NumberExpr>().value));
            } else if (named_slot(*e) && !is_slot(*e, t) && !is_slot(*e, xs)) {
                sw.at[q] = e->known<lang::IdentExpr>().slot;
            } else {
                return 0;
            }
        }
        const auto guard = [&](const lang::CallExpr& c) {
            out_.list_stmts.push_back(
                compact::ListStmt{&c, &c.callee->known<lang::IdentExpr>(), xs, false, 0, 0});
        };
        sw.first = static_cast<std::uint32_t>(out_.list_stmts.size());
        guard(c1);
        guard(*c2);
        out_.swaps.push_back(sw);
        emit(Code::kSwapItems, 0, static_cast<std::int32_t>(out_.swaps.size() - 1));
        return form;
    }
    bool is_slot(const lang::Expr& e, std::int32_t s) const {
        return named_slot(e) && e.known<lang::IdentExpr>().slot == s;
    }

    // A constant, a named slot, arithmetic on those, or an item of a named
    // slot at one of those: worked out, it binds no name of the frame.
    bool binds_nothing(const lang::Expr& e) const {
        if (deferrable(e) || quiet(e)) return true;
        if (e.kind() != lang::Expr::Index) return false;
        const auto& ix = e.known<lang::IndexExpr>();
        return named_slot(*ix.target) && (deferrable(*ix.index) || quiet(*ix.index));
    }

    // The value of the call's body, or of a branch in the last place.
    void tail_expr(const lang::Expr& e) {
        if (tail_list_set(e)) return;
        if (e.kind() == lang::Expr::Do && is_call_) {
            // `|d| do { ... }`: the block's statements are the frame's last
            // ones, so what it binds needs no putting back (the frame ends
            // with it) and its `return` ends the call, as in the tree walker.
            const auto& d = e.known<lang::DoExpr>();
            for (const std::int32_t w : d.writes)
                if (w < 0 || w >= out_.named) ok_ = false;
            if (ok_) block(d.body, -1, true);
            return;
        }
        if (e.kind() == lang::Expr::If) {
            if_expr(e.known<lang::IfExpr>(), -1, true);
            return;
        }
        if (e.kind() == lang::Expr::Match) {
            match(e.known<lang::MatchExpr>(), -1, true);
            return;
        }
        const std::int32_t mark = next_;
        if (e.kind() == lang::Expr::BinOp) {
            // The value is built over an operand's temporary, which the
            // operation reads before it writes.
            const auto& b = e.known<lang::BinOpExpr>();
            if (is_call_) tail_value_ = &e;
            auto ops = operands({b.left.get(), b.right.get()});
            tail_value_ = nullptr;
            if (b.op == lang::BinaryOp::Add || b.op == lang::BinaryOp::Sub) {
                // Built straight into the caller's slot.
                emit(b.op == lang::BinaryOp::Add ? Code::kAddRet : Code::kSubRet, 0, ops[0], ops[1], b.op);
                next_ = mark;
                return;
            }
            const std::int32_t dst = ops[0] >= out_.named ? ops[0] : ops[1] >= out_.named ? ops[1] : temp();
            emit(with_number_right(arith_code(b.op), ops[1]), dst, ops[0], ops[1], b.op);
            emit(Code::kRet, dst);
            next_ = mark;
            return;
        }
        if (e.kind() == lang::Expr::Call) tail_call_ = &e.known<lang::CallExpr>();
        if (e.kind() == lang::Expr::MethodCall) tail_method_ = &e.known<lang::MethodCallExpr>();
        if (e.kind() == lang::Expr::Array && is_call_) tail_array_ = &e.known<lang::ArrayExpr>();
        if (is_call_) tail_value_ = &e;
        auto ops = operands({&e});
        tail_call_ = nullptr;
        tail_method_ = nullptr;
        tail_array_ = nullptr;
        tail_value_ = nullptr;
        emit(Code::kRet, ops[0]);
        next_ = mark;
    }

    // Statements whose value nobody reads (a loop's body).
    void statements(const lang::Block& b) {
        if (b.empty()) return;
        const std::int32_t t = temp();
        const UnreadDst unread(*this, t, leaves_unit(b));
        block(b, t, false);
    }

    // Statements in order; the last expression statement's value goes to
    // dst (or is the call's value in the last place), Unit when the block is
    // empty or ends with a bind.
    void block(const lang::Block& b, std::int32_t dst, bool tail) {
        if (b.empty()) unit_result(dst, tail);
        // Where the compiler is, for the reads that follow a statement.
        struct Enter {
            std::vector<Place>& places;
            Enter(std::vector<Place>& p, const lang::Block& b, const lang::WhileExpr* loop, bool again)
                : places(p) {
                places.push_back({&b, 0, loop, again || loop});
            }
            ~Enter() { places.pop_back(); }
        } enter(places_, b, std::exchange(loop_, nullptr), std::exchange(again_, false));
        // A swap of two items (swap_items): its op, and the statement it
        // jumps to when done.
        std::size_t swap_op = 0, swap_end = 0;
        for (std::size_t i = 0; i < b.size() && ok_; ++i) {
            const bool last = i + 1 == b.size();
            const lang::Stmt& st = b[i];
            places_.back().index = i;
            if (swap_end && i == swap_end) {
                out_.ops[swap_op].a = static_cast<std::int32_t>(out_.ops.size());
                swap_end = 0;
            }
            if (!swap_end && i + 3 <= b.size()) {
                const std::size_t at = out_.ops.size();
                if (const int form = swap_items(b, i, tail); form != 0) {
                    swap_op = at;
                    swap_end = i + 3;
                }
            }
            switch (st.kind()) {
                case lang::Stmt::Expr: {
                    const lang::Expr& e = std::get<lang::ExprStmt>(st.node).expr;
                    if (last && tail) tail_expr(e);
                    else if (last) into(e, dst);
                    else {
                        const std::int32_t mark = next_;
                        const std::int32_t t = temp();
                        const UnreadDst unread(*this, t, leaves_unit(e));
                        into(e, t);
                        next_ = mark;
                    }
                    break;
                }
                case lang::Stmt::Return: {
                    if (!is_call_) {
                        ok_ = false;
                        return;
                    }
                    // The frame ends with it: a call returned (`return
                    // list_set(items, i, e)` in a loop) hands over what it
                    // reads of the named slots, as a call in the last place
                    // does.
                    const std::int32_t mark = next_;
                    const lang::Expr& value = std::get<lang::ReturnStmt>(st.node).value;
                    if (value.kind() == lang::Expr::Call) tail_call_ = &value.known<lang::CallExpr>();
                    tail_value_ = &value;
                    auto ops = operands({&value});
                    tail_call_ = nullptr;
                    tail_value_ = nullptr;
                    emit(Code::kRet, ops[0]);
                    next_ = mark;
                    break;
                }
                case lang::Stmt::Bind: {
                    const auto& bs = std::get<lang::BindStmt>(st.node);
                    if (bs.slot < 0 || bs.slot >= out_.named) {
                        ok_ = false;
                        return;
                    }
                    // Written by the value's last operation only, so a value
                    // that fails leaves the binding as it was.
                    if (bs.list_op) {
                        list_stmt(bs);
                    } else if (const std::int32_t from = taken_slot(bs); from >= 0) {
                        emit(Code::kTake, bs.slot, from);
                    } else if (const std::optional<std::size_t> pop = pop_last(bs)) {
                        into(bs.value, bs.slot);
                        patch_here(*pop);
                    } else if (const std::optional<std::size_t> fill = filled_list(bs)) {
                        into(bs.value, bs.slot);
                        patch_here(*fill);
                    } else {
                        take_ = taken_item(bs);
                        // A list an item is taken from is the frame's own:
                        // a lent parameter cannot give its items up, and
                        // `bind xs = state[0]` of a state handed over would
                        // copy the item at every call.
                        if (take_) row_taken_ |= bit(take_->target->known<lang::IdentExpr>().slot);
                        if (!take_) take_ = put_back_item(bs);
                        if (!take_ && (take_ = pushed_item(bs))) row_taken_ |= bit(take_->target->known<lang::IdentExpr>().slot);
                        if (const std::int32_t grown = added_to_slot(bs); grown >= 0) late_slot_ = grown;
                        if (!take_) {
                            const std::size_t drop = bound_put_back_drop(b, i, tail, bs);
                            if (drop != kNoOp) bound_drop_ = drop;
                        }
                        const std::size_t first_op = out_.ops.size();
                        into(bs.value, bs.slot);
                        field_let_go(bs, first_op);
                        take_ = nullptr;
                        take_guards_.clear();
                    }
                    if (bs.slot < 64) {
                        written_ |= std::uint64_t{1} << bs.slot;
                        ++other_writes_[bs.slot];
                    }
                    if (last) unit_result(dst, tail);
                    break;
                }
            }
        }
        if (swap_end && ok_) {
            // The call's value: the list, handed back as tail_list_set does.
            out_.ops[swap_op].a = static_cast<std::int32_t>(out_.ops.size());
            const std::int32_t mark = next_;
            const std::int32_t t = temp();
            emit(Code::kTake, t, out_.swaps[static_cast<std::size_t>(out_.ops[swap_op].b)].list);
            emit(Code::kRet, t);
            next_ = mark;
        }
    }

    // `bind line = line + mark(c)`: the slot a bind adds to, read by the
    // addition itself once its right operand is worked out (a text then
    // grows where it lies instead of being copied into a temporary first),
    // or -1. The operand neither reads the slot nor binds anything (it runs
    // no block), and a statement before this one binds the slot, so it
    // holds the same value either way and no read by name can fail late.
    std::int32_t added_to_slot(const lang::BindStmt& bs) const {
        if (bs.value.kind() != lang::Expr::BinOp || bs.slot >= 64) return -1;
        const auto& b = bs.value.known<lang::BinOpExpr>();
        if (b.op != lang::BinaryOp::Add || !named_slot(*b.left) || b.left->known<lang::IdentExpr>().slot != bs.slot)
            return -1;
        if (!runs_no_block(*b.right) || ItemReads{bs.slot, 0, nullptr, nullptr, true}.expr(*b.right)) return -1;
        for (const Place& p : places_)
            for (std::size_t i = 0; i < p.index; ++i) {
                const lang::Stmt& st = (*p.block)[i];
                if (st.kind() == lang::Stmt::Bind && std::get<lang::BindStmt>(st.node).slot == bs.slot) return bs.slot;
            }
        return -1;
    }

    // Whether working `e` out runs no block (no `if`, `match`, loop, `do`
    // or closure), so that nothing it runs binds a slot of the frame.
    static bool runs_no_block(const lang::Expr& e) {
        const auto all = [](const std::vector<lang::Expr>& es) {
            return std::all_of(es.begin(), es.end(), [](const lang::Expr& x) { return runs_no_block(x); });
        };
        if (plain_operand(e)) return true;
        switch (e.kind()) {
            case lang::Expr::BinOp: {
                const auto& b = e.known<lang::BinOpExpr>();
                return runs_no_block(*b.left) && runs_no_block(*b.right);
            }
            case lang::Expr::Call: {
                const auto& c = e.known<lang::CallExpr>();
                return runs_no_block(*c.callee) && all(c.args);
            }
            case lang::Expr::MethodCall: {
                const auto& m = e.known<lang::MethodCallExpr>();
                return runs_no_block(*m.receiver) && all(m.args);
            }
            case lang::Expr::Index: {
                const auto& ix = e.known<lang::IndexExpr>();
                return runs_no_block(*ix.target) && runs_no_block(*ix.index);
            }
            case lang::Expr::Array: return all(e.known<lang::ArrayExpr>().elems);
            case lang::Expr::Ref: return runs_no_block(*e.known<lang::RefExpr>().inner);
            case lang::Expr::Await: return runs_no_block(*e.known<lang::AwaitExpr>().inner);
            default: return false;
        }
    }

    // `bind xs = t.f` marked to be let go of (lang::MethodCallExpr::take),
    // compiled to one field read of the named slot `t` into the bound slot:
    // the read lets go of the field. The frame must own the form, so a
    // parameter so read is never lent.
    void field_let_go(const lang::BindStmt& bs, std::size_t first_op) {
        if (bs.value.kind() != lang::Expr::MethodCall) return;
        const auto& m = bs.value.known<lang::MethodCallExpr>();
        if (!m.take || !m.args.empty() || !named_slot(*m.receiver) || out_.ops.size() != first_op + 1) return;
        const Op& op = out_.ops.back();
        if (op.code != Code::kMethod || op.a != bs.slot) return;
        compact::Method& d = out_.methods[static_cast<std::size_t>(op.b)];
        if (!d.in_place || d.receiver >= 64) return;
        for (const Candidate& c : candidates_)
            if (c.subject == d.receiver) return;
        d.lets_go = &m;
        row_taken_ |= bit(d.receiver);
    }

    // The named slot `bind a = xs` moves from (lang::BindStmt::take), or -1.
    // A lending arm's subject stays: the parts it shows live in its value. A
    // parameter so moved is the frame's own, never lent.
    std::int32_t taken_slot(const lang::BindStmt& bs) {
        if (!bs.take || !named_slot(bs.value)) return -1;
        const std::int32_t from = bs.value.known<lang::IdentExpr>().slot;
        if (from >= 64) return -1;
        for (const Candidate& c : candidates_)
            if (c.subject == from) return -1;
        row_taken_ |= bit(from);
        return from;
    }

    // `e` when it is a call of the core built-in `id` by its name, with
    // `argc` arguments.
    static const lang::CallExpr* core_call(const lang::Expr& e, BuiltinId id, std::size_t argc) {
        const auto* c = e.get_if<lang::CallExpr>();
        if (!c || c->args.size() != argc) return nullptr;
        const auto* callee = c->callee->get_if<lang::IdentExpr>();
        return callee && find_core_builtin(callee->name) == id ? c : nullptr;
    }

    // `bind xs = list_map(list_iota(len(xs) - 1), |i| xs[i])` (the guide's
    // list without its last item, a stack's pop): its kPopLast, made before
    // the statement's own ops, which it skips when it pops.
    std::optional<std::size_t> pop_last(const lang::BindStmt& bs) {
        const lang::CallExpr* map = core_call(bs.value, BuiltinId::list_map, 2);
        if (!map || bs.slot < 0 || bs.slot >= 64) return std::nullopt;
        const lang::CallExpr* iota = core_call(map->args[0], BuiltinId::list_iota, 1);
        const auto* less = iota ? iota->args[0].get_if<lang::BinOpExpr>() : nullptr;
        if (!less || less->op != lang::BinaryOp::Sub) return std::nullopt;
        const auto* one = less->right->get_if<lang::NumberExpr>();
        const lang::CallExpr* len = core_call(*less->left, BuiltinId::len, 1);
        if (!one || one->value != 1 || !len || !named_slot(len->args[0]) ||
            len->args[0].known<lang::IdentExpr>().slot != bs.slot)
            return std::nullopt;
        const std::string& name = len->args[0].known<lang::IdentExpr>().name;
        const auto* f = map->args[1].get_if<lang::ClosureExpr>();
        if (!f || f->params.size() != 1 || f->params[0] == name || !f->body) return std::nullopt;
        const auto* item = f->body->get_if<lang::IndexExpr>();
        const auto* list = item ? item->target->get_if<lang::IdentExpr>() : nullptr;
        const auto* at = item ? item->index->get_if<lang::IdentExpr>() : nullptr;
        if (!list || !at || list->name != name || at->name != f->params[0]) return std::nullopt;
        compact::PopLast p;
        p.first_guard = static_cast<std::uint32_t>(out_.put_back_guards.size());
        for (const lang::CallExpr* c : {map, iota, len}) {
            out_.put_back_guards.push_back({c, &c->callee->known<lang::IdentExpr>()});
            out_.put_back_guards.back().sees_list = true;
        }
        p.guards = 3;
        out_.pops.push_back(p);
        return emit(Code::kPopLast, bs.slot, static_cast<std::int32_t>(out_.pops.size() - 1));
    }

    // `bind xs = list_map(list_iota(n), |i| 0)` (the guide's list of n
    // equal items: counts, a board's row) of a literal body and a count
    // read where it lies: its kFilledList, made before the statement's own
    // ops, which it skips when it fills the list.
    std::optional<std::size_t> filled_list(const lang::BindStmt& bs) {
        const lang::CallExpr* map = core_call(bs.value, BuiltinId::list_map, 2);
        if (!map || bs.slot < 0 || bs.slot >= 64) return std::nullopt;
        const lang::CallExpr* iota = core_call(map->args[0], BuiltinId::list_iota, 1);
        if (!iota) return std::nullopt;
        const lang::Expr& n = iota->args[0];
        if (n.kind() != lang::Expr::Number && n.kind() != lang::Expr::Ident) return std::nullopt;
        const auto* f = map->args[1].get_if<lang::ClosureExpr>();
        if (!f || !f->body) return std::nullopt;
        switch (f->body->kind()) {
            case lang::Expr::Number:
            case lang::Expr::Bool:
            case lang::Expr::Str:
            case lang::Expr::Unit: break;
            default: return std::nullopt;
        }
        compact::FilledList fill;
        if (n.kind() == lang::Expr::Number) {
            fill.count = constant_of(n);
        } else if (named_slot(n)) {
            fill.count = n.known<lang::IdentExpr>().slot;
        } else {
            // A top-level binding (`list_iota(COLOURS)`): read by name into
            // a temporary first, as the statement's own ops read it first
            // (and fail there alike), then again by them when they run.
            const std::int32_t mark = next_;
            fill.count = temp();
            into(n, fill.count);
            next_ = mark;
            if (!ok_) return std::nullopt;
        }
        fill.value = constant_of(*f->body);
        fill.first_guard = static_cast<std::uint32_t>(out_.put_back_guards.size());
        for (const lang::CallExpr* c : {map, iota}) {
            out_.put_back_guards.push_back({c, &c->callee->known<lang::IdentExpr>()});
            out_.put_back_guards.back().sees_list = true;
        }
        fill.guards = 2;
        out_.fills.push_back(fill);
        return emit(Code::kFilledList, bs.slot, static_cast<std::int32_t>(out_.fills.size() - 1));
    }

    // `x = xs[k]` of a named slot and a number, where nothing that may run
    // after it, until `xs` is bound anew, reads `xs` but for other constant
    // items: the rest of each enclosing block (and the statement holding the
    // inner one), each enclosing loop's condition and body, and what follows
    // each loop.
    const lang::IndexExpr* taken_item(const lang::BindStmt& bs) const {
        if (bs.value.kind() != lang::Expr::Index) return nullptr;
        const auto& ix = bs.value.known<lang::IndexExpr>();
        if (!named_slot(*ix.target) || ix.index->kind() != lang::Expr::Number) return nullptr;
        const std::int32_t t = ix.target->known<lang::IdentExpr>().slot;
        if (t == bs.slot || t >= 64) return nullptr;
        return item_unread_after(ix);
    }

    // `list_push(r[k], v)` (or any call given `r[k]` first) inside the
    // value of a bind, among the items of a list or the arguments of a
    // call (`[r[0], r[1] + x, list_push(r[2], v)]`, `P(r[0], list_push(r[1],
    // v))`), `r` a named slot and `k` a number, where nothing else of the
    // statement reads `r` but for other constant items, and nothing after
    // it does as taken_item looks, unless the statement binds `r` anew: the
    // item leaves `r`, so that the call changes it in place where `r` held
    // it alone.
    const lang::IndexExpr* pushed_item(const lang::BindStmt& bs) const { return pushed_item(bs.value, bs.slot); }
    const lang::IndexExpr* pushed_item(const lang::Expr& value, std::int32_t slot) const {
        const lang::IndexExpr* ix = first_pushed(value, 0);
        if (!ix) return nullptr;
        const std::int32_t t = ix->target->known<lang::IdentExpr>().slot;
        if (t >= 64 || ItemReads{t, item_of(ix->index->known<lang::NumberExpr>().value), ix}.expr(value))
            return nullptr;
        return t == slot ? ix : item_unread_after(*ix);
    }
    const lang::IndexExpr* first_pushed(const lang::Expr& e, int depth) const {
        if (depth > 3) return nullptr;
        const std::vector<lang::Expr>* parts = nullptr;
        if (e.kind() == lang::Expr::Array) parts = &e.known<lang::ArrayExpr>().elems;
        if (e.kind() == lang::Expr::Call) {
            const auto& c = e.known<lang::CallExpr>();
            if (!c.args.empty() && c.args[0].kind() == lang::Expr::Index) {
                const auto& ix = c.args[0].known<lang::IndexExpr>();
                if (named_slot(*ix.target) && ix.index->kind() == lang::Expr::Number) return &ix;
            }
            parts = &c.args;
        }
        if (!parts) return nullptr;
        for (const lang::Expr& x : *parts)
            if (const lang::IndexExpr* ix = first_pushed(x, depth + 1)) return ix;
        return nullptr;
    }

    // Whether nothing that may run after the statement holding `ix`, until
    // its list's slot is bound anew, reads that slot but for other constant
    // items: `ix` when so.
    const lang::IndexExpr* item_unread_after(const lang::IndexExpr& ix) const {
        const std::int32_t t = ix.target->known<lang::IdentExpr>().slot;
        const ItemReads reads{t, item_of(ix.index->known<lang::NumberExpr>().value), &ix};
        for (std::size_t k = places_.size(); k-- > 0;) {
            const Place& p = places_[k];
            // A loop's statement was scanned as its condition and body.
            if (k + 1 < places_.size() && !places_[k + 1].again && reads.stmt((*p.block)[p.index])) return nullptr;
            const ItemReads::Scan rest = reads.seq(*p.block, p.index + 1);
            if (rest != ItemReads::kClear) return rest == ItemReads::kRead ? nullptr : &ix;
            if (!p.again) continue;
            // The loop's next round runs the read itself again, on the
            // same list: there it counts (`bind r = rows[0]` in a loop
            // that never binds `rows` found unit in its second round).
            const ItemReads again{t, reads.item, nullptr};
            if (p.loop && again.expr(*p.loop->cond)) return nullptr;
            // The loop may end instead of binding `xs` anew in its next
            // round: what follows it is scanned too.
            if (again.seq(*p.block, 0) == ItemReads::kRead) return nullptr;
        }
        return &ix;
    }

    // `bind ys = f(xs, ...)`, the call the whole value of the statement
    // being compiled: nothing that may run after it, until `xs` is bound
    // anew, reads `xs` (as taken_item looks; a loop's next round reads it
    // through the call itself). The call may also be an item of a list the
    // statement binds or returns (`return [list_push(xs, v), n]`, a pair
    // handed back), which no item after it reads `xs` in.
    // `xs = list_set(xs, i, list_push(row, v))`: the call is the item a
    // list statement of another slot than `t` puts in, its last operand, so
    // nothing of the statement reads `t` after it (the change itself reads
    // only the list's slot).
    static bool last_item_of_list_stmt(const lang::Stmt& st, const lang::CallExpr& c, std::int32_t t) {
        const auto& bs = std::get<lang::BindStmt>(st.node);
        if ((bs.list_op != 1 && bs.list_op != 2) || bs.slot == t) return false;
        const auto& outer = bs.value.known<lang::CallExpr>();
        const lang::Expr& item = outer.args.back();
        return outer.args.size() == (bs.list_op == 1 ? 2u : 3u) && item.kind() == lang::Expr::Call &&
               &item.known<lang::CallExpr>() == &c;
    }

    // Whether the value of `v` is the value of call `c`, or is worked out
    // from it with nothing that reads the slot after it: `c` itself, an
    // arm's whole body when `v` is a match (the subject is read before the
    // arm, and no other arm runs), or an argument of such a call whose
    // other arguments do not read the slot (`list_set(list_set(grid, a,
    // 0), b, 9)`; the outer call cannot see the slot, a local, but a named
    // argument before `c` is read where it lies once `c` is done:
    // `list_set(t, 1, list_push(t, v))`), or a side of an operation whose
    // other side does not read the slot (`value(r, a) + 1`).
    template <class Reads>
    static bool gives_value_of(const lang::Expr& v, const lang::CallExpr& c, const Reads& reads) {
        if (v.kind() == lang::Expr::Match) {
            for (const lang::MatchArm& arm : v.known<lang::MatchExpr>().arms)
                if (gives_value_of(arm.body, c, reads)) return true;
            return false;
        }
        if (v.kind() == lang::Expr::BinOp) {
            // Both sides are worked out before the operation reads them.
            const auto& b = v.known<lang::BinOpExpr>();
            if (gives_value_of(*b.left, c, reads)) return !reads.expr(*b.right);
            return gives_value_of(*b.right, c, reads) && done_before(*b.left, reads);
        }
        if (v.kind() != lang::Expr::Call) return false;
        const auto& outer = v.known<lang::CallExpr>();
        if (&outer == &c) return true;
        const auto& args = outer.args;
        for (std::size_t i = 0; i < args.size(); ++i)
            if (gives_value_of(args[i], c, reads)) {
                for (std::size_t k = 0; k < args.size(); ++k)
                    if (k != i && (k > i || !done_before(args[k], reads)) && reads.expr(args[k])) return false;
                return true;
            }
        return false;
    }
    // Whether what `e` reads of the slot is read before anything worked out
    // after it: nothing, or all of it inside a call, whose value is a
    // temporary of its own once it returns (`value(r, a) + value(r, b)`).
    template <class Reads>
    static bool done_before(const lang::Expr& e, const Reads& reads) {
        return e.kind() == lang::Expr::Call || !reads.expr(e);
    }

    bool unread_after(const lang::CallExpr& c, std::int32_t t) const {
        if (places_.empty() || t < 0 || t >= 64) return false;
        const ItemReads reads{t, 0, nullptr, &c, true, out_.layout};
        const ItemReads again_reads{t, 0, nullptr, nullptr, true, out_.layout};
        // Where the call is an item of `list`: whether no item after it reads `t`.
        auto later_items_clear = [&](const lang::ArrayExpr& list) {
            const auto& items = list.elems;
            auto it = std::find_if(items.begin(), items.end(), [&](const lang::Expr& e) {
                return e.kind() == lang::Expr::Call && &e.known<lang::CallExpr>() == &c;
            });
            if (it == items.end()) return std::optional<bool>();
            for (++it; it != items.end(); ++it)
                if (again_reads.expr(*it)) return std::optional<bool>(false);
            return std::optional<bool>(true);
        };
        // The frame's value, worked out from the call with nothing after it
        // that reads the slot (`put(m, d, value(r, a))` in the last place):
        // the frame ends with it.
        if (tail_value_ && gives_value_of(*tail_value_, c, again_reads)) return true;
        // The list the frame's last place makes (a match arm's `[list_set(xs,
        // i, v), n]`): nothing of the frame runs after its items.
        if (tail_array_)
            if (const auto clear = later_items_clear(*tail_array_)) return *clear;
        const Place& at = places_.back();
        const lang::Stmt& st = (*at.block)[at.index];
        const bool returned = st.kind() == lang::Stmt::Return;
        if (st.kind() != lang::Stmt::Bind && !returned) return false;
        const lang::Expr& value =
            returned ? std::get<lang::ReturnStmt>(st.node).value : std::get<lang::BindStmt>(st.node).value;
        if (value.kind() == lang::Expr::Array) {
            const auto clear = later_items_clear(value.known<lang::ArrayExpr>());
            if (!clear || !*clear) return false;
            if (returned) return true;
        } else if (returned || (!(value.kind() == lang::Expr::Call && last_item_of_list_stmt(st, c, t)) &&
                                !gives_value_of(value, c, again_reads))) {
            return false;
        }
        // `bind grid = match r { Moved(..) => list_set(grid, ..), _ => grid }`:
        // the statement itself binds the slot anew once the call is done.
        if (!returned && std::get<lang::BindStmt>(st.node).slot == t) return true;
        for (std::size_t k = places_.size(); k-- > 0;) {
            const Place& p = places_[k];
            // A loop's statement was scanned as its condition and body.
            if (k + 1 < places_.size() && !places_[k + 1].again && reads.stmt((*p.block)[p.index])) return false;
            const ItemReads::Scan rest = reads.seq(*p.block, p.index + 1);
            if (rest != ItemReads::kClear) return rest == ItemReads::kRebound;
            // A block that ends with a `return` ends the frame: nothing
            // around it runs after (`if g.key == key { bind ng = grow(g,
            // o); return list_set(gs, i, ng) }` in a walk, whose `if` read
            // the slot before).
            if (is_call_ && !p.block->empty() && p.block->back().kind() == lang::Stmt::Return) return true;
            if (!p.again) continue;
            if (p.loop && again_reads.expr(*p.loop->cond)) return false;
            // A next round that binds the slot anew first reads nothing, but
            // the loop may end instead: what follows it is scanned too.
            if (again_reads.seq(*p.block, 0) == ItemReads::kRead) return false;
        }
        return true;
    }

    // `x = xs[i]` of two named slots where every path of the call from
    // here puts an item back at `i` with `xs = list_set(xs, i, v)` before
    // anything reads `xs`, binds `xs` or `i`, or the loop the read is in
    // goes round (see PutBackScan); a path may also end the call, which
    // drops the list. The calls on the way go to take_guards_.
    const lang::IndexExpr* put_back_item(const lang::BindStmt& bs) {
        take_guards_.clear();
        if (bs.value.kind() != lang::Expr::Index) return nullptr;
        const auto& ix = bs.value.known<lang::IndexExpr>();
        if (!named_slot(*ix.target) || !named_slot(*ix.index)) return nullptr;
        const std::int32_t t = ix.target->known<lang::IdentExpr>().slot;
        const std::int32_t i = ix.index->known<lang::IdentExpr>().slot;
        if (t == bs.slot || i == bs.slot || t == i || t >= 64) return nullptr;
        PutBackScan scan{t, i, {}, 0};
        if (is_call_ && !places_.empty() && !places_.front().block->empty()) scan.last = &places_.front().block->back();
        bool back = false;
        for (std::size_t k = places_.size(); k-- > 0 && !back;) {
            const Place& p = places_[k];
            const PutBackScan::Flow f = scan.seq(*p.block, p.index + 1);
            if (f == PutBackScan::kFail) return nullptr;
            if (f == PutBackScan::kBack || k == 0) {
                // Put back, or the call's end with the item still out.
                if (f != PutBackScan::kBack && p.again) return nullptr;
                back = true;
                break;
            }
            // The end of a loop's round, or of a block other than an
            // `if`'s branch, with the item still out.
            if (p.again || !scan.branch_of((*places_[k - 1].block)[places_[k - 1].index], *p.block)) return nullptr;
        }
        if (!back || scan.guards.empty()) return nullptr;
        for (const lang::CallExpr* c : scan.guards) {
            const std::int32_t s = c->callee->known<lang::IdentExpr>().slot;
            if (s >= 0 && (s >= 64 || (scan.bound >> s & 1))) return nullptr;
        }
        take_guards_ = std::move(scan.guards);
        take_seeing_ = std::move(scan.seeing);
        return &ix;
    }

    // `list_set(xs, i, f(xs[i], ...))` (or at a number `k`) where the call
    // hands `xs` over (`hands_over(xs)`: its value is the frame's, or is
    // bound to `xs`), so that nothing reads `xs` after it: the row `xs[i]`
    // may be taken out of a list only this slot holds, changed where it
    // lies by `f` and put back by the outer call before anything reads
    // `xs` or binds `xs` or `i`. What runs between is as on the way of
    // put_back_item, both calls included, their names tested as there.
    template <class HandsOver>
    const lang::IndexExpr* nested_put_back(const lang::CallExpr& c, HandsOver hands_over) {
        if (take_ || c.args.size() != 3 || c.args[2].kind() != lang::Expr::Call) return nullptr;
        if (!named_slot(c.args[0])) return nullptr;
        const std::int32_t t = c.args[0].known<lang::IdentExpr>().slot;
        const lang::Expr& at = c.args[1];
        std::int32_t i = -1;
        if (named_slot(at)) i = at.known<lang::IdentExpr>().slot;
        else if (at.kind() != lang::Expr::Number && !worked_out(at, t)) return nullptr;
        if (t >= 64 || t == i || !hands_over(t)) return nullptr;
        // The row may go through a few calls before it is put back
        // (`list_push(list_push(t[b], key), value)`): each takes the one
        // before's value first, and their other arguments run after the
        // item is taken.
        constexpr std::size_t kMostCalls = 4;
        const lang::CallExpr* chain[kMostCalls];
        std::size_t calls = 0;
        const lang::CallExpr* inner = &c.args[2].known<lang::CallExpr>();
        for (;;) {
            chain[calls++] = inner;
            if (inner->args.empty() || inner->args[0].kind() != lang::Expr::Call || calls == kMostCalls) break;
            inner = &inner->args[0].known<lang::CallExpr>();
        }
        if (inner->args.empty() || inner->args[0].kind() != lang::Expr::Index) return nullptr;
        const auto& ix = inner->args[0].known<lang::IndexExpr>();
        if (!named_slot(*ix.target) || ix.target->known<lang::IdentExpr>().slot != t) return nullptr;
        const lang::Expr& ia = *ix.index;
        if (!same_working(at, ia)) return nullptr;
        PutBackScan scan{t, i, {}, 0};
        for (std::size_t q = calls; q-- > 0;) {
            for (std::size_t k = 1; k < chain[q]->args.size(); ++k)
                if (!scan.clear(chain[q]->args[k])) return nullptr;
            if (!scan.guard(*chain[q])) return nullptr;
        }
        if (!scan.guard(c) || (scan.bound & slots_read(at)) != 0) return nullptr;
        scan.seeing.push_back(c.callee->known<lang::IdentExpr>().name);
        for (const lang::CallExpr* g : scan.guards) {
            const std::int32_t s = g->callee->known<lang::IdentExpr>().slot;
            if (s >= 0 && (s >= 64 || (scan.bound >> s & 1))) return nullptr;
        }
        take_guards_ = std::move(scan.guards);
        take_seeing_ = std::move(scan.seeing);
        return &ix;
    }
    // An index worked out by one step of arithmetic on numbers and named
    // slots other than `t` (`k % n`, `h + 1`), as an item read that may
    // take its item works its index out: nothing of the program runs and
    // nothing is bound while it is.
    bool worked_out(const lang::Expr& e, std::int32_t t) const {
        if (e.kind() != lang::Expr::BinOp) return false;
        const auto& b = e.known<lang::BinOpExpr>();
        const auto leaf = [&](const lang::Expr& x) {
            if (x.kind() == lang::Expr::Number) return true;
            const std::int32_t s = named_slot(x) ? x.known<lang::IdentExpr>().slot : -1;
            return s >= 0 && s != t && s < 64;
        };
        return b.op <= lang::BinaryOp::Rem && leaf(*b.left) && leaf(*b.right);
    }
    // The named slots worked_out's index reads.
    static std::uint64_t slots_read(const lang::Expr& e) {
        if (e.kind() == lang::Expr::Ident) return bit(e.known<lang::IdentExpr>().slot);
        if (e.kind() != lang::Expr::BinOp) return 0;
        const auto& b = e.known<lang::BinOpExpr>();
        return slots_read(*b.left) | slots_read(*b.right);
    }
    // Whether the put back's index `at` and the read's `ia` are worked out
    // the same way (at a number, of one slot, or by worked_out's
    // arithmetic), so that, with none of their slots bound between them,
    // both name one item. A number inside the arithmetic is compared
    // exactly: `k / 2` and `k / 2.5` name other items.
    bool same_working(const lang::Expr& at, const lang::Expr& ia, bool whole = true) const {
        if (at.kind() != ia.kind()) return false;
        switch (at.kind()) {
            case lang::Expr::Number: {
                const double a = at.known<lang::NumberExpr>().value, b = ia.known<lang::NumberExpr>().value;
                return whole ? item_of(a) == item_of(b) : std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
            }
            case lang::Expr::Ident:
                return named_slot(ia) && at.known<lang::IdentExpr>().slot == ia.known<lang::IdentExpr>().slot;
            case lang::Expr::BinOp: {
                const auto& a = at.known<lang::BinOpExpr>();
                const auto& b = ia.known<lang::BinOpExpr>();
                return a.op == b.op && same_working(*a.left, *b.left, false) && same_working(*a.right, *b.right, false);
            }
            default: return false;
        }
    }
    // The take nested_put_back found, for the operands compiled while it
    // lives; its slot is no parameter lent by the caller.
    struct RowTake {
        BodyCompiler& c;
        bool set;
        RowTake(BodyCompiler& bc, const lang::IndexExpr* ix) : c(bc), set(ix != nullptr) {
            if (!set) return;
            c.take_ = ix;
            c.late_slot_ = ix->target->known<lang::IdentExpr>().slot;
            c.row_taken_ |= bit(c.late_slot_);
        }
        ~RowTake() {
            if (!set) return;
            c.take_ = nullptr;
            c.late_slot_ = -1;
            c.take_guards_.clear();
        }
    };

    // The way from a row taken out of slot `t` at the index in slot `i` to
    // the statement that puts it back. What may run on it: constants, names
    // but `t`, arithmetic and comparisons (which run nothing of the
    // program), lists, items of other lists, `if`s and loops of such code,
    // binds of other slots, and calls of the built-ins that run nothing of
    // the program (len, list_set, list_push, abs, sqrt) while their names
    // mean them. Anything else counts as a read.
    struct PutBackScan {
        std::int32_t t;
        std::int32_t i;
        std::vector<const lang::CallExpr*> guards;  // one per name
        std::uint64_t bound;  // named slots (below 64) bound on the way
        std::vector<std::string_view> seeing{};  // names of the calls handed the list (PutBackGuard::sees_list)
        const lang::Stmt* last = nullptr;  // the function body's last statement, whose value the frame gives

        // kOn: on, the item still out; kBack: put back (or the call ended)
        // on every path; kFail: read, or not covered.
        enum Flow { kOn, kBack, kFail };
        Flow seq(const lang::Block& b, std::size_t from) {
            for (std::size_t k = from; k < b.size(); ++k)
                if (const Flow f = stmt(b[k]); f != kOn) return f;
            return kOn;
        }
        Flow stmt(const lang::Stmt& st) {
            switch (st.kind()) {
                case lang::Stmt::Return: {
                    const lang::Expr& v = std::get<lang::ReturnStmt>(st.node).value;
                    return final_put_back(v) || clear(v) ? kBack : kFail;
                }
                case lang::Stmt::Bind: {
                    const auto& bs = std::get<lang::BindStmt>(st.node);
                    if (put_back(bs)) return kBack;
                    if (bs.slot < 0 || bs.slot == t || bs.slot == i) return kFail;
                    if (bs.slot < 64) bound |= std::uint64_t{1} << bs.slot;
                    return clear(bs.value) ? kOn : kFail;
                }
                case lang::Stmt::Expr: {
                    const lang::Expr& e = std::get<lang::ExprStmt>(st.node).expr;
                    if (&st == last && final_put_back(e)) return kBack;
                    return e.kind() == lang::Expr::If ? branches(e.known<lang::IfExpr>()) : clear(e) ? kOn : kFail;
                }
            }
            return kFail;
        }
        // An `if` statement: on past it when some path goes on, put back
        // when every branch puts back.
        Flow branches(const lang::IfExpr& f) {
            if (!clear(*f.cond)) return kFail;
            bool all_back = f.else_body.has_value();
            const auto branch = [&](const lang::Block& b) {
                const Flow r = seq(b, 0);
                all_back = all_back && r == kBack;
                return r != kFail;
            };
            if (!branch(f.then)) return kFail;
            for (const auto& ei : f.elseifs)
                if (!clear(ei.cond) || !branch(ei.body)) return kFail;
            if (f.else_body && !branch(*f.else_body)) return kFail;
            return all_back ? kBack : kOn;
        }
        // `xs = list_set(xs, i, v)`, `v` not reading `xs`.
        bool put_back(const lang::BindStmt& bs) {
            if (bs.list_op != 2 || bs.slot != t) return false;
            const auto& c = bs.value.known<lang::CallExpr>();
            const lang::Expr& at = c.args[1];
            if (!reads(c.args[0], t) || at.kind() != lang::Expr::Ident || at.known<lang::IdentExpr>().slot != i)
                return false;
            if (!clear(c.args[2]) || !guard(c)) return false;
            seeing.push_back(c.callee->known<lang::IdentExpr>().name);
            return true;
        }
        // `list_set(xs, i, v)` as the frame's value (returned, or the
        // body's last statement), `v` not reading `xs`: the frame hands the
        // list over with the item put back.
        bool final_put_back(const lang::Expr& e) {
            if (e.kind() != lang::Expr::Call) return false;
            const auto& c = e.known<lang::CallExpr>();
            const auto* id = c.callee->get_if<lang::IdentExpr>();
            if (!id || c.args.size() != 3 || !reads(c.args[0], t) || !reads(c.args[1], i)) return false;
            const auto core = find_core_builtin(id->name);
            if (!core || *core != BuiltinId::list_set) return false;
            if (!clear(c.args[2]) || !guard(c)) return false;
            seeing.push_back(id->name);
            return true;
        }
        static bool reads(const lang::Expr& e, std::int32_t s) {
            return e.kind() == lang::Expr::Ident && e.known<lang::IdentExpr>().slot == s;
        }
        // A call of one of the built-ins, noted for the read to test.
        bool guard(const lang::CallExpr& c) {
            const auto* id = c.callee->get_if<lang::IdentExpr>();
            if (!id || id->slot == t) return false;
            // A name no core built-in has may be a form's or variant's
            // constructor, which the read tests for (PutBackGuard).
            const auto b = find_core_builtin(id->name);
            if (b && *b != BuiltinId::len && *b != BuiltinId::list_set && *b != BuiltinId::list_push &&
                *b != BuiltinId::abs && *b != BuiltinId::sqrt)
                return false;
            for (const lang::CallExpr* g : guards)
                if (g->callee->known<lang::IdentExpr>().name == id->name) return true;
            guards.push_back(&c);
            return true;
        }
        bool clear(const lang::Expr& e) {
            switch (e.kind()) {
                case lang::Expr::Number:
                case lang::Expr::Bool:
                case lang::Expr::Str:
                case lang::Expr::Unit: return true;
                case lang::Expr::Ident: return e.known<lang::IdentExpr>().slot != t;
                case lang::Expr::BinOp: {
                    const auto& b = e.known<lang::BinOpExpr>();
                    return clear(*b.left) && clear(*b.right);
                }
                case lang::Expr::Call: {
                    const auto& c = e.known<lang::CallExpr>();
                    for (const lang::Expr& a : c.args)
                        if (!clear(a)) return false;
                    return guard(c);
                }
                case lang::Expr::Array:
                    for (const lang::Expr& x : e.known<lang::ArrayExpr>().elems)
                        if (!clear(x)) return false;
                    return true;
                case lang::Expr::Index: {
                    const auto& ix = e.known<lang::IndexExpr>();
                    return clear(*ix.target) && clear(*ix.index);
                }
                case lang::Expr::Ref: return clear(*e.known<lang::RefExpr>().inner);
                case lang::Expr::MethodCall: {
                    // A field read (`p.name`) runs nothing of the program.
                    const auto& m = e.known<lang::MethodCallExpr>();
                    return m.args.empty() && clear(*m.receiver);
                }
                case lang::Expr::Match: {
                    // `list_set(gs, i, match k { Sale(q) => G(g.key, ...), ... })`:
                    // the tests of patterns run nothing of the program, and
                    // the names an arm binds live in the arm's own scope.
                    const auto& m = e.known<lang::MatchExpr>();
                    if (!clear(*m.scrutinee)) return false;
                    for (const lang::MatchArm& arm : m.arms) {
                        for (const auto& [name, s] : arm.pattern_slots) {
                            if (s < 0 || s == t) return false;
                            if (s < 64) bound |= std::uint64_t{1} << s;
                        }
                        if (!clear(arm.body)) return false;
                    }
                    return true;
                }
                case lang::Expr::While: {
                    // No put back inside: a loop may run no round.
                    const auto& w = e.known<lang::WhileExpr>();
                    return clear(*w.cond) && seq(w.body, 0) == kOn;
                }
                case lang::Expr::If: {
                    const auto& f = e.known<lang::IfExpr>();
                    if (!clear(*f.cond) || seq(f.then, 0) != kOn) return false;
                    for (const auto& ei : f.elseifs)
                        if (!clear(ei.cond) || seq(ei.body, 0) != kOn) return false;
                    return !f.else_body || seq(*f.else_body, 0) == kOn;
                }
                default: return false;
            }
        }
        // Whether `inner` is a branch of the `if` that statement `st` is
        // (or binds to a slot other than `t` and `i`).
        bool branch_of(const lang::Stmt& st, const lang::Block& inner) const {
            const lang::Expr* e = nullptr;
            if (st.kind() == lang::Stmt::Expr) {
                e = &std::get<lang::ExprStmt>(st.node).expr;
            } else if (st.kind() == lang::Stmt::Bind) {
                const auto& bs = std::get<lang::BindStmt>(st.node);
                if (!bs.list_op && bs.slot != t && bs.slot != i) e = &bs.value;
            }
            if (!e || e->kind() != lang::Expr::If) return false;
            const auto& f = e->known<lang::IfExpr>();
            if (&inner == &f.then || (f.else_body && &inner == &*f.else_body)) return true;
            for (const auto& ei : f.elseifs)
                if (&inner == &ei.body) return true;
            return false;
        }
    };

    // The item a number names, as the list reads convert it.
    static std::uint64_t item_of(double d) { return platform::saturate_u64(d); }

    // Whether code reads slot `t` other than as a constant item besides
    // `item` (the read `self` aside). Anything the compact form does not
    // cover counts as a read.
    struct ItemReads {
        std::int32_t t;
        std::uint64_t item;
        const lang::IndexExpr* self;
        const lang::CallExpr* self_call = nullptr;  // a call whose reads do not count
        bool any_item = false;                      // every item read counts, `item` or not
        // The frame the code runs in: a closure made from its slots alone
        // reads only the slots it captures. Without it a closure reads all.
        const lang::FrameLayout* frame = nullptr;

        enum Scan { kClear, kRead, kRebound };
        // Statements in order from `from`, up to the first that reads the
        // slot or the first that binds it anew (what follows reads the new
        // value).
        Scan seq(const lang::Block& b, std::size_t from) const {
            for (std::size_t i = from; i < b.size(); ++i) {
                if (stmt(b[i])) return kRead;
                if (b[i].kind() == lang::Stmt::Bind && std::get<lang::BindStmt>(b[i].node).slot == t) return kRebound;
            }
            return kClear;
        }
        bool block(const lang::Block& b) const { return seq(b, 0) == kRead; }
        bool stmt(const lang::Stmt& st) const {
            switch (st.kind()) {
                case lang::Stmt::Expr: return expr(std::get<lang::ExprStmt>(st.node).expr);
                case lang::Stmt::Return: return expr(std::get<lang::ReturnStmt>(st.node).value);
                case lang::Stmt::Bind: return expr(std::get<lang::BindStmt>(st.node).value);
            }
            return true;
        }
        bool exprs(const std::vector<lang::Expr>& es) const {
            for (const lang::Expr& e : es)
                if (expr(e)) return true;
            return false;
        }
        bool expr(const lang::Expr& e) const {
            switch (e.kind()) {
                case lang::Expr::Number:
                case lang::Expr::Bool:
                case lang::Expr::Str:
                case lang::Expr::Unit: return false;
                case lang::Expr::Ident: return e.known<lang::IdentExpr>().slot == t;
                case lang::Expr::BinOp: {
                    const auto& b = e.known<lang::BinOpExpr>();
                    return expr(*b.left) || expr(*b.right);
                }
                case lang::Expr::Call: {
                    const auto& c = e.known<lang::CallExpr>();
                    if (&c == self_call) return false;
                    return expr(*c.callee) || exprs(c.args);
                }
                case lang::Expr::MethodCall: {
                    const auto& m = e.known<lang::MethodCallExpr>();
                    return expr(*m.receiver) || exprs(m.args);
                }
                case lang::Expr::Array: return exprs(e.known<lang::ArrayExpr>().elems);
                case lang::Expr::Ref: return expr(*e.known<lang::RefExpr>().inner);
                case lang::Expr::Await: return expr(*e.known<lang::AwaitExpr>().inner);
                case lang::Expr::While: {
                    const auto& w = e.known<lang::WhileExpr>();
                    return expr(*w.cond) || block(w.body);
                }
                case lang::Expr::If: {
                    const auto& f = e.known<lang::IfExpr>();
                    if (expr(*f.cond) || block(f.then)) return true;
                    for (const auto& ei : f.elseifs)
                        if (expr(ei.cond) || block(ei.body)) return true;
                    return f.else_body && block(*f.else_body);
                }
                case lang::Expr::Match: {
                    const auto& m = e.known<lang::MatchExpr>();
                    if (expr(*m.scrutinee)) return true;
                    for (const lang::MatchArm& arm : m.arms)
                        if (expr(arm.body)) return true;
                    return false;
                }
                case lang::Expr::Index: {
                    const auto& ix = e.known<lang::IndexExpr>();
                    if (&ix == self) return false;
                    if (ix.target->kind() == lang::Expr::Ident && ix.target->known<lang::IdentExpr>().slot == t)
                        return any_item || ix.index->kind() != lang::Expr::Number ||
                               item_of(ix.index->known<lang::NumberExpr>().value) == item;
                    return expr(*ix.target) || expr(*ix.index);
                }
                case lang::Expr::Closure: {
                    // `Ed(list_set(doc, i, t), |d| list_set(d, i, old))`: the
                    // inverse kept captures i and old, not the document.
                    const auto& c = e.known<lang::ClosureExpr>();
                    if (!frame || !c.block || !c.layout || !closure_reads_frame_in_slots_only(*c.layout, *frame))
                        return true;
                    for (const auto& cap : c.layout->captures)
                        if (cap.first == t) return true;
                    return false;
                }
                default: return true;
            }
        }
    };

    static std::uint64_t bit(std::int32_t s) { return s >= 0 && s < 64 ? std::uint64_t{1} << s : 0; }

    // Which of the arms that may lend their parts do (see
    // CompactFn::lent_parts): each part slot starts empty and is bound by
    // lending arms only, and the subject's slot is bound by nothing or only
    // by arms that lend (dropped until none is left that fails). A part
    // slot may be shared by several arms (`Add(d, a, b) => ..., Sub(d, a,
    // b) => ...`): they are in the last place, so one of them runs in a
    // frame, or one inside the other, and each lends over a lent value.
    // An arm that does not lend would own what it binds there, which the
    // frame's end, forgetting the slot, would leak: so a slot shared with
    // such an arm keeps every arm that binds it from lending.
    void decide_lent_parts() {
        std::uint64_t filled = 0;  // slots a call fills before the body runs
        for (const std::int32_t p : out_.layout->param_slots) filled |= bit(p);
        for (const auto& cap : out_.layout->captures) filled |= bit(cap.second);
        std::vector<bool> lend(candidates_.size(), false);
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            const Candidate& c = candidates_[i];
            bool ok = !(filled & c.parts);
            for (std::int32_t s = 0; s < 64 && ok; ++s)
                if (c.parts & bit(s)) ok = other_writes_[s] == 0;
            const std::int32_t subj = c.subject;
            if (ok && (other_writes_[subj] || part_writes_[subj])) ok = !(filled & bit(subj)) && !other_writes_[subj];
            lend[i] = ok;
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (std::size_t i = 0; i < candidates_.size(); ++i) {
                if (!lend[i]) continue;
                const std::uint64_t mine = candidates_[i].parts;
                for (std::size_t j = 0; j < candidates_.size(); ++j)
                    if (!lend[j] && (candidates_[j].parts & (bit(candidates_[i].subject) | mine))) {
                        lend[i] = false;
                        changed = true;
                        break;
                    }
            }
        }
        for (std::size_t i = 0; i < candidates_.size(); ++i)
            if (lend[i]) {
                out_.arms[candidates_[i].arm].lend = true;
                out_.lent_parts |= candidates_[i].parts;
                keep_subject(candidates_[i]);
            }
    }

    // An arm that may lend its parts, decided once the whole body is seen.
    struct Candidate {
        std::size_t arm;         // into CompactFn::arms
        std::int32_t subject;    // the named slot tested in place
        std::uint64_t parts;     // its part slots
        std::uint32_t first_call = 0, end_call = 0;  // the calls of its body, into CompactFn::calls
    };

    // Named slots (below 64) whose value one of the changing calls takes
    // over, once the lending arms have kept their subjects.
    std::uint64_t handed_on_slots() const {
        std::uint64_t slots = 0;
        for (const std::uint32_t k : changing_calls_) {
            const compact::Call& cl = out_.calls[k];
            for (std::uint32_t i = 0; i < cl.argc && i < 64; ++i)
                if (cl.moves >> i & 1) slots |= bit(out_.args[cl.first_arg + i]);
            if (cl.drops >= 0) slots |= bit(cl.drops);
        }
        return slots;
    }

    // The parts a lending arm shows live in its subject's variant, so no
    // call of the arm's body may take the subject's value over (a callee
    // that rebinds or drops it would free the parts still shown): `fn
    // hand_over(x) { match x { Link(_, r) => keep(x, r) } }` hands `keep` a
    // counted reference when `x` is the frame's own.
    void keep_subject(const Candidate& c) {
        for (std::uint32_t k = c.first_call; k < c.end_call; ++k) {
            compact::Call& cl = out_.calls[k];
            for (std::uint32_t i = 0; i < cl.argc && i < 64; ++i)
                if (out_.args[cl.first_arg + i] == c.subject) cl.moves &= ~(std::uint64_t{1} << i);
            if (cl.drops == c.subject) cl.drops = -1;
        }
    }

    // A block being compiled, the statement it is at, the `while` loop
    // whose body it is (or null), and whether it runs again after its end
    // (the body of a `while` or a `for` loop).
    struct Place {
        const lang::Block* block;
        std::size_t index;
        const lang::WhileExpr* loop;
        bool again;
    };

    CompactFn& out_;
    bool is_call_;
    std::vector<Place> places_;
    const lang::WhileExpr* loop_ = nullptr;   // the loop whose body is compiled next
    const lang::Expr* tail_value_ = nullptr;  // the frame's value being compiled (a call's last place or return)
    Interpreter* in_ = nullptr;               // whose helpers may be written in place of their calls
    bool named_fn_ = false;                   // of_named_function
    std::vector<std::size_t> inline_drops_;   // the kTake of each slot let go of after a helper's body
    bool again_ = false;                      // the block compiled next is a `for` loop's body
    const lang::IndexExpr* take_ = nullptr;   // the item read a bind may move out
    // The kIndexPair op whose two reads are being compiled, once the row's
    // is (kNoPair: none).
    static constexpr std::size_t kNoPair = SIZE_MAX;
    std::size_t pair_ = kNoPair;
    // While an `&&` / `||` that has a kChain makes its ops: none of its
    // parts has one of its own. The last kChain made (kNoChain: none).
    bool in_chain_ = false;
    static constexpr std::size_t kNoChain = SIZE_MAX;
    std::size_t last_chain_ = kNoChain;
    std::vector<const lang::CallExpr*> take_guards_;  // its put back's calls (see put_back_item)
    std::vector<std::string_view> take_seeing_;       // of those, the names handed the list
    const lang::CallExpr* tail_call_ = nullptr;  // the call whose value the frame returns
    // The put back whose kDropRow (bound_drop_) a bind before it made
    // (bound_put_back_drop), until the call fills it in.
    const lang::CallExpr* bound_put_back_ = nullptr;
    std::size_t bound_drop_ = 0;
    const lang::ArrayExpr* tail_array_ = nullptr;  // the list the frame returns, made in its last place
    const lang::MethodCallExpr* tail_method_ = nullptr;  // the same for a method call
    std::uint64_t pushed_receivers_ = 0;  // named slots (below 64) a `.push` takes over (Method::takes)
    std::uint64_t moved_items_ = 0;  // named slots a list change of the call's value moves into its list
    std::uint64_t written_ = 0;  // named slots (below 64) some bind writes
    std::uint64_t row_taken_ = 0;  // named slots (below 64) a row or a field is taken from
    // The calls that may change an argument they take over in place (into
    // CompactFn::calls): user functions, list_set, list_push.
    std::vector<std::uint32_t> changing_calls_;
    std::int32_t late_slot_ = -1;  // the slot the next operands read last (see RowTake)
    // Named slots (below 64) that hold a value wherever the code being
    // compiled runs: the parts an enclosing arm's variant or name pattern
    // bound (put back only once the arm's body is done). A call's argument
    // read from such a slot needs no look at whether it holds nothing.
    std::uint64_t bound_ = 0;
    std::uint32_t other_writes_[64] = {};  // per named slot: binds, and arms that do not lend
    std::uint32_t part_writes_[64] = {};   // per named slot: arms that may lend
    std::vector<Candidate> candidates_;
    std::uint64_t arm_local_ = 0;  // arm_local_slots of the body
    std::int32_t next_ = 0;
    std::int32_t max_ = 0;
    std::int32_t unread_dst_ = INT32_MIN;  // see UnreadDst; none is no slot
    bool ok_ = true;
    // While the operands of a test kJumpField reads in place are compiled:
    // no kItemField, which would stand between its head and its reads.
    bool no_item_field_ = false;
};

struct PairHash {
    std::size_t operator()(const std::pair<const void*, const void*>& p) const noexcept {
        return std::hash<const void*>{}(p.first) * 31 + std::hash<const void*>{}(p.second);
    }
};

// What one interpreter compiled, by body and layout. The body and the layout
// are held, so that their addresses mean the same thing while this lives.
struct CompiledBody {
    std::shared_ptr<const lang::Block> body;
    std::shared_ptr<const lang::FrameLayout> layout;
    std::unique_ptr<CompactFn> code;  // null: the body is not covered
};
using CompactTable = std::unordered_map<std::pair<const void*, const void*>, CompiledBody, PairHash>;

std::mutex& tables_mutex() {
    static std::mutex m;
    return m;
}
// Per interpreter; each table is used by its interpreter's thread only.
std::unordered_map<const Interpreter*, std::unique_ptr<CompactTable>>& tables() {
    static std::unordered_map<const Interpreter*, std::unique_ptr<CompactTable>> t;
    return t;
}

// Bumped by each compact_forget: a table a thread found before may be gone.
std::atomic<std::uint64_t>& tables_forgotten() {
    static std::atomic<std::uint64_t> n{0};
    return n;
}

CompactTable& table_of(const Interpreter& in) {
    // A closure's body is looked up at each list_map, list_filter or call
    // of a closure value: the thread keeps the table it found last, so the
    // lock is taken once per interpreter, not once per call.
    thread_local const Interpreter* last_in = nullptr;
    thread_local CompactTable* last_table = nullptr;
    thread_local std::uint64_t last_forgotten = 0;
    const std::uint64_t forgotten = tables_forgotten().load(std::memory_order_acquire);
    if (last_in == &in && last_forgotten == forgotten) return *last_table;
    std::lock_guard<std::mutex> lock(tables_mutex());
    auto& t = tables()[&in];
    if (!t) t = std::make_unique<CompactTable>();
    last_in = &in;
    last_table = t.get();
    last_forgotten = forgotten;
    return *t;
}

const CompactFn* compile_once(Interpreter& in, const std::shared_ptr<const lang::Block>& body,
                              const std::shared_ptr<const lang::FrameLayout>& layout, const FnDef* def) {
    // A body that copies its scope is covered only when a match or a
    // closure is what copies it (do and for are not covered): the arms bind
    // slots only, and a closure copies the scope without freezing it in
    // place, so the scope a call shares is never changed.
    if (!body || !layout || !layout->distinct_params) return nullptr;
    auto& entry = table_of(in)[{body.get(), layout.get()}];
    if (entry.body) return entry.code.get();
    entry.body = body;
    entry.layout = layout;
    auto code = std::make_unique<CompactFn>();
    code->def = def;
    BodyCompiler compiler(*code, *layout);
    compiler.inline_from(&in);
    bool named = def != nullptr;
    for (auto f = in.functions.begin(); !named && f != in.functions.end(); ++f)
        named = f->second && f->second->body == body;
    if (named) compiler.of_named_function();
    if (compiler.compile(*body)) entry.code = std::move(code);
    return entry.code.get();
}

}  // namespace

const CompactFn* compact_of(Interpreter& in, const FnDef& def) {
    const std::shared_ptr<const lang::FrameLayout> layout = def.layout;
    return compile_once(in, def.body, layout, &def);
}

const CompactFn* compact_of_closure(Interpreter& in, const std::shared_ptr<const lang::Block>& body,
                                    const std::shared_ptr<const lang::FrameLayout>& layout) {
    return compile_once(in, body, layout, nullptr);
}

bool index_is_pure(const lang::Expr& e, int depth) {
    if (e.kind() == lang::Expr::Number || e.kind() == lang::Expr::Ident) return true;
    // An item of a named list (`b[line[0]]`) or a field of a named form
    // (`b[m.from]`) binds nothing either.
    if (e.kind() == lang::Expr::Index) {
        const auto& ix = e.known<lang::IndexExpr>();
        return depth <= 4 && ix.target->kind() == lang::Expr::Ident && index_is_pure(*ix.index, depth + 1);
    }
    if (e.kind() == lang::Expr::MethodCall) {
        const auto& m = e.known<lang::MethodCallExpr>();
        return m.args.empty() && !m.take && m.receiver->kind() == lang::Expr::Ident;
    }
    if (e.kind() != lang::Expr::BinOp || depth > 4) return false;
    const auto& b = e.known<lang::BinOpExpr>();
    return index_is_pure(*b.left, depth + 1) && index_is_pure(*b.right, depth + 1);
}

bool compact_compile_entry(CompactFn& out, const lang::Block& body, const lang::FrameLayout& layout,
                           Interpreter* in) {
    BodyCompiler compiler(out, layout, false);
    compiler.inline_from(in);
    return compiler.compile(body);
}

void compact_forget(const Interpreter* in) {
    std::unique_ptr<CompactTable> gone;
    {
        std::lock_guard<std::mutex> lock(tables_mutex());
        auto it = tables().find(in);
        if (it == tables().end()) return;
        gone = std::move(it->second);
        tables().erase(it);
        tables_forgotten().fetch_add(1, std::memory_order_acq_rel);
    }
}

}  // namespace tovu::runtime
