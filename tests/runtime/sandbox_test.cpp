// The program folder a capability-less isolate is confined to, and values
// nested far deeper than any thread's stack could recurse.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "runtime/display.h"
#include "runtime/sandbox.h"
#include "runtime/stack_guard.h"
#include "runtime/value.h"

namespace tovu::runtime {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFolder, InsideAfterResolvingDotsAndLinks) {
    char tmpl[] = "/tmp/tovu-sandbox-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path root(tmpl);
    fs::create_directories(root / "tovu" / "sub");
    fs::create_directories(root / "tovu2");
    fs::create_directories(root / "outside");
    std::ofstream(root / "tovu" / "sub" / "a.tovu") << "fn go() {}";
    std::ofstream(root / "outside" / "b.tovu") << "fn go() {}";
    fs::create_directory_symlink(root / "outside", root / "tovu" / "escape");
    fs::create_symlink(root / "outside" / "b.tovu", root / "tovu" / "b.tovu");
    set_program_folder(root / "tovu");

    const struct {
        fs::path path;
        bool inside;
    } cases[] = {
        {root / "tovu" / "sub" / "a.tovu", true},
        {root / "tovu" / "sub" / ".." / "sub" / "a.tovu", true},
        {root / "tovu" / "not_yet.tovu", true},  // missing files inside may be probed
        {root / "tovu" / ".." / "outside" / "b.tovu", false},
        {root / "tovu" / "escape" / "b.tovu", false},  // a linked folder
        {root / "tovu" / "b.tovu", false},             // a linked file
        {root / "tovu2" / "x.tovu", false},            // a sibling sharing the prefix
        {root / "tovu", false},                        // the folder itself
        {"/etc/passwd", false},
    };
    for (const auto& c : cases) EXPECT_EQ(inside_program_folder(c.path), c.inside) << c.path;

    auto kept = confined_candidates({root / "outside" / "b.tovu", root / "tovu" / "sub" / "a.tovu"});
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->size(), 1u);
    EXPECT_FALSE(confined_candidates({"/etc/passwd", root / "tovu" / "escape" / "b.tovu"}).has_value());

    set_program_folder("tovu");
    fs::remove_all(root);
}

// A stack an isolate-sized value could never recurse through.
constexpr std::size_t kSmallStack = std::size_t{4} << 20;
constexpr int kMillion = 1000000;

TEST(DeepValues, MillionDeepValuesDropCopyAndDisplayOnASmallStack) {
    run_with_stack(kSmallStack, [] {
        Value list = Value::list(std::vector<Value>{});
        for (int i = 0; i < kMillion; ++i) list = Value::list(std::vector<Value>{std::move(list)});
        std::string text = value_to_string(list);
        EXPECT_EQ(text.size(), 2u * (kMillion + 1));
        EXPECT_EQ(text.substr(0, 3), "[[[");
        EXPECT_EQ(value_debug(list).size(), 8u * (kMillion + 1));

        Value boxed = Value::number(1);
        for (int i = 0; i < kMillion; ++i) boxed = i % 2 ? Value::ok(std::move(boxed)) : Value::err(std::move(boxed));
        Value copy = boxed;  // deep: boxes are not shared
        EXPECT_EQ(value_to_string(copy).size(), value_to_string(boxed).size());

        std::vector<std::pair<std::string, Value>> fields;
        fields.emplace_back("inner", std::move(list));
        Value st = Value::make_struct("Holder", std::move(fields));
        EXPECT_EQ(value_to_string(st).substr(0, 20), "Holder { inner: [[[[");
        // Everything drops when the lambda ends.
    });
}

}  // namespace
}  // namespace tovu::runtime
