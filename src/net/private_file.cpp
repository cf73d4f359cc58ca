#include "net/private_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/file_read.h"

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
    // Never waits on a pipe or reads a device: only a regular file is read.
    platform::RegularFile f = platform::open_regular_file(path);
    if (f.fd < 0) return f.errnum;
    char buf[8192];
    for (;;) {
        ssize_t r = ::read(f.fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(f.fd);
            return e;
        }
        if (r == 0) break;
        out.append(buf, static_cast<std::size_t>(r));
    }
    ::close(f.fd);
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
