// Hindley-Milner style type inference over the syntax tree. Nothing in the
// compile roads runs it; it serves tests and tools that want static types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lang/compile_error.h"
#include "lang/types.h"

namespace tovu::lang {

struct Expr;
struct Stmt;
struct Item;
struct IdentExpr;
struct PathExpr;
struct IfExpr;
struct ForExpr;
struct WhileExpr;
struct MatchExpr;
struct CallExpr;
struct MethodCallExpr;
struct RangeExpr;
struct BinOpExpr;
struct ArrayExpr;
struct IndexExpr;
struct ClosureExpr;

// Names in scope. A nested scope sees everything around it, and whatever it
// binds (new names or shadowing ones) is undone when it closes: the effect
// of checking it in a private copy, without copying.
class TypeEnv {
public:
    using Map = std::unordered_map<std::string, TypeScheme>;

    const TypeScheme* find(const std::string& name) const;
    // Binds name, replacing a binding of the same name.
    void bind(const std::string& name, TypeScheme scheme);
    std::size_t size() const { return map_.size(); }
    // Every visible binding, one per name.
    const Map& entries() const { return map_; }
    bool operator==(const TypeEnv& o) const { return map_ == o.map_; }

    // Opens a scope for its lifetime.
    class Scope {
    public:
        explicit Scope(TypeEnv& env) : env_(env), mark_(env.open()) {}
        ~Scope() { env_.close(mark_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        TypeEnv& env_;
        std::size_t mark_;
    };

private:
    struct Undo {
        std::string name;
        std::optional<TypeScheme> previous;
    };
    std::size_t open();
    void close(std::size_t mark);

    Map map_;
    std::vector<Undo> undo_;
    int open_scopes_ = 0;
};

// The state of one checking run. Problems are collected, never thrown:
// checking goes on with `Any` or the partly unified types, and `errors()`
// lists every message in the order it was found.
class TypeChecker {
public:
    TypeChecker() = default;

    // Checks the items in order, starting from the prelude. Returns nothing
    // on success, else a Type error whose message is every message joined
    // with "\n".
    std::optional<CompileError> check_program(const std::vector<Item>& items);
    // As check_program, but hands back the final top-level environment.
    TypeEnv check_items(const std::vector<Item>& items);

    // The twelve built-in schemes the program starts from.
    static TypeEnv prelude();

    // These two bind into env.
    void check_item(const Item& item, TypeEnv& env);
    void check_stmt(const Stmt& stmt, TypeEnv& env);
    // These two leave env as they found it: their bindings live in scopes.
    Type infer_expr(const Expr& expr, TypeEnv& env);
    Type infer_block(const std::vector<Stmt>& stmts, TypeEnv& env);

    // Makes a and b equal by extending the substitution, or records why they
    // cannot be; messages name a first, then b.
    void unify(const Type& a, const Type& b);
    // t with every bound variable replaced by its binding, recursively.
    Type apply_subst(const Type& t) const;
    // The unbound variables of t, looking through the substitution;
    // ascending, no duplicates.
    std::vector<std::uint64_t> free_type_vars(const Type& t) const;
    TypeScheme generalize(const Type& t, const TypeEnv& env) const;
    // A use of a name: the scheme's quantified variables become fresh ones.
    Type instantiate(const TypeScheme& scheme);
    Type fresh_var();

    const std::vector<std::string>& errors() const { return errors_; }
    std::uint64_t next_var() const { return next_var_; }
    const std::unordered_map<std::uint64_t, Type>& substitution() const { return subst_; }

private:
    // Checks one statement in env; gives the type of an expression or return
    // statement, nothing for a binding.
    std::optional<Type> check_stmt_typed(const Stmt& stmt, TypeEnv& env);
    Type infer_ident(const IdentExpr& e, const TypeEnv& env);
    Type infer_path(const PathExpr& e, const TypeEnv& env);
    Type infer_if(const IfExpr& e, TypeEnv& env);
    Type infer_for(const ForExpr& e, TypeEnv& env);
    Type infer_while(const WhileExpr& e, TypeEnv& env);
    Type infer_match(const MatchExpr& e, TypeEnv& env);
    Type infer_call(const CallExpr& e, TypeEnv& env);
    Type infer_method_call(const MethodCallExpr& e, TypeEnv& env);
    Type infer_range(const RangeExpr& e, TypeEnv& env);
    Type infer_binop(const BinOpExpr& e, TypeEnv& env);
    Type infer_array(const ArrayExpr& e, TypeEnv& env);
    Type infer_index(const IndexExpr& e, TypeEnv& env);
    Type infer_closure(const ClosureExpr& e, TypeEnv& env);
    void bind_var(std::uint64_t n, Type t);
    void free_vars_into(const Type& t, std::vector<std::uint64_t>& out) const;
    void error(std::string message) { errors_.push_back(std::move(message)); }

    std::vector<std::string> errors_;
    std::unordered_map<std::uint64_t, Type> subst_;
    std::uint64_t next_var_ = 0;
};

// One-call entry for tools and tests: the messages in the order found, and
// the program's top-level bindings (with the substitution applied), sorted
// by name. The prelude's own entries are included.
struct TypeCheckReport {
    std::vector<std::string> errors;
    std::vector<std::pair<std::string, TypeScheme>> bindings;

    bool ok() const { return errors.empty(); }
    // The binding of `name`, or null.
    const TypeScheme* find(const std::string& name) const;
};
TypeCheckReport type_check(const std::vector<Item>& items);

}  // namespace tovu::lang
