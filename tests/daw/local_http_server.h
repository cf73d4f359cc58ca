// A small HTTP server on 127.0.0.1 for tests of the cloud client: it
// serves one connection at a time, records each request and answers with
// the reply queued for it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tovu::daw::testing {

// A one-request-at-a-time HTTP server on 127.0.0.1 that records each
// request and answers with the reply queued for it.
class LocalServer {
public:
    struct Request {
        std::string head;
        std::string body;
    };
    struct Reply {
        Reply(int s = 200, std::string b = {}, std::string h = {}, bool held = false)
            : status(s), body(std::move(b)), extra_headers(std::move(h)), hold(held) {}
        int status;
        std::string body;
        std::string extra_headers;
        bool hold;  // sent only after release()
        // A stalling site: the body sent one byte after another this far
        // apart, once the head has gone.
        std::chrono::milliseconds byte_gap{0};
        // A stalling site: the request's body is left unread, and the
        // connection closed without a reply after this long.
        std::chrono::milliseconds leave_body_unread{0};
    };

    // `receive_buffer`: the size of each connection's receive buffer, when
    // not the system's.
    explicit LocalServer(int receive_buffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(fd_, 8);
        thread_ = std::thread([this] { serve(); });
    }
    ~LocalServer() {
        stop_ = true;
        cv_.notify_all();
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string site() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void reply(Reply r) {
        std::lock_guard l(mu_);
        replies_.push_back(std::move(r));
    }
    std::vector<Request> requests() {
        std::lock_guard l(mu_);
        return requests_;
    }
    // Lets a held reply go out.
    void release() {
        {
            std::lock_guard l(mu_);
            released_ = true;
        }
        cv_.notify_all();
    }

private:
    void serve() {
        while (!stop_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            Reply r;
            {
                std::lock_guard l(mu_);
                if (!replies_.empty()) {
                    r = replies_.front();
                    replies_.erase(replies_.begin());
                }
            }
            std::string data;
            char buf[65536];
            std::size_t head_end = std::string::npos;
            std::size_t want = 0;
            for (;;) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                data.append(buf, n);
                if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos) {
                    std::string lower = data.substr(0, head_end);
                    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
                    std::size_t cl = lower.find("content-length: ");
                    want = cl == std::string::npos ? 0 : std::stoull(lower.substr(cl + 16));
                }
                if (head_end != std::string::npos && data.size() >= head_end + 4 + want) break;
                if (head_end != std::string::npos && r.leave_body_unread.count() > 0) break;
            }
            {
                std::lock_guard l(mu_);
                if (head_end != std::string::npos)
                    requests_.push_back({data.substr(0, head_end), data.substr(head_end + 4)});
            }
            if (r.leave_body_unread.count() > 0) {
                std::unique_lock l(mu_);
                cv_.wait_for(l, r.leave_body_unread, [this] { return stop_.load(); });
                ::close(c);
                continue;
            }
            if (r.hold) {
                std::unique_lock l(mu_);
                cv_.wait(l, [this] { return released_ || stop_; });
            }
            std::string out = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Length: " +
                              std::to_string(r.body.size()) + "\r\nConnection: close\r\n" + r.extra_headers + "\r\n";
            if (r.byte_gap.count() == 0) out += r.body;
            bool sent = ::send(c, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size());
            for (std::size_t i = 0; sent && r.byte_gap.count() > 0 && i < r.body.size() && !stop_; ++i) {
                std::this_thread::sleep_for(r.byte_gap);
                sent = ::send(c, &r.body[i], 1, MSG_NOSIGNAL) == 1;
            }
            ::close(c);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    std::condition_variable cv_;
    bool released_ = false;
    std::vector<Request> requests_;
    std::vector<Reply> replies_;
    std::thread thread_;
};

}  // namespace tovu::daw::testing
