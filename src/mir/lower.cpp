#include "mir/lower.h"

#include "mir/optimizations/passes.h"
#include "mir/pass_manager.h"
#include "mir/reach.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "lang/entry_point.h"
#include "lang/free_names.h"

namespace tovu::mir {

namespace {

struct ProgramState {
    std::set<std::string> globals;
    // Top-level names bound once, to a number or truth value written out:
    // the interpreter works them out before any compiled code runs, and
    // nothing binds a top-level name again, so a read is that constant.
    std::map<std::string, MirOperand> constant_globals;
    std::uint64_t next_closure = 0;
    bool standalone = false;
    // The first shape whose compiled meaning could not be made the
    // interpreter's (see Ctx::leave_to_interpreter), found in the entry
    // code: the whole program is then left to the interpreter.
    std::optional<std::string> left_to_interpreter;
    // The same, found in a program function (or a closure made in it), by
    // that function's name: only the function is left to the interpreter.
    std::map<std::string, std::string> left_functions;
};

// Whether a name's local binding holds at a point of the code. The
// interpreter looks a name up when the code runs: until a binding of it
// has run, the name means what it means outside (the program function,
// built-in or global). Where the lowering cannot tell (a loop's passes
// share one scope, so a pass sees what earlier passes bound; a branch may
// or may not have run), the name keeps a flag local, true once bound, and
// every use chooses by it.
enum class Bound : std::uint8_t { Yes, No, Maybe };

struct Binding {
    LocalId local = 0;
    LocalId flag = 0;       // 0: no flag, the binding holds wherever it is visible
    std::size_t state = 0;  // with a flag: its state here, in Ctx::states_
};

struct Shadow {
    std::string name;
    bool had = false;
    Binding earlier;
};

struct ClosureInfo {
    std::string symbol;
    std::vector<std::string> captures;
};

// A flag's own statements, dropped after the function is lowered when no
// use ever chose by the flag (the usual loop or branch temporary, bound
// before every use): its sets, and the statements that only gave the local
// a value for the flag's sake.
struct FlagRecord {
    LocalId flag = 0;
    std::vector<std::pair<BlockId, std::size_t>> seeds;
};

class Ctx {
public:
    // `owner`: the program function whose code this is (a closure's is
    // the function it is made in); by default `fn` itself.
    Ctx(MirFunction& fn, ProgramState& prog, std::string owner = {})
        : fn_(fn), prog_(prog), owner_(owner.empty() ? fn.name : std::move(owner)) {
        scopes_.emplace_back();
        shadows_.emplace_back();
        fn_.blocks[0].terminator.reset();
    }

    std::vector<MirFunction> closures_out;

    // ---- names and scopes ----
    LocalId new_temp() { return fn_.add_local(MirLocalDecl{std::nullopt, {}, false, true}); }
    LocalId new_mut() { return fn_.add_local(MirLocalDecl{std::nullopt, {}, true, true}); }
    LocalId new_named(const std::string& n) { return fn_.add_local(MirLocalDecl{n, {}, true, true}); }

    // The local a binding of `name` in the innermost scope assigns; the
    // binding holds from here on (a flag, where there is one, is set).
    LocalId declare_binding(const std::string& name) {
        if (scopes_.back().count(name)) {
            Binding& b = names_.at(name);
            if (b.flag && states_[b.state] != Bound::Yes) {
                emit(MirStatement::use(b.flag, MirOperand::boolean(true)));
                states_[b.state] = Bound::Yes;
            }
            return b.local;
        }
        Binding b;
        b.local = new_named(name);
        add_binding(name, b);
        return b.local;
    }
    // A binding with a flag in the innermost scope, in state `s`; the
    // caller gives the local and the flag their values.
    Binding declare_flagged(const std::string& name, Bound s) {
        Binding b;
        b.local = new_named(name);
        b.flag = new_mut();
        b.state = states_.size();
        states_.push_back(s);
        flags_.push_back(FlagRecord{b.flag, {}});
        add_binding(name, b);
        return b;
    }
    // A name bound on entry to its scope (a parameter, a capture, a loop
    // variable); closing the scope unbinds it again.
    void bind_name(const std::string& name, LocalId l) { add_binding(name, Binding{l, 0, 0}); }
    void push_scope() {
        scopes_.emplace_back();
        shadows_.emplace_back();
    }
    void pop_scope() {
        auto& recs = shadows_.back();
        for (auto it = recs.rbegin(); it != recs.rend(); ++it) {
            if (it->had) names_[it->name] = it->earlier;
            else names_.erase(it->name);
        }
        shadows_.pop_back();
        scopes_.pop_back();
    }
    const Binding* binding(const std::string& n) const {
        auto it = names_.find(n);
        return it == names_.end() ? nullptr : &it->second;
    }
    Bound bound(const Binding* b) const {
        if (!b) return Bound::No;
        return b->flag ? states_[b->state] : Bound::Yes;
    }
    Bound bound(const std::string& n) const { return bound(binding(n)); }
    bool in_top_scope(const std::string& n) const { return scopes_.back().count(n) != 0; }

    // ---- names a branch or a loop binds in the scope it shares ----
    // Before an `if` or a `while`: every name it binds there that is not
    // bound yet gets its local and a false flag now, so that the uses after
    // the branch and on the loop's later passes can choose.
    void prepare_binds(const std::vector<std::string>& names) {
        for (const auto& n : names) {
            if (in_top_scope(n)) continue;
            if (bound(n) != Bound::No) {
                // Not met: a region with a scope of its own has a copy of
                // every bound name it rebinds.
                leave_to_interpreter("name bound in a branch or loop over a binding of an enclosing region: " + n);
                continue;
            }
            Binding b = declare_flagged(n, Bound::No);
            seed(flags_.back(), MirStatement::use(b.local, MirOperand::unit()));
            emit(MirStatement::use(b.flag, MirOperand::boolean(false)));
        }
    }
    // Emits a statement that gives a flagged local its value only for the
    // flag's sake (dropped with the flag).
    void seed(FlagRecord& r, MirStatement s) {
        r.seeds.emplace_back(current_, fn_.blocks[current_].statements.size());
        emit(std::move(s));
    }
    FlagRecord& last_flag() { return flags_.back(); }
    void set_state(const Binding& b, Bound s) {
        if (b.flag) states_[b.state] = s;
    }
    std::vector<Bound> states() const { return states_; }
    // Back to `saved` for the bindings it knew (later ones belong to scopes
    // that are closed again).
    void restore_states(const std::vector<Bound>& saved) {
        for (std::size_t i = 0; i < saved.size() && i < states_.size(); ++i) states_[i] = saved[i];
    }
    // The states where several paths meet: a binding that holds on some
    // of them only holds maybe.
    void merge_states(const std::vector<std::vector<Bound>>& ends) {
        if (ends.empty()) return;
        std::size_t n = states_.size();
        for (const auto& e : ends) n = std::min(n, e.size());
        for (std::size_t i = 0; i < n; ++i) {
            Bound v = ends[0][i];
            for (const auto& e : ends)
                if (e[i] != v) v = Bound::Maybe;
            states_[i] = v;
        }
    }
    // Drops the statements of every flag no use chose by (see FlagRecord),
    // the flags of inner scopes first: their seeds are what read the outer
    // flags they copy.
    void drop_unread_flags();

    // A shape the lowering cannot give the interpreter's meaning: the
    // program function holding it runs on the interpreter, closures made
    // in it and all; in the entry code, the whole program does.
    void leave_to_interpreter(const std::string& why) {
        if (owner_ == "__main__" || prog_.standalone) {
            if (!prog_.left_to_interpreter) prog_.left_to_interpreter = why + " in " + fn_.name;
        } else {
            prog_.left_functions.emplace(owner_, why + " in " + fn_.name);
        }
    }
    const std::string& owner() const { return owner_; }

    // A name the program itself writes that is one of the compiled code's
    // own entry points (a closure's function, the runtime calls the
    // lowering makes): compiled, the call would reach that entry point,
    // whereas the interpreter knows no such name (`__tovu_global` is a
    // built-in of its own). A standalone program's entry calls some of
    // them by name itself.
    void check_written_name(const std::string& n) {
        if (prog_.standalone) return;
        const bool own = n.starts_with("__closure_") || (n.starts_with("__tovu_") && n != "__tovu_global");
        if (own) leave_to_interpreter("name of the compiled code's own: " + n);
    }

