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

// The value of the side of the test that does not read the parameter: a
// literal, a captured name, or a field of a captured record. Nothing for
// anything else, or when finding it would need the general way (the
// name not among the captures, the record without the field).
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
    if (!eq || eq->op != lang::BinaryOp::Eq) return std::nullopt;
    // The part may stand on either side of `==`; the other side is worked
    // out once here (`==` of these values has no side effects either way).
    for (const bool left : {true, false}) {
        const lang::Expr& part = left ? *eq->left : *eq->right;
        const lang::Expr& other = left ? *eq->right : *eq->left;
        PartTest t;
        std::string_view receiver;
        if (!field_read(part, receiver, t.field_) && !index_read(part, receiver, t.index_)) continue;
        if (receiver != param) continue;
        auto v = side_value(other, param, captured);
        if (!v) return std::nullopt;
        t.value_ = std::move(*v);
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

// `==` of a part and the value, a text against a text compared here.
bool PartTest::same(const Value& part) const {
    if (part.is_str() && value_.is_str()) return text_equal(part.as_str(), value_.as_str());
    return values_equal(part, value_);
}

std::optional<bool> PartTest::test(const Value& item) const {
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
