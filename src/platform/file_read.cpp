#include "platform/file_read.h"

#include <fcntl.h>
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

}  // namespace

FileReadResult read_file(const std::filesystem::path& path, std::size_t max_bytes) {
    // A NUL byte would cut the path short once handed to the system.
    if (path.native().find('\0') != std::string::npos) return failure(EINVAL);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    FileReadResult r;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return failure(err);
        }
        if (n == 0) break;
        if (static_cast<std::size_t>(n) > max_bytes - r.bytes.size()) {
            ::close(fd);
            return failure(EFBIG);
        }
        r.bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return r;
}

}  // namespace tovu::platform
