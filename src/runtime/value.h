// Runtime values of the tree-walking interpreter and of the compiled-code
// bridge. Lists are intrusive, reference-counted objects so that compiled
// code can hold them by plain pointer and raise or drop their counts cheaply;
// changes go through `list_make_mut`, which copies a list that has other
// owners. Function, struct and variant payloads are immutable once built and
// are shared between copies, which cannot be told apart from deep copies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lang/ast.h"

namespace tovu::runtime {

struct Value;
class Scope;

// ---- shared list ----

struct ListObj {
    // Plain counters: a list and every value that reaches it belong to one
    // thread. `weak` mirrors the layout compiled code expects and stays 1.
    std::uint32_t strong = 1;
    std::uint32_t weak = 1;
    std::vector<Value> items;
};

void list_obj_release(ListObj* p) noexcept;  // drops one strong reference

// An owning pointer to a ListObj; copying raises the count.
class ListRef {
public:
    ListRef();                                    // a new empty list
    explicit ListRef(std::vector<Value> items);  // a new list with one reference
    // Adopts one reference already counted for the caller.
    static ListRef adopt(ListObj* p) noexcept { ListRef r(nullptr); r.p_ = p; return r; }

    ListRef(const ListRef& o) noexcept : p_(o.p_) { if (p_) ++p_->strong; }
    ListRef(ListRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ListRef& operator=(const ListRef& o) noexcept {
        if (o.p_) ++o.p_->strong;
        reset();
        p_ = o.p_;
        return *this;
    }
    ListRef& operator=(ListRef&& o) noexcept {
        if (this != &o) { reset(); p_ = o.p_; o.p_ = nullptr; }
        return *this;
    }
    ~ListRef() { reset(); }

    const std::vector<Value>& items() const;
    std::size_t size() const;
    bool unique() const noexcept { return p_ && p_->strong == 1; }
    std::uint32_t use_count() const noexcept { return p_ ? p_->strong : 0; }
    ListObj* get() const noexcept { return p_; }
    // Gives up ownership of the reference without dropping it.
    ListObj* release() noexcept { ListObj* p = p_; p_ = nullptr; return p; }
    bool same(const ListRef& o) const noexcept { return p_ == o.p_; }

private:
    explicit ListRef(std::nullptr_t) noexcept : p_(nullptr) {}
    void reset() noexcept { if (p_) { list_obj_release(p_); p_ = nullptr; } }
    friend std::vector<Value>& list_make_mut(ListRef& l);
    ListObj* p_;
};

// Mutable access; a list with other owners is first replaced by a private
// copy (elements copied by `clone_value`, so nested lists stay shared).
std::vector<Value>& list_make_mut(ListRef& l);

// ---- boxed payloads ----

template <int Tag>
class ValueBox {
public:
    ValueBox();
    explicit ValueBox(Value v);
    ValueBox(const ValueBox& o);
    ValueBox(ValueBox&&) noexcept = default;
    ValueBox& operator=(const ValueBox& o);
    ValueBox& operator=(ValueBox&&) noexcept = default;
    ~ValueBox();
    const Value& operator*() const { return *p_; }
    Value& operator*() { return *p_; }
    const Value* operator->() const { return p_.get(); }
    Value take();  // moves the inner value out, leaving Unit

private:
    std::unique_ptr<Value> p_;
};
using OkBox = ValueBox<0>;
using ErrBox = ValueBox<1>;

struct Unit {};

// A function value: a closure, or a named function taken as a value.
struct FnValue {
    std::vector<std::string> params;
    std::shared_ptr<const lang::Block> body;
    std::shared_ptr<const Scope> captures;  // never null
};

struct StructValue {
    std::string name;
    std::vector<std::pair<std::string, Value>> fields;
};

struct VariantValue {
    std::string enum_name;
    std::string variant;
    std::vector<Value> payload;
};

// ---- the value ----

struct Value {
    enum Kind : std::uint8_t { Str, Number, Bool, Unit, List, Ok, Err, Fn, Struct, Variant };
    using Node = std::variant<std::string, double, bool, runtime::Unit, ListRef, OkBox, ErrBox,
                              std::shared_ptr<const FnValue>, std::shared_ptr<const StructValue>,
                              std::shared_ptr<const VariantValue>>;
    Node node;

    Value() : node(runtime::Unit{}) {}
    Value(Node n) : node(std::move(n)) {}

