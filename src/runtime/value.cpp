#include "runtime/value.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/args.h"
#include "runtime/fn_recycle.h"
#include "runtime/display.h"
#include "platform/number_cast.h"

namespace tovu::runtime {

void FlowDelete::operator()(Flow* f) const noexcept { delete f; }

void list_obj_release(ListObj* p) noexcept {
    if (--p->strong == 0) delete p;
}

ListRef::ListRef() : p_(new ListObj()) {}
ListRef::ListRef(std::vector<Value> items) : p_(new ListObj()) { p_->items = std::move(items); }

namespace {
std::atomic<std::uint64_t> copies_made{0};
}

std::uint64_t list_copies_made() noexcept { return copies_made.load(std::memory_order_relaxed); }

std::vector<Value>& list_make_mut_shared(ListRef& l) {
    if (!l.p_) {
        l.p_ = new ListObj();
    } else if (l.p_->strong != 1) {
        copies_made.fetch_add(1, std::memory_order_relaxed);
        ListObj* copy = new ListObj();
        copy->items = l.p_->items;  // element copies: nested lists shared
        list_obj_release(l.p_);
        l.p_ = copy;
    }
    return l.p_->items;
}

void Value::copy_from(const Value& o) {
    switch (o.kind_) {
        case Str: new (&s_) std::string(o.s_); break;
        case List: new (&l_) ListRef(o.l_); break;
        case Ok:
        case Err: copy_boxes(o); break;
        case Fn: new (&f_) FnPtr(o.f_); break;
        case Struct: new (&st_) StructPtr(o.st_); break;
        case Variant: new (&va_) VariantPtr(o.va_); break;
        default: raw_ = o.raw_; break;
    }
}

void Value::copy_boxes(const Value& o) {
    // Ok(Ok(Ok(...))) copies box by box in a loop, not by recursion.
    Value* dst = this;
    const Value* src = &o;
    for (;;) {
        const Value& inner = src->kind_ == Ok ? *src->ok_ : *src->err_;
        const bool boxed = inner.kind_ == Ok || inner.kind_ == Err;
        if (src->kind_ == Ok) new (&dst->ok_) OkBox(boxed ? Value() : inner);
        else new (&dst->err_) ErrBox(boxed ? Value() : inner);
        if (!boxed) return;
        Value& next = src->kind_ == Ok ? *dst->ok_ : *dst->err_;
        next.kind_ = inner.kind_;  // a Unit so far: no payload to replace
        dst = &next;
        src = &inner;
    }
}

namespace {

// Values whose drop was put off while another drop on this thread runs: a
// nested value is dropped after its container, from this list, so dropping
// a value nested any depth takes no native stack per level.
thread_local std::vector<Value>* t_deferred_drops = nullptr;

}  // namespace

bool Value::last_owner_of_nested() const noexcept {
    switch (kind_) {
        case List: return l_.unique();
        case Ok: return ok_.operator->() != nullptr;
        case Err: return err_.operator->() != nullptr;
        case Fn: return f_ && f_.use_count() == 1;
        case Struct: return st_ && st_.use_count() == 1;
        case Variant: return va_ && va_.use_count() == 1;
        default: return false;
    }
}

// A record or variant of at most sixteen values, all numbers, texts and
// the like: its last owner dropping it drops nothing nested further, so
// the drop needs no deferral.
bool Value::nests_only_texts() const noexcept {
    constexpr std::size_t kFew = 16;
    auto flat = [](const Value& v) { return v.plain() || v.kind_ == Str; };
    switch (kind_) {
        case Struct: {
            if (st_->size() > kFew) return false;
            for (std::size_t i = 0; i < st_->size(); ++i)
                if (!flat(st_->value(i))) return false;
            return true;
        }
        case Variant: {
            const auto& payload = va_->payload;
            if (payload.size() > kFew) return false;
            for (const Value& v : payload)
                if (!flat(v)) return false;
            return true;
        }
        default: return false;
    }
}

void Value::destroy_slow() noexcept {
    // A list moved from holds nothing: the calls of built-ins move lists
    // through several values on their way. Decided before the general
    // drop below sets up its frame.
    if (kind_ == List && !l_.get()) {
        kind_ = Unit;
        return;
    }
    // One of several holders of a record (an item or field read, a lent
    // argument's copy) frees nothing: its count, with no general drop.
    if (kind_ == Struct && st_.use_count() > 1) {
        st_.~StructPtr();
        kind_ = Unit;
        return;
    }
    [this]() __attribute__((noinline)) {
        // Dropping one of several references frees nothing nested: the
        // common case (a function value or list read from a binding) needs
        // no deferral. A shared function value, the one a closure call
        // drops several times over, is let go here without the general
        // checks.
        if (kind_ == Fn && f_.use_count() > 1) {
            f_.~FnPtr();
            kind_ = Unit;
            return;
        }
        if (!last_owner_of_nested() || nests_only_texts()) {
            destroy_members();
            return;
        }
        if (std::vector<Value>* deferred = t_deferred_drops) {
            if (last_owner_of_nested()) {
                try {
                    deferred->push_back(std::move(*this));
                } catch (...) {
                    // No room to defer: drop in place.
                }
            }
            destroy_members();
            return;
        }
        std::vector<Value> deferred;
        t_deferred_drops = &deferred;
        destroy_members();
        while (!deferred.empty()) {
            Value next = std::move(deferred.back());
            deferred.pop_back();
            next.destroy_members();  // what it holds joins the list
        }
        t_deferred_drops = nullptr;
    }();
}

void Value::destroy_members() noexcept {
    switch (kind_) {
        case Str: s_.~basic_string(); break;
        case List: l_.~ListRef(); break;
        case Ok: ok_.~OkBox(); break;
        case Err: err_.~ErrBox(); break;
        case Fn: f_.~FnPtr(); break;
        case Struct: st_.~StructPtr(); break;
        case Variant: va_.~VariantPtr(); break;
        default: break;
    }
    kind_ = Unit;
}

Value Value::list(std::vector<Value> items) { return Value::list(ListRef(std::move(items))); }
Value Value::ok(Value v) { Value r; r.kind_ = Ok; new (&r.ok_) OkBox(std::move(v)); return r; }
Value Value::err(Value v) { Value r; r.kind_ = Err; new (&r.err_) ErrBox(std::move(v)); return r; }
Value Value::make_struct(std::string_view name, std::vector<std::pair<std::string, Value>> fields) {
    StructRef s = recycled_struct_value(form_names_of(name, fields));
    for (std::size_t i = 0; i < fields.size(); ++i) s->value(i) = std::move(fields[i].second);
    Value r;
    r.kind_ = Struct;
    new (&r.st_) StructPtr(std::move(s));
    return r;
}
Value Value::variant(std::string enum_name, std::string variant, std::vector<Value> payload) {
    auto s = std::__make_shared<VariantValue, __gnu_cxx::_S_single>();
    s->enum_name = std::move(enum_name);
    s->variant = std::move(variant);
    s->payload = std::move(payload);
    Value r;
    r.kind_ = Variant;
    new (&r.va_) VariantPtr(std::move(s));
    return r;
}

bool truthy(const Value& v) {
    switch (v.kind()) {
        case Value::Str: return !v.as_str().empty();
        case Value::Number: return v.as_number() != 0.0;  // NaN is true
        case Value::Bool: return v.as_bool();
        case Value::Unit: return false;
        case Value::List: return v.as_list().size() != 0;
        case Value::Ok: return true;
        case Value::Err: return false;
        case Value::Fn:
        case Value::Struct:
        case Value::Variant: return true;
    }
    return false;
}

namespace {

bool ieq(char a, char b) { return (a | 0x20) == b; }

bool word_is(std::string_view s, std::string_view lower) {
    if (s.size() != lower.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!ieq(s[i], lower[i])) return false;
    return true;
}

}  // namespace

bool parse_decimal(std::string_view text, double& out) {
    std::string_view s = text;
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) { neg = s[i] == '-'; ++i; }
    std::string_view rest = s.substr(i);
    if (word_is(rest, "inf") || word_is(rest, "infinity")) {
        out = neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    if (word_is(rest, "nan")) {
        out = neg ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    // Up to fifteen digits are a whole number a double holds exactly; with
    // a point, that number over a power of ten a double also holds
    // exactly, divided once: the nearest double, as strtod gives it.
    std::uint64_t mantissa = 0;
    std::size_t digits = 0, fraction = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        mantissa = mantissa * 10 + static_cast<unsigned>(s[i] - '0');
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            mantissa = mantissa * 10 + static_cast<unsigned>(s[i] - '0');
            ++i;
            ++digits;
            ++fraction;
        }
    }
    if (digits == 0) return false;
    bool exponent = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t ed = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; ++ed; }
        if (ed == 0) return false;
    }
    if (i != s.size()) return false;
    if (!exponent && digits <= 15) {
        static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        double v = static_cast<double>(mantissa);
        if (fraction) v /= kTens[fraction];
        out = neg ? -v : v;
        return true;
    }
    // strtod rounds to nearest and gives inf / signed zero out of range;
    // the grammar above already excludes hex forms and spaces.
    const std::string whole(text);
    out = std::strtod(whole.c_str(), nullptr);
    return true;
}

Result<double> value_as_number(const Value& v) {
    if (v.is_number()) return v.as_number();
    if (v.is_str()) {
        double d = 0;
        if (parse_decimal(v.as_str(), d)) return d;
        return Flow::runtime("cannot convert '" + v.as_str() + "' to number");
    }
    return Flow::runtime("expected number, got " + value_debug(v));
}

std::uint64_t number_to_index(double d) { return platform::saturate_u64(d); }

std::int64_t number_to_range(double d) { return platform::saturate_i64(d); }

}  // namespace tovu::runtime
