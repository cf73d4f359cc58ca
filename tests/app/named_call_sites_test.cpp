// Calls by name from compiled code remember at their site what a name
// meant, and must give the answers of a call resolved afresh whenever the
// program's names change.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/named_call_sites.h"
#include "lang/parser.h"
#include "runtime/display.h"
#include "runtime/loader.h"

namespace {

using namespace tovu;
using app::NamedCallSite;
using runtime::Value;

// Builds an interpreter with the built-ins and the given program. Failures are reported with
// EXPECT, so the interpreter is returned even when parsing or loading failed and the calling test
// runs on.
std::unique_ptr<runtime::Interpreter> loaded(std::string_view source) {
    app::install_builtins();
    auto in = runtime::interp_new();
    lang::ParseResult parsed = lang::tokenize_and_parse(source);
    EXPECT_TRUE(parsed.ok()) << parsed.error.value_or("");
    EXPECT_FALSE(runtime::interp_load_program(*in, parsed.items));
    return in;
}

// A new list for every call: each answer must then hold exactly one item, and a list carried over
// from an earlier call would show as a longer one.
Value empty_list() { return Value::list(std::vector<Value>{}); }

// The answer's display form, or "error: <message>".
std::string call(runtime::Interpreter& in, NamedCallSite& site, std::vector<Value> args) {
    runtime::EvalResult r = app::call_at_site(in, site, args);
    if (!r) return "error: " + r.flow().message;
    return runtime::value_to_string(r.value());
}

TEST(NamedCallSites, FoundByTheAddressOfTheirTextAndNeverMoved) {
    app::NamedCallSites sites;
    // Equal text in two separate strings, so the addresses differ and each gets a site of its own.
    const std::string a = "len", b = "len";
    NamedCallSite& first = sites.at(a.c_str(), a.size());
    EXPECT_EQ(&sites.at(a.c_str(), a.size()), &first);
    EXPECT_NE(&sites.at(b.c_str(), b.size()), &first);  // another site with the same name
    // Enough sites to grow the index several times over.
    std::vector<std::string> names;
    // All names are added before any address is taken. A short string may keep its characters
    // inside the object, so growing the vector later could move them and change the key.
    for (int i = 0; i < 500; ++i) names.push_back("name_" + std::to_string(i));
    std::vector<NamedCallSite*> made;
    for (const auto& n : names) made.push_back(&sites.at(n.c_str(), n.size()));
    // This site was made before the 500 others, and references to it must outlive the growth.
    EXPECT_EQ(&sites.at(a.c_str(), a.size()), &first);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(&sites.at(names[i].c_str(), names[i].size()), made[i]);
        EXPECT_EQ(made[i]->name, names[i]);
    }
    // The kind follows from the spelling: "w.contains" is a method call whose method is the part
    // after the dot, "__tovu_range" is a runtime entry, and plain "len" is a named call.
    const std::string method = "w.contains", runtime_entry = "__tovu_range";
    EXPECT_EQ(sites.at(method.c_str(), method.size()).kind, NamedCallSite::Kind::Method);
    EXPECT_EQ(sites.at(method.c_str(), method.size()).method, "contains");
    EXPECT_EQ(sites.at(runtime_entry.c_str(), runtime_entry.size()).kind, NamedCallSite::Kind::Runtime);
    EXPECT_EQ(first.kind, NamedCallSite::Kind::Named);
}

TEST(NamedCallSites, ACoreBuiltinIsCalledStraightUntilTheNamesChange) {
    // "other" is loaded under its own name only to be put into the function table as "list_push"
    // later.
    auto in = loaded("fn other(xs, v) { \"other\" }\nbind start = 0\n");
    app::NamedCallSites sites;
    const std::string text = "list_push";
    NamedCallSite& site = sites.at(text.c_str(), text.size());
    EXPECT_EQ(call(*in, site, {empty_list(), Value::number(1)}), "[1]");
    EXPECT_EQ(site.target, NamedCallSite::Target::Core);
    EXPECT_NE(site.direct, nullptr);
    // The second call goes by what the first one left at the site; its answer must be that of a
    // fresh lookup.
    EXPECT_EQ(call(*in, site, {empty_list(), Value::number(2)}), "[2]");
    // A function of that name arrives (as a loaded script's would).
    in->functions["list_push"] = in->functions.at("other");
    // The table was edited directly, so this call is what makes sites drop what they remembered.
    // It has to come after the edit.
    in->names_changed();
    EXPECT_EQ(call(*in, site, {empty_list(), Value::number(3)}), "other");
    EXPECT_EQ(site.target, NamedCallSite::Target::User);
    EXPECT_EQ(call(*in, site, {empty_list(), Value::number(4)}), "other");
    // Taking the function away again must bring the built-in back, not leave the site on the
    // erased function.
    in->functions.erase("list_push");
    in->names_changed();
    EXPECT_EQ(call(*in, site, {empty_list(), Value::number(5)}), "[5]");
}

