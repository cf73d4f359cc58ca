#include "platform/loadable_module.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/executable.h"

namespace {

namespace fs = std::filesystem;
using tovu::platform::ModulePlaces;
using tovu::platform::open_module_symbol;

// A folder holding "tovu_test_module.so", a link to the C maths library
// (any shared object with a known symbol does).
class ModuleFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("tovu-module-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        fs::create_symlink("/lib/x86_64-linux-gnu/libm.so.6", folder_ / "tovu_test_module.so");
        exe_ = *tovu::platform::executable_path();
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    fs::path exe_;
};

TEST_F(ModuleFolder, BuildFolderOnlyForExecutablesInsideTheBuildTree) {
    struct Row {
        const char* what;
        fs::path root;
        bool found;
    };
    const Row rows[] = {
        {"executable inside the tree", exe_.parent_path().parent_path(), true},
        {"tree given with a trailing separator", exe_.parent_path().string() + "/", true},
        {"executable elsewhere", "/nonexistent/build", false},
        {"a sibling whose name starts the same", exe_.parent_path().string() + "x", false},
        {"no tree", fs::path(), false},
    };
    for (const Row& r : rows) {
        std::string error;
        void* sym = open_module_symbol("tovu_test_module.so", ModulePlaces{r.root, folder_}, "cos", error);
        EXPECT_EQ(sym != nullptr, r.found) << r.what << ": " << error;
        if (sym) {
            EXPECT_TRUE(error.empty()) << r.what;
            EXPECT_EQ(reinterpret_cast<double (*)(double)>(sym)(0.0), 1.0) << r.what;
        } else {
            EXPECT_EQ(error, "tovu_test_module.so not found beside the executable") << r.what;
        }
    }
}

TEST_F(ModuleFolder, MissingSymbolIsNamed) {
    std::string error;
    const ModulePlaces places{exe_.parent_path(), folder_};
    EXPECT_EQ(open_module_symbol("tovu_test_module.so", places, "no_such_entry_point", error), nullptr);
    EXPECT_NE(error.find("has no no_such_entry_point"), std::string::npos) << error;
}

TEST_F(ModuleFolder, NotAModuleIsARefusalNotACrash) {
    // A name of its own: the loader answers a path it opened before from memory.
    std::string error;
    std::FILE* f = std::fopen((folder_ / "tovu_not_a_module.so").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not an ELF file", f);
    std::fclose(f);
    EXPECT_EQ(open_module_symbol("tovu_not_a_module.so", ModulePlaces{exe_.parent_path(), folder_}, "cos", error),
              nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace

// A system library's functions by name: every pointer filled in order, or
// none (a caller must never call through half a table).
TEST(SystemLibraryApi, FillsEveryPointerOrNone) {
    struct Maths {
        double (*cos)(double);
        double (*sqrt)(double);
    };
    struct Row {
        const char* what;
        const char* soname;
        const char* second;
        const char* error_has;
    };
    const Row rows[] = {
        {"both found", "libm.so.6", "sqrt", nullptr},
        {"one name missing", "libm.so.6", "tovu_no_such_function", "tovu_no_such_function"},
        {"no such library", "libtovu-no-such-library.so.9", "sqrt", "libtovu-no-such-library.so.9"},
    };
    for (const Row& r : rows) {
        const char* const names[] = {"cos", r.second};
        std::string error;
        const Maths* api = tovu::platform::cached_api<Maths>(r.soname, names, &error);
        ASSERT_EQ(api != nullptr, r.error_has == nullptr) << r.what << ": " << error;
        if (api) {
            EXPECT_EQ(api->cos(0.0), 1.0) << r.what;
            EXPECT_EQ(api->sqrt(16.0), 4.0) << r.what;
        } else {
            EXPECT_NE(error.find(r.error_has), std::string::npos) << r.what << ": " << error;
        }
        // Asked again, the same table or the same refusal: nothing is
        // opened or looked up a second time.
        std::string again;
        EXPECT_EQ(tovu::platform::cached_api<Maths>(r.soname, names, &again), api) << r.what;
        EXPECT_EQ(again, error) << r.what;
    }
    // The raw table is cleared when a later name is missing.
    int sentinel = 0;
    void* table[2] = {&sentinel, &sentinel};
    const char* const names[] = {"cos", "tovu_no_such_function"};
    std::string error;
    EXPECT_FALSE(tovu::platform::load_symbols("libm.so.6", names, table, error));
    EXPECT_EQ(table[0], nullptr);
    EXPECT_EQ(table[1], nullptr);
}

// Threads asking for the same library at once all get the one table.
TEST(SystemLibraryApi, OneTableForEveryThread) {
    struct Maths {
        double (*floor)(double);
    };
    static constexpr const char* kNames[] = {"floor"};
    constexpr int kThreads = 8;
    const Maths* seen[kThreads] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&seen, i] { seen[i] = tovu::platform::cached_api<Maths>("libm.so.6", kNames); });
    for (std::thread& t : threads) t.join();
    ASSERT_NE(seen[0], nullptr);
    for (const Maths* api : seen) EXPECT_EQ(api, seen[0]);
    EXPECT_EQ(seen[0]->floor(2.5), 2.0);
}
