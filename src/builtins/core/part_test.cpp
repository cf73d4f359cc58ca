#include "builtins/core/part_test.h"

#include <cmath>
#include <memory>

#include "lang/ast.h"
#include "runtime/closure_capture.h"
#include "runtime/ops.h"
#include "runtime/text_equal.h"

namespace tovu::runtime {

namespace {

// `x.name` with no arguments: the receiver's name and the field's.
bool field_read(const lang::Expr& e, std::string_view& receiver, std::string_view& field) {
    const auto* m = e.get_if<lang::MethodCallExpr>();
    if (!m || !m->args.empty()) return false;
    const auto* id = m->receiver->get_if<lang::IdentExpr>();
    if (!id) return false;
    receiver = id->name;
    field = m->method;
    return true;
}

// `x[k]` of a whole number k written as such.
bool index_read(const lang::Expr& e, std::string_view& receiver, std::uint64_t& index) {
    const auto* ix = e.get_if<lang::IndexExpr>();
    if (!ix) return false;
    const auto* id = ix->target->get_if<lang::IdentExpr>();
    const auto* k = ix->index->get_if<lang::NumberExpr>();
    if (!id || !k || !(k->value >= 0) || k->value > 1e9 || std::floor(k->value) != k->value) return false;
    receiver = id->name;
    index = static_cast<std::uint64_t>(k->value);
    return true;
}

std::optional<Value> side_value(const lang::Expr& e, std::string_view param, const PartTest::Captured& captured);

// `xs[i]` of a captured list at a whole number within it, the number
// written or captured: the item. Nothing for anything else (a text's
// character, an index past the end), which the general read answers.
std::optional<Value> item_value(const lang::IndexExpr& ix, std::string_view param, const PartTest::Captured& captured) {
    const auto* id = ix.target->get_if<lang::IdentExpr>();
    if (!id || id->name == param) return std::nullopt;
    const std::optional<Value> at = side_value(*ix.index, param, captured);
    if (!at || !at->is_number()) return std::nullopt;
    const double k = at->as_number();
    if (!(k >= 0) || k > 1e15 || std::floor(k) != k) return std::nullopt;
    const std::optional<Value> xs = captured(id->name);
    if (!xs || xs->kind() != Value::List) return std::nullopt;
    const auto& items = xs->as_list().items();
    if (k >= static_cast<double>(items.size())) return std::nullopt;
    return items[static_cast<std::size_t>(k)];
}

// The value of the side of the test that does not read the parameter: a
// literal, a captured name, a field of a captured record or an item of a
// captured list. Nothing for anything else, or when finding it would need
// the general way (the name not among the captures, the record without
// the field).
std::optional<Value> side_value(const lang::Expr& e, std::string_view param, const PartTest::Captured& captured) {
    switch (e.kind()) {
        case lang::Expr::Str: return Value::str(e.known<lang::StrExpr>().value);
        case lang::Expr::Number: return Value::number(e.known<lang::NumberExpr>().value);
        case lang::Expr::Bool: return Value::boolean(e.known<lang::BoolExpr>().value);
        case lang::Expr::Ident: {
            const std::string& name = e.known<lang::IdentExpr>().name;
            if (name == param) return std::nullopt;
            return captured(name);
        }
        case lang::Expr::Index: return item_value(e.known<lang::IndexExpr>(), param, captured);
        default: break;
    }
    std::string_view receiver, field;
    if (!field_read(e, receiver, field) || receiver == param) return std::nullopt;
    const std::optional<Value> r = captured(receiver);
    if (!r || r->kind() != Value::Struct) return std::nullopt;
    const Value* v = r->as_struct().find(field);
    if (!v) return std::nullopt;
    return *v;
}

}  // namespace

std::optional<PartTest> PartTest::of(std::string_view param, const lang::Expr& body, const Captured& captured) {
    const auto* eq = body.get_if<lang::BinOpExpr>();
    if (!eq || (eq->op != lang::BinaryOp::Eq && eq->op != lang::BinaryOp::Ne)) return std::nullopt;
    // The part may stand on either side of `==` or `!=`; the other side is
    // worked out once here (comparing these values has no side effects).
    for (const bool left : {true, false}) {
        const lang::Expr& part = left ? *eq->left : *eq->right;
        const lang::Expr& other = left ? *eq->right : *eq->left;
        PartTest t;
        std::string_view receiver;
        if (const auto* id = part.get_if<lang::IdentExpr>()) {
            receiver = id->name;
            t.whole_ = true;
        } else if (!field_read(part, receiver, t.field_) && !index_read(part, receiver, t.index_)) {
            continue;
        }
        if (receiver != param) continue;
        auto v = side_value(other, param, captured);
        if (!v) return std::nullopt;
        t.value_ = std::move(*v);
        t.differ_ = eq->op == lang::BinaryOp::Ne;
        return t;
    }
    return std::nullopt;
}

std::optional<PartTest> PartTest::of(const Value& fn) {
    if (fn.kind() != Value::Fn) return std::nullopt;
    const FnValue& f = fn.as_fn();
    if (f.params.size() != 1 || !f.body || f.body->size() != 1 || !f.captures) return std::nullopt;
    const auto* stmt = std::get_if<lang::ExprStmt>(&f.body->front().node);
    if (!stmt) return std::nullopt;
    return of(f.params[0], stmt->expr, [&f](std::string_view name) -> std::optional<Value> {
        const Value* v = closure_capture(f, name);
        if (!v || v->is_absent()) return std::nullopt;
        return *v;
    });
}

// `==` (or `!=`) of a part and the value, a text against a text compared
// here.
bool PartTest::same(const Value& part) const {
    const bool equal = part.is_str() && value_.is_str() ? text_equal(part.as_str(), value_.as_str())
                                                        : values_equal(part, value_);
    return equal != differ_;
}

std::optional<bool> PartTest::test(const Value& item) const {
    if (whole_) return same(item);
    if (!field_.empty()) {
        if (item.kind() != Value::Struct) return std::nullopt;
        const StructValue& r = item.as_struct();
        if (r.names != names_) {
            const Value* v = r.find(field_);
            if (!v) return std::nullopt;
            names_ = r.names;
            at_ = static_cast<std::size_t>(v - r.values());
        }
        return same(r.value(at_));
    }
    if (item.kind() != Value::List) return std::nullopt;
    const auto& items = item.as_list().items();
    if (index_ >= items.size()) return std::nullopt;
    return same(items[static_cast<std::size_t>(index_)]);
}

}  // namespace tovu::runtime