    static Value str(std::string s) { return Value(Node(std::in_place_index<0>, std::move(s))); }
    static Value number(double d) { return Value(Node(std::in_place_index<1>, d)); }
    static Value boolean(bool b) { return Value(Node(std::in_place_index<2>, b)); }
    static Value unit() { return Value(); }
    static Value list(ListRef l) { return Value(Node(std::in_place_index<4>, std::move(l))); }
    static Value list(std::vector<Value> items);
    static Value ok(Value v);
    static Value err(Value v);
    static Value fn(std::shared_ptr<const FnValue> f) { return Value(Node(std::in_place_index<7>, std::move(f))); }
    static Value make_struct(std::string name, std::vector<std::pair<std::string, Value>> fields);
    static Value variant(std::string enum_name, std::string variant, std::vector<Value> payload);

    Kind kind() const { return static_cast<Kind>(node.index()); }
    bool is_str() const { return kind() == Str; }
    bool is_number() const { return kind() == Number; }
    bool is_list() const { return kind() == List; }

    const std::string& as_str() const { return std::get<0>(node); }
    std::string& as_str() { return std::get<0>(node); }
    double as_number() const { return std::get<1>(node); }
    bool as_bool() const { return std::get<2>(node); }
    const ListRef& as_list() const { return std::get<4>(node); }
    ListRef& as_list() { return std::get<4>(node); }
    const Value& ok_inner() const { return *std::get<5>(node); }
    const Value& err_inner() const { return *std::get<6>(node); }
    const FnValue& as_fn() const { return *std::get<7>(node); }
    const std::shared_ptr<const FnValue>& fn_ptr() const { return std::get<7>(node); }
    const StructValue& as_struct() const { return *std::get<8>(node); }
    const VariantValue& as_variant() const { return *std::get<9>(node); }
};

template <int Tag> ValueBox<Tag>::ValueBox() : p_(std::make_unique<Value>()) {}
template <int Tag> ValueBox<Tag>::ValueBox(Value v) : p_(std::make_unique<Value>(std::move(v))) {}
template <int Tag> ValueBox<Tag>::ValueBox(const ValueBox& o) : p_(std::make_unique<Value>(*o.p_)) {}
template <int Tag> ValueBox<Tag>& ValueBox<Tag>::operator=(const ValueBox& o) {
    if (this != &o) p_ = std::make_unique<Value>(*o.p_);
    return *this;
}
template <int Tag> ValueBox<Tag>::~ValueBox() = default;
template <int Tag> Value ValueBox<Tag>::take() { Value v = std::move(*p_); *p_ = Value(); return v; }

// The ordinary copy: texts and boxes duplicated, lists shared.
inline Value clone_value(const Value& v) { return v; }

// ---- control flow ----

struct Flow {
    enum Kind : std::uint8_t { Return, Runtime, Break };
    Kind kind = Runtime;
    Value value;          // Return
    std::string message;  // Runtime

    static Flow ret(Value v) { return Flow{Return, std::move(v), {}}; }
    static Flow runtime(std::string msg) { return Flow{Runtime, Value(), std::move(msg)}; }
    static Flow brk() { return Flow{Break, Value(), {}}; }
};

// A value or the Flow that stopped its computation.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T v) : v_(std::in_place_index<0>, std::move(v)) {}
    Result(Flow f) : v_(std::in_place_index<1>, std::move(f)) {}
    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    T take() { return std::move(std::get<0>(v_)); }
    Flow& flow() { return std::get<1>(v_); }
    const Flow& flow() const { return std::get<1>(v_); }
    Flow take_flow() { return std::move(std::get<1>(v_)); }

private:
    std::variant<T, Flow> v_;
};

using EvalResult = Result<Value>;
// The answer of a named call: a value, or a Flow (an error, or a Return or
// Break passing through from user code).
using BuiltinResult = Result<Value>;

// ---- shared helpers ----

// Truthiness of conditions and of And/Or.
bool truthy(const Value& v);

// A Number as it is, a Str parsed as a decimal number; anything else is a
// runtime error "expected number, got <debug form>".
Result<double> value_as_number(const Value& v);

// Index conversion: truncation toward zero, negatives and NaN 0, saturating.
std::uint64_t number_to_index(double d);
// Range conversion: truncation toward zero to int64, NaN 0, saturating.
std::int64_t number_to_range(double d);

}  // namespace tovu::runtime
