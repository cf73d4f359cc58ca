// The st_ store's common commands of a text key (st_get, st_set, st_add,
// st_has, and the list ones an index kept under a key is read and grown
// by: st_lget, st_llen, st_lpush), as the compact machine does them itself: the key and the value read where they lie,
// with no argument list, no family asked by name, no key copied to look it
// up. The store lives in src/builtins; the installed library lends its
// look-ups (BuiltinLibrary::store).
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/value.h"

namespace tovu::runtime {

struct Interpreter;

enum class StoreCall : std::uint8_t { None, Get, Set, Add, Has, LGet, LLen, LPush };

// What the library lends: the family that answers the st_ names, and the
// store's own look-ups, which keep and give copies as the st_ commands do.
struct StoreAccess {
    std::uint8_t family = 0;
    // The value kept under `key`, or null.
    const Value* (*find)(Interpreter&, std::string_view key) = nullptr;
    // The value kept under `key`, made (unit) when there is none.
    Value& (*slot)(Interpreter&, std::string_view key) = nullptr;
    // The copy the store keeps and gives (a list or record shared by count).
    Value (*copy)(const Value&) = nullptr;
};

// Every command of the store, in the order of kStoreNames.
enum class StoreCommand : std::uint8_t { Set, Get, Has, Add, Del, LPush, LGet, LSet, LDel, LLen, LClear, None };
inline constexpr std::string_view kStoreNames[] = {"st_set",  "st_get",  "st_has",  "st_add", "st_del",   "st_lpush",
                                                   "st_lget", "st_lset", "st_ldel", "st_llen", "st_lclear"};

// The command a name means: told apart by its length and one letter, then
// checked whole, since programs call the store in their innermost loops.
inline StoreCommand store_command_of(std::string_view name) {
    if (name.size() < 6 || name.size() > 9 || !name.starts_with("st_")) return StoreCommand::None;
    StoreCommand c = StoreCommand::None;
    switch (name.size()) {
        case 6:
            switch (name[3]) {
                case 's': c = StoreCommand::Set; break;
                case 'g': c = StoreCommand::Get; break;
                case 'h': c = StoreCommand::Has; break;
                case 'a': c = StoreCommand::Add; break;
                case 'd': c = StoreCommand::Del; break;
                default: break;
            }
            break;
        case 7:
            switch (name[4]) {
                case 'g': c = StoreCommand::LGet; break;
                case 's': c = StoreCommand::LSet; break;
                case 'd': c = StoreCommand::LDel; break;
                case 'l': c = StoreCommand::LLen; break;
                default: break;
            }
            break;
        case 8: c = StoreCommand::LPush; break;
        case 9: c = StoreCommand::LClear; break;
        default: break;
    }
    return c != StoreCommand::None && kStoreNames[static_cast<std::size_t>(c)] == name ? c : StoreCommand::None;
}

// The command a name of the store means, among those a holder of a text
// key may do in place; None for any other name (the other st_ commands go
// the family's way).
inline StoreCall store_call_of(std::string_view name) {
    switch (store_command_of(name)) {
        case StoreCommand::Get: return StoreCall::Get;
        case StoreCommand::Set: return StoreCall::Set;
        case StoreCommand::Add: return StoreCall::Add;
        case StoreCommand::Has: return StoreCall::Has;
        case StoreCommand::LGet: return StoreCall::LGet;
        case StoreCommand::LLen: return StoreCall::LLen;
        case StoreCommand::LPush: return StoreCall::LPush;
        default: return StoreCall::None;
    }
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

// The item st_lget(k, i) gives of the value `kept` under its key, `i`
// made whole as the family makes it (platform::saturate_u64); null where
// st_lget gives 0 (no list, an index past its end).
inline const Value* store_list_item(const Value* kept, std::uint64_t i) {
    if (!kept || kept->kind() != Value::List) return nullptr;
    const auto& items = kept->as_list().items();
    return i < items.size() ? &items[static_cast<std::size_t>(i)] : nullptr;
}

// st_llen(k) of the value `kept` under its key (null for none).
inline double store_list_length(const Value* kept) {
    return kept && kept->kind() == Value::List ? static_cast<double>(kept->as_list().size()) : 0;
}

// st_lpush(k, v): `v` appended to the list under the key (`kept`, null
// for none), a new list made by `slot` when the key holds nothing; a key
// holding anything else is left alone.
inline void store_list_push(const Value* kept, Value& (*slot)(Interpreter&, std::string_view), Interpreter& in,
                            std::string_view k, Value v) {
    Value* at = const_cast<Value*>(kept);
    if (!at) {
        at = &slot(in, k);
        *at = Value::list(std::vector<Value>{});
    }
    if (at->kind() == Value::List) list_make_mut(at->as_list()).push_back(std::move(v));
}

}  // namespace tovu::runtime
