// The syntax tree. Every node owns its children; copying a node copies the
// whole subtree (Box<T> deep-copies), so module merging can copy freely.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lang/node_store.h"

namespace tovu::lang {

// A heap-held child with value semantics: copies are deep. Small children
// live in the node store (lang/node_store.h) rather than in blocks of
// malloc's own.
template <class T>
class Box {
public:
    Box() = default;
    explicit Box(T v) : p_(create(std::move(v))) {}
    Box(const Box& o) : p_(o.p_ ? create(*o.p_) : nullptr) {}
    // Builds the value directly on the heap, without a temporary.
    template <class... A>
    static Box make(A&&... args) {
        Box b;
        b.p_.reset(create(std::forward<A>(args)...));
        return b;
    }
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& o) {
        if (this != &o) p_.reset(o.p_ ? create(*o.p_) : nullptr);
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    T* operator->() { return p_.get(); }
    const T* operator->() const { return p_.get(); }
    T* get() { return p_.get(); }
    const T* get() const { return p_.get(); }
    explicit operator bool() const { return p_ != nullptr; }

private:
    static constexpr bool pooled() {
        return node_store::kPooled && sizeof(T) <= node_store::kLargestBlock && alignof(T) <= 8;
    }
    template <class... A>
    static T* create(A&&... args) {
        if constexpr (pooled()) {
            void* block = node_store::allocate(sizeof(T));
            try {
                return ::new (block) T(std::forward<A>(args)...);
            } catch (...) {
                node_store::release(block, sizeof(T));
                throw;
            }
        } else {
            return new T(std::forward<A>(args)...);
        }
    }
    struct Release {
        void operator()(T* p) const noexcept {
            if constexpr (pooled()) {
                p->~T();
                node_store::release(p, sizeof(T));
            } else {
                delete p;
            }
        }
    };
    std::unique_ptr<T, Release> p_;
};

// Order is shared with the MIR and code generator.
enum class BinaryOp : std::uint8_t { Add, Sub, Mul, Div, Rem, Eq, Ne, Lt, Gt, Le, Ge, And, Or };

struct Expr;
struct Stmt;
struct Pattern;
struct MatchArm;
struct ElseIf;
using Block = std::vector<Stmt>;

// ---- name resolution ----
// The interpreter resolves the bodies it runs once, before running them:
// every name a body binds (parameters, `bind`, `for` variables, match
// bindings) gets a slot in the body's frame, and the nodes below record
// those slots. A tree nobody resolved keeps -1 and empty lists and is run
// by name, as it always could be.
struct FrameLayout {
    std::vector<std::string> names;          // slot -> name
    std::vector<std::int32_t> param_slots;   // parameter i -> slot
    bool distinct_params = true;             // no parameter name repeats
    // A closure's names read from the frame that makes it: (slot there,
    // slot here). These come last, after every slot the body binds.
    std::vector<std::pair<std::int32_t, std::int32_t>> captures;
    // Set by the resolver when the body never copies or changes its scope
    // of named bindings (no do, for, match or closure inside): a call may
    // then run it on a shared scope.
    bool scope_read_only = false;
};
using SlotList = std::vector<std::int32_t>;
// What a call site found last time, kept by the interpreter; valid only
// while `epoch` matches the interpreter's name tables.
struct CallSiteCache {
    std::uint64_t epoch = 0;
    const void* target = nullptr;
    std::uint32_t id = 0;
    std::uint8_t kind = 0;
};

// ---- expressions (variant index = node kind code) ----
struct StrExpr { std::string value; };
struct NumberExpr { double value = 0; };
struct BoolExpr { bool value = false; };
struct UnitExpr {};
struct IdentExpr { std::string name; std::int32_t slot = -1; };
struct DoExpr { Block body; SlotList writes; };
struct IfExpr {
    Box<Expr> cond;
    Block then;
    std::vector<ElseIf> elseifs;
    std::optional<Block> else_body;
};
struct ForExpr { std::string var; Box<Expr> iter; Block body; std::int32_t slot = -1; SlotList writes; };
struct WhileExpr { Box<Expr> cond; Block body; };
struct MatchExpr { Box<Expr> scrutinee; std::vector<MatchArm> arms; };
struct CallExpr { Box<Expr> callee; std::vector<Expr> args; mutable CallSiteCache site; };
struct MethodCallExpr {
    Box<Expr> receiver;
    std::string method;
    std::vector<Expr> args;
    // Set by the interpreter's resolver on a field read `t.f` handed to
    // list_set or list_push after whose call's arguments nothing reads `t`
    // but the fields in `keeps` (runtime/field_take.h): the form may then
    // let go of the field.
    bool take = false;
    std::vector<std::string> keeps{};
};
struct PathExpr { std::vector<std::string> segments; std::int32_t slot = -1; };
struct RangeExpr { Box<Expr> start; Box<Expr> end; };
struct RefExpr { Box<Expr> inner; };
struct AwaitExpr { Box<Expr> inner; };
struct BinOpExpr { BinaryOp op = BinaryOp::Add; Box<Expr> left; Box<Expr> right; };
struct ArrayExpr { std::vector<Expr> elems; };
struct IndexExpr { Box<Expr> target; Box<Expr> index; };
struct ClosureExpr {
    std::vector<std::string> params;
    Box<Expr> body;
    // Set by the resolver: the body as a one-statement block, resolved in
    // its own frame.
    std::shared_ptr<const Block> block;
    std::shared_ptr<const FrameLayout> layout;
};
struct AsmExpr { std::string text; };

struct Expr {
    enum Kind : std::uint8_t {
        Str, Number, Bool, Unit, Ident, Do, If, For, While, Match, Call,
        MethodCall, Path, Range, Ref, Await, BinOp, Array, Index, Closure, Asm,
    };
    using Node = std::variant<StrExpr, NumberExpr, BoolExpr, UnitExpr, IdentExpr, DoExpr, IfExpr,
                              ForExpr, WhileExpr, MatchExpr, CallExpr, MethodCallExpr, PathExpr,
                              RangeExpr, RefExpr, AwaitExpr, BinOpExpr, ArrayExpr, IndexExpr,
                              ClosureExpr, AsmExpr>;
    Node node;

