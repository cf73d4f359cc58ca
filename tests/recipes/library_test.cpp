/*
 * Builds recipe libraries from folders written for each test and checks which files are read, in
 * what order, and what is reported. Files are taken by name, their recipes checked one by one, a
 * repeated id loses to the first, and switching sets are compared with the ids that were kept. The
 * environment tests cover the folder list and the shared cache that reload_recipes replaces. The
 * last test loads the recipes in the source tree and treats any message as a failure.
 */
#include "recipes/recipe_library.h"

#include "platform/environment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace tovu::recipes {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own, so the loader meets just the files that the test
// wrote.
class RecipeFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("tovu_recipes_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that broke off may have left under the same name; a stray file would
        // change the lists compared.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string dir(const std::string& name) {
        fs::create_directories(root_ / name);
        return (root_ / name).string();
    }
    void write(const std::string& folder, const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the loader opens it. Binary mode keeps the bytes exactly as given, which the test with
        // invalid text needs.
        std::ofstream(fs::path(folder) / name, std::ios::binary) << text;
    }
    fs::path root_;
};

constexpr const char* kSynth = R"("instrument": "synth", "composition": {"mode": "hold"})";

// The extra text follows the fields of kSynth, so it must begin with a comma. It may name
// composition a second time, and the switching test counts on the later one taking effect.
std::string recipe(const std::string& id, const std::string& role, const std::string& extra = "") {
    return R"({"id": ")" + id + R"(", "role": ")" + role + R"(", )" + kSynth + extra + "}";
}

TEST_F(RecipeFolder, DuplicateIdsAndRejectedRolesInOrder) {
    const std::string rx = dir("rx");
    write(rx, "r.json", "[" + recipe("a", "bass") + "," + recipe("b", "piano") + "," + recipe("a", "lead") + "]");
    RecipeLibraryData lib = build_recipe_library({rx});
    ASSERT_EQ(lib.recipes.size(), 1u);
    EXPECT_EQ(lib.recipes[0].role, "bass");
    EXPECT_EQ(lib.recipes[0].file, "r.json");
    const std::vector<std::string> msgs{"r.json: b: role 'piano' is not one of bass, lead, chord, pad, arp, fx",
                                        "r.json: recipe 'a' is defined twice (the first one is kept)"};
    EXPECT_EQ(lib.messages, msgs);
}

TEST_F(RecipeFolder, FileMessages) {
    const std::string rx = dir("rx");
    write(rx, "a.json", R"([{"id": "n", "name": null}])");
    write(rx, "b.json", "{");
    write(rx, "c.json", "");
    write(rx, "d.json", "42");
    write(rx, "e.json", R"({"recipes": 3})");
    write(rx, "f.json", "[]");
    write(rx, "g.json", "\xff\xfe");
    RecipeLibraryData lib = build_recipe_library({rx});
    EXPECT_TRUE(lib.recipes.empty());
    // Seven files give five messages: a "recipes" that is no list and an empty list both pass in
    // silence, so g.json comes right after d.json.
    ASSERT_EQ(lib.messages.size(), 5u);
    EXPECT_EQ(lib.messages[0], "a.json: recipe #1: invalid type: null, expected a string");
    // The words in brackets may vary, so the pattern asks only for the line number within them.
    EXPECT_TRUE(std::regex_match(lib.messages[1], std::regex(R"(^b\.json: not valid JSON \(.*line 1.*\)$)")))
        << lib.messages[1];
    EXPECT_TRUE(lib.messages[2].starts_with("c.json: not valid JSON (")) << lib.messages[2];
    EXPECT_EQ(lib.messages[3], "d.json: expected a recipe object, a list or {\"recipes\": [...]}");
    EXPECT_TRUE(lib.messages[4].starts_with("g.json: ")) << lib.messages[4];
}

TEST_F(RecipeFolder, FileSelectionAndOrder) {
    const std::string rx = dir("rx");
    write(rx, "b.json", recipe("x", "pad"));
    write(rx, "B.JSON", recipe("x", "lead"));
    write(rx, "bass.json.bak", recipe("y", "bass"));
    // A name that is nothing but ".json" has no extension for std::filesystem, so it is not picked
    // up.
    write(rx, ".json", recipe("z", "bass"));
    write(rx, "w.json", R"({"recipes": [)" + recipe("w", "arp") + "]}");
    fs::create_directories(fs::path(rx) / "sub.json");
    write((fs::path(rx) / "sub.json").string(), "inner.json", recipe("inner", "bass"));
    RecipeLibraryData lib = build_recipe_library({rx});
    // The extension matches in either case, and only the last one counts, which rules out the .bak
    // file. The folder sub.json is reported but not entered, so "inner" never appears.
    ASSERT_EQ(lib.recipes.size(), 2u);
    EXPECT_EQ(lib.recipes[0].role, "lead");  // B.JSON sorts before b.json
    EXPECT_EQ(lib.recipes[0].file, "B.JSON");
    EXPECT_EQ(lib.recipes[1].id, "w");
    ASSERT_EQ(lib.messages.size(), 2u);
    EXPECT_EQ(lib.messages[0], "b.json: recipe 'x' is defined twice (the first one is kept)");
    EXPECT_TRUE(lib.messages[1].starts_with("sub.json: ")) << lib.messages[1];
}

