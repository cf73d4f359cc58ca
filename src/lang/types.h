// The static types of the type checker and their schemes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tovu::lang {

// A type tree. Children live in `args`: the element of a List, the elements
// of a Tuple, or the parameters of a Fn followed by its result. Copies are
// deep; equality is structural.
struct Type {
    enum class Kind : std::uint8_t { Int, Float, Bool, Str, Unit, List, Tuple, Fn, Var, Any };

    Kind kind = Kind::Unit;
    std::vector<Type> args;
    std::uint64_t var = 0;  // the variable number of a Var; 0 otherwise

    static Type int_() { return Type{Kind::Int, {}, 0}; }
    static Type float_() { return Type{Kind::Float, {}, 0}; }
    static Type bool_() { return Type{Kind::Bool, {}, 0}; }
    static Type str() { return Type{Kind::Str, {}, 0}; }
    static Type unit() { return Type{Kind::Unit, {}, 0}; }
    static Type any() { return Type{Kind::Any, {}, 0}; }
    static Type var_(std::uint64_t n) { return Type{Kind::Var, {}, n}; }
    static Type list(Type element);
    static Type tuple(std::vector<Type> elements);
    static Type fn(std::vector<Type> params, Type result);

    bool is(Kind k) const { return kind == k; }
    // Fn only: the number of parameters, a parameter, the result.
    std::size_t param_count() const { return args.size() - 1; }
    const Type& param(std::size_t i) const { return args[i]; }
    const Type& result() const { return args.back(); }
    // List only.
    const Type& element() const { return args.front(); }

    bool operator==(const Type& o) const;
    bool operator!=(const Type& o) const { return !(*this == o); }
};

// The form in which types appear in messages: `Fn([Float, Str], Unit)`,
// `List(Var(3))`, `Tuple([Bool])`.
std::string debug_text(const Type& t);

// A type with quantified variables; `vars` is ascending and duplicate-free
// when made by generalisation. Empty `vars` means monomorphic.
struct TypeScheme {
    Type ty;
    std::vector<std::uint64_t> vars;

    bool operator==(const TypeScheme& o) const { return ty == o.ty && vars == o.vars; }
};

// True when Var(n) occurs nowhere in t (t is read as it stands, without any
// substitution).
bool occurs_check(std::uint64_t n, const Type& t);

// A copy of t with every Var(n) whose n is a key of `map` renamed to
// Var(map[n]).
Type rename_type_vars(const Type& t, const std::unordered_map<std::uint64_t, std::uint64_t>& map);

}  // namespace tovu::lang
