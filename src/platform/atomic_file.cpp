#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

int write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes, RandomFill fill) {
    std::uint8_t r[8];
    fill(r, sizeof r);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string tmp = path + ".tmp-";
    for (std::uint8_t b : r) {
        tmp += kHex[b >> 4];
        tmp += kHex[b & 15];
    }
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // A name that already exists belongs to someone else: nothing to remove.
    if (fd < 0) return errno;
    int err = 0;
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0 && err == 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno != EINTR) err = errno;
            continue;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) ::unlink(tmp.c_str());
    return err;
}

}  // namespace tovu::platform
