// Values crossing threads: conversion both ways, copies, wiping and drops of
// deeply nested values take no native stack per level.
#include <gtest/gtest.h>

#include <string>

#include "runtime/channel.h"
#include "runtime/display.h"
#include "runtime/handles.h"
#include "runtime/interpreter.h"
#include "runtime/scope.h"
#include "runtime/stack_guard.h"
#include "runtime/transfer.h"

namespace tovu::runtime {
namespace {

// An isolate's stack: deep values must convert on it as on the main thread.
constexpr std::size_t kIsolateStack = std::size_t{32} << 20;
// Spread over the 32 MiB stack this leaves about 671 bytes per level, so a conversion, copy or
// drop that recursed with larger frames would overflow it.
constexpr int kDeep = 50000;

// Wraps from the leaf outwards, so a depth of 0 gives the leaf itself.
Value nested_list(int depth, Value leaf) {
    Value v = std::move(leaf);
    for (int i = 0; i < depth; ++i) v = Value::list(std::vector<Value>{std::move(v)});
    return v;
}

// Follows first items in a loop, since recursion here would use the stack under test. An empty
// list adds no level.
int list_depth(const Value& v) {
    int d = 0;
    const Value* cur = &v;
    while (cur->is_list() && cur->as_list().size() > 0) {
        cur = &cur->as_list().items()[0];
        ++d;
    }
    return d;
}

int transfer_depth(const TransferValue& t) {
    int d = 0;
    const TransferValue* cur = &t;
    while (!cur->items.empty()) {
        cur = &cur->items[0];
        ++d;
    }
    return d;
}

TEST(Transfer, DeeplyNestedListsCrossBothWays) {
    run_with_stack(kIsolateStack, [] {
        // Declared first, so it is destroyed last; the deep values are dropped before it, still on
        // this stack.
        auto in = interp_new();
        Value deep = nested_list(kDeep, Value::str("leaf"));
        // Counts up from 0 towards kTransferBudget.
        std::uint64_t budget = 0;
        TransferValue t;
        ASSERT_EQ(to_transfer(*in, deep, true, budget, t), std::nullopt);
        EXPECT_EQ(transfer_depth(t), kDeep);

        TransferValue copy = t;  // deep copy
        EXPECT_EQ(transfer_depth(copy), kDeep);
        // Wiping the copy must not reach t, which still has to give back "leaf" below.
        transfer_wipe(copy);
        const TransferValue* leaf = &copy;
        while (!leaf->items.empty()) leaf = &leaf->items[0];
        // The wipe zeroes the four bytes of "leaf" and keeps the length.
        EXPECT_EQ(leaf->text, std::string(4, '\0'));

        Value back = from_transfer(*in, std::move(t));
        EXPECT_EQ(list_depth(back), kDeep);
        const Value* inner = &back;
        while (inner->is_list()) inner = &inner->as_list().items()[0];
        EXPECT_EQ(value_to_string(*inner), "leaf");
    });
}

TEST(Transfer, EveryKindKeepsItsShapeAndOrder) {
    auto in = interp_new();
    std::vector<std::pair<std::string, Value>> fields;
    fields.emplace_back("x", Value::number(4));
    fields.emplace_back("y", Value::list(std::vector<Value>{}));
    std::vector<Value> payload{Value::number(5), Value::str("six")};
    std::vector<Value> items{Value::number(1),
                             Value::str("two"),
                             Value::boolean(true),
                             Value::unit(),
                             Value::ok(Value::list(std::vector<Value>{Value::number(3)})),
                             Value::err(Value::str("e")),
                             Value::make_struct("P", std::move(fields)),
                             Value::variant("Shape", "Dot", std::move(payload))};
    Value v = Value::list(std::move(items));
    std::uint64_t budget = 0;
    TransferValue t;
    ASSERT_EQ(to_transfer(*in, v, false, budget, t), std::nullopt);
    // Filled by assignment, where the deep test copies by construction. The copy is consumed
    // first, so converting t afterwards shows that it shares nothing that was moved out.
    TransferValue copy;
    copy = t;
    EXPECT_EQ(value_debug(from_transfer(*in, std::move(copy))), value_debug(v));
    EXPECT_EQ(value_debug(from_transfer(*in, std::move(t))), value_debug(v));
}

TEST(Transfer, FirstFailureInOrderWins) {
    auto in = interp_new();
    // Converted but never called, so it needs no real body.
    Value fn = Value::fn(std::make_shared<FnValue>(FnValue{{}, nullptr, std::make_shared<Scope>(), nullptr, {}}));
    std::uint64_t budget = kTransferBudget - 60;
    TransferValue t;
    // The function comes first depth-first, before the budget runs out.
    Value v = Value::list(std::vector<Value>{Value::list(std::vector<Value>{fn}), Value::str(std::string(100, 'x'))});
    EXPECT_EQ(to_transfer(*in, v, false, budget, t), std::string(kFunctionMessage));
    // Set again, because the first attempt may already have added to the count.
    budget = kTransferBudget - 60;
    // The same kinds of item in the other order: the text of 100 bytes exceeds the 60 left before
    // the function is reached, so the size message wins.
    Value w = Value::list(std::vector<Value>{Value::str(std::string(100, 'x')), fn});
    EXPECT_EQ(to_transfer(*in, w, false, budget, t), std::string(kTooLargeMessage));
}

}  // namespace
}  // namespace tovu::runtime