    // ---- blocks ----
    BlockId new_block() { return fn_.add_block(); }
    void emit(MirStatement s) { push_statement(fn_, current_, std::move(s)); }
    void terminate(MirTerminator t) { set_terminator(fn_, current_, std::move(t)); }
    bool open() const { return !fn_.blocks[current_].terminator.has_value(); }
    void set_current(BlockId b) { current_ = b; }
    BlockId current() const { return current_; }

    MirFunction& fn() { return fn_; }
    ProgramState& prog() { return prog_; }

    // How many `for` loops over a value of unknown kind enclose the code
    // being lowered with a body of their own per kind (lower_for): each
    // such loop lowers its body twice, so only the innermost few do.
    unsigned walks_by_kind = 0;

private:
    void add_binding(const std::string& name, const Binding& b) {
        Shadow sh{name, false, {}};
        if (auto it = names_.find(name); it != names_.end()) {
            sh.had = true;
            sh.earlier = it->second;
        }
        names_[name] = b;
        scopes_.back().insert(name);
        shadows_.back().push_back(std::move(sh));
    }

    MirFunction& fn_;
    ProgramState& prog_;
    std::string owner_;
    std::vector<std::set<std::string>> scopes_;
    std::vector<std::vector<Shadow>> shadows_;
    std::unordered_map<std::string, Binding> names_;
    std::vector<Bound> states_;
    std::vector<FlagRecord> flags_;
    BlockId current_ = 0;
};

void Ctx::drop_unread_flags() {
    if (flags_.empty()) return;
    const std::size_t nlocals = fn_.local_count();
    std::vector<std::size_t> reads(nlocals, 0);
    std::vector<std::vector<std::pair<BlockId, std::size_t>>> sets(nlocals);
    std::vector<bool> is_flag(nlocals, false);
    for (const auto& r : flags_) is_flag[r.flag] = true;
    for (std::size_t b = 0; b < fn_.blocks.size(); ++b) {
        const MirBlock& blk = fn_.blocks[b];
        for (std::size_t i = 0; i < blk.statements.size(); ++i) {
            const MirStatement& s = blk.statements[i];
            for (const auto& o : s.operands)
                if (o.reads_local() && o.local < nlocals) ++reads[o.local];
            if (is_assign(s.kind) && s.dest < nlocals && is_flag[s.dest]) sets[s.dest].emplace_back(b, i);
        }
        if (blk.terminator && blk.terminator->kind == MirTerminator::Switch && blk.terminator->discr.reads_local() &&
            blk.terminator->discr.local < nlocals)
            ++reads[blk.terminator->discr.local];
    }
    std::vector<std::vector<bool>> dropped(fn_.blocks.size());
    for (std::size_t b = 0; b < fn_.blocks.size(); ++b) dropped[b].assign(fn_.blocks[b].statements.size(), false);
    auto drop = [&](BlockId b, std::size_t i) {
        if (dropped[b][i]) return;
        dropped[b][i] = true;
        for (const auto& o : fn_.blocks[b].statements[i].operands)
            if (o.reads_local() && o.local < nlocals) --reads[o.local];
    };
    for (auto it = flags_.rbegin(); it != flags_.rend(); ++it) {
        if (reads[it->flag] != 0) continue;
        for (const auto& [b, i] : sets[it->flag]) drop(b, i);
        for (const auto& [b, i] : it->seeds) drop(b, i);
    }
    for (std::size_t b = 0; b < fn_.blocks.size(); ++b) {
        auto& stmts = fn_.blocks[b].statements;
        std::size_t w = 0;
        for (std::size_t i = 0; i < stmts.size(); ++i) {
            if (dropped[b][i]) continue;
            if (w != i) stmts[w] = std::move(stmts[i]);
            ++w;
        }
        stmts.resize(w);
    }
}

MirBinOp map_op(lang::BinaryOp op) {
    switch (op) {
        case lang::BinaryOp::Add: return MirBinOp::Add;
        case lang::BinaryOp::Sub: return MirBinOp::Sub;
        case lang::BinaryOp::Mul: return MirBinOp::Mul;
        case lang::BinaryOp::Div: return MirBinOp::Div;
        case lang::BinaryOp::Rem: return MirBinOp::Rem;
        case lang::BinaryOp::Eq: return MirBinOp::Eq;
        case lang::BinaryOp::Ne: return MirBinOp::Ne;
        case lang::BinaryOp::Lt: return MirBinOp::Lt;
        case lang::BinaryOp::Gt: return MirBinOp::Gt;
        case lang::BinaryOp::Le: return MirBinOp::Le;
        case lang::BinaryOp::Ge: return MirBinOp::Ge;
        case lang::BinaryOp::And: return MirBinOp::And;
        case lang::BinaryOp::Or: return MirBinOp::Or;
    }
    return MirBinOp::Add;
}

std::string join_path(const std::vector<std::string>& segs) {
    std::string s;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        if (i) s += "::";
        s += segs[i];
    }
    return s;
}

// ---- names bound by a region that shares one scope ----

void binds_in_expr(const lang::Expr& e, std::vector<std::string>& out);

void binds_in_block(const lang::Block& b, std::vector<std::string>& out) {
    for (const lang::Stmt& s : b) {
        switch (s.kind()) {
            case lang::Stmt::Bind: {
                const auto& bs = std::get<lang::BindStmt>(s.node);
                binds_in_expr(bs.value, out);
                out.push_back(bs.name);
                break;
            }
            case lang::Stmt::Expr: binds_in_expr(std::get<lang::ExprStmt>(s.node).expr, out); break;
            case lang::Stmt::Return: binds_in_expr(std::get<lang::ReturnStmt>(s.node).value, out); break;
        }
    }
}

// Do, For, Match and Closure bodies are regions of their own; their
// iterated value and scrutinee are not.
void binds_in_expr(const lang::Expr& e, std::vector<std::string>& out) {
    switch (e.kind()) {
        case lang::Expr::If: {
            const auto& f = e.as<lang::IfExpr>();
            binds_in_expr(*f.cond, out);
            binds_in_block(f.then, out);
            for (const auto& [c, b] : f.elseifs) {
                binds_in_expr(c, out);
                binds_in_block(b, out);
            }
            if (f.else_body) binds_in_block(*f.else_body, out);
            break;
        }
        case lang::Expr::While: {
            const auto& w = e.as<lang::WhileExpr>();
            binds_in_expr(*w.cond, out);
            binds_in_block(w.body, out);
            break;
        }
        case lang::Expr::For: binds_in_expr(*e.as<lang::ForExpr>().iter, out); break;
        case lang::Expr::Match: binds_in_expr(*e.as<lang::MatchExpr>().scrutinee, out); break;
        case lang::Expr::Call: {
            const auto& c = e.as<lang::CallExpr>();
            binds_in_expr(*c.callee, out);
            for (const auto& a : c.args) binds_in_expr(a, out);
            break;
        }
        case lang::Expr::MethodCall: {
            const auto& m = e.as<lang::MethodCallExpr>();
            binds_in_expr(*m.receiver, out);
            for (const auto& a : m.args) binds_in_expr(a, out);
            break;
        }
        case lang::Expr::Range:
            binds_in_expr(*e.as<lang::RangeExpr>().start, out);
            binds_in_expr(*e.as<lang::RangeExpr>().end, out);
            break;
        case lang::Expr::BinOp:
            binds_in_expr(*e.as<lang::BinOpExpr>().left, out);
            binds_in_expr(*e.as<lang::BinOpExpr>().right, out);
            break;
        case lang::Expr::Index:
            binds_in_expr(*e.as<lang::IndexExpr>().target, out);
            binds_in_expr(*e.as<lang::IndexExpr>().index, out);
            break;
        case lang::Expr::Ref: binds_in_expr(*e.as<lang::RefExpr>().inner, out); break;
        case lang::Expr::Await: binds_in_expr(*e.as<lang::AwaitExpr>().inner, out); break;
        case lang::Expr::Array:
            for (const auto& x : e.as<lang::ArrayExpr>().elems) binds_in_expr(x, out);
            break;
        default: break;
    }
}

// For a region that works on a copy of its surroundings: every name the
// region rebinds that is bound (or maybe bound) outside gets its own local
// in the innermost scope, seeded with the outer value (and flag), so the
// outer local is untouched.
void copy_rebound_names(Ctx& c, const std::vector<std::string>& rebinds) {
    for (const auto& n : rebinds) {
        if (c.in_top_scope(n)) continue;
        const Binding* b = c.binding(n);
        const Bound state = c.bound(b);
        if (state == Bound::No) continue;
        const Binding outer = *b;
        if (state == Bound::Yes) {
            LocalId inner = c.declare_binding(n);
            c.emit(MirStatement::use(inner, MirOperand::copy(outer.local)));
            continue;
        }
        Binding inner = c.declare_flagged(n, Bound::Maybe);
        c.seed(c.last_flag(), MirStatement::use(inner.local, MirOperand::copy(outer.local)));
        c.emit(MirStatement::use(inner.flag, MirOperand::copy(outer.flag)));
    }
}

void enter_copy_scope(Ctx& c, const std::vector<std::string>& rebinds) {
    c.push_scope();
    copy_rebound_names(c, rebinds);
}

MirOperand lower_expr(const lang::Expr& e, Ctx& c);
std::optional<MirOperand> lower_block(const lang::Block& b, Ctx& c);

// ---- operands worked out left to right ----

// An operand is the value of its expression when that expression ran, as
// the interpreter sees it. A read of a binding's local stands for the
// local itself, though, and is only done at the statement that uses it,
// after the operands to its right ran; if one of those binds the name
// again (in an `if`'s or a loop's block, which share the scope), the read
// would see the new value. Such an operand is taken into a temporary
// before the later ones run. Every other operand stays the local's read
// itself: a copy would cost a statement, and a second holder of a list
// would make the next change of it copy the list.
class InOrder {
public:
    explicit InOrder(std::vector<const lang::Expr*> es) : es_(std::move(es)) {}
    // The expressions of a list, then `after` (when given).
    InOrder(const std::vector<lang::Expr>& es, const lang::Expr* after) {
        for (const auto& e : es) es_.push_back(&e);
        if (after) es_.push_back(after);
    }

