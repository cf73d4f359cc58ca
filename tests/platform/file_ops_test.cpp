#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/file_read.h"
#include "platform/process_args.h"
#include "size_limited_child.h"

namespace fs = std::filesystem;
using namespace tovu::platform;

namespace {

class FileOps : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tovu-fileops-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string p(const char* rel) const { return (dir / rel).string(); }
};

}  // namespace

TEST_F(FileOps, CopyKeepsPermissionBits) {
    {
        std::ofstream(p("run.sh")) << "#!/bin/sh\n";
    }
    ::chmod(p("run.sh").c_str(), 0751);
    ASSERT_TRUE(copy_file(p("run.sh"), p("copy.sh")));
    EXPECT_EQ(fs::status(p("copy.sh")).permissions(), static_cast<fs::perms>(0751));
}

TEST_F(FileOps, NulBytesNameNothing) {
    {
        std::ofstream(p("f")) << "x";
    }
    std::string cut = p("f") + std::string("\0tail", 5);
    EXPECT_FALSE(exists(cut));
    EXPECT_FALSE(is_regular_file(cut));
    EXPECT_FALSE(remove_file(cut));
    EXPECT_FALSE(file_size(cut));
    EXPECT_NE(write_bytes(cut, {}, false), 0);
    EXPECT_FALSE(read_head(cut, 8));
    EXPECT_TRUE(exists(p("f")));
    EXPECT_EQ(read_file(cut, 8).error.value_or(""), "Invalid argument");
}

TEST_F(FileOps, ReadFileBound) {
    {
        std::ofstream(p("ten")) << "0123456789";
    }
    EXPECT_EQ(read_file(p("ten"), 10).bytes, "0123456789");
    EXPECT_EQ(read_file(p("ten"), 9).error.value_or(""), "File too large");
}

// Every reader of a named file takes regular files only and never waits on
// a pipe that has no writer; /dev/zero would never end.
TEST_F(FileOps, ReadersTakeRegularFilesOnly) {
    {
        std::ofstream(p("f")) << "abc";
    }
    ASSERT_EQ(::mkfifo(p("pipe").c_str(), 0600), 0);
    for (const std::string& src : {p("pipe"), std::string("/dev/zero"), p("")}) {
        EXPECT_FALSE(read_head(src, 8)) << src;
        EXPECT_FALSE(read_blocks(src, [](void*, const std::uint8_t*, std::size_t) {}, nullptr)) << src;
        EXPECT_FALSE(copy_file(src, p("copy"))) << src;
        EXPECT_FALSE(append_file(p("f"), src)) << src;
        std::vector<std::uint8_t> bytes{1, 2};
        EXPECT_NE(read_file_wiping(src, bytes, 1 << 20), 0) << src;
        EXPECT_TRUE(bytes.empty());
    }
    EXPECT_EQ(copy_file_errno(p("pipe"), p("copy")), EINVAL);
    EXPECT_EQ(copy_file_errno(p("missing"), p("copy")), ENOENT);
    EXPECT_FALSE(exists(p("copy")));
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(read_file_wiping(p("f"), bytes, 2), EFBIG);
    EXPECT_EQ(read_file_wiping(p("f"), bytes, 3), 0);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(read_head(p("f"), 2).value_or(""), "ab");
}

// Replacing writers go through the atomic write: a failure (a file size
// limit in a child stands in for a full disk) keeps the old file whole
// instead of leaving a fragment, and a success keeps its permission bits.
TEST_F(FileOps, ReplacingWritersKeepTheOldFileOnFailure) {
    const std::string old(1000, 'o');
    {
        std::ofstream(p("w")) << old;
        std::ofstream(p("src")) << std::string(100000, 's');
    }
    ::chmod(p("w").c_str(), 0600);
    EXPECT_TRUE(tovu::testing::passes_with_full_disk([&] {
        const std::vector<std::uint8_t> big(100000, 'n');
        return write_bytes(p("w"), big, false) == EFBIG && copy_file_errno(p("src"), p("w")) == EFBIG;
    }));
    std::string kept;
    {
        std::ifstream in(p("w"));
        std::getline(in, kept);
    }
    EXPECT_EQ(kept, old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 2);
    EXPECT_EQ(write_bytes(p("w"), std::vector<std::uint8_t>{'x'}, false), 0);
    EXPECT_EQ(fs::status(p("w")).permissions(), static_cast<fs::perms>(0600));
    EXPECT_EQ(write_bytes(p("w"), std::vector<std::uint8_t>{'y'}, true), 0);
    EXPECT_EQ(read_file(p("w"), 8).bytes, "xy");
}

// Moving a file onto a FIFO refuses, leaving both: a rename would have put
// the file where the node was. Copies and appends write into the FIFO.
TEST_F(FileOps, SpecialTargetsAreNeverReplaced) {
    std::ofstream(p("take.txt")) << "take";
    ASSERT_EQ(::mkfifo(p("pipe").c_str(), 0600), 0);
    const auto is_fifo = [&] {
        struct stat st {};
        return ::lstat(p("pipe").c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    };
    EXPECT_FALSE(move_file(p("take.txt"), p("pipe")));
    EXPECT_TRUE(is_fifo());
    EXPECT_TRUE(fs::is_regular_file(p("take.txt")));
    const int reader = ::open(p("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(copy_file(p("take.txt"), p("pipe")));
    EXPECT_EQ(write_bytes(p("pipe"), std::vector<std::uint8_t>{'!'}, false), 0);
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 5);
    EXPECT_EQ(std::string(got, 5), "take!");
    ::close(reader);
    EXPECT_TRUE(is_fifo());
    // A move between regular files still renames.
    EXPECT_TRUE(move_file(p("take.txt"), p("moved.txt")));
    EXPECT_TRUE(fs::is_regular_file(p("moved.txt")));
}

// An append opens as the replacing writer opens a device or pipe: a FIFO
// nobody reads fails at once (it used to hold the open for ever), one with
// a reader takes the bytes and stays a FIFO, a character device is written
// into, and appends to regular files (new or not) go on as before.
TEST_F(FileOps, AppendsNeverWaitForAReader) {
    std::ofstream(p("src")) << "src";
    ASSERT_EQ(::mkfifo(p("pipe").c_str(), 0600), 0);
    const std::vector<std::uint8_t> bang{'!'};
    EXPECT_EQ(write_bytes(p("pipe"), bang, true), ENXIO);
    EXPECT_FALSE(append_file(p("pipe"), p("src")));
    const int reader = ::open(p("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(write_bytes(p("pipe"), bang, true), 0);
    EXPECT_EQ(append_file(p("pipe"), p("src")), 3u);
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 4);
    EXPECT_EQ(std::string(got, 4), "!src");
    ::close(reader);
    struct stat st {};
    ASSERT_EQ(::lstat(p("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(write_bytes("/dev/null", bang, true), 0);
    EXPECT_EQ(append_file("/dev/null", p("src")), 3u);
    EXPECT_EQ(write_bytes(p("new"), bang, true), 0);
    EXPECT_EQ(append_file(p("new"), p("src")), 3u);
    EXPECT_EQ(read_file(p("new"), 8).bytes, "!src");
    EXPECT_EQ(write_bytes(dir.string(), bang, true), EISDIR);
}

TEST(ProcessArgs, ProgramPathFirst) {
    auto args = process_arguments();
    ASSERT_FALSE(args.empty());
    EXPECT_NE(args[0].find("platform_tests"), std::string::npos) << args[0];
}
