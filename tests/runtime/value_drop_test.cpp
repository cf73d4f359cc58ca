#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/display.h"
#include "runtime/value.h"

using namespace tovu::runtime;

namespace {

Value drop_point(const std::string& name) {
    return Value::make_struct("Point", {{"x", Value::number(1)}, {"name", Value::str(name)}, {"u", Value()}});
}

}  // namespace

// Records and variants of numbers and texts are dropped at once, others
// through the deferred list; a copy another value holds lives on either way.
TEST(ValueDrop, FlatAndNestedRecordsKeepTheirCopies) {
    const std::string long_text(5000, 'e');
    {
        Value a = drop_point(long_text + "é");
        Value b = a;
        a = Value();
        EXPECT_EQ(value_to_string(b), "Point { x: 1, name: " + long_text + "é, u: () }");
    }
    {
        Value v = Value::variant("Shape", "Label", {Value::str(long_text), Value::number(2), Value::boolean(true)});
        Value kept = v;
        v = Value::number(0);
        EXPECT_EQ(value_to_string(kept), "Label(" + long_text + ", 2, true)");
    }
    {
        std::vector<std::pair<std::string, Value>> many;
        for (int i = 0; i < 40; ++i) many.emplace_back("f" + std::to_string(i), Value::str(long_text));
        Value wide = Value::make_struct("Wide", std::move(many));
        Value inner = Value::make_struct("Box", {{"items", Value::list({drop_point("a"), Value::str(long_text)})}});
        Value held = inner.as_struct().fields()[0].second;
        wide = Value();
        inner = Value();
        EXPECT_EQ(value_to_string(held), "[Point { x: 1, name: a, u: () }, " + long_text + "]");
    }
    // A chain of variants deep past any stack, each holding a text and the
    // next: dropped without recursion.
    Value chain = Value::variant("L", "End", {Value::str("end")});
    for (int i = 0; i < 200000; ++i) chain = Value::variant("L", "Cons", {Value::str("t"), std::move(chain)});
    chain = Value();
    EXPECT_TRUE(chain.kind() == Value::Unit);
}

// A record counts its own holders: the last one to let go drops its fields
// (a list a field holds is left to its other holder alone), a record taken
// back for the next one shows none of the last one's fields, and a chain
// of records deep past any stack is dropped without recursion.
TEST(ValueDrop, RecordsLetGoOfTheirFieldsWithTheirLastHolder) {
    Value list = Value::list({Value::number(1), Value::number(2)});
    {
        Value a = Value::make_struct("Box", {{"items", list}, {"n", Value::number(3)}});
        Value b = a;
        EXPECT_EQ(a.struct_ptr().use_count(), 2);
        EXPECT_EQ(list.as_list().use_count(), 2u);
        a = Value();
        EXPECT_EQ(b.struct_ptr().use_count(), 1);
        EXPECT_EQ(list.as_list().use_count(), 2u);
    }
    EXPECT_EQ(list.as_list().use_count(), 1u);
    for (int i = 0; i < 3; ++i) {
        Value r = Value::make_struct("P", {{"x", Value::number(i)}});
        EXPECT_EQ(value_to_string(r), "P { x: " + std::to_string(i) + " }");
        EXPECT_EQ(r.struct_ptr().use_count(), 1);
    }
    Value chain = Value::make_struct("Node", {{"next", Value()}});
    for (int i = 0; i < 200000; ++i)
        chain = Value::make_struct("Node", {{"v", Value::str("t")}, {"next", std::move(chain)}});
    chain = Value();
    EXPECT_TRUE(chain.kind() == Value::Unit);
}
