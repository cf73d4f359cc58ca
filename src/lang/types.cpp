/*
 * Builds, compares, prints and rewrites the type trees used by inference. Children sit in args,
 * with a function's result after its parameters, and the code here relies on that layout. Nothing
 * here knows the checker's substitution: variables are plain numbers, so callers substitute first
 * where bindings matter.
 */
#include "lang/types.h"

#include <utility>

namespace tovu::lang {

Type Type::list(Type element) {
    Type t{Kind::List, {}, 0};
    t.args.push_back(std::move(element));
    return t;
}

Type Type::tuple(std::vector<Type> elements) { return Type{Kind::Tuple, std::move(elements), 0}; }

Type Type::fn(std::vector<Type> params, Type result) {
    Type t{Kind::Fn, std::move(params), 0};
    t.args.push_back(std::move(result));
    return t;
}

// Purely structural: Var(3) differs from Float even if a checker has bound 3 to Float.
bool Type::operator==(const Type& o) const {
    return kind == o.kind && var == o.var && args == o.args;
}

namespace {

// Declared ahead because the two printers call each other.
void append_list(std::string& out, const Type* first, const Type* last);

void append_type(std::string& out, const Type& t) {
    switch (t.kind) {
        case Type::Kind::Int: out += "Int"; return;
        case Type::Kind::Float: out += "Float"; return;
        case Type::Kind::Bool: out += "Bool"; return;
        case Type::Kind::Str: out += "Str"; return;
        case Type::Kind::Unit: out += "Unit"; return;
        case Type::Kind::Any: out += "Any"; return;
        case Type::Kind::Var:
            out += "Var(";
            out += std::to_string(t.var);
            out += ')';
            return;
        case Type::Kind::List:
            out += "List(";
            append_type(out, t.element());
            out += ')';
            return;
        case Type::Kind::Tuple:
            out += "Tuple(";
            append_list(out, t.args.data(), t.args.data() + t.args.size());
            out += ')';
            return;
        case Type::Kind::Fn:
            out += "Fn(";
            // The range stops before the result, which is printed after the brackets: Fn([Float,
            // Str], Bool), or Fn([], Unit) without parameters.
            append_list(out, t.args.data(), t.args.data() + t.param_count());
            out += ", ";
            append_type(out, t.result());
            out += ')';
            return;
    }
}

void append_list(std::string& out, const Type* first, const Type* last) {
    out += '[';
    for (const Type* p = first; p != last; ++p) {
        if (p != first) out += ", ";
        append_type(out, *p);
    }
    out += ']';
}

}  // namespace

std::string debug_text(const Type& t) {
    std::string out;
    append_type(out, t);
    return out;
}

// True means that n does not occur, so binding it to t is allowed. For n = 3, List(Var(3)) gives
// false and List(Var(4)) gives true.
bool occurs_check(std::uint64_t n, const Type& t) {
    if (t.kind == Type::Kind::Var) return t.var != n;
    for (const Type& c : t.args) {
        if (!occurs_check(n, c)) return false;
    }
    return true;
}

// Each variable is renamed at most once: with 0 to 1 and 1 to 2 in the map, Var(0) becomes Var(1),
// not Var(2). Numbers missing from the map are kept.
Type rename_type_vars(const Type& t, const std::unordered_map<std::uint64_t, std::uint64_t>& map) {
    if (t.kind == Type::Kind::Var) {
        auto it = map.find(t.var);
        return it == map.end() ? t : Type::var_(it->second);
    }
    Type out{t.kind, {}, t.var};
    out.args.reserve(t.args.size());
    for (const Type& c : t.args) out.args.push_back(rename_type_vars(c, map));
    return out;
}

}  // namespace tovu::lang
