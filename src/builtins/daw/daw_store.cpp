#include "builtins/daw/daw_store.h"

#include <algorithm>
#include <iterator>

#include "builtins/daw/store_table.h"
#include "builtins/families.h"
#include "json/number_text.h"
#include "platform/number_cast.h"
#include "runtime/display.h"
#include "runtime/fn_recycle.h"
#include "runtime/interpreter.h"
#include "runtime/store_calls.h"

namespace tovu::runtime {

// Seen by this file alone: the interpreter holds it by a pointer made here.
struct DawStore {
    StoreTable entries;
};

namespace {

// The longest list st_lset grows: indices above this are ignored.
constexpr std::uint64_t kMaxListIndex = 4194303;

DawStore& store_of(Interpreter& in) {
    if (!in.store) in.store = std::make_shared<DawStore>();
    return *in.store;
}

// The key of a call: a text is looked up as it lies, anything else by
// how it shows (kept in `shown`).
std::string_view daw_store_key_of(const std::vector<Value>& args, std::string& shown) {
    if (!args.empty() && args[0].is_str()) return args[0].as_str();
    shown = args.empty() ? std::string() : value_to_string(args[0]);
    return shown;
}

using Entries = StoreTable;

Value& slot_of(Entries& entries, std::string_view key) { return entries.slot(key, [] { return Value::unit(); }); }

// The value under `key`, an empty list made when there is none.
Value& list_slot_of(Entries& entries, std::string_view key) {
    return entries.slot(key, [] { return Value::list(std::vector<Value>{}); });
}

double number_arg(const std::vector<Value>& args, std::size_t i) {
    if (i >= args.size()) return 0;
    const Value& v = args[i];
    if (v.kind() == Value::Number) return v.as_number();
    if (v.kind() == Value::Bool) return v.as_bool() ? 1 : 0;
    if (v.kind() == Value::Str) return json::parse_decimal(v.as_str()).value_or(0);
    return 0;
}

std::uint64_t daw_store_index_arg(const std::vector<Value>& args, std::size_t i) {
    return platform::saturate_u64(number_arg(args, i));
}

Value daw_store_arg_or_unit(const std::vector<Value>& args, std::size_t i) {
    return i < args.size() ? store_copy_value(args[i]) : Value::unit();
}

BuiltinResult done(Value v) { return BuiltinResult(std::move(v)); }

}  // namespace

std::vector<std::string_view> store_family_names() { return {std::begin(kStoreNames), std::end(kStoreNames)}; }

// What the store keeps of a value it is given, and gives back of what it
// keeps: the value itself, its lists, records and variants shared by
// count. Every change of a list, record or variant goes through a check of
// its holders and copies one held anywhere else first, so neither the
// program's value nor the store's is ever seen to change through the
// other. A copy that shared nothing cost a whole list per st_get and per
// st_set: a list of candidates kept under a key (the entries booked with
// one amount) was copied whole at every look-up of the key, though the
// look-up only read it.
Value store_copy_value(const Value& v) { return v; }

FamilyAnswer store_builtin(Interpreter& in, std::string_view name, const std::vector<Value>& args) {
    const StoreCommand op = store_command_of(name);
    if (op == StoreCommand::None) return std::nullopt;
    auto& entries = store_of(in).entries;
    std::string shown;
    const std::string_view key = daw_store_key_of(args, shown);
    if (op == StoreCommand::Set) {
        Value value = daw_store_arg_or_unit(args, 1);
        slot_of(entries, key) = std::move(value);
        return done(Value::unit());
    }
    if (op == StoreCommand::Get) {
        if (const Value* kept = entries.find(key)) return done(store_copy_value(*kept));
        return done(args.size() > 1 ? store_copy_value(args[1]) : Value::number(0));
    }
    if (op == StoreCommand::Has) return done(Value::number(entries.find(key) ? 1 : 0));
    if (op == StoreCommand::Add) {
        return done(Value::number(store_add_to(slot_of(entries, key), number_arg(args, 1))));
    }
    if (op == StoreCommand::Del) {
        return done(Value::number(entries.erase(key) ? 1 : 0));
    }
    if (op == StoreCommand::LPush) {
        Value& slot = list_slot_of(entries, key);
        if (slot.kind() == Value::List) list_make_mut(slot.as_list()).push_back(daw_store_arg_or_unit(args, 1));
        return done(Value::unit());
    }
    if (op == StoreCommand::LGet) {
        const Value* kept = entries.find(key);
        if (!kept || kept->kind() != Value::List) return done(Value::number(0));
        const auto& items = kept->as_list().items();
        const std::uint64_t i = daw_store_index_arg(args, 1);
        return done(i < items.size() ? store_copy_value(items[i]) : Value::number(0));
    }
    if (op == StoreCommand::LSet) {
        const std::uint64_t i = daw_store_index_arg(args, 1);
        if (i > kMaxListIndex) return done(Value::unit());
        Value value = daw_store_arg_or_unit(args, 2);
        Value& slot = list_slot_of(entries, key);
        if (slot.kind() == Value::List) {
            auto& items = list_make_mut(slot.as_list());
            if (items.size() <= i) items.resize(i + 1, Value::number(0));
            items[i] = std::move(value);
        }
        return done(Value::unit());
    }
    if (op == StoreCommand::LDel) {
        Value* kept = entries.find(key);
        if (kept && kept->kind() == Value::List) {
            const std::uint64_t i = daw_store_index_arg(args, 1);
            if (i < kept->as_list().size()) {
                auto& items = list_make_mut(kept->as_list());
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        return done(Value::unit());
    }
    if (op == StoreCommand::LLen) {
        const Value* kept = entries.find(key);
        const bool list = kept && kept->kind() == Value::List;
        return done(Value::number(list ? static_cast<double>(kept->as_list().size()) : 0));
    }
    if (op == StoreCommand::LClear) {
        slot_of(entries, key) = Value::list(std::vector<Value>{});
        return done(Value::unit());
    }
    return std::nullopt;
}

const Value* store_find(Interpreter& in, std::string_view key) {
    return store_of(in).entries.find(key);
}

Value& store_slot(Interpreter& in, std::string_view key) { return slot_of(store_of(in).entries, key); }

double store_add_to(Value& slot, double by) {
    const double sum = (slot.kind() == Value::Number ? slot.as_number() : 0) + by;
    slot = Value::number(sum);
    return sum;
}

}  // namespace tovu::runtime
