#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/io_error.h"

namespace {

namespace fs = std::filesystem;
using tovu::platform::write_file_atomic;

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tovu-atomic-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<std::uint8_t> read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::size_t entries() { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }

    fs::path dir_;
};

// Always the same eight bytes, so the temporary name is known.
void fixed_fill(std::uint8_t* buf, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) buf[i] = static_cast<std::uint8_t>(0xA0 + i);
}
// The temporary file a write to `target` with `fixed_fill` uses.
fs::path fixed_temporary(const fs::path& target) {
    fs::path tmp = target;
    tmp += ".tmp-a0a1a2a3a4a5a6a7";
    return tmp;
}

TEST_F(AtomicFile, WritesAndReplacesWithoutLeftovers) {
    auto path = (dir_ / "key.bin").string();
    std::vector<std::uint8_t> first = {0xAB, 0xCD}, second(100000, 0x42);
    EXPECT_EQ(write_file_atomic(path, first), 0);
    EXPECT_EQ(read(path), first);
    EXPECT_EQ(write_file_atomic(path, second), 0);
    EXPECT_EQ(read(path), second);
    EXPECT_EQ(write_file_atomic(path, {}), 0);  // empties the file
    EXPECT_TRUE(read(path).empty());
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFile, MissingFolderFailsAndLeavesNothing) {
    auto path = (dir_ / "no-such-dir" / "f").string();
    int err = write_file_atomic(path, std::vector<std::uint8_t>{1});
    EXPECT_EQ(err, ENOENT);
    EXPECT_EQ(tovu::platform::io_error_kind_text(err), "entity not found");
    EXPECT_EQ(entries(), 0u);
}

TEST_F(AtomicFile, ExistingTemporaryNameIsNeitherUsedNorRemoved) {
    auto path = dir_ / "f";
    std::ofstream(path) << "old";
    auto other = fixed_temporary(path);
    std::ofstream(other) << "another writer";
    EXPECT_EQ(write_file_atomic(path.string(), std::vector<std::uint8_t>{1, 2}, fixed_fill), EEXIST);
    EXPECT_EQ(read(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(read(other).size(), 14u);
}

TEST_F(AtomicFile, FailedRenameRemovesTheTemporaryFile) {
    auto path = dir_ / "d";
    fs::create_directory(path);
    fs::create_directory(path / "inside");  // a non-empty directory cannot be replaced
    int err = write_file_atomic(path.string(), std::vector<std::uint8_t>{1}, fixed_fill);
    EXPECT_NE(err, 0);
    EXPECT_FALSE(fs::exists(fixed_temporary(path)));
    EXPECT_TRUE(fs::is_directory(path / "inside"));
    EXPECT_EQ(entries(), 1u);
}

TEST(OsRandom, FillsWholeBuffers) {
    std::vector<std::uint8_t> a(4096), b(4096);
    tovu::platform::os_random_fill(a.data(), a.size());
    tovu::platform::os_random_fill(b.data(), b.size());
    EXPECT_NE(a, b);
}

TEST(IoErrorKind, Texts) {
    EXPECT_EQ(tovu::platform::io_error_kind_text(ENOENT), "entity not found");
    EXPECT_EQ(tovu::platform::io_error_kind_text(EACCES), "permission denied");
    EXPECT_EQ(tovu::platform::io_error_kind_text(EEXIST), "entity already exists");
    EXPECT_EQ(tovu::platform::io_error_kind_text(EISDIR), "is a directory");
    EXPECT_EQ(tovu::platform::io_error_kind_text(12345), "uncategorized error");
}

}  // namespace