    // The operand of the next expression, read before the ones after it.
    MirOperand next(Ctx& c) {
        const std::size_t i = next_++;
        MirOperand o = lower_expr(*es_[i], c);
        if (!o.reads_local() || !rebound_from(o.local, i + 1, c)) return o;
        LocalId t = c.new_temp();
        c.emit(MirStatement::use(t, std::move(o)));
        return MirOperand::copy(t);
    }
    // The operands of every expression left (of all but `keep_last` of
    // them: a later part the caller lowers itself).
    std::vector<MirOperand> rest(Ctx& c, std::size_t keep_last = 0) {
        std::vector<MirOperand> out;
        out.reserve(es_.size() - next_ - keep_last);
        while (next_ + keep_last < es_.size()) out.push_back(next(c));
        return out;
    }

private:
    // Whether an expression from `from` on may bind again a name whose
    // binding is `l` now (the names of the scopes they share; regions of
    // their own bind copies).
    bool rebound_from(LocalId l, std::size_t from, const Ctx& c) {
        if (from >= es_.size()) return false;
        if (binds_.empty()) {
            binds_.resize(es_.size());
            for (std::size_t i = 1; i < es_.size(); ++i) binds_in_expr(*es_[i], binds_[i]);
        }
        for (std::size_t i = from; i < binds_.size(); ++i)
            for (const auto& n : binds_[i])
                if (const Binding* b = c.binding(n); b && b->local == l) return true;
        return false;
    }

