// List built-ins. Lists are shared between holders; every built-in that
// "changes" a list hands back the changed list and leaves other holders
// with the old contents (changes go through list_make_mut).
#include <cstdint>

#include "builtins/core/item_arith.h"
#include "builtins/core/item_gather.h"
#include "builtins/core/part_test.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/eval.h"
#include "runtime/list_growth.h"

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
    // A first list only this call holds (`list_cat(list_push(front, v),
    // back)`, a list built for the join) takes the second's items in place
    // of being copied item by item into a new one; the items of a second
    // list only the call holds are moved, not copied.
    if (args.size() >= 2 && args[0].is_list() && args[0].as_list().unique() && args[1].is_list() &&
        !args[1].as_list().same(args[0].as_list())) {
        ListRef front = std::move(args[0].as_list());
        std::vector<Value>& items = list_make_mut(front);
        ListRef& back = args[1].as_list();
        items.reserve(items.size() + back.size());
        if (back.unique())
            for (Value& v : list_make_mut(back)) items.push_back(std::move(v));
        else
            for (const Value& v : back.items()) items.push_back(clone_value(v));
        return Value::list(std::move(front));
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

BuiltinResult builtin_list_map(Interpreter& in, Args& args) {
    if (args.empty() || !args[0].is_list()) return Value::list(ListRef());
    const ListRef list = args[0].as_list();  // held while user code runs
    const Value f = arg_or_unit(args, 1);
    std::vector<Value> out;
    if (const std::optional<ItemArith> arith = ItemArith::of(f); arith && arith->map(list.items(), out))
        return Value::list(std::move(out));
    out.reserve(list.size());
    const std::optional<ItemGather> gather = ItemGather::of(f);
    ItemCalls calls(in, f);
    for (const Value& v : list.items()) {
        if (const Value* item = gather ? gather->at(v) : nullptr) {
            out.push_back(clone_value(*item));
            continue;
        }
        Value arg = clone_value(v);
        auto r = calls.call(arg);
        if (!r) return r.take_flow();
        out.push_back(r.take());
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
