/*
 * Carries out file-system requests with POSIX calls and std::filesystem, turning failures into
 * return values. Functions that take a path refuse an embedded NUL, either here or inside
 * open_regular_file, before the system sees it. Copying and block reading go through
 * open_regular_file, replacing a file goes through the atomic writer, and appending goes through
 * open_for_writing. Descriptors are held by a scope guard, and the code that must know whether
 * close() succeeded takes the descriptor back from it first.
 */
#include "platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "platform/write_open.h"

namespace tovu::platform {

namespace fs = std::filesystem;

namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { if (fd >= 0) ::close(fd); }
};

// Keeps going after short writes, moving p and n past what was accepted; on false, errno still
// holds the reason, which write_bytes returns.
bool write_all(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Retries only an interrupted read. The result may be shorter than n; 0 is the end of the file,
// and a negative value leaves errno set.
ssize_t read_some(int fd, std::uint8_t* p, std::size_t n) {
    for (;;) {
        ssize_t r = ::read(fd, p, n);
        if (r >= 0 || errno != EINTR) return r;
    }
}

// A path with a NUL byte would name a shorter path once handed to the
// system; it names nothing.
bool has_nul(const std::string& p) { return p.find('\0') != std::string::npos; }

// Device and inode together identify a file, so hard links and different spellings of one path
// compare equal.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::optional<double> seconds_since_1970(std::int64_t sec, std::int64_t nsec) {
    if (sec < 0) return std::nullopt;
    return static_cast<double>(sec) + static_cast<double>(nsec) / 1e9;
}

}  // namespace

void make_parent_dirs(const std::string& path) {
    if (has_nul(path)) return;

    fs::path parent = fs::path(path).parent_path();
    if (parent.empty()) return;
    std::error_code ec;
    fs::create_directories(parent, ec);
}

int copy_file_errno(const std::string& from, const std::string& to) {
    if (has_nul(from) || has_nul(to)) return EINVAL;

    RegularFile src = open_regular_file(from);
    if (src.error) return src.errnum;
    // Takes over the descriptor, so each return below closes it; errno in a return statement is
    // read before that close runs.
    Fd in(src.fd);
    struct stat st{};
    if (::fstat(in.fd, &st) != 0) return errno;
    struct stat dst{};
    // stat() follows links, so a link to the source is caught as well. A destination that does not
    // exist fails the call and the copy goes on.
    if (::stat(to.c_str(), &dst) == 0 && same_file(st, dst)) return EINVAL;
    // The copy replaces the destination whole or not at all.
    AtomicFileWriter out(to);
    if (out.error() != 0 || out.set_permissions(st.st_mode & 07777) != 0) return out.error();
    std::uint8_t buf[65536];
    for (;;) {
        ssize_t n = read_some(in.fd, buf, sizeof buf);
        if (n < 0) return errno;
        if (n == 0) break;
        if (out.write({buf, static_cast<std::size_t>(n)}) != 0) return out.error();
    }
    return out.commit();
}

bool copy_file(const std::string& from, const std::string& to) { return copy_file_errno(from, to) == 0; }

bool move_file(const std::string& from, const std::string& to) {
    if (has_nul(from) || has_nul(to)) return false;
    // A rename onto a device, pipe or socket would replace the node itself
    // (run as root, a move onto /dev/null would leave a regular file
    // there): such a target is refused and both stay as they were.
    struct stat dst{};
    // lstat() judges the link itself: rename() replaces a link to a device, not the device, so
    // links pass.
    if (::lstat(to.c_str(), &dst) == 0 && !S_ISREG(dst.st_mode) && !S_ISDIR(dst.st_mode) && !S_ISLNK(dst.st_mode))
        return false;

    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    // Tried after any rename error. A folder fails here, as only a regular file can be opened as
    // the source. `from` is unlinked only once the copy is committed, and the unlink result does
    // not change the answer.
    if (!copy_file(from, to)) return false;
    ::unlink(from.c_str());
    return true;
}

bool remove_file(const std::string& path) { return !has_nul(path) && ::unlink(path.c_str()) == 0; }

bool remove_dir_all(const std::string& path) {
    if (has_nul(path)) return false;

    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    // A link to a folder is removed as a link; what it points to stays.
    if (S_ISLNK(st.st_mode)) return ::unlink(path.c_str()) == 0;
    if (!S_ISDIR(st.st_mode)) return false;
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}

