/*
 * Tests helper routines that work on Values below the level of built-in calls: reading float lists
 * from arguments, a cosine colour formula, making error values, and copying. The copy tests matter
 * most, since lists are shared by reference while a copied text must be independent. They check
 * this through same() and use_count().
 */
#include <gtest/gtest.h>

#include "runtime/display.h"
#include "builtins/core/value_routines.h"

using namespace tovu::runtime;

namespace {

// Items that are not numbers are skipped, so 1, "x", 2.5 gives two floats. An argument that is no
// list, or an index past the end, gives an empty result.
TEST(ValueRoutines, F32ListArgument) {
    std::vector<Value> args{Value::list({Value::number(1), Value::str("x"), Value::number(2.5)}), Value::number(3)};
    EXPECT_EQ(arg_f32_list(args, 0), (std::vector<float>{1.0f, 2.5f}));
    EXPECT_TRUE(arg_f32_list(args, 1).empty());
    EXPECT_TRUE(arg_f32_list(args, 5).empty());
}

TEST(ValueRoutines, CosinePalette) {
    // Each channel is 0.5 + 0.5 * cos(2 * pi * t): 1 at t = 0, and 0 at t = 0.5, where the cosine
    // is -1.
    CosinePalette p{{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}, {0, 0, 0}, 0.0f};
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(cosine_palette(p, i), 1.0f);
    p.t = 0.5f;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(cosine_palette(p, i), 0.0f, 1e-6);
}

TEST(ValueRoutines, ErrorValuesAndListCopies) {
    EXPECT_EQ(value_debug(value_boxed_from_record("bad")), "Err(Str(\"bad\"))");
    EXPECT_EQ(value_debug(value_str_from_bytes("x")), "Err(Str(\"x\"))");
    EXPECT_EQ(flow_debug(runtime_error_from_str("boom")), "Runtime(\"boom\")");
    ListRef inner({Value::number(1)});
    ListRef l = value_list_rc_new({Value::list(inner), Value::str("a")});
    // The new list has a single owner, but the list inside it is still the same object as inner.
    EXPECT_EQ(l.use_count(), 1u);
    EXPECT_TRUE(l.items()[0].as_list().same(inner));
}

TEST(ValueRoutines, JitCopyKeepsSharingRules) {
    ListRef shared({Value::number(1)});
    Value v = Value::make_struct("S", {{"b", Value::number(2)}, {"a", Value::list(shared)}});
    Value c = clone_value_jit(v);
    EXPECT_EQ(value_to_string(c), "S { b: 2, a: [1] }");
    EXPECT_TRUE(c.as_struct().fields()[1].second.as_list().same(shared));
    Value direct = clone_value_jit(Value::list(shared));
    EXPECT_TRUE(direct.as_list().same(shared));
    EXPECT_GE(shared.use_count(), 3u);  // shared, the struct's field and the direct copy
    Value var = clone_value_jit(Value::variant("E", "V", {}));
    EXPECT_TRUE(var.as_variant().payload.empty());
    Value s = Value::str("text");
    Value sc = clone_value_jit(s);
    // Changing the copied text must leave the original as it was, unlike the lists above, which
    // stay shared.
    sc.as_str() += "!";
    EXPECT_EQ(s.as_str(), "text");
}

}  // namespace
