/*
 * Turns an errno value into a short fixed text through a single switch. Each result views a string
 * literal, so it stays valid for the whole run and the caller has nothing to free.
 */
#include "platform/io_error.h"

#include <cerrno>

namespace tovu::platform {

std::string_view io_error_kind_text(int e) {
    switch (e) {
        case ENOENT: return "entity not found";
        // Both codes share one text, so a caller that must tell EACCES from EPERM needs the number
        // itself.
        case EACCES:
        case EPERM: return "permission denied";
        case EEXIST: return "entity already exists";
        case ECONNREFUSED: return "connection refused";
        case ECONNRESET: return "connection reset";
        case ECONNABORTED: return "connection aborted";
        case ENOTCONN: return "not connected";
        case EADDRINUSE: return "address in use";
        case EADDRNOTAVAIL: return "address not available";
        case EPIPE: return "broken pipe";
        // On Linux EWOULDBLOCK has the same value as EAGAIN, so it lands here too; a second case
        // label for it would not compile.
        case EAGAIN: return "operation would block";
        case EINVAL: return "invalid input parameter";
        case ETIMEDOUT: return "timed out";
        case EINTR: return "operation interrupted";
        case ENOSYS:
        case EOPNOTSUPP: return "unsupported";
        case ENOMEM: return "out of memory";
        case EISDIR: return "is a directory";
        case ENOTDIR: return "not a directory";
        case ENOTEMPTY: return "directory not empty";
        case EROFS: return "read-only filesystem or storage medium";
        case ENOSPC: return "no storage space";
        case EFBIG: return "file too large";
        case EBUSY: return "resource busy";
        case ETXTBSY: return "executable file busy";
        case EDEADLK: return "deadlock";
        case EXDEV: return "cross-device link or rename";
        case EMLINK: return "too many links";
        case ENAMETOOLONG: return "filename too long";
        case ELOOP: return "filesystem loop or indirection limit (e.g. symlink loop)";
        case ESTALE: return "stale network file handle";
        case ENETDOWN: return "network down";
        case ENETUNREACH: return "network unreachable";
        case EHOSTUNREACH: return "host unreachable";
        case E2BIG: return "argument list too long";
        // Also reached by 0 and by real errors without a case, such as EIO.
        default: return "uncategorized error";
    }
}

}  // namespace tovu::platform
