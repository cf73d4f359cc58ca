/*
 * Infers types for a list of items by walking the syntax tree and unifying the types it meets.
 * Names live in a TypeEnv, whose scopes are undone from a log, while what is learned about type
 * variables goes into one substitution shared by the whole run. Inferred types may therefore still
 * contain variables that are already bound, and they have to go through apply_subst before their
 * structure is read. Bindings of values are generalized when stored, and identifiers are
 * instantiated when used. A conflict is recorded as a message and checking goes on, with Any
 * standing in where no type is known.
 */
#include "lang/typeck.h"

#include <algorithm>

#include "lang/ast.h"
#include "lang/builtin_names.h"

namespace tovu::lang {

namespace {

using K = Type::Kind;

// generalize depends on the sorted result for its binary search.
void sort_unique(std::vector<std::uint64_t>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Wraps a type with no quantified variables, so every use of the name shares the same variables
// and one use can fix the type for the others.
TypeScheme mono(Type t) { return TypeScheme{std::move(t), {}}; }

}  // namespace

// ---- environment ----

const TypeScheme* TypeEnv::find(const std::string& name) const {
    auto it = map_.find(name);
    return it == map_.end() ? nullptr : &it->second;
}

void TypeEnv::bind(const std::string& name, TypeScheme scheme) {
    auto it = map_.find(name);
    // Outside any scope nothing is logged, so top-level bindings are permanent. Inside one, the
    // old scheme must be saved before it is overwritten below.
    if (open_scopes_ > 0) {
        Undo undo{name, std::nullopt};
        if (it != map_.end()) undo.previous = it->second;
        undo_.push_back(std::move(undo));
    }
    if (it != map_.end()) {
        it->second = std::move(scheme);
    } else {
        map_.emplace(name, std::move(scheme));
    }
}

// The returned mark is the log length at opening; close undoes what was logged beyond it. Scopes
// must close in reverse order of opening, which the Scope objects ensure when used as locals.
std::size_t TypeEnv::open() {
    ++open_scopes_;
    return undo_.size();
}

void TypeEnv::close(std::size_t mark) {
    // Undoing newest first matters when one scope binds a name twice. If x was A and is bound to B
    // and then C, the log holds A and B; restoring B and then A leaves x as A.
    while (undo_.size() > mark) {
        Undo& u = undo_.back();
        if (u.previous) {
            map_.insert_or_assign(std::move(u.name), std::move(*u.previous));
        } else {
            map_.erase(u.name);
        }
        undo_.pop_back();
    }
    --open_scopes_;
}

// ---- checker ----

TypeEnv TypeChecker::prelude() {
    // These schemes use Var(0) without drawing on any checker's counter. Each use of a quantified
    // scheme gets fresh variables from instantiate, so entries sharing Var(0) do not affect each
    // other.
    const Type v0 = Type::var_(0);
    const std::vector<std::uint64_t> q0 = {0};
    TypeEnv env;
    env.bind("print", TypeScheme{Type::fn({v0}, Type::unit()), q0});
    env.bind("now", TypeScheme{Type::fn({}, Type::float_()), {}});
    env.bind("sleep", TypeScheme{Type::fn({Type::float_()}, Type::unit()), {}});
    env.bind("len", TypeScheme{Type::fn({v0}, Type::float_()), q0});
    // The repeated variable ties the element to the list. Pushing a Str onto a List(Float) first
    // binds the variable to Float and then reports "type mismatch: Float vs Str".
    env.bind("push", TypeScheme{Type::fn({Type::list(v0), v0}, Type::unit()), q0});
    env.bind("pop", TypeScheme{Type::fn({Type::list(v0)}, v0), q0});
    env.bind("type", TypeScheme{Type::fn({v0}, Type::str()), q0});
    env.bind("assert", TypeScheme{Type::fn({Type::bool_()}, Type::unit()), {}});
    // Any unifies with every argument type without binding a variable, so no quantifier is needed.
    env.bind("int", TypeScheme{Type::fn({Type::any()}, Type::float_()), {}});
    env.bind("str", TypeScheme{Type::fn({v0}, Type::str()), q0});
    env.bind("read_file", TypeScheme{Type::fn({Type::str()}, Type::str()), {}});
    env.bind("write_file", TypeScheme{Type::fn({Type::str(), Type::str()}, Type::unit()), {}});
    return env;
}

// errors_ is not cleared first, so a checker used for a second run would report the earlier
// messages as well.
std::optional<CompileError> TypeChecker::check_program(const std::vector<Item>& items) {
    check_items(items);
    if (errors_.empty()) return std::nullopt;
    std::string message;
    for (std::size_t i = 0; i < errors_.size(); ++i) {
        if (i) message += '\n';
        message += errors_[i];
    }
    return CompileError{CompileError::Kind::Type, std::move(message)};
}

TypeEnv TypeChecker::check_items(const std::vector<Item>& items) {
    TypeEnv env = prelude();
    // One pass in source order: an item sees the prelude and what earlier items bound, not what
    // later ones will bind.
    for (const Item& item : items) check_item(item, env);
    return env;
}

// ---- substitution ----

Type TypeChecker::fresh_var() { return Type::var_(next_var_++); }

Type TypeChecker::apply_subst(const Type& t) const {
    const Type* cur = &t;
    // Follows chains of bound variables: with 3 bound to Var(5) and 5 bound to Float, Var(3) gives
    // Float. The loop and the recursion below end only because bind_var refuses bindings that
    // would form a cycle.
    while (cur->kind == K::Var) {
        auto it = subst_.find(cur->var);
        if (it == subst_.end()) break;
        cur = &it->second;
    }
    if (cur->args.empty()) return *cur;
    Type out{cur->kind, {}, cur->var};
    out.args.reserve(cur->args.size());
    for (const Type& c : cur->args) out.args.push_back(apply_subst(c));
    return out;
}

// Appends variables as met, duplicates included; callers sort and deduplicate afterwards.
void TypeChecker::free_vars_into(const Type& t, std::vector<std::uint64_t>& out) const {
    if (t.kind == K::Var) {
        auto it = subst_.find(t.var);
        if (it == subst_.end()) {
            out.push_back(t.var);
        } else {
            free_vars_into(it->second, out);
        }
        return;
    }
    for (const Type& c : t.args) free_vars_into(c, out);
}

std::vector<std::uint64_t> TypeChecker::free_type_vars(const Type& t) const {
    std::vector<std::uint64_t> out;
    free_vars_into(t, out);
    sort_unique(out);
    return out;
}

void TypeChecker::bind_var(std::uint64_t n, Type t) {
    // occurs_check returns true when n is absent from t. It does not consult the substitution, so
    // t must already be fully substituted, as unify ensures; otherwise a cycle through a bound
    // variable would be missed.
    if (!occurs_check(n, t)) {
        error("recursive type");
        return;
    }
    // emplace would keep an existing entry, but n is unbound here because apply_subst stops only
    // at unbound variables.
    subst_.emplace(n, std::move(t));
}

void TypeChecker::unify(const Type& a, const Type& b) {
    Type ta = apply_subst(a);
    Type tb = apply_subst(b);
    // Must come before the variable cases: a variable unified with itself would otherwise fail the
    // occurs check and be reported as recursive.
    if (ta == tb) return;
    // Tested before the variable cases, so a variable that meets Any stays unbound and can still
    // take a concrete type later.
    if (ta.kind == K::Any || tb.kind == K::Any) return;
    if (ta.kind == K::Var) return bind_var(ta.var, std::move(tb));
    if (tb.kind == K::Var) return bind_var(tb.var, std::move(ta));
    if (ta.kind == tb.kind) {
        switch (tb.kind) {
            case K::List:
                unify(ta.element(), tb.element());
                return;
            case K::Tuple:
                if (ta.args.size() != tb.args.size()) {
                    error("tuple length mismatch: " + std::to_string(ta.args.size()) + " vs " +
                          std::to_string(tb.args.size()));
                    return;
                }
                // Each recursive call substitutes again, so bindings made by one element are seen
                // by the next. A mismatch in one element does not stop the others from being
                // unified.
                for (std::size_t i = 0; i < ta.args.size(); ++i) unify(ta.args[i], tb.args[i]);
                return;
            case K::Fn:
                if (ta.param_count() != tb.param_count()) {
                    error("function parameter count mismatch: " + std::to_string(ta.param_count()) +
                          " vs " + std::to_string(tb.param_count()));
                    return;
                }
                // Parameters left to right, then the results.
                for (std::size_t i = 0; i < ta.args.size(); ++i) unify(ta.args[i], tb.args[i]);
                return;
            default:
                break;  // equal base types were caught above
        }
    }
    error("type mismatch: " + debug_text(ta) + " vs " + debug_text(tb));
}

// ---- schemes ----

TypeScheme TypeChecker::generalize(const Type& t, const TypeEnv& env) const {
    // Variables still reachable from the environment belong to an enclosing construct and must
    // stay shared. If a parameter p has type Var(5), a value of type Fn([Var(6)], Var(5)) gets
    // only 6 quantified. Callers generalize before binding the new name, since its own variables
    // would otherwise count as part of the environment.
    Type applied = apply_subst(t);
    // A number quantified in some entry still counts as free here: only the
    // entry's type is looked at, not its quantifier list.
    std::vector<std::uint64_t> env_vars;
    for (const auto& [name, scheme] : env.entries()) free_vars_into(scheme.ty, env_vars);
    sort_unique(env_vars);
    std::vector<std::uint64_t> vars;
    for (std::uint64_t v : free_type_vars(applied)) {
        if (!std::binary_search(env_vars.begin(), env_vars.end(), v)) vars.push_back(v);
    }
    return TypeScheme{std::move(applied), std::move(vars)};
}

Type TypeChecker::instantiate(const TypeScheme& scheme) {
    if (scheme.vars.empty()) return apply_subst(scheme.ty);
    std::unordered_map<std::uint64_t, std::uint64_t> fresh;
    // One map for the whole scheme keeps repeated variables equal. With next_var_ at 7,
    // Fn([List(Var(0)), Var(0)], Unit) becomes Fn([List(Var(7)), Var(7)], Unit).
    for (std::uint64_t v : scheme.vars) fresh.emplace(v, next_var_++);
    // Rename before substituting: a quantified number can coincide with a
    // variable that has since been bound (the built-in schemes quantify
    // Var(0), which is also the first fresh variable of a run), and that
    // binding must not leak into the scheme.
    return apply_subst(rename_type_vars(scheme.ty, fresh));
}

// ---- statements and items ----

std::optional<Type> TypeChecker::check_stmt_typed(const Stmt& stmt, TypeEnv& env) {
    switch (stmt.kind()) {
        case Stmt::Bind: {
            const auto& b = std::get<BindStmt>(stmt.node);
            // The value is inferred before the name is bound, so a mention of the same name inside
            // it refers to an earlier binding.
            Type t = infer_expr(b.value, env);
            env.bind(b.name, generalize(t, env));
            return std::nullopt;
        }
        case Stmt::Expr:
            return infer_expr(std::get<ExprStmt>(stmt.node).expr, env);
        case Stmt::Return:
            // Not compared with anything: functions have no declared result.
            return infer_expr(std::get<ReturnStmt>(stmt.node).value, env);
    }
    return std::nullopt;
}

void TypeChecker::check_stmt(const Stmt& stmt, TypeEnv& env) { check_stmt_typed(stmt, env); }

void TypeChecker::check_item(const Item& item, TypeEnv& env) {
    switch (item.kind()) {
        case Item::Bind: {
            const auto& b = std::get<BindItem>(item.node);
            Type t = infer_expr(b.value, env);
            env.bind(b.name, generalize(t, env));
            return;
        }
        case Item::Fn: {
            const auto& f = std::get<FnItem>(item.node);
            std::vector<Type> params;
            params.reserve(f.params.size());
            Type result = Type::unit();
            {
                // The inner block ends this scope before the function's name is bound. Bound
                // inside it, the name would be undone together with the parameters.
                TypeEnv::Scope scope(env);
                for (const std::string& p : f.params) {
                    params.push_back(fresh_var());
                    env.bind(p, mono(params.back()));
                }
                for (const Stmt& s : f.body) {
                    std::optional<Type> t = check_stmt_typed(s, env);
                    // The last statement decides the result, and a binding there gives Unit.
                    // infer_block differs: it skips bindings and keeps the type of the last
                    // statement that had one.
                    result = t ? std::move(*t) : Type::unit();
                }
            }
            // The name is bound only after the body: a function cannot see
            // itself, and it is never generalised.
            env.bind(f.name, mono(Type::fn(std::move(params), std::move(result))));
            return;
        }
        case Item::Mod: {
            // Everything the module binds stays visible afterwards under its
            // plain name (the module name itself binds nothing), so its items
            // are checked right in the enclosing environment.
            for (const Item& i : std::get<ModItem>(item.node).items) check_item(i, env);
            return;
        }
        case Item::Type:
        case Item::Form:
        case Item::Choose:
        case Item::Use:
            return;
    }
}

// The scope is undone on return, but variables bound while checking the body stay in the
// substitution, which is how a block can fix the type of an outer name.
Type TypeChecker::infer_block(const std::vector<Stmt>& stmts, TypeEnv& env) {
    TypeEnv::Scope scope(env);
    Type last = Type::unit();
    for (const Stmt& s : stmts) {
        std::optional<Type> t = check_stmt_typed(s, env);
        if (t) last = std::move(*t);
    }
    return last;
}

// ---- expressions ----

// Each form has a function of its own so that the recursion through nested
// expressions keeps small stack frames.
Type TypeChecker::infer_expr(const Expr& expr, TypeEnv& env) {
    switch (expr.kind()) {
        case Expr::Str: return Type::str();
        case Expr::Number: return Type::float_();
        case Expr::Bool: return Type::bool_();
        case Expr::Unit:
        case Expr::Asm: return Type::unit();
        case Expr::Ident: return infer_ident(expr.as<IdentExpr>(), env);
        case Expr::Path: return infer_path(expr.as<PathExpr>(), env);
        case Expr::Do: return infer_block(expr.as<DoExpr>().body, env);
        case Expr::If: return infer_if(expr.as<IfExpr>(), env);
        case Expr::For: return infer_for(expr.as<ForExpr>(), env);
        case Expr::While: return infer_while(expr.as<WhileExpr>(), env);
        case Expr::Match: return infer_match(expr.as<MatchExpr>(), env);
        case Expr::Call: return infer_call(expr.as<CallExpr>(), env);
        case Expr::MethodCall: return infer_method_call(expr.as<MethodCallExpr>(), env);
        case Expr::Range: return infer_range(expr.as<RangeExpr>(), env);
        // A reference has the type of what it refers to; there is no separate reference type.
        case Expr::Ref: return infer_expr(*expr.as<RefExpr>().inner, env);
        case Expr::Await: return fresh_var();  // the awaited expression is not examined
        case Expr::BinOp: return infer_binop(expr.as<BinOpExpr>(), env);
        case Expr::Array: return infer_array(expr.as<ArrayExpr>(), env);
        case Expr::Index: return infer_index(expr.as<IndexExpr>(), env);
        case Expr::Closure: return infer_closure(expr.as<ClosureExpr>(), env);
    }
    return Type::any();
}

Type TypeChecker::infer_ident(const IdentExpr& e, const TypeEnv& env) {
    // Instantiating at each use lets a generalized name be used at several types: print can take a
    // Float in one call and a Str in the next.
    if (const TypeScheme* s = env.find(e.name)) return instantiate(*s);
    // After the message, Any keeps the same unknown name from causing further mismatches. A
    // built-in name without a scheme also gets Any, but no message.
    if (!is_builtin_name(e.name)) error("undefined name `" + e.name + "`");
    return Type::any();
}

Type TypeChecker::infer_path(const PathExpr& e, const TypeEnv& env) {
    // Looked up by its full text and used as it stands, not instantiated.
    const TypeScheme* s = env.find(join_path(e.segments));
    return s ? apply_subst(s->ty) : Type::any();
}

// The then-block's type is the reference that every other branch is unified with. The returned
// type may be a variable that a later branch has bound; apply_subst resolves it when it is next
// used.
Type TypeChecker::infer_if(const IfExpr& e, TypeEnv& env) {
    unify(infer_expr(*e.cond, env), Type::bool_());
    Type t = infer_block(e.then, env);
    for (const auto& [cond, body] : e.elseifs) {
        unify(infer_expr(cond, env), Type::bool_());
        unify(t, infer_block(body, env));
    }
    if (e.else_body) {
        unify(t, infer_block(*e.else_body, env));
        return t;
    }
    // Without an else the value may be absent, so the branches must be Unit: a then-block ending
    // in a number reports "type mismatch: Float vs Unit".
    unify(t, Type::unit());
    return Type::unit();
}

Type TypeChecker::infer_for(const ForExpr& e, TypeEnv& env) {
    // Inferred before the scope opens, so the loop variable is not visible in the iterated
    // expression.
    Type ti = infer_expr(*e.iter, env);
    Type a = fresh_var();
    // Iterating a range, typed List(Float), binds a to Float. If the iterated type is Any, a stays
    // unbound and the body may fix it.
    unify(ti, Type::list(a));
    TypeEnv::Scope scope(env);
    env.bind(e.var, mono(std::move(a)));
    for (const Stmt& s : e.body) check_stmt(s, env);
    return Type::unit();
}

Type TypeChecker::infer_while(const WhileExpr& e, TypeEnv& env) {
    unify(infer_expr(*e.cond, env), Type::bool_());
    TypeEnv::Scope scope(env);
    for (const Stmt& s : e.body) check_stmt(s, env);
    return Type::unit();
}

Type TypeChecker::infer_match(const MatchExpr& e, TypeEnv& env) {
    // Patterns are not compared with the scrutinee; an identifier pattern
    // gives its arm the scrutinee's type.
    Type ts = infer_expr(*e.scrutinee, env);
    // The first arm with a known type binds r and later arms are compared with it. With no arms
    // the result is an unbound variable.
    Type r = fresh_var();
    for (const MatchArm& arm : e.arms) {
        Type body;
        if (const auto* p = std::get_if<IdentPat>(&arm.pattern.node)) {
            // The scope covers one arm, so the name is gone before the next arm is checked.
            TypeEnv::Scope scope(env);
            env.bind(p->name, mono(ts));
            body = infer_expr(arm.body, env);
        } else {
            body = infer_expr(arm.body, env);
        }
        unify(r, body);
    }
    return r;
}

Type TypeChecker::infer_call(const CallExpr& e, TypeEnv& env) {
    Type tc = infer_expr(*e.callee, env);
    std::vector<Type> args;
    args.reserve(e.args.size());
    for (const Expr& a : e.args) args.push_back(infer_expr(a, env));
    Type r = fresh_var();
    // Builds the function type the call expects and lets unify compare it. For len(5),
    // Fn([Var(7)], Float) meets Fn([Float], Var(8)), which binds 7 and 8 to Float. A callee that
    // is still a variable becomes this function type; on a wrong argument count r stays unbound.
    unify(tc, Type::fn(std::move(args), r));
    return r;
}

// The receiver and arguments are inferred for the messages and variable bindings this yields.
// Their types are dropped, and the result is Float whatever the method.
Type TypeChecker::infer_method_call(const MethodCallExpr& e, TypeEnv& env) {
    infer_expr(*e.receiver, env);
    for (const Expr& a : e.args) infer_expr(a, env);
    return Type::float_();
}

Type TypeChecker::infer_range(const RangeExpr& e, TypeEnv& env) {
    Type ta = infer_expr(*e.start, env);
    Type tb = infer_expr(*e.end, env);
    // The ends are compared with each other only; the result does not depend on their type.
    unify(ta, tb);
    return Type::list(Type::float_());
}

Type TypeChecker::infer_binop(const BinOpExpr& e, TypeEnv& env) {
    Type tl = infer_expr(*e.left, env);
    Type tr = infer_expr(*e.right, env);
    switch (e.op) {
        case BinaryOp::Add:
        case BinaryOp::Sub:
        case BinaryOp::Mul:
        case BinaryOp::Div:
        case BinaryOp::Rem:
            // Any type is accepted as long as both sides agree, so Str + Str gives Str. In p + 1
            // with p of type Var(3), 3 is bound to Float and the returned Var(3) then resolves to
            // Float.
            unify(tl, tr);
            return tl;
        case BinaryOp::Eq:
        case BinaryOp::Ne:
        case BinaryOp::Lt:
        case BinaryOp::Gt:
        case BinaryOp::Le:
        case BinaryOp::Ge:
            unify(tl, tr);
            return Type::bool_();
        case BinaryOp::And:
        case BinaryOp::Or:
            unify(tl, Type::bool_());
            unify(tr, Type::bool_());
            return Type::bool_();
    }
    return Type::any();
}

Type TypeChecker::infer_array(const ArrayExpr& e, TypeEnv& env) {
    // The element type is left open for later use to decide.
    if (e.elems.empty()) return Type::list(fresh_var());
    Type t0 = infer_expr(e.elems.front(), env);
    // Every element is compared with the first, so a Str after a number reports "type mismatch:
    // Float vs Str" and the array stays List(Float).
    for (std::size_t i = 1; i < e.elems.size(); ++i) unify(t0, infer_expr(e.elems[i], env));
    return Type::list(std::move(t0));
}

Type TypeChecker::infer_index(const IndexExpr& e, TypeEnv& env) {
    Type ta = infer_expr(*e.target, env);
    Type ti = infer_expr(*e.index, env);
    // Number literals are Float, so indices are too.
    unify(ti, Type::float_());
    Type v = fresh_var();
    unify(ta, Type::list(v));
    return v;
}

Type TypeChecker::infer_closure(const ClosureExpr& e, TypeEnv& env) {
    // Lasts until the function returns, so the parameters are undone after the closure's type is
    // built. They are bound without quantifiers, so all uses of one in the body must agree.
    TypeEnv::Scope scope(env);
    std::vector<Type> params;
    params.reserve(e.params.size());
    for (const std::string& p : e.params) {
        params.push_back(fresh_var());
        env.bind(p, mono(params.back()));
    }
    Type body = infer_expr(*e.body, env);
    return Type::fn(std::move(params), std::move(body));
}

// ---- one-call entry ----

const TypeScheme* TypeCheckReport::find(const std::string& name) const {
    // The binary search needs bindings sorted by name, as type_check leaves them.
    auto it = std::lower_bound(bindings.begin(), bindings.end(), name,
                               [](const auto& entry, const std::string& n) { return entry.first < n; });
    return it != bindings.end() && it->first == name ? &it->second : nullptr;
}

TypeCheckReport type_check(const std::vector<Item>& items) {
    TypeChecker checker;
    TypeEnv env = checker.check_items(items);
    TypeCheckReport report;
    report.errors = checker.errors();
    report.bindings.reserve(env.size());
    for (const auto& [name, scheme] : env.entries()) {
        // Substituting only after the whole run picks up what later items fixed: a function stored
        // as Fn([Var(4)], Unit) and then called with a number is listed as Fn([Float], Unit).
        report.bindings.emplace_back(name, TypeScheme{checker.apply_subst(scheme.ty), scheme.vars});
    }
    // The map has no defined order; sorting makes the report repeatable and serves find.
    std::sort(report.bindings.begin(), report.bindings.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return report;
}

}  // namespace tovu::lang