    std::vector<const lang::Expr*> es_;
    std::vector<std::vector<std::string>> binds_;
    std::size_t next_ = 0;
};

LocalId call_into_temp(Ctx& c, MirOperand callee, std::vector<MirOperand> args) {
    LocalId t = c.new_temp();
    c.emit(MirStatement::call(t, std::move(callee), std::move(args)));
    return t;
}

MirOperand call_named(Ctx& c, const std::string& name, std::vector<MirOperand> args) {
    return MirOperand::copy(call_into_temp(c, MirOperand::fn_ref(name), std::move(args)));
}

// A name that is neither a local nor a global is read where it stands (a
// temporary takes the FnRef), so that a name that resolves to nothing fails
// at the point of evaluation, as in the interpreter.
MirOperand name_value(const std::string& n, Ctx& c) {
    c.check_written_name(n);
    LocalId t = c.new_temp();
    c.emit(MirStatement::use(t, MirOperand::fn_ref(n)));
    return MirOperand::copy(t);
}

// What a name that is no local here means, into `t`.
void outer_value_into(LocalId t, const std::string& n, Ctx& c) {
    c.check_written_name(n);
    if (auto k = c.prog().constant_globals.find(n); k != c.prog().constant_globals.end())
        c.emit(MirStatement::use(t, k->second));
    else if (c.prog().globals.count(n))
        c.emit(MirStatement::call(t, MirOperand::fn_ref(std::string(kGlobalRead)), {MirOperand::str(n)}));
    else c.emit(MirStatement::use(t, MirOperand::fn_ref(n)));
}

// Runs `bound` where the flag of `b` says its local holds and `outer`
// elsewhere; both continue at the block after.
template <class Bound_, class Outer>
void choose_by_flag(const Binding& b, Ctx& c, Bound_ bound, Outer outer) {
    BlockId yes = c.new_block(), no = c.new_block(), join = c.new_block();
    c.terminate(MirTerminator::branch(MirOperand::copy(b.flag), yes, no));
    c.set_current(yes);
    bound();
    c.terminate(MirTerminator::go_to(join));
    c.set_current(no);
    outer();
    c.terminate(MirTerminator::go_to(join));
    c.set_current(join);
}

[[gnu::noinline]] MirOperand lower_ident(const std::string& n, Ctx& c) {
    const Binding* b = c.binding(n);
    switch (c.bound(b)) {
        case Bound::Yes: return MirOperand::copy(b->local);
        case Bound::No: break;
        case Bound::Maybe: {
            const Binding held = *b;
            LocalId t = c.new_mut();
            choose_by_flag(
                held, c, [&] { c.emit(MirStatement::use(t, MirOperand::copy(held.local))); },
                [&] { outer_value_into(t, n, c); });
            return MirOperand::copy(t);
        }
    }
    if (auto k = c.prog().constant_globals.find(n); k != c.prog().constant_globals.end()) return k->second;
    if (c.prog().globals.count(n)) return call_named(c, std::string(kGlobalRead), {MirOperand::str(n)});
    return name_value(n, c);
}

// ---- closures ----


void finish_function(MirFunction& fn, Ctx& c, std::optional<MirOperand> value) {
    if (c.open()) {
        if (value) c.emit(MirStatement::use(0, std::move(*value)));
        c.terminate(MirTerminator::ret());
    }
    c.drop_unread_flags();
    (void)fn;
}

// Builds the closure's function for these captures and appends it (then
// the closures made in its body) to the context's output; returns its
// symbol. A closure captures, by value and when it is made, the locals of
// the names its body reads that are bound there; every other name it reads
// means inside what it means in any function body (a global, a function,
// a built-in).
ClosureInfo lower_closure_function(const lang::ClosureExpr& cl, Ctx& c, std::vector<std::string> captures) {
    ClosureInfo info;
    info.captures = std::move(captures);
    info.symbol = "__closure_" + std::to_string(c.prog().next_closure++);
    MirFunction fn(info.symbol, cl.params.size() + info.captures.size());
    fn.params = cl.params;
    fn.closure = true;
    fn.captures = info.captures;
    fn.sees_globals = c.fn().name == "__main__" || c.fn().sees_globals;
    fn.source = std::make_shared<const lang::ClosureExpr>(lang::ClosureExpr{cl.params, cl.body, nullptr, nullptr});
    Ctx d(fn, c.prog(), c.owner());
    for (std::size_t k = 0; k < cl.params.size(); ++k) {
        LocalId l = d.new_named(cl.params[k]);
        d.emit(MirStatement::use(l, MirOperand::copy(k + 1)));
        d.bind_name(cl.params[k], l);
    }
    for (std::size_t j = 0; j < info.captures.size(); ++j) {
        const std::string& name = info.captures[j];
        const LocalId slot = cl.params.size() + 1 + j;
        if (std::string_view(name).starts_with(kMaybeCapturedValue)) {
            // Its value and flag, copied as a maybe bound name of the body.
            Binding inner = d.declare_flagged(name.substr(kMaybeCapturedValue.size()), Bound::Maybe);
            d.seed(d.last_flag(), MirStatement::use(inner.local, MirOperand::copy(slot)));
            d.emit(MirStatement::use(inner.flag, MirOperand::copy(slot + 1)));
            ++j;
            continue;
        }
        if (std::find(cl.params.begin(), cl.params.end(), name) == cl.params.end()) d.bind_name(name, slot);
    }
    MirOperand v = lower_expr(*cl.body, d);
    finish_function(fn, d, std::move(v));
    std::vector<MirFunction> inner = std::move(d.closures_out);
    c.closures_out.push_back(std::move(fn));
    for (auto& f : inner) c.closures_out.push_back(std::move(f));
    return info;
}

// At most this many names a closure reads that are bound or not where it
// is made get a function per case (each doubles the closure's functions);
// past them, one function takes each such name's value with its flag.
constexpr std::size_t kMaxMaybeCaptures = 3;

// The closure value: its function and the captured values as they are now.
// Where names it reads are maybe bound, each combination has a function of
// its own (capturing the bound ones), and the flags choose which is made.
[[gnu::noinline]] MirOperand make_closure(const lang::ClosureExpr& cl, Ctx& c) {
    std::vector<std::string> names = free_variables(*cl.body, cl.params);
    // A parameter a call leaves out reads the name where the closure was
    // made (`bind x = 10`, `bind g = |a, x| a + x`, `g(1)` is 11): the
    // binding of each parameter's name there is captured too, for the
    // closure's value to show; the body reads its parameter.
    for (const auto& p : cl.params)
        if (c.bound(p) == Bound::Yes && std::find(names.begin(), names.end(), p) == names.end()) names.push_back(p);
    std::vector<std::string> maybe;
    for (const auto& n : names)
        if (c.bound(n) == Bound::Maybe) maybe.push_back(n);
    if (maybe.size() > kMaxMaybeCaptures) {
        std::vector<std::string> captures;
        std::vector<MirOperand> args{MirOperand::str("")};
        for (const auto& n : names) {
            const Binding* b = c.binding(n);
            switch (c.bound(b)) {
                case Bound::Yes:
                    captures.push_back(n);
                    args.push_back(MirOperand::copy(b->local));
                    break;
                case Bound::Maybe:
                    captures.push_back(std::string(kMaybeCapturedValue) + n);
                    captures.push_back(std::string(kMaybeCapturedFlag) + n);
                    args.push_back(MirOperand::copy(b->local));
                    args.push_back(MirOperand::copy(b->flag));
                    break;
                case Bound::No: break;
            }
        }
        const ClosureInfo info = lower_closure_function(cl, c, std::move(captures));
        args[0] = MirOperand::str(info.symbol);
        LocalId t = c.new_temp();
        c.emit(MirStatement::call(t, MirOperand::fn_ref(std::string(kMakeClosure)), std::move(args)));
        return MirOperand::copy(t);
    }
    auto captures_with = [&](std::size_t mask) {
        std::vector<std::string> out;
        for (const auto& n : names) {
            const Bound s = c.bound(n);
            auto at = std::find(maybe.begin(), maybe.end(), n);
            if (s == Bound::Yes || (at != maybe.end() && (mask >> (at - maybe.begin())) & 1u)) out.push_back(n);
        }
        return out;
    };
    auto make = [&](LocalId t, const ClosureInfo& info) {
        std::vector<MirOperand> args{MirOperand::str(info.symbol)};
        for (const auto& n : info.captures) args.push_back(MirOperand::copy(c.binding(n)->local));
        c.emit(MirStatement::call(t, MirOperand::fn_ref(std::string(kMakeClosure)), std::move(args)));
    };
    LocalId t = maybe.empty() ? c.new_temp() : c.new_mut();
    if (maybe.empty()) {
        make(t, lower_closure_function(cl, c, captures_with(0)));
        return MirOperand::copy(t);
    }
    std::vector<ClosureInfo> variants;
    for (std::size_t mask = 0; mask < (std::size_t{1} << maybe.size()); ++mask)
        variants.push_back(lower_closure_function(cl, c, captures_with(mask)));
    // The flags, one name at a time.
    std::vector<Binding> flags;
    for (const auto& n : maybe) flags.push_back(*c.binding(n));
    auto choose = [&](auto& self, std::size_t i, std::size_t mask) -> void {
        if (i == maybe.size()) {
            make(t, variants[mask]);
            return;
        }
        choose_by_flag(
            flags[i], c, [&] { self(self, i + 1, mask | (std::size_t{1} << i)); }, [&] { self(self, i + 1, mask); });
    };
    choose(choose, 0, 0);
    return MirOperand::copy(t);
}

// ---- statements and expressions ----

// One branch after another; `ends` gets the binding states of each branch
// that reaches the join.
void lower_if(const lang::Expr& cond, const lang::Block& then, std::size_t elseif_from, const lang::IfExpr& whole,
              LocalId r, BlockId join, Ctx& c, std::vector<std::vector<Bound>>& ends) {
    MirOperand cv = lower_expr(cond, c);
    const std::vector<Bound> after_cond = c.states();
    BlockId tb = c.new_block();
    BlockId eb = c.new_block();
    c.terminate(MirTerminator::branch(std::move(cv), tb, eb));
    c.set_current(tb);
    auto tv = lower_block(then, c);
    if (c.open()) {
        c.emit(MirStatement::use(r, tv ? std::move(*tv) : MirOperand::unit()));
        c.terminate(MirTerminator::go_to(join));
        ends.push_back(c.states());
    }
    c.restore_states(after_cond);
    c.set_current(eb);
    if (elseif_from < whole.elseifs.size()) {
        const auto& [ec, eblock] = whole.elseifs[elseif_from];
        lower_if(ec, eblock, elseif_from + 1, whole, r, join, c, ends);
        return;
    }
    std::optional<MirOperand> ev;
    if (whole.else_body) ev = lower_block(*whole.else_body, c);
    if (c.open()) {
        c.emit(MirStatement::use(r, ev ? std::move(*ev) : MirOperand::unit()));
        c.terminate(MirTerminator::go_to(join));
        ends.push_back(c.states());
    }
}

// ---- bodies small enough to be lowered twice ----

bool small_expr(const lang::Expr& e, std::size_t& budget);

bool small_block(const lang::Block& b, std::size_t& budget) {
    for (const lang::Stmt& s : b) {
        switch (s.kind()) {
            case lang::Stmt::Bind:
                if (!small_expr(std::get<lang::BindStmt>(s.node).value, budget)) return false;
                break;
            case lang::Stmt::Expr:
                if (!small_expr(std::get<lang::ExprStmt>(s.node).expr, budget)) return false;
                break;
            case lang::Stmt::Return:
                if (!small_expr(std::get<lang::ReturnStmt>(s.node).value, budget)) return false;
                break;
        }
    }
    return true;
}

// Counts the nodes of `e` against `budget`; false past it, and for a
// closure (each lowering of one makes a function of its own).
bool small_expr(const lang::Expr& e, std::size_t& budget) {
    if (budget == 0) return false;
    --budget;
    switch (e.kind()) {
        case lang::Expr::Closure:
        case lang::Expr::Asm: return false;
        case lang::Expr::Do: return small_block(e.as<lang::DoExpr>().body, budget);
        case lang::Expr::If: {
            const auto& f = e.as<lang::IfExpr>();
            if (!small_expr(*f.cond, budget) || !small_block(f.then, budget)) return false;
            for (const auto& ei : f.elseifs)
                if (!small_expr(ei.cond, budget) || !small_block(ei.body, budget)) return false;
            return !f.else_body || small_block(*f.else_body, budget);
        }
        case lang::Expr::For: {
            const auto& f = e.as<lang::ForExpr>();
            return small_expr(*f.iter, budget) && small_block(f.body, budget);
        }
        case lang::Expr::While: {
            const auto& w = e.as<lang::WhileExpr>();
            return small_expr(*w.cond, budget) && small_block(w.body, budget);
        }
        case lang::Expr::Match: {
            const auto& m = e.as<lang::MatchExpr>();
            if (!small_expr(*m.scrutinee, budget)) return false;
            for (const auto& arm : m.arms)
                if (!small_expr(arm.body, budget)) return false;
            return true;
        }
        case lang::Expr::Call: {
            const auto& cl = e.as<lang::CallExpr>();
            if (!small_expr(*cl.callee, budget)) return false;
            for (const auto& a : cl.args)
                if (!small_expr(a, budget)) return false;
            return true;
        }
        case lang::Expr::MethodCall: {
            const auto& m = e.as<lang::MethodCallExpr>();
            if (!small_expr(*m.receiver, budget)) return false;
            for (const auto& a : m.args)
                if (!small_expr(a, budget)) return false;
            return true;
        }
        case lang::Expr::Range:
            return small_expr(*e.as<lang::RangeExpr>().start, budget) &&
                   small_expr(*e.as<lang::RangeExpr>().end, budget);
        case lang::Expr::BinOp:
            return small_expr(*e.as<lang::BinOpExpr>().left, budget) &&
                   small_expr(*e.as<lang::BinOpExpr>().right, budget);
        case lang::Expr::Index:
            return small_expr(*e.as<lang::IndexExpr>().target, budget) &&
                   small_expr(*e.as<lang::IndexExpr>().index, budget);
        case lang::Expr::Ref: return small_expr(*e.as<lang::RefExpr>().inner, budget);
        case lang::Expr::Await: return small_expr(*e.as<lang::AwaitExpr>().inner, budget);
        case lang::Expr::Array:
            for (const auto& x : e.as<lang::ArrayExpr>().elems)
                if (!small_expr(x, budget)) return false;
            return true;
        default: return true;
    }
}

// A `for` body of at most this many nodes, with no closure in it, is
// lowered twice (see lower_for).
constexpr std::size_t kForBodyCopyNodes = 300;

// The loop body of one iteration, its loop variable given: names the body
// rebinds get their own locals, then the body runs.
void lower_loop_body(const lang::ForExpr& f, Ctx& c) {
    std::vector<std::string> rebinds;
    binds_in_block(f.body, rebinds);
    copy_rebound_names(c, rebinds);
    (void)lower_block(f.body, c);
}

// Loops over a value of unknown kind nested this deep (or deeper) share
// one body between the kinds: a body per kind at every level would grow
// a nest of loops twice over per level.
constexpr unsigned kWalksByKind = 2;

// `n` rounds of `f`'s body, counted by a hidden local from 0; each round
// `bind_var(x, k)` gives the loop's name `x` its value for round `k`. Ends
// in the block after the loop.
template <class BindVar>
void lower_rounds(const lang::ForExpr& f, Ctx& c, LocalId n, BindVar bind_var) {
    c.push_scope();
    LocalId k = c.new_mut();
    c.emit(MirStatement::use(k, MirOperand::number(0.0)));
    LocalId x = c.new_named(f.var);
    c.bind_name(f.var, x);
    BlockId header = c.new_block(), body = c.new_block(), exit = c.new_block();
    c.terminate(MirTerminator::go_to(header));
    c.set_current(header);
    LocalId cond = c.new_temp();
    c.emit(MirStatement::binary(cond, MirBinOp::Lt, MirOperand::copy(k), MirOperand::copy(n)));
    c.terminate(MirTerminator::branch(MirOperand::copy(cond), body, exit));
    c.set_current(body);
    bind_var(x, k);
    lower_loop_body(f, c);
    if (c.open()) {
        c.emit(MirStatement::binary(k, MirBinOp::Add, MirOperand::copy(k), MirOperand::number(1.0)));
        c.terminate(MirTerminator::go_to(header));
    }
    c.set_current(exit);
    c.pop_scope();
}

// The first item and the rounds of a range whose ends are constants
// holding whole numbers of a modest size, as the runtime works them out
// (the start as it is, no rounds when the end is not past it); nothing for
// any other ends.
std::optional<std::pair<double, double>> whole_range_ends(const MirOperand& lo, const MirOperand& hi) {
    const auto whole = [](const MirOperand& o) -> std::optional<double> {
        double v = 0;
        if (o.tag == MirConstant::Float) v = o.constant.f;
        else if (o.tag == MirConstant::Int) v = static_cast<double>(o.constant.i);
        else return std::nullopt;
        if (!(std::fabs(v) <= 2147483648.0) || std::floor(v) != v) return std::nullopt;
        return v == 0 ? 0.0 : v;  // no negative zero
    };
    const std::optional<double> a = whole(lo), b = whole(hi);
    if (!a || !b) return std::nullopt;
    return std::pair<double, double>(*a, *b > *a ? *b - *a : 0.0);
}

[[gnu::noinline]] void lower_for(const lang::ForExpr& f, Ctx& c) {
    if (const auto* rng = f.iter->get_if<lang::RangeExpr>()) {
        InOrder ends({rng->start.get(), rng->end.get()});
        MirOperand lo = ends.next(c);
        MirOperand hi = ends.next(c);
        // Rounds are counted from 0 and each item is start + round: a
        // counter of its own past 2^53 would stop growing (k + 1 == k),
        // while start + round is the runtime's whole number, rounded once.
        LocalId s0 = c.new_temp();
        LocalId e = c.new_temp();
        // Ends written as whole numbers (`for k in 0..12`) give the first
        // item and the rounds here: an inner loop sets out as often as it
        // goes round.
        if (const std::optional<std::pair<double, double>> known = whole_range_ends(lo, hi)) {
            c.emit(MirStatement::use(s0, MirOperand::number(known->first)));
            c.emit(MirStatement::use(e, MirOperand::number(known->second)));
        } else {
            c.emit(MirStatement::call(s0, MirOperand::fn_ref("__tovu_range_start"), {lo, hi}));
            c.emit(MirStatement::call(e, MirOperand::fn_ref("__tovu_range_rounds"), {lo, hi}));
        }
        lower_rounds(f, c, e, [&](LocalId x, LocalId k) {
            LocalId item = c.new_temp();
            c.emit(MirStatement::binary(item, MirBinOp::Add, MirOperand::copy(s0), MirOperand::copy(k)));
            c.emit(MirStatement::use(x, MirOperand::copy(item)));
        });
        return;
    }
    // A number is counted through, as the interpreter does, instead of
    // becoming the list of its rounds (a list of 1e9 items would not fit):
    // "__tovu_iter" leaves it a number, its count of rounds, which
    // "__tovu_counts" tells apart from the list any other value becomes.
    MirOperand v = lower_expr(*f.iter, c);
    LocalId l = c.new_temp();
    c.emit(MirStatement::call(l, MirOperand::fn_ref(std::string(kIterate)), {std::move(v)}));
    LocalId n = call_into_temp(c, MirOperand::fn_ref(std::string(kIterationRounds)), {MirOperand::copy(l)});
    LocalId counted = call_into_temp(c, MirOperand::fn_ref(std::string(kIterationCounts)), {MirOperand::copy(l)});
    // Which of the two the value is stays so for the whole loop, so a
    // small body is lowered twice, as a counted loop and as a walk of the
    // list, the choice made once before the first round: in the walk the
    // loop's name has one assignment, an item read, which the code
    // generator may leave where it lies in its list where the body only
    // reads it (`for line in LINES { ... b[line[0]] ... }`, `for w in
    // words { if fits(grid, s, w) ... }`) rather than copy it out and let
    // it go again every round.
    if (std::size_t budget = kForBodyCopyNodes; c.walks_by_kind < kWalksByKind && small_block(f.body, budget)) {
        BlockId by_count = c.new_block(), by_item = c.new_block(), done = c.new_block();
        c.terminate(MirTerminator::branch(MirOperand::copy(counted), by_count, by_item));
        const std::vector<Bound> before = c.states();
        ++c.walks_by_kind;
        for (const bool items : {false, true}) {
            if (items) c.restore_states(before);
            c.set_current(items ? by_item : by_count);
            lower_rounds(f, c, n, [&](LocalId x, LocalId k) {
                c.emit(items ? MirStatement::index_get(x, MirOperand::copy(l), MirOperand::copy(k))
                             : MirStatement::use(x, MirOperand::copy(k)));
            });
            c.terminate(MirTerminator::go_to(done));
        }
        --c.walks_by_kind;
        c.set_current(done);
        return;
    }
    lower_rounds(f, c, n, [&](LocalId x, LocalId k) {
        BlockId by_count = c.new_block(), by_item = c.new_block(), rest = c.new_block();
        c.terminate(MirTerminator::branch(MirOperand::copy(counted), by_count, by_item));
        c.set_current(by_count);
        c.emit(MirStatement::use(x, MirOperand::copy(k)));
        c.terminate(MirTerminator::go_to(rest));
        c.set_current(by_item);
        c.emit(MirStatement::index_get(x, MirOperand::copy(l), MirOperand::copy(k)));
        c.terminate(MirTerminator::go_to(rest));
        c.set_current(rest);
    });
}

// `v` is a pattern test's or an equality's result, always a Bool: the
// branch reads it as it is.
void branch_if_true(MirOperand v, BlockId fail, Ctx& c) {
    BlockId b = c.new_block();
    c.terminate(MirTerminator::branch(std::move(v), b, fail));
    c.set_current(b);
}

std::optional<MirOperand> literal_of(const lang::Pattern& p) {
    switch (p.kind()) {
        case lang::Pattern::Str: return MirOperand::str(std::get<lang::StrPat>(p.node).value);
        case lang::Pattern::Number: return MirOperand::number(std::get<lang::NumberPat>(p.node).value);
        case lang::Pattern::Bool: return MirOperand::boolean(std::get<lang::BoolPat>(p.node).value);
        default: return std::nullopt;
    }
}

void lower_pattern(const lang::Pattern& pat, LocalId v, Ctx& c, BlockId fail,
                   std::vector<std::pair<std::string, LocalId>>& bindings) {
    const lang::Pattern* p = &pat;
    while (const auto* ctor = std::get_if<lang::ConstructorPat>(&p->node)) {
        LocalId t = call_into_temp(c, MirOperand::fn_ref(std::string(kPatternTest)),
                                   {MirOperand::copy(v), MirOperand::str("c"), MirOperand::str(ctor->name),
                                    MirOperand::number(ctor->inner ? 1.0 : 0.0)});
        branch_if_true(MirOperand::copy(t), fail, c);
        if (!ctor->inner) return;
        v = call_into_temp(c, MirOperand::fn_ref(std::string(kPatternPart)),
                           {MirOperand::copy(v), MirOperand::str("c"), MirOperand::str(ctor->name),
                            MirOperand::number(0.0)});
        p = ctor->inner->get();
    }
    switch (p->kind()) {
        case lang::Pattern::Wildcard: return;
        case lang::Pattern::Ident: bindings.emplace_back(std::get<lang::IdentPat>(p->node).name, v); return;
        case lang::Pattern::Variant: {
            const auto& vp = std::get<lang::VariantPat>(p->node);
            LocalId t = call_into_temp(c, MirOperand::fn_ref(std::string(kPatternTest)),
                                       {MirOperand::copy(v), MirOperand::str("v"), MirOperand::str(vp.name),
                                        MirOperand::number(static_cast<double>(vp.subs.size()))});
            branch_if_true(MirOperand::copy(t), fail, c);
            for (std::size_t i = 0; i < vp.subs.size(); ++i) {
                LocalId u = call_into_temp(c, MirOperand::fn_ref(std::string(kPatternPart)),
                                           {MirOperand::copy(v), MirOperand::str("v"), MirOperand::str(vp.name),
                                            MirOperand::number(static_cast<double>(i))});
                lower_pattern(vp.subs[i], u, c, fail, bindings);
            }
            return;
        }
        default: {
            LocalId t = c.new_temp();
            c.emit(MirStatement::binary(t, MirBinOp::Eq, MirOperand::copy(v), *literal_of(*p)));
            branch_if_true(MirOperand::copy(t), fail, c);
            return;
        }
    }
}

// The body of one arm, in the arm's own scope; the value goes to r.
void lower_arm_body(const lang::MatchArm& arm, Ctx& c, LocalId r, BlockId join,
                    const std::vector<std::pair<std::string, LocalId>>& bindings) {
    std::vector<std::string> rebinds;
    binds_in_expr(arm.body, rebinds);
    enter_copy_scope(c, rebinds);
    for (const auto& [name, local] : bindings) {
        // A name the arm never binds again reads the part where the
        // pattern put it: with no copy between, a part handed on to a
        // callee that only reads it is shown to it where it lies.
        if (!c.in_top_scope(name) && std::find(rebinds.begin(), rebinds.end(), name) == rebinds.end()) {
            c.bind_name(name, local);
            continue;
        }
        LocalId b = c.declare_binding(name);
        c.emit(MirStatement::use(b, MirOperand::copy(local)));
    }
    MirOperand v = lower_expr(arm.body, c);
    if (c.open()) {
        c.emit(MirStatement::use(r, std::move(v)));
        c.terminate(MirTerminator::go_to(join));
    }
    c.pop_scope();
}

[[gnu::noinline]] MirOperand lower_match(const lang::MatchExpr& m, Ctx& c) {
    MirOperand sv = lower_expr(*m.scrutinee, c);
    LocalId s = c.new_temp();
    c.emit(MirStatement::use(s, std::move(sv)));
    LocalId r = c.new_mut();
    c.emit(MirStatement::use(r, MirOperand::unit()));
    BlockId join = c.new_block();
    for (const lang::MatchArm& arm : m.arms) {
        const lang::Pattern& p = arm.pattern;
        if (p.kind() == lang::Pattern::Wildcard) {
            lower_arm_body(arm, c, r, join, {});
            break;
        }
        if (p.kind() == lang::Pattern::Ident) {
            lower_arm_body(arm, c, r, join, {{std::get<lang::IdentPat>(p.node).name, s}});
            break;
        }
        if (auto lit = literal_of(p)) {
            LocalId t = c.new_temp();
            c.emit(MirStatement::binary(t, MirBinOp::Eq, MirOperand::copy(s), std::move(*lit)));
            BlockId body = c.new_block(), next = c.new_block();
            c.terminate(MirTerminator::branch(MirOperand::copy(t), body, next));
            c.set_current(body);
            lower_arm_body(arm, c, r, join, {});
            c.set_current(next);
            continue;
        }
        BlockId next = c.new_block();
        std::vector<std::pair<std::string, LocalId>> bindings;
        lower_pattern(p, s, c, next, bindings);
        lower_arm_body(arm, c, r, join, bindings);
        c.set_current(next);
    }
    if (c.open()) c.terminate(MirTerminator::go_to(join));
    c.set_current(join);
    return MirOperand::copy(r);
}

[[gnu::noinline]] MirOperand lower_call(const lang::CallExpr& call, Ctx& c) {
    const lang::Expr& callee = *call.callee;
    if (c.prog().standalone) {
        if (const auto* id = callee.get_if<lang::IdentExpr>(); id && id->name == "try" && !call.args.empty()) {
            if (const auto* g = call.args[0].get_if<lang::IdentExpr>(); g && c.bound(g->name) == Bound::No) {
                lang::CallExpr inner;
                inner.callee = lang::Box<lang::Expr>(lang::Expr{lang::IdentExpr{g->name}});
                for (std::size_t i = 1; i < call.args.size(); ++i) inner.args.push_back(call.args[i]);
                lang::CallExpr ok;
                ok.callee = lang::Box<lang::Expr>(lang::Expr{lang::IdentExpr{"ok"}});
                ok.args.push_back(lang::Expr{std::move(inner)});
                return lower_call(ok, c);
            }
        }
    }
    if (const auto* id = callee.get_if<lang::IdentExpr>()) {
        std::vector<MirOperand> args = InOrder(call.args, nullptr).rest(c);
        // The name is looked up after the arguments ran, as the evaluator
        // does: a local bound (a function value or not: the runtime calls by
        // name what is no function) or the name's outer meaning.
        const Binding* b = c.binding(id->name);
        if (c.bound(b) != Bound::Yes) c.check_written_name(id->name);
        switch (c.bound(b)) {
            case Bound::Yes: return MirOperand::copy(call_into_temp(c, MirOperand::copy(b->local), std::move(args)));
            case Bound::No: break;
            case Bound::Maybe: {
                const Binding held = *b;
                LocalId t = c.new_mut();
                choose_by_flag(
                    held, c, [&] { c.emit(MirStatement::call(t, MirOperand::copy(held.local), args)); },
                    [&] { c.emit(MirStatement::call(t, MirOperand::fn_ref(id->name), args)); });
                return MirOperand::copy(t);
            }
        }
        return MirOperand::copy(call_into_temp(c, MirOperand::fn_ref(id->name), std::move(args)));
    }
    if (const auto* p = callee.get_if<lang::PathExpr>()) {
        std::vector<MirOperand> args = InOrder(call.args, nullptr).rest(c);
        c.check_written_name(join_path(p->segments));
        return MirOperand::copy(call_into_temp(c, MirOperand::fn_ref(join_path(p->segments)), std::move(args)));
    }
    // A computed callee is evaluated after the arguments, as the evaluator does.
    InOrder order(call.args, &callee);
    std::vector<MirOperand> args = order.rest(c, 1);
    MirOperand f = order.next(c);
    return MirOperand::copy(call_into_temp(c, std::move(f), std::move(args)));
}

// Kept out of line, as every construct with state of its own: lower_expr
// recurses once per operand of a long operator chain, so its own frame
// must stay small.
[[gnu::noinline]] MirOperand lower_if_expr(const lang::Expr& e, Ctx& c) {
    const auto& f = e.as<lang::IfExpr>();
    std::vector<std::string> binds;
    binds_in_expr(e, binds);
    c.prepare_binds(binds);
    LocalId r = c.new_mut();
    BlockId join = c.new_block();
    std::vector<std::vector<Bound>> ends;
    lower_if(*f.cond, f.then, 0, f, r, join, c, ends);
    c.merge_states(ends);
    c.set_current(join);
    return MirOperand::copy(r);
}

[[gnu::noinline]] MirOperand lower_while(const lang::Expr& e, Ctx& c) {
    const auto& w = e.as<lang::WhileExpr>();
    // A pass sees what the passes before bound: at the loop's head
    // every name the loop binds holds maybe, unless it held before.
    std::vector<std::string> binds;
    binds_in_expr(e, binds);
    c.prepare_binds(binds);
    for (const auto& n : binds)
        if (const Binding* b = c.binding(n); b && c.bound(b) == Bound::No) c.set_state(*b, Bound::Maybe);
    BlockId header = c.new_block(), body = c.new_block(), exit = c.new_block();
    c.terminate(MirTerminator::go_to(header));
    c.set_current(header);
    MirOperand cv = lower_expr(*w.cond, c);
    const std::vector<Bound> leaving = c.states();
    LocalId t = c.new_temp();
    c.emit(MirStatement::use(t, std::move(cv)));
    c.terminate(MirTerminator::branch(MirOperand::copy(t), body, exit));
    c.set_current(body);
    (void)lower_block(w.body, c);
    if (c.open()) c.terminate(MirTerminator::go_to(header));
    c.set_current(exit);
    c.restore_states(leaving);
    return MirOperand::unit();
}

[[gnu::noinline]] MirOperand lower_method(const lang::MethodCallExpr& m, Ctx& c) {
    std::vector<const lang::Expr*> parts{m.receiver.get()};
    for (const auto& a : m.args) parts.push_back(&a);
    std::vector<MirOperand> args = InOrder(std::move(parts)).rest(c);
    std::string q = "value";
    if (const auto* id = m.receiver->get_if<lang::IdentExpr>()) q = id->name;
    else if (const auto* p = m.receiver->get_if<lang::PathExpr>()) q = join_path(p->segments);
    return call_named(c, q + "." + m.method, std::move(args));
}

[[gnu::noinline]] MirOperand lower_range(const lang::RangeExpr& r, Ctx& c) {
    InOrder ends({r.start.get(), r.end.get()});
    MirOperand lo = ends.next(c);
    MirOperand hi = ends.next(c);
    return call_named(c, "__tovu_range", {std::move(lo), std::move(hi)});
}

[[gnu::noinline]] MirOperand lower_binop(const lang::BinOpExpr& b, Ctx& c) {
    InOrder sides({b.left.get(), b.right.get()});
    MirOperand l = sides.next(c);
    MirOperand r = sides.next(c);
    LocalId t = c.new_temp();
    c.emit(MirStatement::binary(t, map_op(b.op), std::move(l), std::move(r)));
    return MirOperand::copy(t);
}

[[gnu::noinline]] MirOperand lower_array(const lang::ArrayExpr& a, Ctx& c) {
    std::vector<MirOperand> elems = InOrder(a.elems, nullptr).rest(c);
    LocalId t = c.new_temp();
    c.emit(MirStatement::aggregate(t, std::move(elems)));
    return MirOperand::copy(t);
}

[[gnu::noinline]] MirOperand lower_index(const lang::IndexExpr& ix, Ctx& c) {
    InOrder parts({ix.target.get(), ix.index.get()});
    MirOperand base = parts.next(c);
    MirOperand index = parts.next(c);
    LocalId t = c.new_temp();
    c.emit(MirStatement::index_get(t, std::move(base), std::move(index)));
    return MirOperand::copy(t);
}

MirOperand lower_expr(const lang::Expr& e, Ctx& c) {
    switch (e.kind()) {
        case lang::Expr::Str: {
            LocalId t = c.new_temp();
            c.emit(MirStatement::storage_live(t));
            c.emit(MirStatement::use(t, MirOperand::str(e.as<lang::StrExpr>().value)));
            return MirOperand::copy(t);
        }
        case lang::Expr::Number: return MirOperand::number(e.as<lang::NumberExpr>().value);
        case lang::Expr::Bool: return MirOperand::boolean(e.as<lang::BoolExpr>().value);
        case lang::Expr::Unit: return MirOperand::unit();
        case lang::Expr::Ident: return lower_ident(e.as<lang::IdentExpr>().name, c);
        case lang::Expr::Do: {
            const lang::Block& body = e.as<lang::DoExpr>().body;
            std::vector<std::string> rebinds;
            binds_in_block(body, rebinds);
            enter_copy_scope(c, rebinds);
            auto v = lower_block(body, c);
            c.pop_scope();
            return v ? std::move(*v) : MirOperand::unit();
        }
        case lang::Expr::If: return lower_if_expr(e, c);
        case lang::Expr::For: lower_for(e.as<lang::ForExpr>(), c); return MirOperand::unit();
        case lang::Expr::While: return lower_while(e, c);
        case lang::Expr::Match: return lower_match(e.as<lang::MatchExpr>(), c);
        case lang::Expr::Call: return lower_call(e.as<lang::CallExpr>(), c);
        case lang::Expr::MethodCall: return lower_method(e.as<lang::MethodCallExpr>(), c);
        case lang::Expr::Path: return name_value(join_path(e.as<lang::PathExpr>().segments), c);
        case lang::Expr::Range: return lower_range(e.as<lang::RangeExpr>(), c);
        case lang::Expr::Ref: return lower_expr(*e.as<lang::RefExpr>().inner, c);
        case lang::Expr::Await: return lower_expr(*e.as<lang::AwaitExpr>().inner, c);
        case lang::Expr::BinOp: return lower_binop(e.as<lang::BinOpExpr>(), c);
        case lang::Expr::Array: return lower_array(e.as<lang::ArrayExpr>(), c);
        case lang::Expr::Index: return lower_index(e.as<lang::IndexExpr>(), c);
        case lang::Expr::Closure: return make_closure(e.as<lang::ClosureExpr>(), c);
        case lang::Expr::Asm: {
            LocalId t = c.new_temp();
            c.emit(MirStatement::storage_live(t));
            c.emit(MirStatement::inline_asm(t, e.as<lang::AsmExpr>().text));
            return MirOperand::copy(t);
        }
    }
    return MirOperand::unit();
}

std::optional<MirOperand> lower_block(const lang::Block& b, Ctx& c) {
    std::optional<MirOperand> value;
    for (const lang::Stmt& s : b) {
        switch (s.kind()) {
            case lang::Stmt::Bind: {
                const auto& bs = std::get<lang::BindStmt>(s.node);
                MirOperand v = lower_expr(bs.value, c);
                LocalId l = c.declare_binding(bs.name);
                c.emit(MirStatement::use(l, std::move(v)));
                value.reset();
                break;
            }
            case lang::Stmt::Expr: value = lower_expr(std::get<lang::ExprStmt>(s.node).expr, c); break;
            case lang::Stmt::Return: {
                MirOperand v = lower_expr(std::get<lang::ReturnStmt>(s.node).value, c);
                c.emit(MirStatement::use(0, std::move(v)));
                c.terminate(MirTerminator::ret());
                c.set_current(c.new_block());
                value.reset();
                break;
            }
        }
    }
    return value;
}

lang::Stmt call_stmt(const std::string& callee, std::vector<lang::Expr> args) {
    lang::CallExpr call;
    call.callee = lang::Box<lang::Expr>(lang::Expr{lang::IdentExpr{callee}});
    call.args = std::move(args);
    return lang::Stmt{lang::ExprStmt{lang::Expr{std::move(call)}}};
}

// The program functions some code reads as a value rather than calls by
// name: a Use of the name, or the name as a call's argument.
std::set<std::string> functions_read_as_values(const MirProgram& program) {
    std::set<std::string> own;
    for (const MirFunction& f : program.functions)
        if (!f.closure && f.name != "__main__") own.insert(f.name);
    std::set<std::string> read;
    auto note = [&](const MirOperand& o) {
        if (o.tag == MirConstant::FnRef && own.count(o.constant.text)) read.insert(o.constant.text);
    };
    for (const MirFunction& f : program.functions)
        for (const MirBlock& b : f.blocks)
            for (const MirStatement& s : b.statements) {
                if (s.kind == MirStatementKind::Use && !s.operands.empty()) note(s.operands[0]);
                if (s.kind == MirStatementKind::Call)
                    for (std::size_t a = 0; a < s.arg_count(); ++a) note(s.arg(a));
            }
    return read;
}

// A copy of each function read as a value, in the shape of a closure's
// function without captures: a call through the value then runs compiled
// code, as the interpreter runs the function's body as a closure. The
// body's calls of the function by name stay calls of the original.
void add_function_value_copies(MirProgram& program) {
    const std::set<std::string> read = functions_read_as_values(program);
    std::vector<MirFunction> copies;
    for (const MirFunction& f : program.functions) {
        if (f.closure || !read.count(f.name)) continue;
        MirFunction copy = f;
        copy.name = function_value_symbol(f.name);
        copy.closure = true;
        copies.push_back(std::move(copy));
    }
    for (auto& c : copies) program.functions.push_back(std::move(c));
}

}  // namespace

