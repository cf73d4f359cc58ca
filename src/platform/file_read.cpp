#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovu::platform {

namespace {

FileReadResult failure(std::string text) {
    FileReadResult r;
    r.error = std::move(text);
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

// Both whole-file reads; `too_large` is their text for a file past the bound.
FileReadResult read_bounded(const std::filesystem::path& path, std::size_t max_bytes, const char* too_large) {
    RegularFile f = open_regular_file(path);
    if (f.error) return failure(std::move(*f.error));
    if (f.size > max_bytes) {
        ::close(f.fd);
        return failure(too_large);
    }
    FileReadResult r;
    // The file may grow after fstat, and /proc files report no size at all:
    // the bound holds for what is read. The size it had is room made at
    // once (one more byte sees the end without growing): a large file would
    // otherwise be copied through every doubling of the text.
    if (f.size > 0) r.bytes.reserve(static_cast<std::size_t>(f.size) + 1);
    int err = read_to_end(f.fd, max_bytes, r.bytes);
    ::close(f.fd);
    if (err == EFBIG) return failure(too_large);
    if (err != 0) return failure(std::strerror(err));
    return r;  // moved out: a conditional expression would copy every byte
}

}  // namespace

RegularFile open_regular_file(const std::filesystem::path& path) {
    RegularFile r;
    auto fail = [&r](int err, std::string text) {
        r.errnum = err;
        r.error = std::move(text);
        return r;
    };
    // A NUL byte would cut the path short once handed to the system.
    if (path.native().find('\0') != std::string::npos) return fail(EINVAL, std::strerror(EINVAL));
    // O_NONBLOCK: opening a pipe with no writer (or some devices) would
    // otherwise wait; a regular file reads the same either way.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fail(errno, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err, std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) return fail(EISDIR, std::strerror(EISDIR));
        return fail(EINVAL, kNotRegularFile);
    }
    r.fd = fd;
    r.size = static_cast<std::uint64_t>(st.st_size);
    return r;
}

FileReadResult read_file(const std::filesystem::path& path, std::size_t max_bytes) {
    return read_bounded(path, max_bytes, std::strerror(EFBIG));
}

FileReadResult read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
    return read_bounded(path, max_bytes, kFileTooLarge.data());
}

namespace {

void wipe(std::vector<std::uint8_t>& v) {
    volatile std::uint8_t* p = v.data();
    for (std::size_t i = 0; i < v.size(); ++i) p[i] = 0;
}

}  // namespace

int read_file_wiping(const std::string& path, std::vector<std::uint8_t>& out, std::size_t max_bytes) {
    wipe(out);
    out.clear();
    if (path.find('\0') != std::string::npos) return EINVAL;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return err;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        ::close(fd);
        return EFBIG;
    }
    std::size_t cap = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096;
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
        if (len > max_bytes) {
            err = EFBIG;
            break;
        }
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
