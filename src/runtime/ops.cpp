/*
 * Carries out the language's operators, indexing, field and method calls, pattern tests and
 * integer ranges on runtime values. An operation that can fail hands back an EvalResult holding
 * either a value or a Flow with the message, so callers must test it before taking the value.
 * Methods run in two stages: a name becomes a MethodId, then the receiver's kind and that id
 * choose the code. Pattern tests recurse through nested patterns and gather the names they bind in
 * one shared list. No state is kept here between calls.
 */
#include "runtime/ops.h"

// GCC 12 reports a false "may be used uninitialized" through std::variant
// when a text is moved out of a value.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <cmath>

#include "lang/utf8.h"
#include "runtime/display.h"
#include "runtime/number_rem.h"
#include "runtime/text_equal.h"

namespace tovu::runtime {

using lang::BinaryOp;

// Values of different kinds are unequal, with no conversion. Numbers match within a tolerance, so
// equality need not carry over from a to b to c, and NaN equals nothing. Lists, structs, variants
// and results fall to the default: even one compared with itself is unequal.
bool values_equal(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Value::Str: return text_equal(a.as_str(), b.as_str());
        case Value::Number: return std::fabs(a.as_number() - b.as_number()) < kNumberEqTolerance;
        case Value::Bool: return a.as_bool() == b.as_bool();
        case Value::Unit: return true;
        default: return false;
    }
}

// Both operands arrive already evaluated and are owned here, which is what lets a left text's
// buffer be reused.
EvalResult eval_binary_op(BinaryOp op, Value left, Value right) {
    switch (op) {
        case BinaryOp::Add: {
            if (left.is_number() && right.is_number()) return Value::number(left.as_number() + right.as_number());
            // A text on either side turns the sum into joining. The left text is moved out and the
            // right value is displayed onto its end, so a chain of additions need not copy the
            // growing text at each step.
            if (left.is_str()) {
                std::string s = std::move(left.as_str());
                value_display(right, s);
                return Value::str(std::move(s));
            }
            if (right.is_str()) {
                std::string s;
                value_display(left, s);
                s += right.as_str();
                return Value::str(std::move(s));
            }
            // Reached when neither side is a text and at least one is not a number; unlike the
            // arithmetic below, addition tries no conversion.
            return Flow::runtime("cannot add " + value_debug(left) + " and " + value_debug(right));
        }
        case BinaryOp::Sub:
        case BinaryOp::Mul:
        case BinaryOp::Div:
        case BinaryOp::Rem:
        case BinaryOp::Lt:
        case BinaryOp::Gt:
        case BinaryOp::Le:
        case BinaryOp::Ge: {
            // The left operand is converted first, so when both fail it is the left one's failure
            // that is reported.
            auto l = value_as_number(left);
            if (!l) return l.take_flow();
            auto r = value_as_number(right);
            if (!r) return r.take_flow();
            double a = l.value(), b = r.value();
            switch (op) {
                case BinaryOp::Sub: return Value::number(a - b);
                case BinaryOp::Mul: return Value::number(a * b);
                // Division by zero is no failure: floating-point rules give an infinity or NaN.
                case BinaryOp::Div: return Value::number(a / b);
                // The result takes the dividend's sign: -7 and 3 give -1.
                case BinaryOp::Rem: return Value::number(number_rem(a, b));
                case BinaryOp::Lt: return Value::boolean(a < b);
                case BinaryOp::Gt: return Value::boolean(a > b);
                case BinaryOp::Le: return Value::boolean(a <= b);
                // Only Ge is left here, since the outer cases admit just the eight operators of
                // this group.
                default: return Value::boolean(a >= b);
            }
        }
        case BinaryOp::Eq: return Value::boolean(values_equal(left, right));
        case BinaryOp::Ne: return Value::boolean(!values_equal(left, right));
        // The answer is a boolean, not one of the operands. Skipping the second truthy call saves
        // only that test, as the right side has already been worked out.
        case BinaryOp::And: return Value::boolean(truthy(left) && truthy(right));
        case BinaryOp::Or: return Value::boolean(truthy(left) || truthy(right));
    }
    return Flow::runtime("unknown operator");
}

