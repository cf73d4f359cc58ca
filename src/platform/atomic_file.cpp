#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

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

std::string temporary_name(const std::string& path, RandomFill fill) {
    std::uint8_t r[8];
    fill(r, sizeof r);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string tmp = path + ".tmp-";
    for (std::uint8_t b : r) {
        tmp += kHex[b >> 4];
        tmp += kHex[b & 15];
    }
    return tmp;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string path, RandomFill fill)
    : path_(std::move(path)), tmp_(temporary_name(path_, fill)) {
    fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // A name that already exists belongs to someone else: nothing to remove.
    if (fd_ < 0) {
        err_ = errno;
        done_ = true;
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!done_) ::unlink(tmp_.c_str());
}

int AtomicFileWriter::write(std::span<const std::uint8_t> bytes) {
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

int AtomicFileWriter::commit() {
    if (err_ != 0) return err_;
    if (::fsync(fd_) != 0) err_ = errno;
    if (::close(fd_) != 0 && err_ == 0) err_ = errno;
    fd_ = -1;
    if (err_ == 0 && ::rename(tmp_.c_str(), path_.c_str()) != 0) err_ = errno;
    if (err_ == 0) done_ = true;
    return err_;
}

int write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes, RandomFill fill) {
    AtomicFileWriter w(path, fill);
    if (w.error() != 0) return w.error();
    if (w.write(bytes) != 0) return w.error();
    return w.commit();
}

}  // namespace tovu::platform
