#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/environment.h"
#include "platform/executable.h"
#include "platform/fakes.h"
#include "platform/file_read.h"
#include "platform/number_cast.h"

namespace fs = std::filesystem;
using namespace tovu::platform;

namespace {

fs::path make_temp_dir() {
    std::string tmpl = (fs::temp_directory_path() / "tovu-platform-XXXXXX").string();
    char* p = ::mkdtemp(tmpl.data());
    EXPECT_NE(p, nullptr);
    return fs::path(tmpl);
}

}  // namespace

TEST(ProcessEnvironment, SetThenGetAndEmptyValueIsPresent) {
    auto& env = process_environment();
    const std::string name = "TOVU_PLATFORM_TEST_" + std::to_string(::getpid());
    EXPECT_FALSE(env.get(name).has_value());
    env.set(name, "a b");
    EXPECT_EQ(env.get(name), "a b");
    env.set(name, "");
    ASSERT_TRUE(env.get(name).has_value());
    EXPECT_EQ(*env.get(name), "");
    ::unsetenv(name.c_str());
}

TEST(FakeEnvironment, HoldsOnlyWhatWasSet) {
    FakeEnvironment env{{"A", "1"}};
    EXPECT_EQ(env.get("A"), "1");
    EXPECT_FALSE(env.get("PATH").has_value());
    env.set("B", "");
    EXPECT_EQ(env.get("B"), "");
    env.unset("A");
    EXPECT_FALSE(env.get("A").has_value());
}

TEST(Executable, PathNamesThisRunningFile) {
    auto p = executable_path();
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(p->is_absolute());
    EXPECT_TRUE(fs::is_regular_file(*p));
    EXPECT_EQ(p->filename(), "platform_tests");
}

TEST(FileRead, ReadsBytesAndReportsSystemReasons) {
    fs::path dir = make_temp_dir();
    {
        std::ofstream f(dir / "x.bin", std::ios::binary);
        f << std::string("a\0b\xff", 4);
    }
    auto ok = read_file(dir / "x.bin", 4);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.bytes, std::string("a\0b\xff", 4));

    auto missing = read_file(dir / "none", 4);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(*missing.error, "No such file or directory");

    auto folder = read_file(dir, 4);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(*folder.error, "Is a directory");
    fs::remove_all(dir);
}

// Program and module files come from untrusted folders: pseudo-files that
// never end (devices, pipes, /proc) and oversized files must fail without
// being read whole, and a pipe with no writer must not block the open.
TEST(FileRead, RegularFileReadRefusesPseudoFilesAndOversizedFiles) {
    fs::path dir = make_temp_dir();
    {
        std::ofstream(dir / "ten.txt", std::ios::binary) << "0123456789";
    }
    fs::create_symlink(dir / "ten.txt", dir / "link.txt");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

    struct Case {
        fs::path path;
        std::size_t limit;
        const char* error;  // nullptr: read succeeds
    } cases[] = {
        {dir / "ten.txt", 10, nullptr},                   // exactly at the limit
        {dir / "ten.txt", 9, "file too large"},           // one byte past it
        {dir / "ten.txt", 0, "file too large"},
        {dir / "link.txt", 10, nullptr},                  // a link to a regular file is that file
        {dir / "pipe", 1 << 20, "not a regular file"},    // no writer: must not wait
        {"/dev/zero", 1 << 20, "not a regular file"},     // endless character device
        {"/dev/null", 1 << 20, "not a regular file"},
        {dir, 1 << 20, "Is a directory"},
        {dir / "missing", 1 << 20, "No such file or directory"},
        // /proc files report size 0 yet have contents: the limit must hold for
        // what is read, not for what stat says.
        {"/proc/self/maps", 8, "file too large"},
    };
    // read_file is the same reader; only its text for a file past the
    // bound is the system's own.
    for (const Case& c : cases) {
        for (bool regular : {true, false}) {
            auto r = regular ? read_regular_file(c.path, c.limit) : read_file(c.path, c.limit);
            if (!c.error) {
                EXPECT_TRUE(r.ok()) << c.path << ": " << r.error.value_or("");
                EXPECT_EQ(r.bytes, "0123456789") << c.path;
            } else {
                ASSERT_FALSE(r.ok()) << c.path;
                const std::string want = !regular && std::string(c.error) == "file too large" ? "File too large" : c.error;
                EXPECT_EQ(*r.error, want) << c.path << (regular ? " (read_regular_file)" : " (read_file)");
                EXPECT_TRUE(r.bytes.empty()) << c.path;
            }
        }
    }
    fs::remove_all(dir);
}

// The one saturating conversion every area uses for outside numbers.
TEST(NumberCast, SaturatesTruncatesAndMapsNaNToZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double in;
        std::int32_t i32;
        std::uint32_t u32;
        std::int64_t i64;
        std::uint64_t u64;
    } cases[] = {
        {0.0, 0, 0, 0, 0},
        {-0.0, 0, 0, 0, 0},
        {nan, 0, 0, 0, 0},
        {2.9, 2, 2, 2, 2},
        {-2.9, -2, 0, -2, 0},
        {2147483647.0, INT32_MAX, 2147483647u, 2147483647, 2147483647u},
        {2147483648.5, INT32_MAX, 2147483648u, 2147483648, 2147483648u},
        {-2147483648.0, INT32_MIN, 0, -2147483648LL, 0},
        {-2147483649.0, INT32_MIN, 0, -2147483649LL, 0},
        {4294967296.0, INT32_MAX, UINT32_MAX, 4294967296LL, 4294967296ull},
        {9.3e18, INT32_MAX, UINT32_MAX, INT64_MAX, 9300000000000000000ull},
        {1e30, INT32_MAX, UINT32_MAX, INT64_MAX, UINT64_MAX},
        {inf, INT32_MAX, UINT32_MAX, INT64_MAX, UINT64_MAX},
        {-inf, INT32_MIN, 0, INT64_MIN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saturate_i32(c.in), c.i32) << c.in;
        EXPECT_EQ(saturate_u32(c.in), c.u32) << c.in;
        EXPECT_EQ(saturate_i64(c.in), c.i64) << c.in;
        EXPECT_EQ(saturate_u64(c.in), c.u64) << c.in;
    }
    EXPECT_EQ(round_i64(2.5), 3);
    EXPECT_EQ(round_i64(-2.5), -3);
}