// What is no regular file is no recipe file: a pipe named x.json (which
// nobody writes to) used to hold the scan in its open for ever; it is
// passed over unread, and a link to a recipe file still counts.
TEST_F(RecipeFolder, PipesAreNoRecipeFiles) {
    const std::string rx = dir("rx");
    ASSERT_EQ(::mkfifo((fs::path(rx) / "x.json").c_str(), 0600), 0);
    write(rx, "y.json", recipe("y", "pad"));
    // The relative target is looked up from the link's own folder. Reading it yields recipe y
    // again, so the message about z.json proves that the link was followed.
    fs::create_symlink("y.json", fs::path(rx) / "z.json");
    write(dir("other"), "w.json", recipe("w", "lead"));
    fs::create_symlink(root_ / "other" / "w.json", fs::path(rx) / "w.json");
    RecipeLibraryData lib = build_recipe_library({rx});
    ASSERT_EQ(lib.recipes.size(), 2u);
    EXPECT_EQ(lib.recipes[0].id, "w");
    EXPECT_EQ(lib.recipes[1].id, "y");
    const std::vector<std::string> msgs{"z.json: recipe 'y' is defined twice (the first one is kept)"};
    EXPECT_EQ(lib.messages, msgs);
}

TEST_F(RecipeFolder, MissingFoldersAndSwitchingSets) {
    const std::string rx = dir("rx");
    write(rx, "s.json",
          "[" + recipe("a", "bass", R"(, "composition": {"mode": "hold", "switching": {"set": ["ghost"]}})") + "," +
              recipe("b", "bass", R"(, "composition": {"mode": "hold", "switching": {"set": ["b", "a", "nope"], "order": "AB"}})") +
              "]");
    const std::string missing = (root_ / "missing").string();
    // A missing folder costs one message, and the folder after it is still read.
    RecipeLibraryData lib = build_recipe_library({missing, rx});
    ASSERT_EQ(lib.recipes.size(), 2u);
    // With ghost removed there is nothing but the recipe itself to switch to, so switching goes
    // altogether. The other recipe keeps its two known ids in their given order.
    EXPECT_FALSE(lib.recipes[0].composition.switching);
    ASSERT_TRUE(lib.recipes[1].composition.switching);
    EXPECT_EQ(lib.recipes[1].composition.switching->set, (std::vector<std::string>{"b", "a"}));
    const std::vector<std::string> msgs{missing + ": not a folder",
                                        "s.json: a: switching set names unknown recipes ghost",
                                        "s.json: b: switching set names unknown recipes nope"};
    EXPECT_EQ(lib.messages, msgs);
}

// The environment belongs to the whole process, so the value found is put back afterwards;
// otherwise later tests would look into this test's deleted folder.
class RecipeEnv : public RecipeFolder {
protected:
    void SetUp() override {
        RecipeFolder::SetUp();
        saved_ = platform::process_environment().get("TOVU_RECIPES");
    }
    void TearDown() override {
        platform::process_environment().set("TOVU_RECIPES", saved_.value_or(""));
        RecipeFolder::TearDown();
    }
    std::optional<std::string> saved_;
};

TEST_F(RecipeEnv, FolderListFromTheEnvironment) {
    platform::process_environment().set("TOVU_RECIPES", "a; ;b;");
    // Entries are trimmed and blank ones dropped, so a trailing semicolon adds no folder.
    EXPECT_EQ(recipe_folders(), (std::vector<std::string>{"a", "b"}));
    platform::process_environment().set("TOVU_RECIPES", " /x/y ");
    EXPECT_EQ(recipe_folders(), (std::vector<std::string>{"/x/y"}));
}

TEST_F(RecipeEnv, ReloadKeepsOldHandlesValid) {
    const std::string rx = dir("rx");
    write(rx, "one.json", recipe("one", "pad"));
    platform::process_environment().set("TOVU_RECIPES", rx);
    RecipeLibrary before = reload_recipes();
    ASSERT_EQ(before->recipes.size(), 1u);
    write(rx, "two.json", recipe("two", "pad"));
    EXPECT_EQ(cached_recipes()->recipes.size(), 1u);  // files are read only on reload
    // A reload puts a new library in place instead of changing the old one, so the earlier handle
    // still shows its single recipe while the cache hands out the new object.
    RecipeLibrary after = reload_recipes();
    EXPECT_EQ(after->recipes.size(), 2u);
    EXPECT_EQ(before->recipes.size(), 1u);
    EXPECT_EQ(cached_recipes().get(), after.get());
}

// The recipes shipped with the workstation load without a single problem.
TEST(ShippedRecipes, LoadCleanly) {
    const std::string folder = std::string(TOVU_SOURCE_DIR) + "/assets/recipes";
    RecipeLibraryData lib = build_recipe_library({folder});
    EXPECT_GE(lib.recipes.size(), 18u);
    // Turning each message into its own failure lets one run show all the problems.
    for (const std::string& m : lib.messages) ADD_FAILURE() << m;
    for (const char* role : {"bass", "lead", "chord", "pad", "arp", "fx"}) {
        const auto n = std::count_if(lib.recipes.begin(), lib.recipes.end(),
                                     [&](const Recipe& r) { return r.role == role; });
        EXPECT_GE(n, 2) << role;
    }
}

}  // namespace
}  // namespace tovu::recipes
