#include "net/lan.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "net/net_thread.h"
#include "net/tcp.h"
#include "text/utf8.h"

namespace tovu::net {

namespace {

using Clock = std::chrono::steady_clock;

struct AnnounceSlot {
    std::mutex lock;
    std::condition_variable cleared;  // wakes the announcer out of its pause
    std::optional<std::string> text;
    std::string address = "255.255.255.255";
};
// Never destroyed, like the discovery table: a LAN thread still ending
// may use them while the process exits.
AnnounceSlot& announce_slot() {
    static auto* s = new AnnounceSlot;
    return *s;
}
std::atomic<bool> g_announcing{false};

struct LanEntry {
    std::string text;
    Clock::time_point at;
};
struct LanDiscoveryTable {
    std::mutex lock;
    std::map<std::string, LanEntry> entries;
};
LanDiscoveryTable& discovery() {
    static auto* t = new LanDiscoveryTable;
    return *t;
}
std::atomic<bool> g_discovering{false};
std::atomic<bool> g_discover_stop{false};
std::mutex g_discover_fd_lock;
int g_discover_fd = -1;  // the listener's socket while it runs

// `shared`: other sockets of this machine may bind the same port, so that
// every listener on it receives the broadcasts (several players on one
// machine each see the host).
int udp_socket_on(std::uint16_t port, bool shared = false) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    if (shared) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void announce_loop(std::uint16_t port, std::string address) {
    name_this_thread("lan-announce");
    int fd = udp_socket_on(0);
    if (fd < 0) {
        g_announcing.store(false);
        return;
    }
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    dest.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &dest.sin_addr);
    for (;;) {
        std::optional<std::string> text;
        {
            std::lock_guard<std::mutex> g(announce_slot().lock);
            text = announce_slot().text;
            if (!text) {
                // Cleared under the slot lock, so an announce that finds the
                // flag still set knows this pass will see its text.
                g_announcing.store(false);
                break;
            }
        }
        ::sendto(fd, text->data(), text->size(), 0, reinterpret_cast<sockaddr*>(&dest), sizeof dest);
        std::unique_lock<std::mutex> g(announce_slot().lock);
        announce_slot().cleared.wait_for(g, std::chrono::seconds(1), [] { return !announce_slot().text; });
    }
    ::close(fd);
}

void discover_loop(int fd) {
    name_this_thread("lan-discover");
    timeval tv{0, 700000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::uint8_t buf[kLanDatagramLimit];
    while (!g_discover_stop.load()) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t r = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (r < 0 || g_discover_stop.load()) continue;
        char ip[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        std::string text = lan_clean_announcement(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(r)));
        std::lock_guard<std::mutex> g(discovery().lock);
        auto& entries = discovery().entries;
        if (!entries.count(ip) && entries.size() >= kLanTableLimit) {
            // A flood of senders: forget the one heard from longest ago.
            auto oldest = entries.begin();
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it->second.at < oldest->second.at) oldest = it;
            entries.erase(oldest);
        }
        entries[ip] = LanEntry{std::move(text), Clock::now()};
    }
    std::lock_guard<std::mutex> g(g_discover_fd_lock);
    g_discover_fd = -1;
    ::close(fd);
}

}  // namespace

std::string lan_clean_announcement(std::span<const std::uint8_t> datagram) {
    std::string text = text::utf8_lossy(std::string_view(reinterpret_cast<const char*>(datagram.data()),
                                                          std::min(datagram.size(), kLanDatagramLimit)));
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

void lan_set_announce_address(const std::string& dotted) {
    std::lock_guard<std::mutex> g(announce_slot().lock);
    announce_slot().address = dotted;
}

bool lan_announcing() { return g_announcing.load(); }

void lan_announce(std::uint16_t port, const std::string& text) {
    std::string address;
    {
        std::lock_guard<std::mutex> g(announce_slot().lock);
        announce_slot().text = text;
        address = announce_slot().address;
    }
    if (g_announcing.exchange(true)) return;
    if (!start_net_thread(0, [port, address] { announce_loop(port, address); })) g_announcing.store(false);
}

void lan_announce_stop() {
    {
        std::lock_guard<std::mutex> g(announce_slot().lock);
        announce_slot().text.reset();
    }
    announce_slot().cleared.notify_all();
}

void lan_stop_all() {
    lan_announce_stop();
    g_discover_stop.store(true);
    // Wakes the listener out of its receive at once.
    std::lock_guard<std::mutex> g(g_discover_fd_lock);
    if (g_discover_fd >= 0) ::shutdown(g_discover_fd, SHUT_RD);
}

std::string lan_discover(std::uint16_t port) {
    if (!g_discovering.exchange(true)) {
        {
            std::lock_guard<std::mutex> g(discovery().lock);
            discovery().entries.clear();
        }
        // Bound here, so a failure lets the next call try again at once.
        int fd = udp_socket_on(port, true);
        if (fd < 0) {
            g_discovering.store(false);
            return {};
        }
        {
            std::lock_guard<std::mutex> g(g_discover_fd_lock);
            g_discover_fd = fd;
        }
        if (!start_net_thread(0, [fd] { discover_loop(fd); })) {
            std::lock_guard<std::mutex> g(g_discover_fd_lock);
            g_discover_fd = -1;
            ::close(fd);
            g_discovering.store(false);
            return {};
        }
    }
    std::string out;
    const auto now = Clock::now();
    std::lock_guard<std::mutex> g(discovery().lock);
    for (const auto& [ip, entry] : discovery().entries) {
        if (std::chrono::duration_cast<std::chrono::seconds>(now - entry.at).count() >= 5) continue;
        out += ip + "|" + entry.text + "\n";
    }
    return out;
}

std::string lan_net_test(std::uint16_t port) {
    std::string report = "TCP bind 0.0.0.0:" + std::to_string(port) + ": ";
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 1) == 0) {
        report += "OK (host can listen)\n";
    } else {
        report += std::string("FAILED -- ") + std::strerror(errno) + "\n";
    }
    if (fd >= 0) ::close(fd);
    // Connecting a UDP socket sends nothing; it only picks the local
    // address the route to the internet would use.
    int u = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (u >= 0) {
        sockaddr_in pub{};
        pub.sin_family = AF_INET;
        pub.sin_port = htons(80);
        ::inet_pton(AF_INET, "8.8.8.8", &pub.sin_addr);
        sockaddr_in local{};
        socklen_t len = sizeof local;
        if (::connect(u, reinterpret_cast<sockaddr*>(&pub), sizeof pub) == 0 &&
            ::getsockname(u, reinterpret_cast<sockaddr*>(&local), &len) == 0) {
            char ip[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &local.sin_addr, ip, sizeof ip);
            report += std::string("LAN IP (give to same-network joiners): ") + ip + "\n";
        }
        ::close(u);
    }
    return report;
}

}  // namespace tovu::net