bool make_dirs(const std::string& path) {
    if (has_nul(path)) return false;

    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    return !ec && is_dir(path);
}

bool is_dir(const std::string& path) {
    if (has_nul(path)) return false;

    struct stat st{};
    // stat() follows links, here and in the next two checks: a link counts as its target, and a
    // dangling link as missing.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(const std::string& path) {
    if (has_nul(path)) return false;

    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool exists(const std::string& path) {
    if (has_nul(path)) return false;

    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::uint64_t> file_size(const std::string& path) {
    if (has_nul(path)) return std::nullopt;

    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<double> modified_time(const std::string& path) {
    if (has_nul(path)) return std::nullopt;

    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return seconds_since_1970(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

std::optional<double> created_time(const std::string& path) {
    if (has_nul(path)) return std::nullopt;

    struct statx sx{};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) != 0) return std::nullopt;
    // The call can succeed without a creation time; the mask tells whether the file system
    // supplied one.
    if (!(sx.stx_mask & STATX_BTIME)) return std::nullopt;
    return seconds_since_1970(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
}

std::optional<std::vector<std::string>> dir_entries(const std::string& folder) {
    if (has_nul(folder)) return std::nullopt;

    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        // Copies the name, since the next readdir() may overwrite the entry that n points into.
        names.emplace_back(n);
    }
    ::closedir(d);
    return names;
}

int write_bytes(const std::string& path, std::span<const std::uint8_t> bytes, bool append) {
    if (has_nul(path)) return EINVAL;
    // Replacing goes through the atomic write, so a full disk keeps the old file.
    if (!append) return write_file_atomic(path, bytes);

    const WritableFile target = open_for_writing(path, WriteOpen::append);
    if (target.fd < 0) return target.errnum;
    Fd out(target.fd);
    if (!write_all(out.fd, bytes.data(), bytes.size())) return errno;
    // close() can report a delayed write error that the guard would drop, so it is called by hand.
    // Clearing out.fd first keeps the guard from closing the same number again.
    int fd = out.fd;
    out.fd = -1;
    return ::close(fd) == 0 ? 0 : errno;
}

std::optional<std::uint64_t> append_file(const std::string& dst, const std::string& src) {
    if (has_nul(dst) || has_nul(src)) return std::nullopt;

    RegularFile from = open_regular_file(src);
    if (from.error) return std::nullopt;
    Fd in(from.fd);
    const WritableFile target = open_for_writing(dst, WriteOpen::append);
    if (target.fd < 0) return std::nullopt;
    Fd out(target.fd);
    // Reading a file while appending to it would never reach its end: copy
    // only the length it had at the start.
    std::uint64_t limit = UINT64_MAX;
    struct stat si{}, so{};
    if (::fstat(in.fd, &si) == 0 && ::fstat(out.fd, &so) == 0 && same_file(si, so))
        limit = static_cast<std::uint64_t>(si.st_size);
    std::uint64_t total = 0;
    std::uint8_t buf[65536];
    while (total < limit) {
        // With a file of 100000 bytes appended to itself, the reads ask for 65536 and then 34464
        // bytes, and the loop ends at the limit.
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, limit - total));
        ssize_t n = read_some(in.fd, buf, want);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        if (!write_all(out.fd, buf, static_cast<std::size_t>(n))) return std::nullopt;
        total += static_cast<std::uint64_t>(n);
    }
    int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) return std::nullopt;
    return total;
}

std::optional<std::string> read_head(const std::string& path, std::size_t max) {
    RegularFile f = open_regular_file(path);
    if (f.error) return std::nullopt;
    Fd in(f.fd);
    // The whole of max is allocated before reading, then trimmed to what the one read returned.
    std::string out(max, '\0');
    ssize_t n = read_some(in.fd, reinterpret_cast<std::uint8_t*>(out.data()), max);
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

bool read_blocks(const std::string& path, void (*sink)(void* ctx, const std::uint8_t* p, std::size_t n), void* ctx) {
    RegularFile f = open_regular_file(path);
    if (f.error) return false;
    Fd in(f.fd);
    std::uint8_t buf[65536];
    for (;;) {
        ssize_t n = read_some(in.fd, buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) return true;
        // The next read overwrites the block, so a sink must copy what it keeps. Blocks already
        // passed on are not taken back when a later read fails.
        sink(ctx, buf, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> current_dir() {
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    if (ec) return std::nullopt;
    return p.string();
}

}  // namespace tovu::platform
