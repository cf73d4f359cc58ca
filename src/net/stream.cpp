/*
 * Moves an exact number of bytes over a socket or a memory buffer, looping over partial transfers
 * and answering failures as text. With a deadline set, the socket waits in wait_ready() before
 * each transfer, so one fixed point in time bounds the whole operation however slowly bytes
 * arrive.
 */
#include "net/stream.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tovu::net {

std::string FdStream::wait_ready(short events) {
    if (!deadline_) return {};
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now());
        // Less than a whole millisecond left rounds down to 0 and counts as timed out.
        if (left.count() <= 0) return "timed out";
        pollfd p{fd_, events, 0};
        // At most a second per poll, which keeps the value within an int; the loop then works out
        // the time left anew.
        int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (r > 0) return {};
        if (r < 0 && errno != EINTR) return std::strerror(errno);
    }
}

std::string FdStream::read_exact(std::span<std::uint8_t> out) {
    std::size_t got = 0;
    while (got < out.size()) {
        if (auto e = wait_ready(POLLIN); !e.empty()) return e;
        ssize_t r = ::recv(fd_, out.data() + got, out.size() - got, 0);
        if (r == 0) return "end of stream";
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return std::strerror(errno);
        }
        got += static_cast<std::size_t>(r);
    }
    return {};
}

std::string FdStream::write_all(std::span<const std::uint8_t> bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (auto e = wait_ready(POLLOUT); !e.empty()) return e;
        ssize_t r = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return std::strerror(errno);
        }
        sent += static_cast<std::size_t>(r);
    }
    return {};
}

std::string MemoryStream::read_exact(std::span<std::uint8_t> out) {
    if (input_.size() - pos_ < out.size()) {
        // A short read uses up the rest, so unread() is 0 afterwards, and leaves `out` untouched.
        pos_ = input_.size();
        return "end of stream";
    }
    if (!out.empty()) std::memcpy(out.data(), input_.data() + pos_, out.size());
    pos_ += out.size();
    return {};
}

std::string MemoryStream::write_all(std::span<const std::uint8_t> bytes) {
    output_.insert(output_.end(), bytes.begin(), bytes.end());
    return {};
}

}  // namespace tovu::net