namespace {

bool name_in(std::string_view name, std::initializer_list<std::string_view> names) {
    for (auto n : names)
        if (n == name) return true;
    return false;
}

const std::initializer_list<std::string_view> kLenNames = {"len", "长", "长度", "長さ", "길이", "ความยาว"};

EvalResult no_method(std::string_view name, const Value& receiver) {
    return Flow::runtime("no method '" + std::string(name) + "' on " + value_to_string(receiver));
}

}  // namespace

// The index is converted before the container is looked at, so a bad index is reported even for a
// value that cannot be indexed. Messages show the converted index, not the number as given.
EvalResult value_index(const Value& b, const Value& idx) {
    auto n = value_as_number(idx);
    if (!n) return n.pass<Value>();
    std::uint64_t i = number_to_index(n.value());
    if (b.is_list()) {
        const auto& items = b.as_list().items();
        if (i < items.size()) return items[i];
        return Flow::runtime("index " + std::to_string(i) + " out of bounds");
    }
    if (b.is_str()) {
        std::string_view c;
        if (b.text_char_at(i, c)) return Value::str(std::string(c));
        return Flow::runtime("index " + std::to_string(i) + " out of bounds");
    }
    return Flow::runtime("cannot index " + value_debug(b));
}

// On a result, any name gives the inner value and the arguments are ignored; owning the receiver
// allows the inner value to be taken out.
EvalResult value_get_field(Value receiver, std::string_view name, std::vector<Value>& args) {
    if (receiver.kind() == Value::Ok || receiver.kind() == Value::Err) return receiver.take_inner();
    return value_method(receiver, name, args);
}

namespace {

// Both entries below share one body, inlined into each.
[[gnu::always_inline]] inline MethodId method_of_name(std::string_view name) {
    // Whole names are compared, so 推 does not catch 推_文, and as no spelling occurs in two groups
    // their order does not affect the answer.
    if (name_in(name, kLenNames)) return MethodId::Len;
    if (name_in(name, {"is_empty", "是空"})) return MethodId::IsEmpty;
    if (name_in(name, {"contains", "包含"})) return MethodId::Contains;
    if (name_in(name, {"push_str", "推_文"})) return MethodId::PushStr;
    if (name_in(name, {"to_string", "转文"})) return MethodId::ToString;
    if (name_in(name, {"push", "推", "添加", "追加", "추가", "เพิ่ม"})) return MethodId::Push;
    if (name_in(name, {"tag", "标签", "タグ", "태그", "ป้าย"})) return MethodId::Tag;
    return MethodId::Other;
}

// The receiver is const, so the pushing methods build a new value and the caller must store it.
// The name is still needed beside the id, for struct fields and for messages.
[[gnu::always_inline]] inline EvalResult method_by_id(const Value& receiver, MethodId id, std::string_view name,
                                                     std::vector<Value>& args) {
    switch (receiver.kind()) {
        case Value::Str: {
            const std::string& s = receiver.as_str();
            switch (id) {
                // Length counts bytes: 长 gives 3 in UTF-8.
                case MethodId::Len: return Value::number(static_cast<double>(s.size()));
                case MethodId::IsEmpty: return Value::boolean(s.empty());
                case MethodId::Contains: {
                    // A missing or non-text argument answers false instead of failing, while an
                    // empty text is found in every text.
                    bool r = !args.empty() && args[0].is_str() && s.find(args[0].as_str()) != std::string::npos;
                    return Value::boolean(r);
                }
                case MethodId::PushStr: {
                    std::string out = s;
                    if (!args.empty() && args[0].is_str()) out += args[0].as_str();
                    return Value::str(std::move(out));
                }
                case MethodId::ToString: return Value::str(s);
                default: return no_method(name, receiver);
            }
        }
        case Value::List: {
            if (id == MethodId::Len) return Value::number(static_cast<double>(receiver.as_list().size()));
            if (id == MethodId::Push) {
                // The whole list is copied for each push, so the cost grows with its length.
                // Without an argument the copy comes back unchanged, and arguments after the first
                // are ignored.
                std::vector<Value> items = receiver.as_list().items();
                if (!args.empty()) items.push_back(args[0]);
                return Value::list(std::move(items));
            }
            return no_method(name, receiver);
        }
        case Value::Ok: return receiver.ok_inner();
        case Value::Err: return receiver.err_inner();
        case Value::Struct: {
            // A struct is read by field name alone and the id is not consulted, so a field called
            // len is an ordinary field. Passing arguments is refused, even if the field exists.
            if (!args.empty()) return no_method(name, receiver);
            if (const Value* fv = receiver.as_struct().find(name)) return *fv;
            return Flow::runtime("no field '" + std::string(name) + "' on " + value_to_string(receiver));
        }
        case Value::Variant:
            if (args.empty() && id == MethodId::Tag) return Value::str(receiver.as_variant().variant);
            return no_method(name, receiver);
        default: return no_method(name, receiver);
    }
}

}  // namespace

