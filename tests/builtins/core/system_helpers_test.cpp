/*
 * Checks two small helpers without an interpreter: the conversion of a runtime Value into a
 * DawValue, and the stored text of the last GLB failure. The conversion goes down into nested
 * lists and knows three kinds of result, numbers, texts and lists. The GLB text is state that
 * outlives the call which set it.
 */
#include <gtest/gtest.h>

#include "builtins/daw/daw_value.h"
#include "builtins/gfx/glb_error.h"
#include "runtime/test_support.h"

namespace tovu::runtime {
namespace {

using testing::L;
using testing::N;
using testing::S;

TEST(DawValue, NestedListConverts) {
    DawValue d = value_to_daw_value(L({N(1), S("a"), L({Value::boolean(true)})}));
    ASSERT_EQ(d.kind, DawValue::List);
    ASSERT_EQ(d.list.size(), 3u);
    EXPECT_EQ(d.list[0].kind, DawValue::Number);
    EXPECT_EQ(d.list[0].number, 1.0);
    EXPECT_EQ(d.list[1].kind, DawValue::Text);
    EXPECT_EQ(d.list[1].text, "a");
    ASSERT_EQ(d.list[2].kind, DawValue::List);
    ASSERT_EQ(d.list[2].list.size(), 1u);
    // DawValue gets no boolean here: true arrives as the number 1, and false as 0 in the next
    // test.
    EXPECT_EQ(d.list[2].list[0].kind, DawValue::Number);
    EXPECT_EQ(d.list[2].list[0].number, 1.0);
}

TEST(DawValue, OtherKindsBecomeTheirDisplayText) {
    DawValue u = value_to_daw_value(Value::unit());
    EXPECT_EQ(u.kind, DawValue::Text);
    EXPECT_EQ(u.text, "()");
    DawValue ok = value_to_daw_value(Value::ok(N(2)));
    EXPECT_EQ(ok.text, "Ok(2)");
    EXPECT_EQ(value_to_daw_value(Value::boolean(false)).number, 0.0);
}

// A second failure replaces the first text and is not appended to it.
TEST(GlbError, KeepsTheLastFailureUntilReplaced) {
    glb_set_last_error("bad magic");
    EXPECT_EQ(glb_error_text(), "bad magic");
    glb_set_last_error("truncated chunk");
    EXPECT_EQ(glb_error_text(), "truncated chunk");
}

}  // namespace
}  // namespace tovu::runtime
