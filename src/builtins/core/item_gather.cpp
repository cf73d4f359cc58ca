#include "builtins/core/item_gather.h"

#include <cmath>

#include "lang/ast.h"
#include "runtime/closure_capture.h"

namespace tovu::runtime {

bool ItemGather::may_gather(const lang::Expr& body) {
    switch (body.kind()) {
        case lang::Expr::Index:
        case lang::Expr::Ident:
        case lang::Expr::Number:
        case lang::Expr::Bool:
        case lang::Expr::Str:
        case lang::Expr::Unit: return true;
        default: return false;
    }
}

std::optional<ItemGather> ItemGather::of(std::string_view param, const lang::Expr& body,
                                         const PartTest::Captured& captured) {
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
    if (!i.is_number()) return nullptr;
    const double k = i.as_number() + offset_;
    const auto& items = list_.as_list().items();
    if (!(k >= 0) || k >= static_cast<double>(items.size()) || std::floor(k) != k) return nullptr;
    return &items[static_cast<std::size_t>(k)];
}

}  // namespace tovu::runtime