    Kind kind() const { return static_cast<Kind>(node.index()); }
    template <class T> const T& as() const { return std::get<T>(node); }
    template <class T> T& as() { return std::get<T>(node); }
    template <class T> const T* get_if() const { return std::get_if<T>(&node); }
    // For a caller that has just tested kind(): no second check.
    template <class T> const T& known() const { return *std::get_if<T>(&node); }
};

// ---- patterns ----
struct WildcardPat {};
struct StrPat { std::string value; };
struct NumberPat { double value = 0; };
struct BoolPat { bool value = false; };
struct IdentPat { std::string name; };
struct ConstructorPat { std::string name; std::optional<Box<Pattern>> inner; };
struct VariantPat { std::string name; std::vector<Pattern> subs; };

struct Pattern {
    enum Kind : std::uint8_t { Wildcard, Str, Number, Bool, Ident, Constructor, Variant };
    using Node = std::variant<WildcardPat, StrPat, NumberPat, BoolPat, IdentPat, ConstructorPat, VariantPat>;
    Node node;
    Kind kind() const { return static_cast<Kind>(node.index()); }
};

// An `else if` branch. A named struct rather than a pair: a pair of the
// still incomplete Expr makes clang's standard library recurse while Expr
// is being defined.
struct ElseIf {
    Expr cond;
    Block body;
};

struct MatchArm {
    Pattern pattern;
    Expr body;
    std::vector<std::pair<std::string, std::int32_t>> pattern_slots;  // set by the resolver
    SlotList writes;
};

// ---- statements ----
struct BindStmt {
    std::string name;
    Expr value;
    std::int32_t slot = -1;
    // Set by the resolver when the value is `list_push(name, ...)` or
    // `list_set(name, ...)` under any spelling: 1 push, 2 set; 3 when it is
    // `name.push(v)` (the list method, under any spelling).
    std::uint8_t list_op = 0;
    // Set by the resolver when the value is another local's name that no
    // path reads again before binding it anew (runtime/field_take.h): the
    // value moves from that slot instead of being shared, so that a later
    // list_set or list_push of this name changes it in place.
    bool take = false;
};
struct ExprStmt { Expr expr; };
struct ReturnStmt { Expr value; };

struct Stmt {
    enum Kind : std::uint8_t { Bind, Expr, Return };
    using Node = std::variant<BindStmt, ExprStmt, ReturnStmt>;
    Node node;
    Kind kind() const { return static_cast<Kind>(node.index()); }
};

// ---- items ----
struct Item;
struct BindItem { std::string name; Expr value; };
struct FnItem { std::string name; std::vector<std::string> params; Block body; bool is_async = false; };
struct ModItem { std::string name; std::vector<Item> items; };
struct TypeItem { std::string name; std::string text; };
struct FormItem { std::string name; std::vector<std::string> fields; };
struct ChooseItem { std::string name; std::vector<std::pair<std::string, std::uint64_t>> variants; };
struct UseItem { std::string path; std::optional<std::string> alias; };

struct Item {
    enum Kind : std::uint8_t { Bind, Fn, Mod, Type, Form, Choose, Use };
    using Node = std::variant<BindItem, FnItem, ModItem, TypeItem, FormItem, ChooseItem, UseItem>;
    Node node;
    Kind kind() const { return static_cast<Kind>(node.index()); }
};

using Program = std::vector<Item>;

// Debug texts; the Expr form doubles as program data (a path segment built
// from a non-name receiver).
std::string debug_text(const Expr& e);
std::string debug_text(const Stmt& s);
std::string debug_text(const Pattern& p);
std::string debug_text(const MatchArm& a);
std::string debug_text(BinaryOp op);
std::string debug_text(const Block& b);
std::string_view binary_op_name(BinaryOp op);

// A path's segments as its text, `m::f`.
std::string join_path(const std::vector<std::string>& segments);

// Shortest decimal text that reads back to the same double, with ".0" after
// integral values ("3.0", "0.5").
std::string debug_number(double v);

}  // namespace tovu::lang