MethodId method_id(std::string_view name) { return method_of_name(name); }

EvalResult value_method(const Value& receiver, std::string_view name, std::vector<Value>& args) {
    // Only these kinds have methods by name.
    const Value::Kind k = receiver.kind();
    // Other kinds skip the spelling comparisons, because their branches never look at the id.
    const bool named = k == Value::Str || k == Value::List || k == Value::Variant;
    return method_by_id(receiver, named ? method_of_name(name) : MethodId::Other, name, args);
}

// For callers that keep an id from method_id; it must come from this same name, since the two are
// not checked against each other.
EvalResult value_method(const Value& receiver, MethodId id, std::string_view name, std::vector<Value>& args) {
    return method_by_id(receiver, id, name, args);
}

namespace {

bool test_into(const lang::Pattern& p, const Value& v, PatternBindings& out);


// Bindings are appended as parts match, from left to right, and are not removed when a later part
// fails, so out means something only when the answer is true.
bool test_into(const lang::Pattern& p, const Value& v, PatternBindings& out) {
    switch (p.kind()) {
        case lang::Pattern::Wildcard: return true;
        case lang::Pattern::Str: return v.is_str() && v.as_str() == std::get<lang::StrPat>(p.node).value;
        case lang::Pattern::Number:
            return v.is_number() &&
                   std::fabs(v.as_number() - std::get<lang::NumberPat>(p.node).value) < kNumberEqTolerance;
        case lang::Pattern::Bool: return v.kind() == Value::Bool && v.as_bool() == std::get<lang::BoolPat>(p.node).value;
        case lang::Pattern::Ident: out.emplace_back(std::get<lang::IdentPat>(p.node).name, v); return true;
        case lang::Pattern::Constructor: {
            const auto& c = std::get<lang::ConstructorPat>(p.node);
            const Value* tested = nullptr;
            if (v.kind() == Value::Ok) {
                if (!is_ok_pattern_name(c.name)) return false;
                tested = &v.ok_inner();
            } else if (v.kind() == Value::Err) {
                if (!is_bad_pattern_name(c.name)) return false;
                tested = &v.err_inner();
            } else {
                // A plain value counts as its own success: ok(x) tested against 5 binds x to 5.
                if (!is_ok_pattern_name(c.name)) return false;
                tested = &v;
            }
            if (!c.inner) return true;
            return test_into(**c.inner, *tested, out);
        }
        case lang::Pattern::Variant: {
            const auto& vp = std::get<lang::VariantPat>(p.node);
            if (v.kind() == Value::Ok || v.kind() == Value::Err) {
                // This form also takes err for a failed result, which the constructor form above
                // does not.
                const bool name_ok = v.kind() == Value::Ok ? is_ok_pattern_name(vp.name)
                                                            : (is_bad_pattern_name(vp.name) || vp.name == "err");
                if (!name_ok) return false;
                if (vp.subs.empty()) return true;
                // A result holds one inner value, so two or more sub-patterns cannot match.
                if (vp.subs.size() > 1) return false;
                return test_into(vp.subs[0], v.kind() == Value::Ok ? v.ok_inner() : v.err_inner(), out);
            }
            if (v.kind() != Value::Variant) return false;
            const VariantValue& var = v.as_variant();
            // The counts must agree before the loop, which uses one index for both payload and
            // sub-patterns.
            if (var.payload.size() != vp.subs.size() || var.variant != vp.name) return false;
            for (std::size_t i = 0; i < vp.subs.size(); ++i) {
                // The common parts, `_` and a name, without a call each.
                const lang::Pattern& sub = vp.subs[i];
                if (sub.kind() == lang::Pattern::Wildcard) continue;
                if (sub.kind() == lang::Pattern::Ident) {
                    out.emplace_back(std::get<lang::IdentPat>(sub.node).name, var.payload[i]);
                    continue;
                }
                if (!test_into(sub, var.payload[i], out)) return false;
            }
            return true;
        }
    }
    return false;
}

}  // namespace

