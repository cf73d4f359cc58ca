#include "mir/lower.h"

#include "mir/optimizations/passes.h"
#include "mir/pass_manager.h"
#include "mir/reach.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "lang/entry_point.h"
#include "lang/free_names.h"

namespace tovu::mir {

using namespace tovu::lang;

namespace {

struct ProgramState {
    std::set<std::string> globals;
    std::uint64_t next_closure = 0;
    bool standalone = false;
    // The first name whose compiled meaning would differ from the
    // interpreter's (see Ctx::outer_meaning).
    std::optional<std::string> left_to_interpreter;
};

struct Shadow {
    std::string name;
    bool had = false;
    LocalId earlier = 0;
};

struct ClosureInfo {
    std::string symbol;
    std::vector<std::string> captures;
};

class Ctx {
public:
    Ctx(MirFunction& fn, ProgramState& prog) : fn_(fn), prog_(prog) {
        scopes_.emplace_back();
        shadows_.emplace_back();
        fn_.blocks[0].terminator.reset();
    }

    std::vector<MirFunction> closures_out;

    // ---- names and scopes ----
    LocalId new_temp() { return fn_.add_local(MirLocalDecl{std::nullopt, {}, false, true}); }
    LocalId new_mut() { return fn_.add_local(MirLocalDecl{std::nullopt, {}, true, true}); }
    LocalId new_named(const std::string& n) { return fn_.add_local(MirLocalDecl{n, {}, true, true}); }

    LocalId declare_binding(const std::string& name) {
        if (scopes_.back().count(name)) return names_.at(name);
        Shadow sh{name, false, 0};
        if (auto it = names_.find(name); it != names_.end()) {
            sh.had = true;
            sh.earlier = it->second;
        }
        LocalId l = new_named(name);
        names_[name] = l;
        scopes_.back().insert(name);
        shadows_.back().push_back(std::move(sh));
        return l;
    }
    void bind_name(const std::string& name, LocalId l) {
        names_[name] = l;
        scopes_.back().insert(name);
    }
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
    std::optional<LocalId> local_of(const std::string& n) const {
        auto it = names_.find(n);
        if (it == names_.end()) return std::nullopt;
        return it->second;
    }
    bool in_top_scope(const std::string& n) const { return scopes_.back().count(n) != 0; }

