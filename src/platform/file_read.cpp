#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovu::platform {

namespace {

FileReadResult failure(int err) {
    FileReadResult r;
    r.error = std::strerror(err);
    return r;
}

// Reads fd to its end into out; 0, EFBIG past max_bytes, or the read's errno.
int read_to_end(int fd, std::size_t max_bytes, std::string& out) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        if (static_cast<std::size_t>(n) > max_bytes - out.size()) return EFBIG;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace

FileReadResult read_file(const std::filesystem::path& path, std::size_t max_bytes) {
    // A NUL byte would cut the path short once handed to the system.
    if (path.native().find('\0') != std::string::npos) return failure(EINVAL);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    FileReadResult r;
    int err = read_to_end(fd, max_bytes, r.bytes);
    ::close(fd);
    return err == 0 ? r : failure(err);
}

FileReadResult read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
    if (path.native().find('\0') != std::string::npos) return failure(EINVAL);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return failure(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return failure(err);
    }
    FileReadResult r;
    if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) return failure(EISDIR);
        r.error = "not a regular file";
        return r;
    }
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        ::close(fd);
        r.error = "file too large";
        return r;
    }
    // The file may grow after fstat: the limit holds for what is read.
    int err = read_to_end(fd, max_bytes, r.bytes);
    ::close(fd);
    if (err == EFBIG) {
        FileReadResult big;
        big.error = "file too large";
        return big;
    }
    return err == 0 ? r : failure(err);
}

namespace {

void wipe(std::vector<std::uint8_t>& v) {
    volatile std::uint8_t* p = v.data();
    for (std::size_t i = 0; i < v.size(); ++i) p[i] = 0;
}

}  // namespace

int read_file_wiping(const std::string& path, std::vector<std::uint8_t>& out) {
    wipe(out);
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    std::size_t cap = 4096;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) cap = static_cast<std::size_t>(st.st_size) + 1;
    std::vector<std::uint8_t> buf(cap);
    std::size_t len = 0;
    int err = 0;
    for (;;) {
        if (len == buf.size()) {
            std::vector<std::uint8_t> bigger(buf.size() * 2);
            std::memcpy(bigger.data(), buf.data(), len);
            wipe(buf);
            buf.swap(bigger);
        }
        ssize_t n = ::read(fd, buf.data() + len, buf.size() - len);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (n == 0) break;
        len += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (err != 0) {
        wipe(buf);
        return err;
    }
    // Trimming in place keeps the one buffer; the bytes past len are zeros.
    for (std::size_t i = len; i < buf.size(); ++i) buf[i] = 0;
    buf.resize(len);
    out.swap(buf);
    return 0;
}

}  // namespace tovu::platform
