// Runtime values of the tree-walking interpreter and of the compiled-code
// bridge. Lists are intrusive, reference-counted objects so that compiled
// code can hold them by plain pointer and raise or drop their counts cheaply;
// changes go through `list_make_mut`, which copies a list that has other
// owners. Function, struct and variant payloads are immutable once built and
// are shared between copies, which cannot be told apart from deep copies.
// A text keeps beside its tag whether it is all ASCII and a stamp into a
// per-thread cache of character positions (text_index.cpp), so that reading
// a text by index from start to end is linear.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <new>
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

    // Inline: every list read of both roads goes through these.
    const std::vector<Value>& items() const { return p_->items; }
    std::size_t size() const;  // defined inline once Value is complete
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
    friend std::vector<Value>& list_make_mut_shared(ListRef& l);
    ListObj* p_;
};

// Mutable access; a list with other owners is first replaced by a private
// copy (elements copied by `clone_value`, so nested lists stay shared).
std::vector<Value>& list_make_mut_shared(ListRef& l);  // the copying case
// How many lists a change has copied so far, in every thread: a change
// that should be made in place and copies instead costs nothing visible
// but time, and this is what tests look at to see it.
std::uint64_t list_copies_made() noexcept;
inline std::vector<Value>& list_make_mut(ListRef& l) {
    if (l.p_ && l.p_->strong == 1) return l.p_->items;
    return list_make_mut_shared(l);
}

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
    std::shared_ptr<const lang::FrameLayout> layout;  // null: the body runs by name
    // The values of the layout's capture slots (the absent mark where the
    // making frame's slot held nothing); empty when not made from slots. The
    // same bindings are in `captures`, which a call falls back to.
    std::vector<Value> capture_values;
};

// What names the records of one form: the form's name and its fields'
// names in order. There is one per distinct name and list (form_names),
// shared by every record that has them and by every thread, and kept for
// the program's life: a record's names are one pointer, so that a field
// read may compare that pointer with the one it saw last and take the
// value from the place it found then.
struct FormNames {
    std::string name;
    std::vector<std::string> fields;
};

// The one FormNames of this form name and field list (made the first time).
const FormNames* form_names(std::string_view name, const std::vector<std::string>& fields);
// The same, of the names of (name, value) pairs.
const FormNames* form_names_of(std::string_view name, const std::vector<std::pair<std::string, Value>>& fields);

// A field of a record as its readers see it: its name and its value.
template <class V>
struct FieldOf {
    const std::string& first;
    V& second;
};

// A record: its holders, its names and, in the same block right after it,
// its field values (`count` of them, as many as its names has).
struct StructValue {
    // Its holders (StructRef), counted plainly as a list's are: a record
    // and every value that reaches it belong to one thread (values cross
    // threads as transferable copies), so no count needs an atomic.
    std::uint32_t holders = 1;
    std::uint32_t count = 0;
    const FormNames* names = nullptr;

    const std::string& name() const noexcept { return names->name; }
    std::size_t size() const noexcept { return count; }
    const std::string& field_name(std::size_t i) const noexcept { return names->fields[i]; }
    Value* values() noexcept { return reinterpret_cast<Value*>(this + 1); }
    const Value* values() const noexcept { return reinterpret_cast<const Value*>(this + 1); }
    Value& value(std::size_t i) noexcept;  // inline, once Value is complete
    const Value& value(std::size_t i) const noexcept;
    // The first field of that name, null when there is none.
    const Value* find(std::string_view field) const noexcept;
    Value* find(std::string_view field) noexcept {
        return const_cast<Value*>(static_cast<const StructValue*>(this)->find(field));
    }

    // The fields in order, as (name, value) pairs.
    template <class S, class V>
    struct Range {
        S* s;
        struct It {
            S* s;
            std::size_t i;
            FieldOf<V> operator*() const { return {s->names->fields[i], s->values()[i]}; }
            It& operator++() { ++i; return *this; }
            bool operator!=(const It& o) const { return i != o.i; }
            bool operator==(const It& o) const { return i == o.i; }
        };
        It begin() const { return {s, 0}; }
        It end() const { return {s, s->count}; }
        std::size_t size() const { return s->count; }
        FieldOf<V> operator[](std::size_t i) const { return {s->names->fields[i], s->values()[i]}; }
    };
    Range<const StructValue, const Value> fields() const noexcept { return {this}; }
    Range<StructValue, Value> fields() noexcept { return {this}; }
};