std::vector<std::string> free_variables(const lang::Expr& body, const std::vector<std::string>& params) {
    return lang::free_names(body, params);
}

MirProgram lower_program(const lang::Program& items, bool standalone, const std::vector<bool>* keep) {
    ProgramState prog;
    prog.standalone = standalone;
    const std::optional<std::string> entry = lang::find_entry_point(items);
    std::map<std::string, unsigned> binds;
    for (const lang::Item& it : items)
        if (const auto* b = std::get_if<lang::BindItem>(&it.node); b && (!entry || b->name != *entry)) {
            prog.globals.insert(b->name);
            ++binds[b->name];
        }
    // A standalone entry sets the globals itself, in order: a read before
    // the set must still find none.
    if (!standalone)
        for (const lang::Item& it : items) {
            const auto* b = std::get_if<lang::BindItem>(&it.node);
            if (!b || !prog.globals.count(b->name) || binds[b->name] != 1) continue;
            if (b->value.kind() == lang::Expr::Number)
                prog.constant_globals.emplace(b->name, MirOperand::number(b->value.as<lang::NumberExpr>().value));
            else if (b->value.kind() == lang::Expr::Bool)
                prog.constant_globals.emplace(b->name, MirOperand::boolean(b->value.as<lang::BoolExpr>().value));
        }

    MirProgram out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto* fd = std::get_if<lang::FnItem>(&items[i].node);
        if (!fd || (keep && !(*keep)[i])) continue;
        MirFunction fn(fd->name, fd->params.size());
        fn.params = fd->params;
        Ctx c(fn, prog);
        for (std::size_t k = 0; k < fd->params.size(); ++k) {
            LocalId l = c.new_named(fd->params[k]);
            c.emit(MirStatement::use(l, MirOperand::copy(k + 1)));
            c.bind_name(fd->params[k], l);
        }
        auto v = lower_block(fd->body, c);
        finish_function(fn, c, std::move(v));
        std::vector<MirFunction> closures = std::move(c.closures_out);
        if (auto left = prog.left_functions.find(fd->name); left != prog.left_functions.end()) {
            // No part of the program: its calls go to the interpreter, as
            // those of a function the entry code does not reach by name. A
            // function that may load scripts stays, for the passes to see
            // that names may change meaning; the program then runs on the
            // interpreter.
            closures.push_back(std::move(fn));
            if (names_script_load(closures) && !prog.left_to_interpreter) prog.left_to_interpreter = left->second;
            out.functions_left_to_interpreter.emplace_back(fd->name, left->second);
            continue;
        }
        out.functions.push_back(std::move(fn));
        for (auto& f : closures) out.functions.push_back(std::move(f));
    }

    lang::Block entry_list;
    if (standalone && entry) {
        for (const lang::Item& it : items)
            if (const auto* form = std::get_if<lang::FormItem>(&it.node)) {
                std::vector<lang::Expr> args{lang::Expr{lang::StrExpr{form->name}}};
                for (const auto& field : form->fields) args.push_back(lang::Expr{lang::StrExpr{field}});
                entry_list.push_back(call_stmt("__tovu_form_def", std::move(args)));
            }
        for (const lang::Item& it : items)
            if (const auto* b = std::get_if<lang::BindItem>(&it.node); b && prog.globals.count(b->name))
                entry_list.push_back(call_stmt("__tovu_global_set", {lang::Expr{lang::StrExpr{b->name}}, b->value}));
    }
    for (const lang::Item& it : items) {
        const auto* b = std::get_if<lang::BindItem>(&it.node);
        if (!b) continue;
        if (!entry || b->name == *entry || b->name == "__main__")
            entry_list.push_back(lang::Stmt{lang::BindStmt{b->name, b->value}});
    }

    if (!entry_list.empty()) {
        MirFunction fn("__main__", 0);
        Ctx c(fn, prog);
        auto v = lower_block(entry_list, c);
        finish_function(fn, c, std::move(v));
        std::vector<MirFunction> closures = std::move(c.closures_out);
        out.functions.push_back(std::move(fn));
        for (auto& f : closures) out.functions.push_back(std::move(f));
    } else if (out.functions.empty()) {
        MirFunction fn("__main__", 0);
        fn.blocks[0].statements.push_back(MirStatement::use(0, MirOperand::unit()));
        out.functions.push_back(std::move(fn));
    }
    add_function_value_copies(out);
    out.left_to_interpreter = std::move(prog.left_to_interpreter);
    return out;
}

