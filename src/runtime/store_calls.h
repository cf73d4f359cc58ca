// The st_ store's four common commands of a text key, as the compact
// machine does them itself: the key and the value read where they lie,
// with no argument list, no family asked by name, no key copied to look it
// up. The store lives in src/builtins; the installed library lends its
// look-ups (BuiltinLibrary::store).
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/value.h"

namespace tovu::runtime {

struct Interpreter;

enum class StoreCall : std::uint8_t { None, Get, Set, Add, Has };

// What the library lends: the family that answers the st_ names, and the
// store's own look-ups, which keep and give copies as the st_ commands do.
struct StoreAccess {
    std::uint8_t family = 0;
    // The value kept under `key`, or null.
    const Value* (*find)(Interpreter&, std::string_view key) = nullptr;
    // The value kept under `key`, made (unit) when there is none.
    Value& (*slot)(Interpreter&, std::string_view key) = nullptr;
    // A copy sharing nothing with the original (nested lists copied too).
    Value (*copy)(const Value&) = nullptr;
};

// The command a name of the store means, None for any other name (the
// other st_ commands go the family's way).
inline StoreCall store_call_of(std::string_view name) {
    if (name.size() != 6 || !name.starts_with("st_")) return StoreCall::None;
    const std::string_view op = name.substr(3);
    if (op == "get") return StoreCall::Get;
    if (op == "set") return StoreCall::Set;
    if (op == "add") return StoreCall::Add;
    if (op == "has") return StoreCall::Has;
    return StoreCall::None;
}

// Whether a value is copied whole by a plain copy: it shares nothing that
// the store's copy would copy anew.
inline bool store_copies_plainly(const Value& v) {
    return v.is_str() || v.is_number() || v.kind() == Value::Bool || v.kind() == Value::Unit;
}

// `v` copied over `dst` as the store copies it, a text into the room of
// the text `dst` holds.
inline void store_copy_into(const StoreAccess& st, const Value& v, Value& dst) {
    if (!store_copies_plainly(v)) {
        dst = st.copy(v);
    } else if (v.is_str() && dst.is_str()) {
        if (&v != &dst) dst.as_str().assign(v.as_str());
    } else {
        dst = v;
    }
}

}  // namespace tovu::runtime
