// Opening a named file to write into it without ever waiting: every writer
// that appends, and the atomic writer for a device or pipe it writes into,
// opens through here.
#pragma once

#include <string>

namespace tovu::platform {

enum class WriteOpen {
    append,    // at the end of the file, which is made when missing
    truncate,  // from the start, emptying what there is (never makes one)
};

struct WritableFile {
    int fd = -1;        // the caller closes it
    int errnum = 0;     // 0, or why nothing was opened
    bool pipe = false;  // a FIFO
};

// A regular file (a link to one counts) or a character device is opened
// as asked; a FIFO only while it has a reader (without one the open fails
// at once with ENXIO; once open, writes wait for room as usual). A block
// device or a socket is refused with EOPNOTSUPP and a folder with EISDIR;
// a path holding a NUL byte with EINVAL. A made file gets `create_mode`
// less the umask.
WritableFile open_for_writing(const std::string& path, WriteOpen how, unsigned create_mode = 0666);

}  // namespace tovu::platform