MirProgram lower_and_optimize(const lang::Program& items, std::uint8_t opt_level) {
    MirProgram program = lower_program(items, false);
    if (opt_level > 0) mir_pass_manager_run(mir_pass_manager_new(opt_level), program.functions);
    return program;
}

}  // namespace tovu::mir

namespace tovu::mir {

MirProgram lower_reached_and_optimize(const lang::Program& items, std::uint8_t opt_level) {
    const std::vector<bool> keep = reached_items(items);
    MirProgram program = lower_program(items, false, &keep);
    std::set<std::string> taken;
    for (const lang::Item& item : items) {
        if (const auto* f = std::get_if<lang::FnItem>(&item.node)) taken.insert(f->name);
        if (const auto* b = std::get_if<lang::BindItem>(&item.node)) taken.insert(b->name);
    }
    mir_pop_lists(program.functions, taken);
    mir_fill_lists(program.functions, taken);
    mir_map_counts(program.functions, taken);
    mir_swap_list_items(program.functions, taken);
    // (Its copies keep the closures' frames, which the passes of the higher
    // levels could lose.)
    if (opt_level == 0) mir_walk_closure_lists(program.functions, taken);
    mir_inline_known_calls(program.functions);
    if (opt_level == 0) {
        // Small helpers are copied into their callers, their frames kept
        // for the trace and the depth limit; the built-ins they call are
        // known only while no script can give their names another meaning.
        // (The passes of the higher levels could lose the frames.)
        // A top-level binding's value is read, worked out before the entry
        // ran, and a value's parts after a point (`b.w`), which answer from
        // the value alone. (Helpers that make records or match variants
        // stay calls: a call hands them what they take apart or change in
        // place.)
        // A helper that grows a list is copied where its answer goes
        // straight on into a list or a record (`list_set(gs, i, bump(g,
        // v))`), constructors and all.
        std::unordered_set<std::string> fixed{std::string(kGlobalRead)};
        std::unordered_set<std::string> put_back;
        if (!names_script_load(program.functions)) {
            for (const std::string& name : pure_builtin_names())
                if (!taken.count(name)) fixed.insert(name);
            for (const char* name : {"list_push", "list_set"})
                if (!taken.count(name)) put_back.insert(name);
            for (const lang::Item& item : items)
                if (const auto* form = std::get_if<lang::FormItem>(&item.node); form && !taken.count(form->name))
                    put_back.insert(form->name);
        }
        mir_inline_leaves(program.functions, {true, &fixed, true, &put_back});
        mir_fold_copied_returns(program.functions);
    }
    for (MirFunction& f : program.functions)
        if (f.statement_count() <= kMaxOptimizedStatements) mir_split_webs(f);
    mir_share_item_lists(program.functions);
    mir_reuse_field_reads(program.functions);
    if (!taken.count("len") && !names_script_load(program.functions)) mir_keep_lengths(program.functions);
    // Trees of && and || over == and != tested only until their truth is
    // known, on every level: the passes of the higher levels then see the
    // tests as branches.
    for (MirFunction& f : program.functions)
        if (f.statement_count() <= kMaxOptimizedStatements) {
            short_tests_pass().run(f);
            // A copied helper's truth tested where it is set, not boxed at
            // the join; the join drops out once nothing reaches it.
            if (tests_where_set_pass().run(f)) simplify_cfg_pass().run(f);
        }
    if (opt_level > 0) mir_pass_manager_run(mir_pass_manager_new(opt_level), program.functions);
    if (!taken.count("format") && !names_script_load(program.functions)) mir_join_format_texts(program.functions);
    mir_fuse_store_bumps(program.functions);
    mir_join_store_keys(program.functions);
    for (MirFunction& f : program.functions) mir_copy_return_tails(f);
    return program;
}

}  // namespace tovu::mir
