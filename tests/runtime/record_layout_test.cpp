// Records hold their values in their own block after shared names: the
// names found once per form and list, blocks taken back by field count,
// records rebuilt on another thread under the same names.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/display.h"
#include "runtime/fn_recycle.h"
#include "runtime/handles.h"
#include "runtime/interpreter.h"
#include "runtime/transfer.h"
#include "runtime/value.h"

namespace tovu::runtime {
namespace {

std::vector<std::pair<std::string, Value>> numbered(const std::vector<std::string>& names, double from) {
    std::vector<std::pair<std::string, Value>> out;
    for (const std::string& n : names) out.emplace_back(n, Value::number(from++));
    return out;
}

std::vector<std::string> wide_names(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("field_number_" + std::to_string(i));
    return out;
}

// Two lists share names only when the form's name and every field's name,
// in order, are the same: a name split differently (also at a zero byte,
// which a name the runtime makes may hold), another order, or a prefix of
// the list is another list.
TEST(RecordLayout, NamesAreSharedOnlyByTheSameList) {
    struct Case {
        std::string name_a;
        std::vector<std::string> a;
        std::string name_b;
        std::vector<std::string> b;
        bool same;
    } cases[] = {
        {"P", {"x", "y"}, "P", {"x", "y"}, true},
        {"P", {"x", "y"}, "P", {"y", "x"}, false},
        {"P", {"x", "y"}, "Q", {"x", "y"}, false},
        {"P", {"xy"}, "P", {"x", "y"}, false},
        {"P", {"x"}, "Px", {}, false},
        {"P", {"x", "y"}, "P", {"x"}, false},
        {"P", {}, "P", {}, true},
        {"mod::P", {"a"}, "P", {"a"}, false},
        {std::string("P\0x", 3), {}, "P", {"x"}, false},
        {"P", {std::string("x\0y", 3)}, "P", {"x", "y"}, false},
        {"P", {std::string("x\0", 2)}, "P", {"x", ""}, false},
    };
    for (const Case& c : cases) {
        const FormNames* a = form_names(c.name_a, c.a);
        // Asked after another list, so that the last one found is no help.
        (void)form_names("Other", {"o"});
        const FormNames* b = form_names(c.name_b, c.b);
        EXPECT_EQ(a == b, c.same) << c.name_a << " / " << c.name_b;
        EXPECT_EQ(a->name, c.name_a);
        EXPECT_EQ(a->fields, c.a);
        Value made = Value::make_struct(c.name_a, numbered(c.a, 1));
        EXPECT_EQ(made.as_struct().names, a) << c.name_a;
    }
}

// Records of one count after another, and counts past what is taken back,
// each made and dropped in turn: every record reads its own values and
// names, whatever block it was given.
TEST(RecordLayout, BlocksOfEveryCountHoldTheirOwnValues) {
    const std::vector<int> counts = {0, 1, 3, 5, 3, 32, 33, 40, 0, 5, 1, 200};
    std::vector<Value> held;
    for (int round = 0; round < 3; ++round)
        for (int n : counts) {
            const std::vector<std::string> names = wide_names(n);
            Value r = Value::make_struct("W" + std::to_string(n), numbered(names, round * 1000));
            const StructValue& s = r.as_struct();
            ASSERT_EQ(s.size(), static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                EXPECT_EQ(s.field_name(i), names[i]);
                ASSERT_TRUE(s.value(i).is_number());
                EXPECT_EQ(s.value(i).as_number(), round * 1000 + i);
                EXPECT_EQ(s.find(names[i]), &s.value(i));
            }
            EXPECT_EQ(s.find("absent"), nullptr);
            // Every other one lives on while the next ones are made.
            if (n % 2) held.push_back(std::move(r));
        }
    for (const Value& r : held)
        for (std::size_t i = 0; i < r.as_struct().size(); ++i)
            EXPECT_TRUE(r.as_struct().value(i).is_number());
}

// A block taken back gives the next record of its count unit values, not
// the texts and lists the last one held.
TEST(RecordLayout, TakenBackBlocksStartEmpty) {
    const FormNames* names = form_names("T", {"a", "b"});
    {
        Value r = Value::make_struct("T", {{"a", Value::str(std::string(100, 'z'))}, {"b", Value::list(std::vector<Value>{})}});
    }
    StructRef fresh = recycled_struct_value(names);
    EXPECT_EQ(fresh->names, names);
    for (std::size_t i = 0; i < fresh->size(); ++i) EXPECT_EQ(fresh->value(i).kind(), Value::Unit);
    EXPECT_EQ(value_to_string(Value::make_struct(std::move(fresh))), "T { a: (), b: () }");
}

// A record sent to another thread is made there under the very names a
// record of the same form made there has, and reads and shows the same.
TEST(RecordLayout, RecordsCrossingThreadsShareTheirNames) {
    auto in = interp_new();
    Value inner = Value::make_struct("Leg", {{"to", Value::str("Oslo")}, {"min", Value::number(42)}});
    Value v = Value::make_struct("Trip", {{"legs", Value::list({inner, inner})}, {"id", Value::number(7)}});
    std::uint64_t budget = 0;
    TransferValue t;
    ASSERT_EQ(to_transfer(*in, v, false, budget, t), std::nullopt);
    const FormNames* here = v.as_struct().names;
    const FormNames* leg_here = inner.as_struct().names;
    const FormNames* there = nullptr;
    const FormNames* leg_there = nullptr;
    const FormNames* made_there = nullptr;
    std::string shown;
    std::thread other([&] {
        auto in2 = interp_new();
        Value back = from_transfer(*in2, std::move(t));
        there = back.as_struct().names;
        leg_there = back.as_struct().find("legs")->as_list().items()[1].as_struct().names;
        made_there = Value::make_struct("Trip", {{"legs", Value::unit()}, {"id", Value::unit()}}).as_struct().names;
        shown = value_debug(back);
    });
    other.join();
    EXPECT_EQ(there, here);
    EXPECT_EQ(made_there, here);
    EXPECT_EQ(leg_there, leg_here);
    EXPECT_EQ(shown, value_debug(v));
}

}  // namespace
}  // namespace tovu::runtime
