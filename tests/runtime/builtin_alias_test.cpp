// The whole name table, read as its source lists it: every built-in with all
// of its names, built or not. Every name of a built row is called through
// the dispatcher, with the real families in front of the core match, and
// must reach its own row; names of rows not built yet reach nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/builtin_library.h"
#include "runtime/builtin_table.h"
#include "runtime/capability.h"
#include "runtime/dispatch.h"
#include "runtime/interpreter.h"
#include "runtime/name_census.h"
#include "runtime/shapes.h"

using namespace tovu::runtime;

namespace {

using census::AliasRow;
using census::AliasTable;
using census::alias_table;

TEST(BuiltinAliasTable, CountsOfBuiltinsAndNames) {
    const AliasTable& t = alias_table();
    std::size_t builtins = 0;
    std::set<std::string_view> names;
    std::set<std::string_view> ids;
    for (const AliasRow& row : t.rows) {
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        if (t.family.contains(row.id)) continue;
        if (!t.arm_owner.contains(row.id)) ++builtins;
        for (std::string_view n : row.names) EXPECT_TRUE(names.insert(n).second) << "name in two rows: " << n;
    }
    EXPECT_EQ(builtins, 602u);
    EXPECT_EQ(names.size(), 4820u);
    for (const auto& [id, owner] : t.arm_owner) EXPECT_TRUE(ids.contains(owner)) << id << " -> " << owner;
    for (std::string_view id : t.family) EXPECT_TRUE(ids.contains(id)) << id;
}

// The built rows are the runtime's own table, row for row.
TEST(BuiltinAliasTable, BuiltRowsAreTheRuntimeTable) {
    std::vector<const AliasRow*> built;
    for (const AliasRow& row : alias_table().rows)
        if (row.built) built.push_back(&row);
    ASSERT_EQ(built.size(), kBuiltinCount);
    for (std::size_t i = 0; i < built.size(); ++i) {
        const BuiltinRow& row = builtin_rows()[i];
        EXPECT_EQ(built[i]->cap, row.cap) << built[i]->id;
        EXPECT_TRUE(std::equal(built[i]->names.begin(), built[i]->names.end(), row.names.begin(), row.names.end()))
            << built[i]->id;
    }
}

// Every core function of the library is replaced by one that records which
// row it serves; the families stay the installed ones, so a family that took
// a core name would show here.
std::size_t g_reached = 0;

template <std::size_t I>
BuiltinResult probe(Interpreter&, std::vector<Value>&) {
    g_reached = I;
    return Value::unit();
}

template <std::size_t... I>
constexpr std::array<BuiltinFn, kBuiltinCount> make_probes(std::index_sequence<I...>) {
    return {&probe<I>...};
}
constexpr std::array<BuiltinFn, kBuiltinCount> kProbes = make_probes(std::make_index_sequence<kBuiltinCount>());

class ProbedLibrary {
public:
    ProbedLibrary() : saved_(installed_builtin_library()), probed_(saved_ ? *saved_ : BuiltinLibrary{kProbes}) {
        probed_.core = std::span<const BuiltinFn, kBuiltinCount>(kProbes);
        install_builtin_library(probed_);
    }
    ~ProbedLibrary() {
        if (saved_) install_builtin_library(*saved_);
    }
    ProbedLibrary(const ProbedLibrary&) = delete;
    ProbedLibrary& operator=(const ProbedLibrary&) = delete;

private:
    const BuiltinLibrary* saved_;
    BuiltinLibrary probed_;
};

constexpr std::size_t kNotReached = static_cast<std::size_t>(-1);

// Names a family dispatcher answers before the core match is tried: the
// game family's random_hex shares its exact name with the core built-in.
bool family_answers_first(std::string_view name) { return name == "random_hex"; }

TEST(BuiltinAliasTable, EveryNameReachesItsBuiltinThroughTheDispatcher) {
    ASSERT_NE(installed_builtin_library(), nullptr);
    ProbedLibrary probed;
    auto in = interp_new();
    std::size_t row_index = 0, called = 0;
    for (const AliasRow& row : alias_table().rows) {
        if (!row.built) continue;
        for (std::string_view name : row.names) {
            if (family_answers_first(name)) continue;
            g_reached = kNotReached;
            std::vector<Value> args;
            BuiltinResult r = call_builtin(*in, name, args);
            ++called;
            EXPECT_TRUE(r.ok()) << name << ": " << (r.ok() ? "" : r.flow().message);
            EXPECT_EQ(g_reached, row_index) << name << " should reach " << row.id;
            // And again, now that the family cache holds the name.
            g_reached = kNotReached;
            (void)call_builtin(*in, name, args);
            EXPECT_EQ(g_reached, row_index) << name << " (cached)";
        }
        ++row_index;
    }
    EXPECT_EQ(row_index, kBuiltinCount);
    EXPECT_GT(called, 2700u);
}

TEST(BuiltinAliasTable, NamesOfRowsNotBuiltReachNothing) {
    ProbedLibrary probed;
    auto in = interp_new();
    for (const AliasRow& row : alias_table().rows) {
        if (row.built) continue;
        for (std::string_view name : row.names) {
            EXPECT_FALSE(find_core_builtin(name)) << name;
            // A shape name is served by the dispatcher's shape fallback until
            // a built-in of that name exists.
            if (shape_kind_from_name(name)) continue;
            g_reached = kNotReached;
            std::vector<Value> args;
            BuiltinResult r = call_builtin(*in, name, args);
            EXPECT_EQ(g_reached, kNotReached) << name;
            ASSERT_FALSE(r.ok()) << name;
            EXPECT_EQ(r.flow().message, "unknown function '" + std::string(name) + "'");
        }
    }
}

// An isolate asks a name's capability before the name is served: rows not
// built yet still carry the capability the classifier gives their names,
// so that building one changes nothing for isolates.
TEST(BuiltinAliasTable, CapabilityOfEveryName) {
    for (const AliasRow& row : alias_table().rows)
        for (std::string_view name : row.names) {
            const CapAnswer answer = classify_name(name);
            EXPECT_EQ(answer.cap, row.cap) << name << " of " << row.id;
        }
}

}  // namespace