TEST(NamedCallSites, AConstructorIsRememberedUntilTheNamesChange) {
    auto in = loaded("form Pair { a: num, b: num }\nchoose T { Leaf(num) }\nfn other(x, y) { \"other\" }\n"
                     "bind start = 0\n");
    app::NamedCallSites sites;
    const std::string pair = "Pair", leaf = "T::Leaf";
    NamedCallSite& form = sites.at(pair.c_str(), pair.size());
    EXPECT_EQ(call(*in, form, {Value::number(1), Value::number(2)}), "Pair { a: 1, b: 2 }");
    EXPECT_EQ(form.target, NamedCallSite::Target::Constructor);
    EXPECT_EQ(call(*in, form, {Value::number(3), Value::number(4)}), "Pair { a: 3, b: 4 }");
    // A remembered constructor still checks the number of values: two good calls came before this
    // one, and it fails all the same.
    EXPECT_EQ(call(*in, form, {Value::number(3)}), "error: Pair expects 2 field(s), got 1");
    NamedCallSite& variant = sites.at(leaf.c_str(), leaf.size());
    EXPECT_EQ(call(*in, variant, {Value::number(1)}), "Leaf(1)");
    EXPECT_EQ(variant.target, NamedCallSite::Target::Constructor);
    EXPECT_EQ(call(*in, variant, {}), "error: T::Leaf expects 1 value(s), got 0");
    // A function of the form's name arrives (as a loaded script's would).
    in->functions["Pair"] = in->functions.at("other");
    in->names_changed();
    EXPECT_EQ(call(*in, form, {Value::number(1), Value::number(2)}), "other");
    EXPECT_EQ(form.target, NamedCallSite::Target::User);
    // An isolate checks its capabilities at every call.
    in->granted_caps = std::set<std::string>{};
    // An empty set of capabilities still makes the interpreter an isolate. The constructor works,
    // but the site remembers nothing, so its target is None.
    in->names_changed();
    EXPECT_EQ(call(*in, variant, {Value::number(2)}), "Leaf(2)");
    EXPECT_EQ(variant.target, NamedCallSite::Target::None);
}

TEST(NamedCallSites, WhatIsNeverCalledStraight) {
    // The global len holds the function mine and wins over the built-in, which would have measured
    // "abc" instead of answering "mine".
    auto in = loaded("fn mine(x) { \"mine\" }\nbind len = mine\nbind start = 0\n");
    app::NamedCallSites sites;
    // A global function value named like a built-in is called as a value.
    const std::string len = "len";
    NamedCallSite& by_global = sites.at(len.c_str(), len.size());
    EXPECT_EQ(call(*in, by_global, {Value::str("abc")}), "mine");
    EXPECT_EQ(call(*in, by_global, {Value::str("abc")}), "mine");
    EXPECT_EQ(by_global.direct, nullptr);
    // A built-in whose calls may name files keeps its NUL check every call.
    const std::string exists = "file_exists";
    NamedCallSite& file = sites.at(exists.c_str(), exists.size());
    EXPECT_EQ(call(*in, file, {Value::str("surely-not-here.txt")}), "false");
    EXPECT_EQ(file.target, NamedCallSite::Target::Core);
    // The site remembers which built-in is meant, but with direct left null each call takes the
    // way that checks its arguments.
    EXPECT_EQ(file.direct, nullptr);
    // As a C path these three bytes would end at the NUL and name the file "a", so the call is
    // refused instead.
    EXPECT_EQ(call(*in, file, {Value::str(std::string("a\0b", 3))}), "error: file_exists: Invalid argument");
    // An isolate checks its capabilities at every call.
    in->granted_caps = std::set<std::string>{};
    const std::string trim = "trim";
    NamedCallSite& isolated = sites.at(trim.c_str(), trim.size());
    EXPECT_EQ(call(*in, isolated, {Value::str(" a ")}), "a");
    EXPECT_EQ(isolated.target, NamedCallSite::Target::None);
    // This site was resolved before the capabilities were set, and names_changed was not called
    // since; the check must still stop it.
    EXPECT_EQ(call(*in, file, {Value::str("x")}), "error: capability \"fs\" not granted");
}

TEST(NamedCallSites, MethodsAndRuntimeEntries) {
    auto in = loaded("bind start = 0\n");
    app::NamedCallSites sites;
    const std::string len = "w.len", range = "__tovu_range";
    NamedCallSite& method = sites.at(len.c_str(), len.size());
    // The length counts bytes: é takes two in UTF-8, which makes 6 for five letters. The same site
    // then serves other kinds of receiver in turn.
    EXPECT_EQ(call(*in, method, {Value::str("héllo")}), "6");
    EXPECT_EQ(call(*in, method, {Value::list(std::vector<Value>{Value::number(1)})}), "1");
    // An ok value answers with what it holds, here the text itself and not its length.
    EXPECT_EQ(call(*in, method, {Value::ok(Value::str("inner"))}), "inner");
    EXPECT_EQ(call(*in, method, {Value::number(3)}), "error: no method 'len' on 3");
    // Without arguments there is no receiver to look at, so the error gives the whole name of the
    // site.
    EXPECT_EQ(call(*in, method, {}), "error: unknown function 'w.len'");
    NamedCallSite& entry = sites.at(range.c_str(), range.size());
    // The end is left out: from 1 to 3 gives 1 and 2.
    EXPECT_EQ(call(*in, entry, {Value::number(1), Value::number(3)}), "[1, 2]");
}

}  // namespace
