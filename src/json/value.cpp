/*
 * Builds a JSON value tree from text or by hand, looks things up in it and writes it back out.
 * parse() drives a Reader with an explicit stack of open containers, while write() walks the
 * finished tree recursively. Objects keep their members in stored order, and parsing keeps
 * repeated keys; find() and sorted_members() then let the last one count.
 */
#include "json/value.h"

#include <algorithm>

namespace tovu::json {

Value Value::boolean(bool b) {
    Value v;
    v.kind_ = Kind::Bool;
    v.bool_ = b;
    return v;
}

// Marked as Float even for a whole number such as 3.0, so as_int64() and as_uint64() answer
// nothing for it.
Value Value::number(double d) {
    Value v;
    v.kind_ = Kind::Number;
    v.num_.kind = NumberToken::Float;
    v.num_.f = d;
    v.num_.had_fraction = true;
    return v;
}

// Zero and above is stored as Unsigned, so integer(5) can be read through both as_int64() and
// as_uint64(), and integer(-5) only through the former.
Value Value::integer(std::int64_t i) {
    Value v;
    v.kind_ = Kind::Number;
    if (i < 0) {
        v.num_.kind = NumberToken::Negative;
        v.num_.i = i;
    } else {
        v.num_.kind = NumberToken::Unsigned;
        v.num_.u = static_cast<std::uint64_t>(i);
    }
    v.num_.f = static_cast<double>(i);
    return v;
}

Value Value::string(std::string s) {
    Value v;
    v.kind_ = Kind::String;
    v.str_ = std::move(s);
    return v;
}

Value Value::array() {
    Value v;
    v.kind_ = Kind::Array;
    return v;
}

Value Value::object() {
    Value v;
    v.kind_ = Kind::Object;
    return v;
}

std::optional<std::int64_t> Value::as_int64() const {
    if (kind_ != Kind::Number) return std::nullopt;
    if (num_.kind == NumberToken::Negative) return num_.i;
    // Without the bound, 9223372036854775808 (INT64_MAX + 1) would come back as a negative number;
    // it yields no value instead.
    if (num_.kind == NumberToken::Unsigned && num_.u <= static_cast<std::uint64_t>(INT64_MAX))
        return static_cast<std::int64_t>(num_.u);
    return std::nullopt;
}

std::optional<std::uint64_t> Value::as_uint64() const {
    if (kind_ == Kind::Number && num_.kind == NumberToken::Unsigned) return num_.u;
    return std::nullopt;
}

const Value* Value::find(std::string_view key) const {
    // Searching from the back makes the last duplicate win: for {"a":1,"a":2} the answer is 2.
    for (auto it = members_.rbegin(); it != members_.rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

std::vector<const Value::Member*> Value::sorted_members() const {
    std::vector<const Member*> out;
    out.reserve(members_.size());
    for (const Member& m : members_) out.push_back(&m);
    // Stable, so that among equal keys the last one ends up last.
    std::stable_sort(out.begin(), out.end(), [](const Member* a, const Member* b) {
        return std::string_view(a->first) < std::string_view(b->first);
    });
    std::vector<const Member*> unique;
    unique.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Equal keys are adjacent after the sort, so skipping each entry whose successor has the
        // same key keeps the last: b:1, a:2, a:3 becomes a:3, b:1.
        if (i + 1 < out.size() && out[i + 1]->first == out[i]->first) continue;
        unique.push_back(out[i]);
    }
    return unique;
}

void Value::set(std::string key, Value v) {
    for (Member& m : members_) {
        if (m.first == key) {
            m.second = std::move(v);
            return;
        }
    }
    members_.emplace_back(std::move(key), std::move(v));
}

Value parse(std::string_view text, int depth_budget) {
    Reader r(text, depth_budget);
    Value root;
    // Containers still being filled, outermost first. Only the innermost one gains children, so
    // adding to it never moves a value that an outer pointer here refers to.
    std::vector<Value*> open;
    Value* slot = &root;
    std::string key;
    for (;;) {
        int c = r.peek_token();
        bool opened = false;
        switch (c) {
            case '{':
                r.begin_object("a map");
                slot->kind_ = Value::Kind::Object;
                open.push_back(slot);
                opened = true;
                break;
            case '[':
                r.begin_array("a sequence");
                slot->kind_ = Value::Kind::Array;
                open.push_back(slot);
                opened = true;
                break;
            case '"':
                slot->kind_ = Value::Kind::String;
                r.read_string_into(slot->str_);
                break;
            case 't':
            case 'f':
                slot->kind_ = Value::Kind::Bool;
                slot->bool_ = r.read_bool();
                break;
            case 'n':
                // The slot is already a default Value, so there is nothing to store.
                r.read_null_if_next();
                break;
            case -1:
                r.fail_at_last("EOF while parsing a value");
            default:
                if (c == '-' || (c >= '0' && c <= '9')) {
                    slot->kind_ = Value::Kind::Number;
                    slot->num_ = r.read_number("a number");
                    break;
                }
                r.fail_at_next("expected value");
        }
        (void)opened;
        // Find where the next value goes, closing what ends here.
        slot = nullptr;
        // After a scalar or an opening bracket, this picks the next slot. In [[1],2], once 1 is
        // read the inner array answers false and is popped, then the outer one supplies the slot
        // for 2. An empty container is popped right after it was pushed.
        while (!open.empty()) {
            Value* top = open.back();
            if (top->kind_ == Value::Kind::Array) {
                if (r.next_element()) {
                    top->items_.emplace_back();
                    slot = &top->items_.back();
                    break;
                }
            } else if (r.next_key(key)) {
                r.colon();
                // The key is copied because the `key` buffer is reused for the next member; the
                // empty value is filled on the next pass.
                top->members_.emplace_back(key, Value());
                slot = &top->members_.back().second;
                break;
            }
            open.pop_back();
        }
        // No slot means that the root itself is complete, whether it was a scalar or its last
        // bracket was just taken.
        if (!slot) break;
    }
    r.finish();
    return root;
}

namespace {

// Integers are written from their own 64-bit fields, since a double would round 9007199254740993
// to 9007199254740992.
void write_number(const NumberToken& n, Writer& w) {
    switch (n.kind) {
        case NumberToken::Unsigned: w.u64(n.u); break;
        case NumberToken::Negative: w.i64(n.i); break;
        case NumberToken::Float: w.f64(n.f); break;
    }
}

}  // namespace

// Recursion goes one level deeper per nested container, so for a parsed tree the depth budget
// given to parse() limits it.
void write(const Value& v, Writer& w) {
    switch (v.kind()) {
        case Value::Kind::Null: w.null(); break;
        case Value::Kind::Bool: w.boolean(v.as_bool()); break;
        case Value::Kind::Number: write_number(v.number_token(), w); break;
        case Value::Kind::String: w.string(v.as_string()); break;
        case Value::Kind::Array:
            w.begin_array();
            for (const Value& e : v.items()) {
                w.element();
                write(e, w);
            }
            w.end_array();
            break;
        case Value::Kind::Object:
            w.begin_object();
            // Members go out in stored order, repeated keys included.
            for (const auto& [k, e] : v.members()) {
                w.key(k);
                write(e, w);
            }
            w.end_object();
            break;
    }
}

std::string to_text(const Value& v, Layout layout) {
    Writer w(layout);
    write(v, w);
    return w.take();
}

}  // namespace tovu::json
