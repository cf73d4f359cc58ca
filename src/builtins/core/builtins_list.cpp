// List built-ins. Lists are shared between holders; every built-in that
// "changes" a list hands back the changed list and leaves other holders
// with the old contents (changes go through list_make_mut).
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "builtins/core/item_arith.h"
#include "builtins/core/item_gather.h"
#include "builtins/core/part_test.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/eval.h"
#include "runtime/families.h"
#include "runtime/interpreter.h"
#include "runtime/list_growth.h"
#include "runtime/profiler.h"

namespace tovu::runtime {

namespace {

// A count taken from the program that would not fit in memory is refused
// with a runtime error instead of an allocation failure.
constexpr std::uint64_t kMaxListItems = std::uint64_t{1} << 26;

Value arg_or_unit(Args& args, std::size_t i) { return i < args.size() ? std::move(args[i]) : Value::unit(); }

// Number elements of `items`: the first one met, replaced only by a
// strictly better one (so a leading NaN stays and later NaNs are skipped).
template <class Better>
BuiltinResult list_extreme(Args& args, Better better) {
    auto def = arg_number(args, 1, 0);
    if (!def) return def.take_flow();
    if (args.empty() || !args[0].is_list()) return Value::number(def.value());
    bool found = false;
    double best = 0;
    for (const Value& v : args[0].as_list().items()) {
        if (!v.is_number()) continue;
        if (!found || better(v.as_number(), best)) best = v.as_number();
        found = true;
    }
    return Value::number(found ? best : def.value());
}

}  // namespace

BuiltinResult builtin_list_new(Interpreter&, Args&) { return Value::list(ListRef()); }

BuiltinResult builtin_list_iota(Interpreter&, Args& args) {
    auto n = arg_count(args, 0, 0);
    if (!n) return n.take_flow();
    if (n.value() > kMaxListItems) return Flow::runtime("list_iota: list too large");
    // Every place made at once, then written as a number (an index range
    // is made anew for each row a map rebuilds).
    std::vector<Value> items(static_cast<std::size_t>(n.value()));
    for (std::size_t i = 0; i < items.size(); ++i) items[i].plain_to_number(static_cast<double>(i));
    return Value::list(std::move(items));
}

BuiltinResult builtin_list_cat(Interpreter&, Args& args) {
    // A first list nothing else holds (`bind out = list_cat(out, run)`, the
    // binding handing its list over) grows in place, as list_push grows
    // one: a loop that joins runs onto a list it keeps copies each item
    // once, not once per join. The second list's items move when it is
    // held only here too (a run just made by a call).
    if (!args.empty() && args[0].is_list() && args[0].as_list().unique()) {
        ListRef list = std::move(args[0].as_list());
        if (args.size() >= 2 && args[1].is_list()) {
            ListRef& more = args[1].as_list();
            std::vector<Value>& items = list_make_mut(list);
            if (more.unique()) {
                std::vector<Value>& moved = list_make_mut(more);
                items.insert(items.end(), std::make_move_iterator(moved.begin()),
                             std::make_move_iterator(moved.end()));
            } else {
                items.reserve(items.size() + std::max(items.size(), more.size()));
                for (const Value& v : more.items()) items.push_back(clone_value(v));
            }
        }
        return Value::list(std::move(list));
    }
    std::vector<Value> items;
    const std::size_t n = std::min<std::size_t>(args.size(), 2);
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (args[i].is_list()) total += args[i].as_list().size();
    items.reserve(total);
    for (std::size_t i = 0; i < n; ++i)
        if (args[i].is_list())
            for (const Value& v : args[i].as_list().items()) items.push_back(clone_value(v));
    return Value::list(std::move(items));
}

BuiltinResult builtin_list_get(Interpreter&, Args& args) {
    auto index = arg_count(args, 1, 0);
    if (!index) return index.take_flow();
    if (args.empty() || !args[0].is_list()) return Value::str("");
    const auto& items = args[0].as_list().items();
    if (index.value() >= items.size()) return Value::str("");
    return clone_value(items[static_cast<std::size_t>(index.value())]);
}

// Appends to a private copy: holders of the argument list keep seeing the
// old contents. A missing or non-list first argument starts a new list.
BuiltinResult builtin_list_push(Interpreter&, Args& args) {
    Value item = arg_or_unit(args, 1);
    if (args.empty() || !args[0].is_list()) return Value::list(std::vector<Value>{std::move(item)});
    ListRef list = std::move(args[0].as_list());
    list_push_item(list, std::move(item));
    return Value::list(std::move(list));
}

BuiltinResult builtin_list_set(Interpreter&, Args& args) {
    auto index = arg_count(args, 1, 0);
    if (!index) return index.take_flow();
    if (args.empty() || !args[0].is_list()) return Value::list(ListRef());
    Value item = arg_or_unit(args, 2);
    ListRef list = std::move(args[0].as_list());
    if (index.value() < list.size()) list_make_mut(list)[static_cast<std::size_t>(index.value())] = std::move(item);
    return Value::list(std::move(list));
}

// The core built-in a name called in a closure's body reaches, as a call
// by name finds it: no function of the program, no top-level binding and
// no family's built-in of that name (a name no call has reached yet is not
// known to be the core's), outside isolates and while nothing profiles the
// calls.
ItemArith::CoreNames core_names_of(const Interpreter& in) {
    return [&in](std::string_view name) -> std::optional<BuiltinId> {
        if (in.granted_caps || profile_settings().enabled || in.functions.contains(name) || in.globals.contains(name))
            return std::nullopt;
        const auto cached = in.family_cache.find(name);
        if (cached == in.family_cache.end() || cached->second != kCoreFamily) return std::nullopt;
        return find_core_builtin(name);
    };
}

// Items a map runs its closure on before it asks again whether the body is
// sums of the number built-ins, whose names its first call made known.
constexpr std::size_t kSumsAskedAgainFrom = 64;

BuiltinResult builtin_list_map(Interpreter& in, Args& args) {
    if (args.empty() || !args[0].is_list()) return Value::list(ListRef());
    const ListRef list = args[0].as_list();  // held while user code runs
    const Value f = arg_or_unit(args, 1);
    std::vector<Value> out;
    const ItemArith::CoreNames core = core_names_of(in);
    if (const std::optional<ItemArith> arith = ItemArith::of(f, &core); arith && arith->map(list.items(), out))
        return Value::list(std::move(out));
    out.reserve(list.size());
    const std::optional<ItemGather> gather = ItemGather::of(f);
    ItemCalls calls(in, f);
    const std::vector<Value>& items = list.items();
    for (std::size_t k = 0; k < items.size(); ++k) {
        const Value& v = items[k];
        if (const Value* item = gather ? gather->at(v) : nullptr) {
            out.push_back(clone_value(*item));
            continue;
        }
        Value arg = clone_value(v);
        auto r = calls.call(arg);
        if (!r) return r.take_flow();
        out.push_back(r.take());
        // The first call reached the built-ins the body names by name: the
        // rest may now be sums (the answers are the same numbers).
        if (k == 0 && items.size() >= kSumsAskedAgainFrom && !gather)
            if (const std::optional<ItemArith> arith = ItemArith::of(f, &core);
                arith && arith->map_from(items, 1, out))
                break;
    }
    return Value::list(std::move(out));
}

BuiltinResult builtin_list_filter(Interpreter& in, Args& args) {
    if (args.empty() || !args[0].is_list()) return Value::list(ListRef());
    const ListRef list = args[0].as_list();
    const Value f = arg_or_unit(args, 1);
    std::vector<Value> out;
    const std::optional<PartTest> part = PartTest::of(f);
    ItemCalls calls(in, f);
    for (const Value& v : list.items()) {
        if (const std::optional<bool> hit = part ? part->test(v) : std::nullopt) {
            if (*hit) out.push_back(clone_value(v));
            continue;
        }
        Value arg = clone_value(v);
        auto r = calls.call(arg);
        if (!r) return r.take_flow();
        if (r.value().kind() == Value::Bool && r.value().as_bool()) out.push_back(clone_value(v));
    }
    return Value::list(std::move(out));
}

BuiltinResult builtin_list_find(Interpreter& in, Args& args) {
    if (args.empty() || !args[0].is_list()) return Value::unit();
    const ListRef list = args[0].as_list();
    const Value f = arg_or_unit(args, 1);
    const std::optional<PartTest> part = PartTest::of(f);
    ItemCalls calls(in, f);
    for (const Value& v : list.items()) {
        if (const std::optional<bool> hit = part ? part->test(v) : std::nullopt) {
            if (*hit) return clone_value(v);
            continue;
        }
        Value arg = clone_value(v);
        auto r = calls.call(arg);
        if (!r) return r.take_flow();
        if (r.value().kind() == Value::Bool && r.value().as_bool()) return clone_value(v);
    }
    return Value::unit();
}

BuiltinResult builtin_list_max(Interpreter&, Args& args) {
    return list_extreme(args, [](double x, double best) { return x > best; });
}

BuiltinResult builtin_list_min(Interpreter&, Args& args) {
    return list_extreme(args, [](double x, double best) { return x < best; });
}

}  // namespace tovu::runtime
