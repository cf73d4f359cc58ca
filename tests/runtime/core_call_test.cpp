// What a call site may remember of a call by name that reached the core
// table, and the check a remembered call keeps: the refusal of paths
// holding a NUL byte, for every name whose calls may name files.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "builtins/core/std_output.h"
#include "lang/parser.h"
#include "runtime/builtin_table.h"
#include "runtime/call_capabilities.h"
#include "runtime/dispatch.h"
#include "runtime/families.h"
#include "runtime/runner.h"
#include "test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

FamilyAnswer family_taking_fam_name(Interpreter&, std::string_view name, const std::vector<Value>&) {
    if (name == "fam_name") return BuiltinResult(Value::str("family"));
    return std::nullopt;
}

// Takes fam_name (and daw_fam_name) while `g_takes` calls are left, then
// declines it; the later family takes it always.
int g_takes = 0;
FamilyAnswer family_for_a_while(Interpreter&, std::string_view name, const std::vector<Value>&) {
    if ((name == "fam_name" || name == "daw_fam_name") && g_takes > 0) {
        --g_takes;
        return BuiltinResult(Value::str("first"));
    }
    return std::nullopt;
}
FamilyAnswer later_family(Interpreter&, std::string_view name, const std::vector<Value>&) {
    if (name == "fam_name") return BuiltinResult(Value::str("later"));
    return std::nullopt;
}

class CoreCalls : public ::testing::Test {
protected:
    std::unique_ptr<Interpreter> in = interp_new();
    void TearDown() override {
        for (std::size_t i : {0, 2, 5}) set_family_override_for_test(i, nullptr);
    }
};

TEST_F(CoreCalls, RememberedOnlyAfterTheFamiliesLeftTheNameToTheCore) {
    EXPECT_FALSE(core_call_to_remember(*in, "trim"));  // the families were not asked yet
    EXPECT_EQ(call(*in, "trim", {S(" a ")}), "a");
    const auto trim = core_call_to_remember(*in, "str_trim");
    EXPECT_FALSE(trim);  // each name is asked for on its own
    const auto remembered = core_call_to_remember(*in, "trim");
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->id, BuiltinId::trim);
    EXPECT_FALSE(remembered->checks_paths);
    std::vector<Value> args{S(" b ")};
    EXPECT_EQ(outcome(call_core(*in, *remembered, "trim", args)), "b");

    set_family_override_for_test(2, family_taking_fam_name);
    EXPECT_EQ(call(*in, "fam_name", {}), "family");
    EXPECT_FALSE(core_call_to_remember(*in, "fam_name"));
    EXPECT_EQ(call(*in, "no_such_builtin_here", {}), "error: unknown function 'no_such_builtin_here'");
    EXPECT_FALSE(core_call_to_remember(*in, "no_such_builtin_here"));
}

TEST_F(CoreCalls, AFamilysNameIsRememberedWithItsFamily) {
    set_family_override_for_test(2, family_for_a_while);
    g_takes = 10;
    EXPECT_FALSE(family_call_to_remember(*in, "fam_name"));  // not asked yet
    EXPECT_EQ(call(*in, "fam_name", {}), "first");
    EXPECT_EQ(family_call_to_remember(*in, "fam_name"), std::optional<std::uint8_t>(2));
    // A core name and a family's name whose calls may name files are not.
    EXPECT_EQ(call(*in, "trim", {S(" a ")}), "a");
    EXPECT_FALSE(family_call_to_remember(*in, "trim"));
    set_family_override_for_test(0, family_for_a_while);  // asked before the workstation's
    EXPECT_EQ(call(*in, "daw_fam_name", {}), "first");
    EXPECT_EQ(in->family_cache.at("daw_fam_name"), 0);
    EXPECT_FALSE(family_call_to_remember(*in, "daw_fam_name"));
    in->granted_caps = std::set<std::string>{"fs"};
    EXPECT_FALSE(family_call_to_remember(*in, "fam_name"));
}

// A site that remembers the family asks it first; once it declines, the
// call goes the general way and finds the name's new owner, in a function
// the compact machine runs, in the tree walker's frame and in the entry.
TEST_F(CoreCalls, ARememberedFamilyThatDeclinesLeavesTheCallToTheGeneralWay) {
    set_family_override_for_test(2, family_for_a_while);
    set_family_override_for_test(5, later_family);
    g_takes = 7;
    auto parsed = tovu::lang::tokenize_and_parse(R"(
fn compact() { fam_name() }
fn walked(k) {
    bind f = |x| x
    f(fam_name())
}
bind start = do {
    bind i = 0
    while i < 4 {
        print(compact(), " ", walked(i), " ", fam_name())
        bind i = i + 1
    }
}
)");
    ASSERT_TRUE(parsed.ok());
    std::string out;
    set_stdout_capture(&out);
    const auto err = run_program(*in, parsed.items);
    set_stdout_capture(nullptr);
    EXPECT_FALSE(err) << *err;
    EXPECT_EQ(out, "first first first\nfirst first first\nfirst later later\nlater later later\n");
}

TEST_F(CoreCalls, AnIsolateRemembersNothing) {
    EXPECT_EQ(call(*in, "trim", {S(" a ")}), "a");
    in->granted_caps = std::set<std::string>{"fs"};
    EXPECT_FALSE(core_call_to_remember(*in, "trim"));
}

TEST_F(CoreCalls, AFileBuiltinKeepsItsPathCheck) {
    const std::string nul("kept.txt\0.bak", 13);
    EXPECT_EQ(call(*in, "file_exists", {S("surely-not-here.txt")}), "false");
    const auto remembered = core_call_to_remember(*in, "file_exists");
    ASSERT_TRUE(remembered);
    EXPECT_TRUE(remembered->checks_paths);
    std::vector<Value> args{S(nul)};
    EXPECT_EQ(outcome(call_core(*in, *remembered, "file_exists", args)), "error: file_exists: Invalid argument");
}

// The shortcut is exact only if a name said to refuse no path never does,
// whatever its arguments.
TEST(CoreCallPaths, ANameThatMayNotRefusePathsNeverDoes) {
    const std::string nul("a\0b", 3);
    const std::vector<std::vector<Value>> shapes = {
        {S(nul)},
        {S("x"), S(nul)},
        {S("sf2"), S(nul), S(nul)},
        {L({S(nul)})},
        {S(nul), L({S("y"), S(nul)}), S(nul), S(nul)},
    };
    std::size_t free_names = 0, checked_names = 0;
    for (const BuiltinRow& row : builtin_rows())
        for (std::string_view name : row.names) {
            if (may_refuse_paths(name)) {
                ++checked_names;
                continue;
            }
            ++free_names;
            for (const auto& args : shapes) EXPECT_FALSE(nul_path_refusal(name, args)) << name;
        }
    for (const DawCapRow& row : workstation_capability_rows()) EXPECT_TRUE(may_refuse_paths(row.name)) << row.name;
    for (std::string_view name : {"read_file", "write_file", "image_fetch", "stt_start", "daw_set_project_name"})
        EXPECT_TRUE(may_refuse_paths(name)) << name;
    for (std::string_view name : {"len", "list_push", "str", "join", "trim"}) EXPECT_FALSE(may_refuse_paths(name)) << name;
    EXPECT_GT(free_names, 1000u);
    EXPECT_GT(checked_names, 100u);
}

}  // namespace