bool is_ok_pattern_name(std::string_view n) { return n == "ok" || n == "好"; }
bool is_bad_pattern_name(std::string_view n) { return n == "bad" || n == "坏"; }

// An empty list means a match that bound no names; nullopt means no match. Returning nullopt also
// drops partial bindings: a variant pattern with parts x and 1 against the payload 5, 2 binds x
// before failing.
std::optional<PatternBindings> value_pattern_test(const lang::Pattern& p, const Value& v) {
    PatternBindings b;
    if (!test_into(p, v, b)) return std::nullopt;
    return b;
}

// The upper bound is left out: 2 and 5 give 2, 3, 4. Equal or reversed bounds give an empty list.
EvalResult range_list(std::int64_t lo, std::int64_t hi) {
    std::vector<Value> items;
    if (lo < hi) {
        // The widest ranges have more elements than int64 counts.
        const std::uint64_t n = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
        // Tested before reserve, which would throw on such a size; here the caller gets an
        // ordinary Flow.
        if (n > items.max_size())
            return Flow::runtime("range too long to hold as a list: " + std::to_string(lo) + ".." + std::to_string(hi));
        items.reserve(static_cast<std::size_t>(n));
        for (std::int64_t i = lo; i < hi; ++i) items.push_back(Value::number(static_cast<double>(i)));
    }
    return Value::list(std::move(items));
}

// Subtracting as unsigned avoids signed overflow: from -2^63 to 2^63-1 the count is 2^64-1, which
// the double rounds to 2^64. Counts above 2^53 may be rounded.
double range_rounds(std::int64_t lo, std::int64_t hi) {
    return lo < hi ? static_cast<double>(static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo)) : 0.0;
}

// Each piece is cut from the original bytes, not encoded again: a长 gives pieces of 1 and 3 bytes.
// The loop ends only because utf8_decode moves pos forward.
std::vector<Value> text_characters(std::string_view s) {
    std::vector<Value> chars;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t start = pos;
        lang::utf8_decode(s, pos);
        chars.push_back(Value::str(std::string(s.substr(start, pos - start))));
    }
    return chars;
}

// These are the names the constructor and variant tests accept between them for a result; keep the
// three places in step.
bool pattern_name_fits_result(std::string_view name) {
    return is_ok_pattern_name(name) || is_bad_pattern_name(name) || name == "err";
}

}  // namespace tovu::runtime
