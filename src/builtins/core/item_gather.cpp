#include "builtins/core/item_gather.h"

#include <cmath>

#include "lang/ast.h"
#include "runtime/closure_capture.h"
#include "runtime/ops.h"

namespace tovu::runtime {

bool ItemGather::may_gather(const lang::Expr& body) {
    switch (body.kind()) {
        case lang::Expr::Index:
        case lang::Expr::If:
        case lang::Expr::Ident:
        case lang::Expr::Number:
        case lang::Expr::Bool:
        case lang::Expr::Str:
        case lang::Expr::Unit: return true;
        default: return false;
    }
}

namespace {

const lang::Expr* sole_expr_of(const lang::Block& b) {
    if (b.size() != 1 || b[0].kind() != lang::Stmt::Expr) return nullptr;
    return &std::get<lang::ExprStmt>(b[0].node).expr;
}

}  // namespace

std::optional<ItemGather> ItemGather::of(std::string_view param, const lang::Expr& body,
                                         const PartTest::Captured& captured) {
    // `|k| if k == at { v } else { xs[k] }` (or `k != at` with the branches
    // the other way round), a list with one item put in place of another:
    // the item the else reads, and `v` (a literal or a captured name) at
    // the index equal to `at` as `==` compares them.
    if (const auto* pick = body.get_if<lang::IfExpr>()) {
        const auto* test = pick->cond->get_if<lang::BinOpExpr>();
        if (!test || (test->op != lang::BinaryOp::Eq && test->op != lang::BinaryOp::Ne) || !pick->elseifs.empty() ||
            !pick->else_body)
            return std::nullopt;
        const lang::Expr* then_e = sole_expr_of(pick->then);
        const lang::Expr* else_e = sole_expr_of(*pick->else_body);
        if (!then_e || !else_e) return std::nullopt;
        const auto is_param = [&](const lang::Expr& e) {
            const auto* id = e.get_if<lang::IdentExpr>();
            return id && id->name == param;
        };
        const lang::Expr* other = is_param(*test->left) ? test->right.get()
                                  : is_param(*test->right) ? test->left.get()
                                                           : nullptr;
        if (!other) return std::nullopt;
        if (test->op == lang::BinaryOp::Ne) std::swap(then_e, else_e);
        if (then_e->kind() == lang::Expr::Index || else_e->kind() != lang::Expr::Index) return std::nullopt;
        // The compared value and the one answered at its index are fixed:
        // each is a literal or a name the closure captured.
        std::optional<ItemGather> at = of(param, *other, captured);
        std::optional<ItemGather> chosen = of(param, *then_e, captured);
        std::optional<ItemGather> rest = of(param, *else_e, captured);
        if (!at || !at->same_ || !chosen || !chosen->same_ || !rest || rest->same_ || rest->choose_)
            return std::nullopt;
        ItemGather g = std::move(*rest);
        g.choose_ = true;
        g.when_ = std::move(at->list_);
        g.chosen_ = std::move(chosen->list_);
        return g;
    }
    // A body that answers the same whatever the item: a literal works out
    // to itself, a captured name to what the closure holds under it.
    std::optional<Value> same;
    switch (body.kind()) {
        case lang::Expr::Number: same = Value::number(body.known<lang::NumberExpr>().value); break;
        case lang::Expr::Bool: same = Value::boolean(body.known<lang::BoolExpr>().value); break;
        case lang::Expr::Unit: same = Value::unit(); break;
        case lang::Expr::Str: same = Value::str(body.known<lang::StrExpr>().value); break;
        case lang::Expr::Ident: {
            const std::string& name = body.known<lang::IdentExpr>().name;
            if (name == param) return std::nullopt;
            same = captured(name);
            if (!same) return std::nullopt;
            break;
        }
        default: break;
    }
    if (same) {
        ItemGather g;
        g.list_ = std::move(*same);
        g.same_ = true;
        return g;
    }
    const auto* ix = body.get_if<lang::IndexExpr>();
    if (!ix) return std::nullopt;
    const auto* list = ix->target->get_if<lang::IdentExpr>();
    if (!list || list->name == param) return std::nullopt;
    // The place is the parameter, or the parameter and a number added or
    // taken away (`|i| xs[i + 1]`, the list without its first items).
    double offset = 0;
    const lang::Expr* place = ix->index.get();
    if (const auto* sum = place->get_if<lang::BinOpExpr>()) {
        if (sum->op != lang::BinaryOp::Add && sum->op != lang::BinaryOp::Sub) return std::nullopt;
        const lang::Expr* other = sum->right.get();
        place = sum->left.get();
        if (sum->op == lang::BinaryOp::Add) {
            const auto* left = place->get_if<lang::IdentExpr>();
            if (!left || left->name != param) std::swap(place, other);
        }
        std::optional<double> k;
        if (const auto* n = other->get_if<lang::NumberExpr>()) k = n->value;
        else if (const auto* name = other->get_if<lang::IdentExpr>(); name && name->name != param) {
            const std::optional<Value> v = captured(name->name);
            if (v && v->is_number()) k = v->as_number();
        }
        if (!k) return std::nullopt;
        // i - k is i + (-k) to the bit, so one sum serves both.
        offset = sum->op == lang::BinaryOp::Sub ? -*k : *k;
    }
    const auto* at = place->get_if<lang::IdentExpr>();
    if (!at || at->name != param) return std::nullopt;
    std::optional<Value> xs = captured(list->name);
    if (!xs || !xs->is_list()) return std::nullopt;
    ItemGather g;
    g.list_ = std::move(*xs);
    g.offset_ = offset;
    return g;
}

std::optional<ItemGather> ItemGather::of(const Value& fn) {
    if (fn.kind() != Value::Fn) return std::nullopt;
    const FnValue& f = fn.as_fn();
    if (f.params.size() != 1 || !f.body || f.body->size() != 1 || !f.captures) return std::nullopt;
    const auto* stmt = std::get_if<lang::ExprStmt>(&f.body->front().node);
    // Asked at every call of list_map: any other body is turned down here.
    if (!stmt || !may_gather(stmt->expr)) return std::nullopt;
    return of(f.params[0], stmt->expr, [&f](std::string_view name) -> std::optional<Value> {
        const Value* v = closure_capture(f, name);
        if (!v || v->is_absent()) return std::nullopt;
        return *v;
    });
}

const Value* ItemGather::at(const Value& i) const {
    if (same_) return &list_;
    if (choose_ && values_equal(i, when_)) return &chosen_;
    if (!i.is_number()) return nullptr;
    const double k = i.as_number() + offset_;
    const auto& items = list_.as_list().items();
    if (!(k >= 0) || k >= static_cast<double>(items.size()) || std::floor(k) != k) return nullptr;
    return &items[static_cast<std::size_t>(k)];
}

}  // namespace tovu::runtime
