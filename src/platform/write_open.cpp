#include "platform/write_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tovu::platform {

WritableFile open_for_writing(const std::string& path, WriteOpen how, unsigned create_mode) {
    WritableFile r;
    // A NUL byte would cut the name short and open another file.
    if (path.find('\0') != std::string::npos) {
        r.errnum = EINVAL;
        return r;
    }
    // O_NONBLOCK: a FIFO nobody reads would hold the open for ever (and a
    // few devices wait in their open too); it is taken off once the kind of
    // file is known, so writes go on as with any descriptor.
    int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    flags |= how == WriteOpen::append ? O_APPEND | O_CREAT : O_TRUNC;
    const int fd = ::open(path.c_str(), flags, static_cast<mode_t>(create_mode));
    if (fd < 0) {
        r.errnum = errno;
        return r;
    }
    struct stat st {};
    int err = ::fstat(fd, &st) != 0 ? errno : 0;
    if (err == 0 && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : EOPNOTSUPP;
    if (err == 0 && ::fcntl(fd, F_SETFL, flags & O_APPEND) != 0) err = errno;
    if (err != 0) {
        ::close(fd);
        r.errnum = err;
        return r;
    }
    r.fd = fd;
    r.pipe = S_ISFIFO(st.st_mode);
    return r;
}

}  // namespace tovu::platform