    // ---- names a `while` binds in the scope it shares ----
    // A loop's passes share one scope, so a name the loop binds is bound
    // on the next pass where the first pass read its outer meaning (the
    // program function, built-in or global). The code lowered here reads
    // one meaning for all passes, so such a program is left to the
    // interpreter rather than given a per-pass choice.
    void enter_loop(std::vector<std::string> binds) { loop_binds_.push_back(std::move(binds)); }
    void leave_loop() { loop_binds_.pop_back(); }
    // Called where `n` is not a local and means what it means outside.
    void outer_meaning(const std::string& n) {
        if (prog_.left_to_interpreter) return;
        for (const auto& binds : loop_binds_)
            if (std::find(binds.begin(), binds.end(), n) != binds.end()) {
                prog_.left_to_interpreter = "name bound by a loop after a use of its outer meaning: " + n + " in " +
                                            fn_.name;
                return;
            }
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

private:
    MirFunction& fn_;
    ProgramState& prog_;
    std::vector<std::set<std::string>> scopes_;
    std::vector<std::vector<Shadow>> shadows_;
    std::unordered_map<std::string, LocalId> names_;
    std::vector<std::vector<std::string>> loop_binds_;
    BlockId current_ = 0;
};

MirBinOp map_op(BinaryOp op) {
    switch (op) {
        case BinaryOp::Add: return MirBinOp::Add;
        case BinaryOp::Sub: return MirBinOp::Sub;
        case BinaryOp::Mul: return MirBinOp::Mul;
        case BinaryOp::Div: return MirBinOp::Div;
        case BinaryOp::Rem: return MirBinOp::Rem;
        case BinaryOp::Eq: return MirBinOp::Eq;
        case BinaryOp::Ne: return MirBinOp::Ne;
        case BinaryOp::Lt: return MirBinOp::Lt;
        case BinaryOp::Gt: return MirBinOp::Gt;
        case BinaryOp::Le: return MirBinOp::Le;
        case BinaryOp::Ge: return MirBinOp::Ge;
        case BinaryOp::And: return MirBinOp::And;
        case BinaryOp::Or: return MirBinOp::Or;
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

void binds_in_expr(const Expr& e, std::vector<std::string>& out);

void binds_in_block(const Block& b, std::vector<std::string>& out) {
    for (const Stmt& s : b) {
        switch (s.kind()) {
            case Stmt::Bind: {
                const auto& bs = std::get<BindStmt>(s.node);
                binds_in_expr(bs.value, out);
                out.push_back(bs.name);
                break;
            }
            case Stmt::Expr: binds_in_expr(std::get<ExprStmt>(s.node).expr, out); break;
            case Stmt::Return: binds_in_expr(std::get<ReturnStmt>(s.node).value, out); break;
        }
    }
}

// Do, For, Match and Closure bodies are regions of their own; their
// iterated value and scrutinee are not.
void binds_in_expr(const Expr& e, std::vector<std::string>& out) {
    switch (e.kind()) {
        case Expr::If: {
            const auto& f = e.as<IfExpr>();
            binds_in_expr(*f.cond, out);
            binds_in_block(f.then, out);
            for (const auto& [c, b] : f.elseifs) {
                binds_in_expr(c, out);
                binds_in_block(b, out);
            }
            if (f.else_body) binds_in_block(*f.else_body, out);
            break;
        }
        case Expr::While: {
            const auto& w = e.as<WhileExpr>();
            binds_in_expr(*w.cond, out);
            binds_in_block(w.body, out);
            break;
        }
        case Expr::For: binds_in_expr(*e.as<ForExpr>().iter, out); break;
        case Expr::Match: binds_in_expr(*e.as<MatchExpr>().scrutinee, out); break;
        case Expr::Call: {
            const auto& c = e.as<CallExpr>();
            binds_in_expr(*c.callee, out);
            for (const auto& a : c.args) binds_in_expr(a, out);
            break;
        }
        case Expr::MethodCall: {
            const auto& m = e.as<MethodCallExpr>();
            binds_in_expr(*m.receiver, out);
            for (const auto& a : m.args) binds_in_expr(a, out);
            break;
        }
        case Expr::Range:
            binds_in_expr(*e.as<RangeExpr>().start, out);
            binds_in_expr(*e.as<RangeExpr>().end, out);
            break;
        case Expr::BinOp:
            binds_in_expr(*e.as<BinOpExpr>().left, out);
            binds_in_expr(*e.as<BinOpExpr>().right, out);
            break;
        case Expr::Index:
            binds_in_expr(*e.as<IndexExpr>().target, out);
            binds_in_expr(*e.as<IndexExpr>().index, out);
            break;
        case Expr::Ref: binds_in_expr(*e.as<RefExpr>().inner, out); break;
        case Expr::Await: binds_in_expr(*e.as<AwaitExpr>().inner, out); break;
        case Expr::Array:
            for (const auto& x : e.as<ArrayExpr>().elems) binds_in_expr(x, out);
            break;
        default: break;
    }
}

// Opens the scope of a region that works on a copy of its surroundings:
// every name the region rebinds that is visible as a local gets its own
// local now, seeded with the outer value, so the outer local is untouched.
void enter_copy_scope(Ctx& c, const std::vector<std::string>& rebinds) {
    c.push_scope();
    for (const auto& n : rebinds) {
        if (c.in_top_scope(n)) continue;
        auto outer = c.local_of(n);
        if (!outer) continue;
        LocalId inner = c.declare_binding(n);
        c.emit(MirStatement::use(inner, MirOperand::copy(*outer)));
    }
}

MirOperand lower_expr(const Expr& e, Ctx& c);
std::optional<MirOperand> lower_block(const Block& b, Ctx& c);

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
    LocalId t = c.new_temp();
    c.emit(MirStatement::use(t, MirOperand::fn_ref(n)));
    return MirOperand::copy(t);
}

MirOperand lower_ident(const std::string& n, Ctx& c) {
    if (auto l = c.local_of(n)) return MirOperand::copy(*l);
    c.outer_meaning(n);
    if (c.prog().globals.count(n)) return call_named(c, "__tovu_global_read", {MirOperand::str(n)});
    return name_value(n, c);
}

// ---- closures ----


void finish_function(MirFunction& fn, Ctx& c, std::optional<MirOperand> value) {
    if (c.open()) {
        if (value) c.emit(MirStatement::use(0, std::move(*value)));
        c.terminate(MirTerminator::ret());
    }
    (void)fn;
}

// Builds the closure's function and appends it (then the closures made in
// its body) to the context's output; returns its symbol and captures. A
// closure captures, by value and when it is made, the locals of the names
// its body reads that are visible here; every other name it reads means
// inside what it means in any function body (a global, a function, a
// built-in).
ClosureInfo lower_closure_function(const ClosureExpr& cl, Ctx& c) {
    ClosureInfo info;
    for (auto& n : free_variables(*cl.body, cl.params)) {
        if (c.local_of(n)) info.captures.push_back(std::move(n));
        else c.outer_meaning(n);
    }
    info.symbol = "__closure_" + std::to_string(c.prog().next_closure++);
    MirFunction fn(info.symbol, cl.params.size() + info.captures.size());
    fn.params = cl.params;
    fn.closure = true;
    fn.captures = info.captures;
    fn.sees_globals = c.fn().name == "__main__" || c.fn().sees_globals;
    fn.source = std::make_shared<const ClosureExpr>(ClosureExpr{cl.params, cl.body, nullptr, nullptr});
    Ctx d(fn, c.prog());
    for (std::size_t k = 0; k < cl.params.size(); ++k) {
        LocalId l = d.new_named(cl.params[k]);
        d.emit(MirStatement::use(l, MirOperand::copy(k + 1)));
        d.bind_name(cl.params[k], l);
    }
    for (std::size_t j = 0; j < info.captures.size(); ++j) d.bind_name(info.captures[j], cl.params.size() + 1 + j);
    MirOperand v = lower_expr(*cl.body, d);
    finish_function(fn, d, std::move(v));
    std::vector<MirFunction> inner = std::move(d.closures_out);
    c.closures_out.push_back(std::move(fn));
    for (auto& f : inner) c.closures_out.push_back(std::move(f));
    return info;
}

// The closure value: its function and the captured values as they are now.
MirOperand make_closure(const ClosureExpr& cl, Ctx& c) {
    ClosureInfo info = lower_closure_function(cl, c);
    std::vector<MirOperand> args{MirOperand::str(info.symbol)};
    for (const auto& n : info.captures) args.push_back(MirOperand::copy(*c.local_of(n)));
    return call_named(c, std::string(kMakeClosure), std::move(args));
}

// ---- statements and expressions ----

void lower_if(const Expr& cond, const Block& then, std::size_t elseif_from, const IfExpr& whole, LocalId r,
              BlockId join, Ctx& c) {
    MirOperand cv = lower_expr(cond, c);
    BlockId tb = c.new_block();
    BlockId eb = c.new_block();
    c.terminate(MirTerminator::branch(std::move(cv), tb, eb));
    c.set_current(tb);
    auto tv = lower_block(then, c);
    if (c.open()) {
        c.emit(MirStatement::use(r, tv ? std::move(*tv) : MirOperand::unit()));
        c.terminate(MirTerminator::go_to(join));
    }
    c.set_current(eb);
    if (elseif_from < whole.elseifs.size()) {
        const auto& [ec, eblock] = whole.elseifs[elseif_from];
        lower_if(ec, eblock, elseif_from + 1, whole, r, join, c);
        return;
    }
    std::optional<MirOperand> ev;
    if (whole.else_body) ev = lower_block(*whole.else_body, c);
    if (c.open()) {
        c.emit(MirStatement::use(r, ev ? std::move(*ev) : MirOperand::unit()));
        c.terminate(MirTerminator::go_to(join));
    }
}

// The loop body of one iteration: the loop variable gets `item`, names the
// body rebinds get their own locals, then the body runs.
void lower_loop_body(const ForExpr& f, Ctx& c, std::optional<MirStatement> bind_item_into_var) {
    if (bind_item_into_var) c.emit(std::move(*bind_item_into_var));
    std::vector<std::string> rebinds;
    binds_in_block(f.body, rebinds);
    for (const auto& n : rebinds) {
        if (c.in_top_scope(n)) continue;
        auto outer = c.local_of(n);
        if (!outer) continue;
        LocalId inner = c.declare_binding(n);
        c.emit(MirStatement::use(inner, MirOperand::copy(*outer)));
    }
    (void)lower_block(f.body, c);
}

void lower_for(const ForExpr& f, Ctx& c) {
    if (const auto* rng = f.iter->get_if<RangeExpr>()) {
        MirOperand lo = lower_expr(*rng->start, c);
        MirOperand hi = lower_expr(*rng->end, c);
        c.push_scope();
        // Rounds are counted from 0 and each item is start + round: a
        // counter of its own past 2^53 would stop growing (k + 1 == k),
        // while start + round is the runtime's whole number, rounded once.
        LocalId s0 = c.new_temp();
        c.emit(MirStatement::call(s0, MirOperand::fn_ref("__tovu_range_start"), {lo, hi}));
        LocalId e = c.new_temp();
        c.emit(MirStatement::call(e, MirOperand::fn_ref("__tovu_range_rounds"), {lo, hi}));
        LocalId k = c.new_mut();
        c.emit(MirStatement::use(k, MirOperand::number(0.0)));
        LocalId x = c.new_named(f.var);
        c.bind_name(f.var, x);
        BlockId header = c.new_block(), body = c.new_block(), exit = c.new_block();
        c.terminate(MirTerminator::go_to(header));
        c.set_current(header);
        LocalId cond = c.new_temp();
        c.emit(MirStatement::binary(cond, MirBinOp::Lt, MirOperand::copy(k), MirOperand::copy(e)));
        c.terminate(MirTerminator::branch(MirOperand::copy(cond), body, exit));
        c.set_current(body);
        LocalId item = c.new_temp();
        c.emit(MirStatement::binary(item, MirBinOp::Add, MirOperand::copy(s0), MirOperand::copy(k)));
        lower_loop_body(f, c, MirStatement::use(x, MirOperand::copy(item)));
        if (c.open()) {
            c.emit(MirStatement::binary(k, MirBinOp::Add, MirOperand::copy(k), MirOperand::number(1.0)));
            c.terminate(MirTerminator::go_to(header));
        }
        c.set_current(exit);
        c.pop_scope();
        return;
    }
    // A number is counted through, as the interpreter does, instead of
    // becoming the list of its rounds (a list of 1e9 items would not fit):
    // "__tovu_iter" leaves it a number, its count of rounds, which
    // "__tovu_counts" tells apart from the list any other value becomes.
    MirOperand v = lower_expr(*f.iter, c);
    LocalId l = c.new_temp();
    c.emit(MirStatement::call(l, MirOperand::fn_ref("__tovu_iter"), {std::move(v)}));
    LocalId n = call_into_temp(c, MirOperand::fn_ref("__tovu_len"), {MirOperand::copy(l)});
    LocalId counted = call_into_temp(c, MirOperand::fn_ref("__tovu_counts"), {MirOperand::copy(l)});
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
    BlockId by_count = c.new_block(), by_item = c.new_block(), rest = c.new_block();
    c.terminate(MirTerminator::branch(MirOperand::copy(counted), by_count, by_item));
    c.set_current(by_count);
    c.emit(MirStatement::use(x, MirOperand::copy(k)));
    c.terminate(MirTerminator::go_to(rest));
    c.set_current(by_item);
    c.emit(MirStatement::index_get(x, MirOperand::copy(l), MirOperand::copy(k)));
    c.terminate(MirTerminator::go_to(rest));
    c.set_current(rest);
    lower_loop_body(f, c, std::nullopt);
    if (c.open()) {
        c.emit(MirStatement::binary(k, MirBinOp::Add, MirOperand::copy(k), MirOperand::number(1.0)));
        c.terminate(MirTerminator::go_to(header));
    }
    c.set_current(exit);
    c.pop_scope();
}

void branch_if_true(MirOperand v, BlockId fail, Ctx& c) {
    LocalId t = c.new_temp();
    c.emit(MirStatement::binary(t, MirBinOp::Eq, std::move(v), MirOperand::boolean(true)));
    BlockId b = c.new_block();
    c.terminate(MirTerminator::branch(MirOperand::copy(t), b, fail));
    c.set_current(b);
}

std::optional<MirOperand> literal_of(const Pattern& p) {
    switch (p.kind()) {
        case Pattern::Str: return MirOperand::str(std::get<StrPat>(p.node).value);
        case Pattern::Number: return MirOperand::number(std::get<NumberPat>(p.node).value);
        case Pattern::Bool: return MirOperand::boolean(std::get<BoolPat>(p.node).value);
        default: return std::nullopt;
    }
}

void lower_pattern(const Pattern& pat, LocalId v, Ctx& c, BlockId fail,
                   std::vector<std::pair<std::string, LocalId>>& bindings) {
    const Pattern* p = &pat;
    while (const auto* ctor = std::get_if<ConstructorPat>(&p->node)) {
        LocalId t = call_into_temp(c, MirOperand::fn_ref("__tovu_pat_test"),
                                   {MirOperand::copy(v), MirOperand::str("c"), MirOperand::str(ctor->name),
                                    MirOperand::number(ctor->inner ? 1.0 : 0.0)});
        branch_if_true(MirOperand::copy(t), fail, c);
        if (!ctor->inner) return;
        v = call_into_temp(c, MirOperand::fn_ref("__tovu_pat_part"),
                           {MirOperand::copy(v), MirOperand::str("c"), MirOperand::str(ctor->name),
                            MirOperand::number(0.0)});
        p = ctor->inner->get();
    }
    switch (p->kind()) {
        case Pattern::Wildcard: return;
        case Pattern::Ident: bindings.emplace_back(std::get<IdentPat>(p->node).name, v); return;
        case Pattern::Variant: {
            const auto& vp = std::get<VariantPat>(p->node);
            LocalId t = call_into_temp(c, MirOperand::fn_ref("__tovu_pat_test"),
                                       {MirOperand::copy(v), MirOperand::str("v"), MirOperand::str(vp.name),
                                        MirOperand::number(static_cast<double>(vp.subs.size()))});
            branch_if_true(MirOperand::copy(t), fail, c);
            for (std::size_t i = 0; i < vp.subs.size(); ++i) {
                LocalId u = call_into_temp(c, MirOperand::fn_ref("__tovu_pat_part"),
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
void lower_arm_body(const MatchArm& arm, Ctx& c, LocalId r, BlockId join,
                    const std::vector<std::pair<std::string, LocalId>>& bindings) {
    std::vector<std::string> rebinds;
    binds_in_expr(arm.body, rebinds);
    enter_copy_scope(c, rebinds);
    for (const auto& [name, local] : bindings) {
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

MirOperand lower_match(const MatchExpr& m, Ctx& c) {
    MirOperand sv = lower_expr(*m.scrutinee, c);
    LocalId s = c.new_temp();
    c.emit(MirStatement::use(s, std::move(sv)));
    LocalId r = c.new_mut();
    c.emit(MirStatement::use(r, MirOperand::unit()));
    BlockId join = c.new_block();
    for (const MatchArm& arm : m.arms) {
        const Pattern& p = arm.pattern;
        if (p.kind() == Pattern::Wildcard) {
            lower_arm_body(arm, c, r, join, {});
            break;
        }
        if (p.kind() == Pattern::Ident) {
            lower_arm_body(arm, c, r, join, {{std::get<IdentPat>(p.node).name, s}});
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

MirOperand lower_call(const CallExpr& call, Ctx& c) {
    const Expr& callee = *call.callee;
    if (c.prog().standalone) {
        if (const auto* id = callee.get_if<IdentExpr>(); id && id->name == "try" && !call.args.empty()) {
            if (const auto* g = call.args[0].get_if<IdentExpr>(); g && !c.local_of(g->name)) {
                CallExpr inner;
                inner.callee = Box<Expr>(Expr{IdentExpr{g->name}});
                for (std::size_t i = 1; i < call.args.size(); ++i) inner.args.push_back(call.args[i]);
                CallExpr ok;
                ok.callee = Box<Expr>(Expr{IdentExpr{"ok"}});
                ok.args.push_back(Expr{std::move(inner)});
                return lower_call(ok, c);
            }
        }
    }
    if (const auto* id = callee.get_if<IdentExpr>()) {
        if (!c.local_of(id->name)) c.outer_meaning(id->name);
        MirOperand f = c.local_of(id->name) ? MirOperand::copy(*c.local_of(id->name)) : MirOperand::fn_ref(id->name);
        std::vector<MirOperand> args;
        for (const auto& a : call.args) args.push_back(lower_expr(a, c));
        return MirOperand::copy(call_into_temp(c, std::move(f), std::move(args)));
    }
    if (const auto* p = callee.get_if<PathExpr>()) {
        std::vector<MirOperand> args;
        for (const auto& a : call.args) args.push_back(lower_expr(a, c));
        return MirOperand::copy(call_into_temp(c, MirOperand::fn_ref(join_path(p->segments)), std::move(args)));
    }
    // A computed callee is evaluated after the arguments, as the evaluator does.
    std::vector<MirOperand> args;
    for (const auto& a : call.args) args.push_back(lower_expr(a, c));
    MirOperand f = lower_expr(callee, c);
    return MirOperand::copy(call_into_temp(c, std::move(f), std::move(args)));
}

MirOperand lower_expr(const Expr& e, Ctx& c) {
    switch (e.kind()) {
        case Expr::Str: {
            LocalId t = c.new_temp();
            c.emit(MirStatement::storage_live(t));
            c.emit(MirStatement::use(t, MirOperand::str(e.as<StrExpr>().value)));
            return MirOperand::copy(t);
        }
        case Expr::Number: return MirOperand::number(e.as<NumberExpr>().value);
        case Expr::Bool: return MirOperand::boolean(e.as<BoolExpr>().value);
        case Expr::Unit: return MirOperand::unit();
        case Expr::Ident: return lower_ident(e.as<IdentExpr>().name, c);
        case Expr::Do: {
            const Block& body = e.as<DoExpr>().body;
            std::vector<std::string> rebinds;
            binds_in_block(body, rebinds);
            enter_copy_scope(c, rebinds);
            auto v = lower_block(body, c);
            c.pop_scope();
            return v ? std::move(*v) : MirOperand::unit();
        }
        case Expr::If: {
            const auto& f = e.as<IfExpr>();
            LocalId r = c.new_mut();
            BlockId join = c.new_block();
            lower_if(*f.cond, f.then, 0, f, r, join, c);
            c.set_current(join);
            return MirOperand::copy(r);
        }
        case Expr::For: lower_for(e.as<ForExpr>(), c); return MirOperand::unit();
        case Expr::While: {
            const auto& w = e.as<WhileExpr>();
            std::vector<std::string> binds;
            binds_in_expr(e, binds);
            c.enter_loop(std::move(binds));
            BlockId header = c.new_block(), body = c.new_block(), exit = c.new_block();
            c.terminate(MirTerminator::go_to(header));
            c.set_current(header);
            MirOperand cv = lower_expr(*w.cond, c);
            LocalId t = c.new_temp();
            c.emit(MirStatement::use(t, std::move(cv)));
            c.terminate(MirTerminator::branch(MirOperand::copy(t), body, exit));
            c.set_current(body);
            (void)lower_block(w.body, c);
            if (c.open()) c.terminate(MirTerminator::go_to(header));
            c.set_current(exit);
            c.leave_loop();
            return MirOperand::unit();
        }
        case Expr::Match: return lower_match(e.as<MatchExpr>(), c);
        case Expr::Call: return lower_call(e.as<CallExpr>(), c);
        case Expr::MethodCall: {
            const auto& m = e.as<MethodCallExpr>();
            std::vector<MirOperand> args;
            args.push_back(lower_expr(*m.receiver, c));
            for (const auto& a : m.args) args.push_back(lower_expr(a, c));
            std::string q = "value";
            if (const auto* id = m.receiver->get_if<IdentExpr>()) q = id->name;
            else if (const auto* p = m.receiver->get_if<PathExpr>()) q = join_path(p->segments);
            return call_named(c, q + "." + m.method, std::move(args));
        }
        case Expr::Path: return name_value(join_path(e.as<PathExpr>().segments), c);
        case Expr::Range: {
            const auto& r = e.as<RangeExpr>();
            MirOperand lo = lower_expr(*r.start, c);
            MirOperand hi = lower_expr(*r.end, c);
            return call_named(c, "__tovu_range", {std::move(lo), std::move(hi)});
        }
        case Expr::Ref: return lower_expr(*e.as<RefExpr>().inner, c);
        case Expr::Await: return lower_expr(*e.as<AwaitExpr>().inner, c);
        case Expr::BinOp: {
            const auto& b = e.as<BinOpExpr>();
            MirOperand l = lower_expr(*b.left, c);
            MirOperand r = lower_expr(*b.right, c);
            LocalId t = c.new_temp();
            c.emit(MirStatement::binary(t, map_op(b.op), std::move(l), std::move(r)));
            return MirOperand::copy(t);
        }
        case Expr::Array: {
            std::vector<MirOperand> elems;
            for (const auto& x : e.as<ArrayExpr>().elems) elems.push_back(lower_expr(x, c));
            LocalId t = c.new_temp();
            c.emit(MirStatement::aggregate(t, std::move(elems)));
            return MirOperand::copy(t);
        }
        case Expr::Index: {
            const auto& ix = e.as<IndexExpr>();
            MirOperand base = lower_expr(*ix.target, c);
            MirOperand index = lower_expr(*ix.index, c);
            LocalId t = c.new_temp();
            c.emit(MirStatement::index_get(t, std::move(base), std::move(index)));
            return MirOperand::copy(t);
        }
        case Expr::Closure: return make_closure(e.as<ClosureExpr>(), c);
        case Expr::Asm: {
            LocalId t = c.new_temp();
            c.emit(MirStatement::storage_live(t));
            c.emit(MirStatement::inline_asm(t, e.as<AsmExpr>().text));
            return MirOperand::copy(t);
        }
    }
    return MirOperand::unit();
}

std::optional<MirOperand> lower_block(const Block& b, Ctx& c) {
    std::optional<MirOperand> value;
    for (const Stmt& s : b) {
        switch (s.kind()) {
            case Stmt::Bind: {
                const auto& bs = std::get<BindStmt>(s.node);
                MirOperand v = lower_expr(bs.value, c);
                LocalId l = c.declare_binding(bs.name);
                c.emit(MirStatement::use(l, std::move(v)));
                value.reset();
                break;
            }
            case Stmt::Expr: value = lower_expr(std::get<ExprStmt>(s.node).expr, c); break;
            case Stmt::Return: {
                MirOperand v = lower_expr(std::get<ReturnStmt>(s.node).value, c);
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

Stmt call_stmt(const std::string& callee, std::vector<Expr> args) {
    CallExpr call;
    call.callee = Box<Expr>(Expr{IdentExpr{callee}});
    call.args = std::move(args);
    return Stmt{ExprStmt{Expr{std::move(call)}}};
}

}  // namespace

std::vector<std::string> free_variables(const Expr& body, const std::vector<std::string>& params) {
    return lang::free_names(body, params);
}

MirProgram lower_program(const Program& items, bool standalone, const std::vector<bool>* keep) {
    ProgramState prog;
    prog.standalone = standalone;
    const std::optional<std::string> entry = find_entry_point(items);
    for (const Item& it : items)
        if (const auto* b = std::get_if<BindItem>(&it.node); b && (!entry || b->name != *entry))
            prog.globals.insert(b->name);

    MirProgram out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto* fd = std::get_if<FnItem>(&items[i].node);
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
        out.functions.push_back(std::move(fn));
        for (auto& f : closures) out.functions.push_back(std::move(f));
    }

    Block entry_list;
    if (standalone && entry) {
        for (const Item& it : items)
            if (const auto* form = std::get_if<FormItem>(&it.node)) {
                std::vector<Expr> args{Expr{StrExpr{form->name}}};
                for (const auto& field : form->fields) args.push_back(Expr{StrExpr{field}});
                entry_list.push_back(call_stmt("__tovu_form_def", std::move(args)));
            }
        for (const Item& it : items)
            if (const auto* b = std::get_if<BindItem>(&it.node); b && prog.globals.count(b->name))
                entry_list.push_back(call_stmt("__tovu_global_set", {Expr{StrExpr{b->name}}, b->value}));
    }
    for (const Item& it : items) {
        const auto* b = std::get_if<BindItem>(&it.node);
        if (!b) continue;
        if (!entry || b->name == *entry || b->name == "__main__") entry_list.push_back(Stmt{BindStmt{b->name, b->value}});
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
    out.left_to_interpreter = std::move(prog.left_to_interpreter);
    return out;
}

MirProgram lower_and_optimize(const Program& items, std::uint8_t opt_level) {
    MirProgram program = lower_program(items, false);
    if (opt_level > 0) mir_pass_manager_run(mir_pass_manager_new(opt_level), program.functions);
    return program;
}

}  // namespace tovu::mir

namespace tovu::mir {

MirProgram lower_reached_and_optimize(const Program& items, std::uint8_t opt_level) {
    const std::vector<bool> keep = reached_items(items);
    MirProgram program = lower_program(items, false, &keep);
    mir_inline_known_calls(program.functions);
    if (opt_level > 0) mir_pass_manager_run(mir_pass_manager_new(opt_level), program.functions);
    return program;
}

}  // namespace tovu::mir