// The last holder of a record made by recycled_struct_value let go: its
// field values dropped, its room kept for the next record or freed.
void struct_value_release(StructValue* p) noexcept;

// A counted reference to a record (the record's own `holders`).
class StructRef {
public:
    StructRef() noexcept = default;
    // Adopts a record whose count already holds this reference.
    static StructRef adopt(StructValue* p) noexcept {
        StructRef r;
        r.p_ = p;
        return r;
    }
    StructRef(const StructRef& o) noexcept : p_(o.p_) { if (p_) ++p_->holders; }
    StructRef(StructRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    StructRef& operator=(const StructRef& o) noexcept {
        StructRef t(o);
        std::swap(p_, t.p_);
        return *this;
    }
    StructRef& operator=(StructRef&& o) noexcept {
        StructRef t(std::move(o));
        std::swap(p_, t.p_);
        return *this;
    }
    ~StructRef() { if (p_ && --p_->holders == 0) struct_value_release(p_); }
    StructValue& operator*() const noexcept { return *p_; }
    StructValue* operator->() const noexcept { return p_; }
    StructValue* get() const noexcept { return p_; }
    long use_count() const noexcept { return p_ ? static_cast<long>(p_->holders) : 0; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    bool operator==(const StructRef& o) const noexcept { return p_ == o.p_; }

private:
    StructValue* p_ = nullptr;
};

struct VariantValue {
    std::string enum_name;
    std::string variant;
    std::vector<Value> payload;
};

// ---- the value ----

// A tagged union written out by hand: numbers, booleans and unit are moved
// and dropped without any dispatch, which the evaluator does constantly.
struct Value {
    enum Kind : std::uint8_t { Str, Number, Bool, Unit, List, Ok, Err, Fn, Struct, Variant };
    using FnPtr = std::shared_ptr<const FnValue>;
    using StructPtr = StructRef;
    // A variant and every value that reaches it belong to one thread
    // (values cross threads as transferable copies, as records do), so its
    // holders are counted plainly: a board of nine variants is copied and
    // dropped with no locked instruction per cell.
    using VariantPtr = std::__shared_ptr<const VariantValue, __gnu_cxx::_S_single>;

    Value() noexcept : kind_(Unit) {}
    // A copy or move of a text keeps what is known of its characters, not
    // its place in the position cache (which belongs to one value).
    [[gnu::always_inline]] Value(const Value& o) : kind_(o.kind_), ascii_(o.ascii_) {
        if (o.plain()) { raw_ = o.raw_; return; }
        copy_from(o);
    }
    // A plain value's word is copied whatever it holds (unit's is never
    // set): with the moves inlined everywhere, the compiler would take that
    // copy for a read of an unset word.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    [[gnu::always_inline]] Value(Value&& o) noexcept : kind_(o.kind_), ascii_(o.ascii_) {
        if (o.plain()) { raw_ = o.raw_; return; }
        if (o.kind_ == Str) { new (&s_) std::string(std::move(o.s_)); o.forget_text(); return; }
        take_words(o);
    }
    Value& operator=(const Value& o) {
        if (this != &o) { Value t(o); *this = std::move(t); }
        return *this;
    }
    [[gnu::always_inline]] Value& operator=(Value&& o) noexcept {
        if (this != &o) {
            destroy();
            kind_ = o.kind_;
            ascii_ = o.ascii_;
            stamp_ = 0;
            if (o.plain()) raw_ = o.raw_;
            else if (o.kind_ == Str) { new (&s_) std::string(std::move(o.s_)); o.forget_text(); }
            else take_words(o);
        }
        return *this;
    }
#pragma GCC diagnostic pop
    [[gnu::always_inline]] ~Value() { destroy(); }

    static Value str(std::string s) { Value v; v.kind_ = Str; new (&v.s_) std::string(std::move(s)); return v; }
    static Value number(double d) { Value v; v.kind_ = Number; v.d_ = d; return v; }
    static Value boolean(bool b) { Value v; v.kind_ = Bool; v.b_ = b; return v; }
    static Value unit() { return Value(); }
    static Value list(ListRef l) { Value v; v.kind_ = List; new (&v.l_) ListRef(std::move(l)); return v; }
    static Value list(std::vector<Value> items);
    static Value ok(Value v);
    static Value err(Value v);
    static Value fn(FnPtr f) { Value v; v.kind_ = Fn; new (&v.f_) FnPtr(std::move(f)); return v; }
    // A record of these names and values (its names found by form_names).
    static Value make_struct(std::string_view name, std::vector<std::pair<std::string, Value>> fields);
    // A record already built (its names and values filled in).
    static Value make_struct(StructPtr s) {
        Value v;
        v.kind_ = Struct;
        new (&v.st_) StructPtr(std::move(s));
        return v;
    }
    static Value variant(std::string enum_name, std::string variant, std::vector<Value> payload);

    Kind kind() const { return kind_; }
    // The evaluator's mark for a local slot with no binding yet; never
    // handed out as a value.
    static Value absent() noexcept { Value v; v.kind_ = kAbsent; return v; }
    bool is_absent() const { return kind_ == kAbsent; }
    bool is_str() const { return kind_ == Str; }
    bool is_number() const { return kind_ == Number; }
    bool is_list() const { return kind_ == List; }
    // A number, truth value, unit or the absent mark: nothing to drop.
    bool owns_nothing() const { return plain(); }
    // Written over a value that owns nothing, without a drop: the tag and
    // the text hints as one word (kind first, the hints zero), then the
    // number. The evaluator's hottest writes.
    [[gnu::always_inline]] void plain_to_number(double d) noexcept {
        static_assert(offsetof(Value, ascii_) == 1 && offsetof(Value, stamp_) == 4 && offsetof(Value, d_) == 8,
                      "the tag, the text hints and the number where the word writes put them");
        const std::uint64_t head = Number;
        std::memcpy(static_cast<void*>(this), &head, sizeof head);
        d_ = d;
    }
    [[gnu::always_inline]] void plain_to_absent() noexcept {
        const std::uint64_t head = kAbsent;
        std::memcpy(static_cast<void*>(this), &head, sizeof head);
    }
    // Written over a value that owns nothing: a text of these bytes, made
    // where the value lies (a list's items made at their places, with no
    // text moved there).
    void plain_to_text(std::string_view s) {
        new (&s_) std::string(s);
        kind_ = Str;
        forget_text();
    }

    const std::string& as_str() const { return s_; }
    // Mutable access forgets what was known of the characters.
    std::string& as_str() { forget_text(); return s_; }
    // A text's character at position `i` (false past the end), found in
    // constant time in an ASCII text and, in other texts, from the position
    // of the previous lookup when `i` lies at or after it, so a scan from
    // the start is linear. Characters are split as `lang::utf8_decode` does.
    bool text_char_at(std::uint64_t i, std::string_view& out) const;
    // The number of characters of a text, remembered for the next call.
    std::size_t text_char_count() const;
    // Where `needle` first starts in a text, in characters (text_find's
    // answer), -1 when nowhere: in an all-ASCII text the byte found is the
    // character, with no count of the bytes before it.
    std::int64_t text_find_in(std::string_view needle) const;
    // Whether every byte of a text is ASCII, worked out once and kept.
    bool text_is_ascii() const {
        if (ascii_ != kAsciiUnknown) [[likely]] return ascii_ == kAsciiYes;
        return find_text_ascii();
    }
    // A text just built whole from parts whose bytes were known to be
    // ASCII or not (`ascii`: all of them were) keeps that, after its last
    // change, instead of finding it out again.
    void note_text_ascii(bool ascii) noexcept { ascii_ = ascii ? kAsciiYes : kAsciiNo; }
    double as_number() const { return d_; }
    bool as_bool() const { return b_; }
    const ListRef& as_list() const { return l_; }
    ListRef& as_list() { return l_; }
    const Value& ok_inner() const { return *ok_; }
    const Value& err_inner() const { return *err_; }
    // Moves the value out of an Ok or Err.
    Value take_inner() { return kind_ == Ok ? ok_.take() : err_.take(); }
    const FnValue& as_fn() const { return *f_; }
    const FnPtr& fn_ptr() const { return f_; }
    const StructValue& as_struct() const { return *st_; }
    const StructPtr& struct_ptr() const { return st_; }
    const VariantValue& as_variant() const { return *va_; }
    const VariantPtr& variant_ptr() const { return va_; }

private:
    static constexpr Kind kAbsent = static_cast<Kind>(31);  // below 32: see plain()
    void copy_from(const Value& o);
    // A move of any kind but a text: what it owns is one or two words that
    // point nowhere into themselves (a list's or record's pointer, a box, a
    // shared pointer), so they are copied as they are and the source, left
    // Unit, owns nothing. Lists of records grow and items move through here
    // with no call per value.
    [[gnu::always_inline]] void take_words(Value& o) noexcept {
        static_assert(sizeof(ListRef) <= 16 && sizeof(StructPtr) <= 16 && sizeof(OkBox) <= 16 &&
                          sizeof(FnPtr) <= 16 && sizeof(VariantPtr) <= 16,
                      "every kind but a text owns at most two words");
        // The union lies right after the tag word (plain_to_number checks
        // where its number is).
        constexpr std::size_t kWordsAt = 8;
        std::memcpy(reinterpret_cast<char*>(this) + kWordsAt, reinterpret_cast<const char*>(&o) + kWordsAt, 16);
        o.kind_ = Unit;
    }
    // Numbers, booleans, unit and the absent mark own nothing.
    static constexpr std::uint32_t kPlainKinds = (1u << Number) | (1u << Bool) | (1u << Unit) | (1u << kAbsent);
    bool plain() const { return (kPlainKinds >> kind_) & 1u; }
    [[gnu::always_inline]] void destroy() noexcept {
        if (plain()) return;
        if (kind_ == Str) {
            s_.~basic_string();
            kind_ = Unit;
            return;
        }
        destroy_slow();
    }
    void destroy_slow() noexcept;
    void destroy_members() noexcept;
    bool last_owner_of_nested() const noexcept;
    bool nests_only_texts() const noexcept;
    void copy_boxes(const Value& o);
    void forget_text() noexcept { ascii_ = kAsciiUnknown; stamp_ = 0; }
    bool find_text_ascii() const;

    // What is known of a text's characters, in room the union's alignment
    // leaves beside the tag: whether every byte is ASCII, and the stamp of
    // this value's entry in the thread's position cache (0: none). Any
    // change to the text clears both.
    enum : std::uint8_t { kAsciiUnknown, kAsciiYes, kAsciiNo };
    Kind kind_;
    mutable std::uint8_t ascii_ = kAsciiUnknown;
    mutable std::uint32_t stamp_ = 0;
    union {
        std::uint64_t raw_;
        double d_;
        bool b_;
        std::string s_;
        ListRef l_;
        OkBox ok_;
        ErrBox err_;
        FnPtr f_;
        StructPtr st_;
        VariantPtr va_;
    };
};

inline std::size_t ListRef::size() const { return p_->items.size(); }

inline Value& StructValue::value(std::size_t i) noexcept { return values()[i]; }
inline const Value& StructValue::value(std::size_t i) const noexcept { return values()[i]; }

// The values lie right after the record's header, each aligned as a Value.
static_assert(sizeof(StructValue) % alignof(Value) == 0 && alignof(StructValue) >= alignof(Value));

static_assert(sizeof(Value) == 40, "the text hints live in the tag's padding");
// plain_to_number writes the tag's word whole: the kind in its low byte.
static_assert(std::endian::native == std::endian::little, "the tag's word is written low byte first");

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

// A value or the Flow that stopped its computation. The Flow lives on the
// heap and is made only when something stops, so a successful result is the
// value and one null pointer: results are built and dropped for every
// expression the evaluator runs.
// Out of line, so that dropping a successful result stays a null test.
struct FlowDelete {
    void operator()(Flow* f) const noexcept;
};

template <class T>
class [[nodiscard]] Result {
public:
    [[gnu::always_inline]] Result(T v) : v_(std::move(v)) {}
    [[gnu::always_inline]] ~Result() {}
    [[gnu::always_inline]] Result(Result&& o) noexcept : v_(std::move(o.v_)), f_(std::move(o.f_)) {}
    Result& operator=(Result&&) noexcept = default;
    Result(Flow f) : v_(), f_(new Flow(std::move(f))) {}
    bool ok() const { return !f_; }
    explicit operator bool() const { return !f_; }
    T& value() { return v_; }
    const T& value() const { return v_; }
    T take() { return std::move(v_); }
    // Only on a failed result.
    Flow& flow() { return *f_; }
    const Flow& flow() const { return *f_; }
    Flow take_flow() { return std::move(*f_); }
    // Hands the stopped computation on without copying the Flow.
    template <class U>
    Result<U> pass() { return Result<U>(std::move(f_)); }

private:
    template <class> friend class Result;
    explicit Result(std::unique_ptr<Flow, FlowDelete> f) : v_(), f_(std::move(f)) {}
    T v_;
    std::unique_ptr<Flow, FlowDelete> f_;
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
