/*
 * Runs import resolution from source text to merged program: the text is parsed, its `use` items
 * are replaced by the items of the named modules, and the resulting list or error text is
 * compared. The disk tests write their modules into a temporary folder made for each test, and the
 * last test repeats the main rules on an in-memory folder. Comparing one-line shapes checks order
 * and qualified names together. One test changes the working directory, which belongs to the whole
 * process, and has to put it back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lang/entry_point.h"
#include "lang/imports.h"
#include "lang/parser.h"

namespace {

namespace fs = std::filesystem;
using namespace tovu::lang;

// Lists the top level only. A module that was not flattened would show up as "mod name", and an
// import left in place as "use path".
std::string item_shapes(const Program& items) {
    std::string out;
    for (const Item& item : items) {
        if (!out.empty()) out += ' ';
        std::visit(
            [&](const auto& node) {
                using T = std::decay_t<decltype(node)>;
                // The last branch takes whatever kind is left and reads its path, so a new item
                // kind without that member stops this from compiling.
                if constexpr (std::is_same_v<T, BindItem>) out += "bind " + node.name;
                else if constexpr (std::is_same_v<T, FnItem>) out += "fn " + node.name;
                else if constexpr (std::is_same_v<T, ModItem>) out += "mod " + node.name;
                else if constexpr (std::is_same_v<T, TypeItem>) out += "type " + node.name;
                else if constexpr (std::is_same_v<T, FormItem>) out += "form " + node.name;
                else if constexpr (std::is_same_v<T, ChooseItem>) out += "choose " + node.name;
                else out += "use " + node.path;
            },
            item.node);
    }
    return out;
}

class ImportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tovu-imports-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, hence the writable buffer. A fatal
        // failure here keeps the test body from running.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = fs::path(tmpl);
        // The base folder sits one level below the root, so a test can create folders outside it
        // that TearDown still removes.
        base_ = root_ / "tovu";
        fs::create_directories(base_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const fs::path& rel, std::string_view text) {
        fs::path p = base_ / rel;
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(p, std::ios::binary) << text;
    }

    Program parse(std::string_view source) {
        ParseResult r = tokenize_and_parse(source);
        // ASSERT macros need a void function, so a parse failure is only recorded here and the
        // test goes on with the items it got.
        EXPECT_TRUE(r.ok()) << r.error.value_or("");
        return std::move(r.items);
    }

    // Shape of the merged program, or the error's display text.
    std::string resolve(std::string_view main_source) {
        ProgramResult r = resolve_imports(parse(main_source), base_);
        if (!r.ok()) {
            // A failed import must not hand back a partly merged program.
            EXPECT_TRUE(r.items.empty());
            return r.error->display();
        }
        return item_shapes(r.items);
    }

    fs::path root_, base_;
};

TEST_F(ImportsTest, ExtensionsAreTriedInOrderThenTheBarePath) {
    const char* files[] = {"util.tovu", "util.陀", "util.토", "util.拓", "util.โทวู", "util"};
    const char* fns[] = {"from_tovu", "from_tuo", "from_to", "from_taku", "from_thai", "from_bare"};
    // All six candidates exist at once, each with a function of its own name, so the result tells
    // which file was read.
    for (std::size_t i = 0; i < 6; ++i) write(files[i], std::string("fn ") + fns[i] + "() {}");
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(resolve("use \"util\""), std::string("fn ") + fns[i]) << files[i];
        // Removing the winner exposes the next candidate. After the sixth round none is left, and
        // the lookup fails.
        fs::remove(base_ / files[i]);
    }
    EXPECT_EQ(resolve("use \"util\""), "I/O error: use: cannot find module 'util'");
}

TEST_F(ImportsTest, WorkingDirectoryIsTheLastResort) {
    write("elsewhere/lib.tovu", "fn from_cwd() {}");
    write("elsewhere/raw", "fn from_cwd_raw() {}");
    fs::path saved = fs::current_path();
    fs::current_path(base_ / "elsewhere");
    // Nothing lies in this base folder, so a hit can only come from the working directory.
    fs::path empty_base = root_ / "empty";
    fs::create_directories(empty_base);
    ProgramResult a = resolve_imports(parse("use \"lib\""), empty_base);
    ProgramResult b = resolve_imports(parse("use \"raw\""), empty_base);
    // Restored before the assertions, since a failing ASSERT leaves the test and would pass the
    // changed directory on to later ones.
    fs::current_path(saved);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(item_shapes(a.items), "fn from_cwd");
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(item_shapes(b.items), "fn from_cwd_raw");
}

TEST_F(ImportsTest, AbsolutePathReplacesTheBaseFolder) {
    write("abs/m.tovu", "fn g() {}");
    // Written without its extension, so the usual extensions must also be tried on an absolute
    // path.
    std::string path = (base_ / "abs" / "m").string();
    EXPECT_EQ(resolve("use \"" + path + "\" as a"), "fn a::g");
}

TEST_F(ImportsTest, AliasAndPrefixTable) {
    write("util.tovu", "fn f() {} bind k = 1");
    // Names are built from the outside in: enclosing modules first, then the alias, then the item.
    // An import without an alias adds no part of its own, so inside m the function is m::f.
    struct Case {
        const char* main;
        const char* want;
    } cases[] = {
        {"use \"util\"", "fn f bind k"},
        {"use \"util\" as u", "fn u::f bind u::k"},
        {"mod m { use \"util\" }", "fn m::f bind m::k"},
        {"mod m { use \"util\" as u }", "fn m::u::f bind m::u::k"},
        {"mod m { mod n { use \"util\" as u } }", "fn m::n::u::f bind m::n::u::k"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve(c.main), c.want) << c.main;
}

TEST_F(ImportsTest, NestedModulesQualifyBindingsAndFunctionsOnly) {
    // Modules dissolve into the list at their own position. The names of form, choose and type
    // stay bare even two modules deep, while x becomes a::b::x.
    EXPECT_EQ(resolve("bind top = 1 "
                      "mod a { fn f() {} mod b { bind x = 2 fn g() {} form P { x } choose C { A } type T as Int } } "
                      "fn last() {}"),
              "bind top fn a::f bind a::b::x fn a::b::g form P choose C type T fn last");
}

TEST_F(ImportsTest, ImportedItemsStandAtTheUsePositionAndAreDeepCopies) {
    write("util.tovu", "bind v = do { print(\"hi\") }");
    Program main = parse("bind a = 1 use \"util\" as u bind b = 2");
    ProgramResult r = resolve_imports(main, base_);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(item_shapes(r.items), "bind a bind u::v bind b");
    // A separate parse gives the body to compare with. Only the values are compared, because the
    // imported name has become u::v.
    Program util = parse("bind v = do { print(\"hi\") }");
    EXPECT_EQ(debug_text(std::get<BindItem>(r.items[1].node).value),
              debug_text(std::get<BindItem>(util[0].node).value));
    // The main items were copied, not moved from.
    EXPECT_EQ(item_shapes(main), "bind a use util bind b");
}

TEST_F(ImportsTest, ModulesThatUseEachOtherLoadOnce) {
    write("a.tovu", "use \"b\" fn fa() {}");
    write("b.tovu", "use \"a\" fn fb() {}");
    // Loading a reaches its use of b first; b asks for a again, which is already loaded and adds
    // nothing. So fb is placed before fa.
    EXPECT_EQ(resolve("use \"a\""), "fn fb fn fa");
    // The main file is not in the loaded set: a module may import it back
    // once under its own name.
    write("main.tovu", "use \"a\" fn fm() {}");
    EXPECT_EQ(resolve("use \"main\""), "fn fb fn fa fn fm");
}

TEST_F(ImportsTest, SameModuleTwiceMergesUnderTheFirstPrefix) {
    write("util.tovu", "fn f() {}");
    // The second import adds nothing, whatever its alias, so the function is reachable only under
    // the first prefix.
    EXPECT_EQ(resolve("use \"util\" as u use \"util\""), "fn u::f");
    EXPECT_EQ(resolve("use \"util\" use \"util\" as u"), "fn f");
    // Different spellings of one file are one module.
    write("sub/x.tovu", "fn s() {}");
    EXPECT_EQ(resolve("use \"sub/x\" use \"sub/../sub/x\" as again"), "fn s");
}

TEST_F(ImportsTest, ModuleInSubFolderResolvesAgainstItsOwnFolder) {
    write("helper.tovu", "fn decoy() {}");
    write("lib/helper.tovu", "fn real_helper() {}");
    write("lib/util.tovu", "use \"helper\" as h fn util_fn() {}");
    // The decoy lies in the main base folder and would be found if "helper" were looked up from
    // there. Aliases add up along the chain of imports, which gives l::h::real_helper.
    EXPECT_EQ(resolve("use \"lib/util\" as l"), "fn l::h::real_helper fn l::util_fn");
}

TEST_F(ImportsTest, ErrorsCarryThePathAsWritten) {
    // Makes a directory named "folder.tovu". It matches as a candidate but can't be read, and the
    // result is a read error, not a move to the next extension.
    write("folder.tovu/inner.tovu", "fn x() {}");
    write("bad.tovu", "fn ok() {} \xff");
    write("broken.tovu", "bind x = 1; bind y = 2");
    // The failure lies one import deeper, and the error names the inner module, not "outer".
    write("outer.tovu", "use \"missing_inner\"");
    struct Case {
        const char* main;
        const char* want;
    } cases[] = {
        {"use \"nope\"", "I/O error: use: cannot find module 'nope'"},
        {"use \"folder\"", "I/O error: use: failed to read 'folder': Is a directory"},
        {"use \"bad\"", "I/O error: use: failed to read 'bad': the file is not valid UTF-8"},
        {"use \"broken\"", "Parse error: use: parse error in 'broken': unexpected token at top level: Semicolon"},
        {"fn a() {} use \"outer\" fn b() {}", "I/O error: use: cannot find module 'missing_inner'"},
        {"mod m { use \"nope\" as n }", "I/O error: use: cannot find module 'nope'"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve(c.main), c.want) << c.main;
}

TEST_F(ImportsTest, ParseWithImportsMergesThenRemovesDuplicates) {
    write("util.tovu", "fn f() {} bind x = 1");
    // The imported f has no parameters and the later one in the main text has one. The later
    // definition survives, which the parameter count at index 1 confirms.
    ProgramResult r = parse_with_imports("use \"util\" fn f(a) {} bind start = do { f(1) }", base_);
    ASSERT_TRUE(r.ok()) << r.error->display();
    EXPECT_EQ(item_shapes(r.items), "bind x fn f bind start");
    EXPECT_EQ(std::get<FnItem>(r.items[1].node).params.size(), 1u);
}

TEST_F(ImportsTest, ParseWithImportsReportsParseAndImportErrors) {
    ProgramResult bad = parse_with_imports("bind x = 1; bind y = 2", base_);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error->kind, CompileError::Kind::Parse);
    // An error in the main text carries no "use:" part, unlike one inside an imported module.
    EXPECT_EQ(bad.error->message, "unexpected token at top level: Semicolon");

    ProgramResult missing = parse_with_imports("use \"nope\"", base_);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error->kind, CompileError::Kind::Io);
    EXPECT_EQ(missing.error->message, "use: cannot find module 'nope'");
}

// The in-memory folder resolves like the disk: spellings of one file are one
// module, sub-folders resolve against their own folder, cycles end, and a
// text that is not UTF-8 fails as a file read would.
TEST(MemoryModuleFolderTest, ResolvesLikeTheDisk) {
    MemoryModuleFolder folder;
    folder.add("app/lib/helper.tovu", "fn real_helper() {}");
    folder.add("app/lib/util.tovu", "use \"helper\" as h use \"../a\" fn util_fn() {}");
    folder.add("app/a.tovu", "use \"b\" fn fa() {}");
    // Both imports lead back to files already being loaded, the second one to b itself through
    // "lib/..", so b adds just its own function.
    folder.add("app/b.tovu", "use \"a\" use \"lib/../b\" fn fb() {}");
    folder.add("app/bad.tovu", "fn ok() {} \xff");
    folder.add("app/broken.tovu", "bind x = 1; bind y = 2");
    // Editors that write a byte-order mark at the start of UTF-8 files.
    folder.add("app/marked.tovu", "\xEF\xBB\xBF" "fn marked() {}");
    // The mark is skipped only at the start of a file. Anywhere else it is an ordinary character
    // that the parser refuses.
    folder.add("app/late_mark.tovu", "fn late() {} \xEF\xBB\xBF");
    struct Case {
        const char* main;
        const char* want;
    } cases[] = {
        {"use \"lib/util\" as l", "fn l::h::real_helper fn l::fb fn l::fa fn l::util_fn"},
        {"use \"a\" use \"./a\" as again", "fn fb fn fa"},
        {"use \"nope\"", "I/O error: use: cannot find module 'nope'"},
        {"use \"bad\"", "I/O error: use: failed to read 'bad': the file is not valid UTF-8"},
        {"use \"broken\"", "Parse error: use: parse error in 'broken': unexpected token at top level: Semicolon"},
        {"use \"marked\"", "fn marked"},
        {"use \"late_mark\"", "Parse error: use: parse error in 'late_mark': unexpected token at top level: Error(\"\\u{feff}\")"},
    };
    for (const Case& c : cases) {
        ParseResult parsed = tokenize_and_parse(c.main);
        ASSERT_TRUE(parsed.ok()) << c.main;
        // The folder serves all rows, but each call starts with nothing loaded: the first row
        // already imports a, and the second still gets its functions.
        ProgramResult r = resolve_imports(parsed.items, "app", folder);
        EXPECT_EQ(r.ok() ? item_shapes(r.items) : r.error->display(), c.want) << c.main;
    }
}

}  // namespace
