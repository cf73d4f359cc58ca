#include "platform/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/io_error.h"
#include "size_limited_child.h"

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

// A replacement left unflushed (a cache's) is the same replacement while
// the system runs: the new bytes under the name, nothing else left, the
// permission bits kept, and a failure leaving the old file as it was.
TEST_F(AtomicFile, UnflushedWritesReplaceAsFlushedOnes) {
    using tovu::platform::FileFlush;
    for (FileFlush flush : {FileFlush::to_device, FileFlush::none}) {
        SCOPED_TRACE(flush == FileFlush::none ? "unflushed" : "flushed");
        auto path = (dir_ / "cache.wav").string();
        std::vector<std::uint8_t> first(70000, 0x17), second = {1, 2, 3};
        EXPECT_EQ(write_file_atomic(path, first, flush), 0);
        EXPECT_EQ(read(path), first);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(write_file_atomic(path, second, flush, fixed_fill), 0);
        EXPECT_EQ(read(path), second);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(entries(), 1u);
        std::ofstream(fixed_temporary(path)) << "another writer";
        EXPECT_EQ(write_file_atomic(path, first, flush, fixed_fill), EEXIST);
        EXPECT_EQ(read(path), second);
        fs::remove(fixed_temporary(path));
        tovu::platform::AtomicFileWriter w(path);
        ASSERT_EQ(w.write(first), 0);
        EXPECT_EQ(w.commit(flush), 0);
        EXPECT_EQ(read(path), first);
        fs::remove(path);
        EXPECT_EQ(entries(), 0u);
    }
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

// Saving must not widen who may read a file: a private file stays private,
// an executable stays executable.
TEST_F(AtomicFile, ReplacedFileKeepsItsPermissionBits) {
    for (mode_t mode : {0600, 0640, 0755, 0400}) {
        const fs::path path = dir_ / ("f" + std::to_string(mode));
        std::ofstream(path) << "old";
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_EQ(write_file_atomic(path.string(), std::vector<std::uint8_t>{'n', 'e', 'w'}), 0) << mode;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(read(path), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
    }
    // A new file gets the usual bits (0666 less the umask).
    const mode_t mask = ::umask(022);
    EXPECT_EQ(write_file_atomic((dir_ / "fresh").string(), std::vector<std::uint8_t>{1}), 0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// Writing to a symbolic link updates the file it names; the link stays a
// link, through chains and relative targets, and a dangling link gets its
// file made.
TEST_F(AtomicFile, SymbolicLinksAreWrittenThrough) {
    fs::create_directory(dir_ / "real");
    std::ofstream(dir_ / "real" / "song.tovudaw") << "old";
    ::chmod((dir_ / "real" / "song.tovudaw").c_str(), 0600);
    fs::create_symlink("real/song.tovudaw", dir_ / "rel-link");
    fs::create_symlink(dir_ / "rel-link", dir_ / "chain");
    fs::create_symlink("nowhere-yet", dir_ / "dangling");
    const std::vector<std::uint8_t> one = {'1'}, two = {'2', '2'}, three = {'3'};
    EXPECT_EQ(write_file_atomic((dir_ / "rel-link").string(), one, fixed_fill), 0);
    EXPECT_TRUE(fs::is_symlink(dir_ / "rel-link"));
    EXPECT_EQ(read(dir_ / "real" / "song.tovudaw"), one);
    EXPECT_EQ(fs::status(dir_ / "real" / "song.tovudaw").permissions(), static_cast<fs::perms>(0600));
    EXPECT_EQ(write_file_atomic((dir_ / "chain").string(), two), 0);
    EXPECT_TRUE(fs::is_symlink(dir_ / "chain"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "rel-link"));
    EXPECT_EQ(read(dir_ / "real" / "song.tovudaw"), two);
    EXPECT_EQ(write_file_atomic((dir_ / "dangling").string(), three), 0);
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
    EXPECT_EQ(read(dir_ / "nowhere-yet"), three);
    // No temporary file left beside the link or the target.
    EXPECT_EQ(entries(), 5u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), {}), 1);
    // A loop of links ends in an error, not a hang.
    fs::create_symlink("loop-b", dir_ / "loop-a");
    fs::create_symlink("loop-a", dir_ / "loop-b");
    EXPECT_EQ(write_file_atomic((dir_ / "loop-a").string(), one), ELOOP);
}

// A NUL byte would cut the name short and replace another file.
TEST_F(AtomicFile, PathHoldingNulIsRefused) {
    std::ofstream(dir_ / "p1") << "kept";
    const std::string cut = (dir_ / "p1").string() + std::string("\0.bak", 5);
    EXPECT_EQ(write_file_atomic(cut, std::vector<std::uint8_t>{1}), EINVAL);
    tovu::platform::AtomicFileWriter w(cut);
    EXPECT_EQ(w.error(), EINVAL);
    EXPECT_EQ(w.commit(), EINVAL);
    EXPECT_EQ(read(dir_ / "p1"), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));
    EXPECT_EQ(entries(), 1u);
}

// A full disk (a file size limit in a child process stands in for one):
// the write fails with the system's error and the old file stays whole.
TEST_F(AtomicFile, FailedWriteKeepsTheOldFile) {
    const fs::path path = dir_ / "big";
    const std::vector<std::uint8_t> old(1000, 'o');
    ASSERT_EQ(write_file_atomic(path.string(), old), 0);
    EXPECT_TRUE(tovu::testing::passes_with_full_disk(
        [&] { return write_file_atomic(path.string(), std::vector<std::uint8_t>(100000, 'n')) == EFBIG; }));
    EXPECT_EQ(read(path), old);
    EXPECT_EQ(entries(), 1u);
}

// A writer killed before it commits (a save or bounce stopped half way)
// leaves no file behind, and the old file stays whole.
TEST_F(AtomicFile, KilledWriterLeavesNothing) {
    const fs::path path = dir_ / "take.wav";
    ASSERT_EQ(write_file_atomic(path.string(), std::vector<std::uint8_t>{'o', 'l', 'd'}), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto* w = new tovu::platform::AtomicFileWriter(path.string());
        (void)w->write(std::vector<std::uint8_t>(1 << 20, 'n'));
        ::_exit(w->error() == 0 ? 0 : 1);  // no destructor, no commit: as if killed
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(entries(), 1u);
}

// Every name a folder entry may hold (up to 255 bytes) can be written,
// new or replaced: a name too long to take ".tmp-" and the 16 digits lends
// the temporary file its first 234 bytes, cut back to a character's start.
TEST_F(AtomicFile, LongestNamesAreWritten) {
    const std::string e_acute = "\xC3\xA9";
    struct Case {
        std::string name;
        std::string temporary_stem;  // what precedes ".tmp-" with fixed_fill
    };
    std::string accents = "a";
    for (int i = 0; i < 120; ++i) accents += e_acute;  // 241 bytes
    const Case cases[] = {
        {std::string(234, 'n'), std::string(234, 'n')},
        {std::string(240, 'n'), std::string(234, 'n')},
        {std::string(255, 'n'), std::string(234, 'n')},
        {accents, accents.substr(0, 233)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        const std::string path = (dir_ / c.name).string();
        EXPECT_EQ(write_file_atomic(path, std::vector<std::uint8_t>{1}), 0);
        EXPECT_EQ(write_file_atomic(path, std::vector<std::uint8_t>{2, 3}), 0);
        tovu::platform::AtomicFileWriter w(path);
        ASSERT_EQ(w.write(std::vector<std::uint8_t>{4, 5, 6}), 0);
        EXPECT_EQ(w.commit(), 0);
        EXPECT_EQ(read(path), (std::vector<std::uint8_t>{4, 5, 6}));
        EXPECT_EQ(entries(), 1u);
        // The temporary name is the one said: another writer's file there
        // is neither used nor removed.
        const fs::path other = dir_ / (c.temporary_stem + ".tmp-a0a1a2a3a4a5a6a7");
        std::ofstream(other) << "another writer";
        EXPECT_EQ(write_file_atomic(path, std::vector<std::uint8_t>{7}, fixed_fill), EEXIST);
        EXPECT_EQ(read(path), (std::vector<std::uint8_t>{4, 5, 6}));
        EXPECT_TRUE(fs::exists(other));
        fs::remove(other);
        fs::remove(path);
    }
}

// A write touches only its own temporary file: files of the temporary form
// in the folder (another writer's, running or not) stay.
TEST_F(AtomicFile, OtherTemporaryFilesInTheFolderStay) {
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string names[] = {
        "song.tovudaw.tmp-0123456789abcdef",
        "mix.wav.tmp-" + std::to_string(gone) + "-fedcba9876543210",
        "notes.txt",
    };
    for (const std::string& n : names) std::ofstream(dir_ / n) << "x";
    ASSERT_EQ(write_file_atomic((dir_ / "other.bin").string(), std::vector<std::uint8_t>{1}), 0);
    for (const std::string& n : names) EXPECT_TRUE(fs::exists(dir_ / n)) << n;
    EXPECT_EQ(entries(), 4u);
}

// A FIFO named as the target is written into: the bytes reach its reader,
// the node stays a FIFO (a rename would have put a regular file in its
// place), and no temporary file is left. Without a reader the write fails
// at once instead of waiting for one.
TEST_F(AtomicFile, FifoIsWrittenIntoAndStaysAFifo) {
    const fs::path fifo = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(fifo.c_str(), 0620), 0);
    const std::vector<std::uint8_t> bytes = {'s', 'o', 'n', 'g'};
    EXPECT_EQ(write_file_atomic(fifo.string(), bytes), ENXIO);

    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const fs::path link = dir_ / "link";
    fs::create_symlink("pipe", link);
    for (const fs::path& target : {fifo, link}) {
        tovu::platform::AtomicFileWriter w(target.string());
        ASSERT_EQ(w.error(), 0) << target;
        EXPECT_EQ(w.set_permissions(0644), 0);
        EXPECT_EQ(w.write(bytes), 0);
        EXPECT_EQ(w.commit(), 0);
        char got[16] = {};
        EXPECT_EQ(::read(reader, got, sizeof got), 4) << target;
        EXPECT_EQ(std::string(got, 4), "song");
    }
    ::close(reader);
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0620u);  // a node keeps its own bits
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(entries(), 2u);

    // A reader that leaves fails the write; the process goes on.
    const int gone = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(gone, 0);
    tovu::platform::AtomicFileWriter w(fifo.string());
    ASSERT_EQ(w.error(), 0);
    ::close(gone);
    EXPECT_EQ(w.write(bytes), EPIPE);
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A socket cannot be written as a file: refused, and it stays a socket.
TEST_F(AtomicFile, SocketIsRefusedAndStaysASocket) {
    const fs::path path = dir_ / "sock";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(write_file_atomic(path.string(), std::vector<std::uint8_t>{1}), EOPNOTSUPP);
    ::close(fd);
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(entries(), 1u);
}

// What the child below answers: 0 when the device was written into and is
// still the same device, else the step that failed.
int write_into_bound_null(const std::string& node) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return 77;
    const auto put = [](const char* file, const std::string& text) {
        const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return ok;
    };
    (void)put("/proc/self/setgroups", "deny");
    if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
        return 77;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    // The machine's /dev/null, seen at a path of the test's own, in a mount
    // table nobody else sees.
    if (::mount("/dev/null", node.c_str(), nullptr, MS_BIND, nullptr) != 0) return 77;
    struct stat before {};
    if (::stat(node.c_str(), &before) != 0 || !S_ISCHR(before.st_mode)) return 2;
    if (write_file_atomic(node, std::vector<std::uint8_t>(70000, 'x')) != 0) return 3;
    tovu::platform::AtomicFileWriter w(node);
    if (w.error() != 0 || w.write(std::vector<std::uint8_t>{1, 2, 3}) != 0 || w.commit() != 0) return 4;
    struct stat after {};
    if (::stat(node.c_str(), &after) != 0 || !S_ISCHR(after.st_mode) || after.st_rdev != before.st_rdev ||
        after.st_ino != before.st_ino || (after.st_mode & 07777) != (before.st_mode & 07777))
        return 5;
    return 0;
}

// A save or export aimed at a character device writes into it and leaves
// the node in place. The device is /dev/null bound over a file inside a
// private user and mount namespace, so a write that tried to replace it
// would meet a mount point and never reach the machine's own node.
TEST_F(AtomicFile, CharacterDeviceIsWrittenIntoNotReplaced) {
    const fs::path node = dir_ / "null";
    std::ofstream(node) << "";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(write_into_bound_null(node.string()));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private user and mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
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
