#include "platform/atomic_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/write_open.h"

namespace tovu::platform {

void os_random_fill(std::uint8_t* buf, std::size_t n) {
    while (n > 0) {
        ssize_t got = getrandom(buf, n, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "secure random source failed: %s\n", std::strerror(errno));
            std::abort();
        }
        buf += got;
        n -= static_cast<std::size_t>(got);
    }
}

namespace {

constexpr std::string_view kTmpMark = ".tmp-";

// The longest name of one folder entry (NAME_MAX on Linux file systems).
constexpr std::size_t kNameMax = 255;
constexpr std::size_t kRandomDigits = 16;

// "<path>.tmp-<16 hex digits>": random, so two writers of one path never
// share a temporary file. A file name too long to take the 21 bytes more
// lends the temporary file only its beginning (cut at a character's start),
// so every name the file system takes can be written.
std::string temporary_name(const std::string& path, RandomFill fill) {
    std::uint8_t r[8];
    fill(r, sizeof r);
    static constexpr char kHex[] = "0123456789abcdef";
    const std::size_t slash = path.rfind('/');
    const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
    constexpr std::size_t kRoom = kNameMax - kTmpMark.size() - kRandomDigits;
    std::size_t end = path.size();
    if (end - name_at > kRoom) {
        end = name_at + kRoom;
        while (end > name_at && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80) --end;
    }
    std::string tmp = path.substr(0, end) + std::string(kTmpMark);
    for (std::uint8_t b : r) {
        tmp += kHex[b >> 4];
        tmp += kHex[b & 15];
    }
    return tmp;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write to `path` replaces: a symbolic link is followed to its
// target (through every link of a chain, a relative target read from the
// link's own folder), so the new contents reach the file the link names and
// the link stays a link. 0, or ELOOP for a chain that does not end.
int final_target(std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return errno;
        if (static_cast<std::size_t>(n) == target.size()) return ENAMETOOLONG;  // grew under us
        target.resize(static_cast<std::size_t>(n));
        if (target.empty()) return ENOENT;
        if (target.front() == '/') {
            path = std::move(target);
        } else {
            const std::size_t slash = path.rfind('/');
            path = slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
        }
    }
    return ELOOP;
}

// A reader leaving a FIFO must fail the write (EPIPE), not end the
// process: SIGPIPE is held back on this thread while it writes, and one
// raised meanwhile is dropped.
class PipeSignalHold {
public:
    PipeSignalHold() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &set_, &old_);
    }
    ~PipeSignalHold() {
        if (sigismember(&old_, SIGPIPE)) return;
        const timespec zero{0, 0};
        while (::sigtimedwait(&set_, nullptr, &zero) == SIGPIPE) {
        }
        ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    PipeSignalHold(const PipeSignalHold&) = delete;
    PipeSignalHold& operator=(const PipeSignalHold&) = delete;

private:
    sigset_t set_{}, old_{};
};

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string path, RandomFill fill) : path_(std::move(path)) {
    done_ = true;  // until the temporary file exists there is nothing to remove
    // A NUL byte would cut the name short and replace another file.
    if (path_.find('\0') != std::string::npos) {
        err_ = EINVAL;
        return;
    }
    if ((err_ = final_target(path_)) != 0) return;
    // A device or pipe cannot be replaced by a file without destroying the
    // node (run as root, a save to /dev/null would leave a regular file
    // there for every later user): the bytes are written into it instead.
    // A block device or a socket is refused: a disk is never overwritten
    // by a save, and a socket cannot be opened.
    struct stat node {};
    if (::stat(path_.c_str(), &node) == 0 && !S_ISREG(node.st_mode) && !S_ISDIR(node.st_mode)) {
        err_ = open_node(node.st_mode);
        return;
    }
    tmp_ = temporary_name(path_, fill);
    const std::string folder = folder_of(path_);
    // The file is made without a name where the file system allows it (and
    // /proc/self/fd, through which it is named, is there), so a writer
    // killed before commit() leaves nothing behind; the name is given only
    // when the contents are complete.
    if (::access("/proc/self/fd", X_OK) == 0) fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    else errno = EOPNOTSUPP;
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        named_ = fd_ >= 0;
    }
    // A name that already exists belongs to someone else: nothing to remove.
    if (fd_ < 0) {
        err_ = errno;
        return;
    }
    done_ = false;
    // The replaced file keeps its permission bits (a private file stays
    // private) and, where the system allows it, its owner.
    struct stat old {};
    if (::stat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)!::fchown(fd_, old.st_uid, old.st_gid);
        if (::fchmod(fd_, old.st_mode & 07777) != 0) err_ = errno;
    }
}

int AtomicFileWriter::open_node(std::uint32_t mode) {
    if (!S_ISCHR(mode) && !S_ISFIFO(mode)) return EOPNOTSUPP;
    // A pipe nobody reads would block the open for ever: without a reader
    // the open fails at once (ENXIO); with one, writes block as usual.
    const WritableFile node = open_for_writing(path_, WriteOpen::truncate);
    if (node.fd < 0) return node.errnum;
    fd_ = node.fd;
    into_node_ = true;
    into_pipe_ = node.pipe;
    done_ = false;
    return 0;
}

int AtomicFileWriter::set_permissions(std::uint32_t mode) {
    // A device or pipe keeps its own permission bits.
    if (into_node_) return err_;
    if (err_ == 0 && ::fchmod(fd_, static_cast<mode_t>(mode & 07777)) != 0) err_ = errno;
    return err_;
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!done_ && named_) ::unlink(tmp_.c_str());
}

int AtomicFileWriter::write(std::span<const std::uint8_t> bytes) {
    std::optional<PipeSignalHold> hold;
    if (into_pipe_) hold.emplace();
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0 && err_ == 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno != EINTR) err_ = errno;
            continue;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return err_;
}

int AtomicFileWriter::commit(FileFlush flush) {
    if (err_ != 0) return err_;
    if (into_node_) {
        // Pipes and most character devices have nothing to flush.
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) err_ = errno;
        if (::close(fd_) != 0 && err_ == 0) err_ = errno;
        fd_ = -1;
        if (err_ == 0) done_ = true;
        return err_;
    }
    if (flush == FileFlush::to_device && ::fsync(fd_) != 0) err_ = errno;
    if (err_ == 0 && !named_) {
        // The complete file gets its temporary name (which must be free),
        // then replaces path in one rename.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp_.c_str(), AT_SYMLINK_FOLLOW) == 0) named_ = true;
        else if (::linkat(fd_, "", AT_FDCWD, tmp_.c_str(), AT_EMPTY_PATH) == 0) named_ = true;
        else err_ = errno;
    }
    if (::close(fd_) != 0 && err_ == 0) err_ = errno;
    fd_ = -1;
    if (err_ == 0 && ::rename(tmp_.c_str(), path_.c_str()) != 0) err_ = errno;
    if (err_ == 0) done_ = true;
    return err_;
}

int write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes, RandomFill fill) {
    return write_file_atomic(path, bytes, FileFlush::to_device, fill);
}

int write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes, FileFlush flush,
                      RandomFill fill) {
    AtomicFileWriter w(path, fill);
    if (w.error() != 0) return w.error();
    if (w.write(bytes) != 0) return w.error();
    return w.commit(flush);
}

}  // namespace tovu::platform
