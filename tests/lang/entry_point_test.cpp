/*
 * Checks which binding a program starts from and how repeated definitions are dropped. Programs
 * are built by hand as item lists, so neither lexer nor parser takes part. The first group
 * compares the chosen name; the second lets remove_duplicate_definitions change a list in place
 * and compares a compact text form of what is left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/entry_point.h"

namespace {

using namespace tovu::lang;

// A number stands for a value that is not a do block, so such a binding can be chosen only through
// a listed name.
Item bind_number(std::string name) { return Item{BindItem{std::move(name), Expr{NumberExpr{1}}}}; }
Item bind_do(std::string name) { return Item{BindItem{std::move(name), Expr{DoExpr{}}}}; }
Item fn(std::string name, std::vector<std::string> params = {}) {
    return Item{FnItem{std::move(name), std::move(params), {}, false}};
}
Item form(std::string name) { return Item{FormItem{std::move(name), {}}}; }

// Kind letter and name of each item, e.g. "b:x f:g F:P".
std::string shape(const Program& items) {
    // Only number values are shown, which is how two bindings of one name are told apart
    // ("b:x=2.0"). Functions show their parameter count for the same reason ("f:f/2").
    std::string out;
    for (const Item& item : items) {
        if (!out.empty()) out += ' ';
        if (const auto* b = std::get_if<BindItem>(&item.node)) {
            out.append("b:").append(b->name);
            if (const auto* n = b->value.get_if<NumberExpr>()) out.append("=").append(debug_number(n->value));
        } else if (const auto* f = std::get_if<FnItem>(&item.node)) {
            out.append("f:").append(f->name).append("/").append(std::to_string(f->params.size()));
        } else if (const auto* F = std::get_if<FormItem>(&item.node)) {
            out.append("F:").append(F->name);
        } else {
            out += "?";
        }
    }
    return out;
}

// The order is the expected precedence, so a name added to the lookup must be inserted here at the
// same rank.
const std::vector<std::string> kNamesInPrecedence = {
    "start", "main", "启", "เริ่ม", "시작", "начать", "начало", "inicio", "comenzar", "début",
    "commencer", "démarrer", "anfang", "starten", "início", "शुरू", "ابدأ", "شروع", "התחל",
};

TEST(FindEntryPoint, NameListDecidesNotItemOrder) {
    // Program i holds every name from position i on, in reverse order, after
    // a do-block binding with an unrelated name: name i must win.
    for (std::size_t i = 0; i < kNamesInPrecedence.size(); ++i) {
        Program items{bind_do("other")};
        // The test runs before the decrement, so j goes from the last index down to i and the
        // unsigned counter also stops correctly at i = 0. With i = 17 the list is "other", name
        // 18, name 17: the last item wins.
        for (std::size_t j = kNamesInPrecedence.size(); j-- > i;) items.push_back(bind_number(kNamesInPrecedence[j]));
        EXPECT_EQ(find_entry_point(items), kNamesInPrecedence[i]) << i;
    }
}

TEST(FindEntryPoint, FallbackAndFunctionsNeverCount) {
    struct Case {
        Program items;
        std::optional<std::string> want;
    };
    std::vector<Case> cases;
    cases.push_back({Program{}, std::nullopt});
    cases.push_back({Program{fn("start"), fn("main")}, std::nullopt});
    // Without a listed name the first do block is taken: "run" comes before "go", and the number
    // "x" is passed over.
    cases.push_back({Program{fn("start"), bind_number("x"), bind_do("run"), bind_do("go")}, std::string("run")});
    // A listed name beats an earlier do block even when it is bound to a plain number.
    cases.push_back({Program{bind_do("run"), bind_number("main")}, std::string("main")});
    cases.push_back({Program{bind_number("x"), form("start")}, std::nullopt});
    cases.push_back({Program{bind_number("Start"), bind_number("START")}, std::nullopt});  // exact bytes only
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(find_entry_point(cases[i].items), cases[i].want) << i;
    }
}

TEST(RemoveDuplicateDefinitions, LastFunctionAndLastBindingInTheirOwnPlace) {
    Program items{
        bind_number("x"),
        fn("f", {}),
        form("P"),
        Item{BindItem{"x", Expr{NumberExpr{2}}}},
        fn("x"),          // a function and a binding may share a name
        form("P"),        // only bindings and functions are de-duplicated
        fn("f", {"a", "b"}),
        bind_number("y"),
    };
    // The first x and the first f go because later ones of their kind follow. The survivors keep
    // their own positions instead of moving up to the removed ones.
    remove_duplicate_definitions(items);
    EXPECT_EQ(shape(items), "F:P b:x=2.0 f:x/0 F:P f:f/2 b:y=1.0");
}

TEST(RemoveDuplicateDefinitions, NothingToRemove) {
    Program items{bind_number("a"), fn("b"), bind_number("c")};
    remove_duplicate_definitions(items);
    EXPECT_EQ(shape(items), "b:a=1.0 f:b/0 b:c=1.0");
    Program empty;
    remove_duplicate_definitions(empty);
    EXPECT_TRUE(empty.empty());
}

}  // namespace
