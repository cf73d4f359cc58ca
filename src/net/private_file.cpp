#include "net/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/atomic_file.h"

namespace tovu::net {

void make_private_parent(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return;
    std::error_code ec;
    std::filesystem::path walk;
    for (const auto& part : parent) {
        walk /= part;
        if (std::filesystem::exists(walk, ec)) continue;
        ::mkdir(walk.c_str(), 0700);
    }
}

int read_private_file(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return EINVAL;
    }
    char buf[8192];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return e;
        }
        if (r == 0) break;
        out.append(buf, static_cast<std::size_t>(r));
    }
    ::close(fd);
    return 0;
}

int write_private_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    make_private_parent(path);
    platform::AtomicFileWriter w(path);
    int e = w.error();
    if (e == 0) e = w.set_permissions(0600);
    if (e == 0) e = w.write(bytes);
    if (e == 0) e = w.commit();
    return e;
}

}  // namespace tovu::net
