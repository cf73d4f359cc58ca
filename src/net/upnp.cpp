#include "net/upnp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <cstring>
#include <mutex>
#include <thread>

#include "net/tcp.h"
#include "text/utf8.h"
#include "text/xml_text.h"

namespace tovu::net {

namespace {

using namespace std::chrono_literals;

constexpr const char* kSearchTargets[3] = {
    "urn:schemas-upnp-org:device:InternetGatewayDevice:1",
    "urn:schemas-upnp-org:device:InternetGatewayDevice:2",
    "urn:schemas-upnp-org:service:WANIPConnection:1",
};

struct UpnpMapping {
    std::string control_url, service_type;
    std::uint16_t port = 0;
};
struct UpnpState {
    std::mutex lock;
    std::string status;
    std::optional<UpnpMapping> mapping;
    UpnpDiscovery discovery;
};
UpnpState& upnp_state() {
    static UpnpState s;
    return s;
}

// Set when the process is leaving: the search stops listening early so
// the worker can be joined without waiting out every attempt.
std::atomic<bool> g_upnp_stopping{false};

std::string_view trim_ws(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The IPv4 address text of "host:port" resolved, or an error.
struct Resolved {
    sockaddr_in addr{};
    std::string error;
};
Resolved resolve_host_port(const std::string& host_port) {
    Resolved out;
    std::size_t colon = host_port.rfind(':');
    std::string host = host_port.substr(0, colon);
    std::string port = colon == std::string::npos ? "80" : host_port.substr(colon + 1);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
    if (rc != 0) {
        out.error = ::gai_strerror(rc);
        return out;
    }
    if (!list) {
        out.error = "bad address";
        return out;
    }
    std::memcpy(&out.addr, list->ai_addr, sizeof out.addr);
    ::freeaddrinfo(list);
    return out;
}

struct HttpResult {
    std::string body, error;
};

HttpResult upnp_http_request(const std::string& method, const std::string& host_port, const std::string& path,
                             const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body) {
    Resolved r = resolve_host_port(host_port);
    if (!r.error.empty()) return HttpResult{{}, r.error};
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return HttpResult{{}, std::strerror(errno)};
    int c = ::connect(fd, reinterpret_cast<sockaddr*>(&r.addr), sizeof r.addr);
    if (c != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        if (::poll(&p, 1, 3000) != 1) {
            ::close(fd);
            return HttpResult{{}, "connection timed out"};
        }
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
            ::close(fd);
            return HttpResult{{}, std::strerror(err)};
        }
    } else if (c != 0) {
        std::string e = std::strerror(errno);
        ::close(fd);
        return HttpResult{{}, e};
    }
    tcp_set_blocking(fd, true);
    timeval tv{4, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    std::string req = method + " " + path + " HTTP/1.1\r\nHost: " + host_port +
                      "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    for (const auto& [name, value] : headers) req += name + ": " + value + "\r\n";
    req += "\r\n" + body;
    std::size_t sent = 0;
    while (sent < req.size()) {
        ssize_t w = ::send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            std::string e = std::strerror(errno);
            ::close(fd);
            return HttpResult{{}, e};
        }
        sent += static_cast<std::size_t>(w);
    }
    std::string reply;
    char buf[8192];
    // A router has no reason to send more than a description's worth.
    while (reply.size() < kUpnpReplyLimit) {
        ssize_t n = ::recv(fd, buf, std::min(sizeof buf, kUpnpReplyLimit - reply.size()), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        reply.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return HttpResult{http_reply_body(text::utf8_lossy(reply)), {}};
}

// Texts from the router's description go into our request's head: no
// control character may start a header of its own there.
std::string head_safe(std::string_view s) {
    std::string out;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out.push_back(c);
    return out;
}

HttpResult upnp_soap_call(const std::string& control_url, const std::string& service, const std::string& action,
                          const std::string& arguments) {
    HttpUrl url = split_http_url(control_url);
    if (!url.error.empty()) return HttpResult{{}, url.error};
    return upnp_http_request("POST", head_safe(url.host_port), head_safe(url.path),
                             {{"Content-Type", "text/xml; charset=\"utf-8\""},
                              {"SOAPAction", "\"" + head_safe(service) + "#" + action + "\""}},
                             soap_body(service, action, arguments));
}

// The first location whose URL names the responder's own address.
struct Found {
    std::string location, error;
};
Found ssdp_discover(const UpnpDiscovery& d) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Found{{}, std::strerror(errno)};
    // No single wait outlasts an attempt (nor 400 ms).
    const auto wait_us = std::chrono::duration_cast<std::chrono::microseconds>(std::min(d.attempt, 400ms)).count();
    timeval tv{0, static_cast<suseconds_t>(std::max<long long>(wait_us, 1000))};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    dest.sin_port = htons(d.port);
    ::inet_pton(AF_INET, d.host.c_str(), &dest.sin_addr);
    for (const char* target : kSearchTargets) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string msg = ssdp_search_message(target);
            ::sendto(fd, msg.data(), msg.size(), 0, reinterpret_cast<sockaddr*>(&dest), sizeof dest);
            const auto end = std::chrono::steady_clock::now() + d.attempt;
            while (!g_upnp_stopping && std::chrono::steady_clock::now() < end) {
                char buf[2048];
                sockaddr_in from{};
                socklen_t len = sizeof from;
                ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
                if (n <= 0) continue;
                auto loc = ssdp_location(text::utf8_lossy(std::string_view(buf, static_cast<std::size_t>(n))));
                if (!loc) continue;
                // A location on another machine than the one answering could
                // send the description request anywhere: ignore it.
                HttpUrl url = split_http_url(*loc);
                char ip[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
                if (!url.error.empty() || url.host_port.substr(0, url.host_port.rfind(':')) != ip) continue;
                ::close(fd);
                return Found{*loc, {}};
            }
        }
    }
    ::close(fd);
    return Found{{}, "no UPnP router answered (UPnP may be switched off in the router)"};
}

struct MapResult {
    std::string address, control_url, service_type, error;
};

std::string add_port_mapping_args(std::uint16_t port, const std::string& local_ip, const std::string& description,
                                  const char* lease) {
    const std::string p = std::to_string(port);
    return "<NewRemoteHost></NewRemoteHost><NewExternalPort>" + p +
           "</NewExternalPort><NewProtocol>TCP</NewProtocol><NewInternalPort>" + p +
           "</NewInternalPort><NewInternalClient>" + local_ip +
           "</NewInternalClient><NewEnabled>1</NewEnabled><NewPortMappingDescription>" + text::xml_escape(description, text::XmlQuotes::escape_both) +
           "</NewPortMappingDescription><NewLeaseDuration>" + lease + "</NewLeaseDuration>";
}

MapResult upnp_map_port(std::uint16_t port, const std::string& description, const UpnpDiscovery& d) {
    MapResult out;
    Found found = ssdp_discover(d);
    if (!found.error.empty()) return MapResult{{}, {}, {}, found.error};
    HttpUrl loc = split_http_url(found.location);
    if (!loc.error.empty()) return MapResult{{}, {}, {}, loc.error};
    HttpResult desc = upnp_http_request("GET", head_safe(loc.host_port), head_safe(loc.path), {}, "");
    if (!desc.error.empty()) return MapResult{{}, {}, {}, desc.error};
    auto wan = find_wan_service(desc.body);
    if (!wan) return MapResult{{}, {}, {}, "the router offers no WAN connection service"};
    std::string base;
    if (auto b = xml_element_text(desc.body, "URLBase")) {
        base = *b;
        while (!base.empty() && base.back() == '/') base.pop_back();
    } else {
        base = "http://" + loc.host_port;
    }
    std::string control = wan->control_path;
    if (!(control.size() >= 4 && control.rfind("http", 0) == 0))
        control = base + (control.empty() || control[0] != '/' ? "/" : "") + control;

    HttpUrl cu = split_http_url(control);
    if (!cu.error.empty()) return MapResult{{}, {}, {}, cu.error};
    Resolved router = resolve_host_port(cu.host_port);
    if (!router.error.empty()) return MapResult{{}, {}, {}, router.error};
    int u = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (u < 0 || ::connect(u, reinterpret_cast<sockaddr*>(&router.addr), sizeof router.addr) != 0 ||
        ::getsockname(u, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
        std::string e = std::strerror(errno);
        if (u >= 0) ::close(u);
        return MapResult{{}, {}, {}, e};
    }
    ::close(u);
    char ip[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, ip, sizeof ip);

    HttpResult add = upnp_soap_call(control, wan->service_type, "AddPortMapping",
                                    add_port_mapping_args(port, ip, description, "7200"));
    if (!add.error.empty()) return MapResult{{}, {}, {}, add.error};
    if (add.body.find("<errorCode>") != std::string::npos) {
        add = upnp_soap_call(control, wan->service_type, "AddPortMapping",
                             add_port_mapping_args(port, ip, description, "0"));
        if (!add.error.empty()) return MapResult{{}, {}, {}, add.error};
        if (add.body.find("<errorCode>") != std::string::npos)
            return MapResult{{}, {}, {}, "the router refused the forward (" +
                                             xml_element_text(add.body, "errorDescription").value_or("") + ")"};
    }
    HttpResult ext = upnp_soap_call(control, wan->service_type, "GetExternalIPAddress", "");
    if (!ext.error.empty()) return MapResult{{}, {}, {}, ext.error};
    auto address = xml_element_text(ext.body, "NewExternalIPAddress");
    // 0.0.0.0 is how some routers say they have no public address yet.
    if (!address || address->empty() || *address == "0.0.0.0")
        return MapResult{{}, {}, {}, "the router didn't report its public address"};
    return MapResult{*address, control, wan->service_type, {}};
}

void upnp_run_job(std::uint16_t port, const std::string& description, const UpnpDiscovery& d) {
    MapResult r = upnp_map_port(port, description, d);
    std::lock_guard<std::mutex> g(upnp_state().lock);
    if (!r.error.empty()) {
        upnp_state().status = "fail|" + r.error;
        return;
    }
    upnp_state().status = (ipv4_is_private_or_cgnat(r.address) ? "cgnat|" : "ok|") + r.address;
    upnp_state().mapping = UpnpMapping{r.control_url, r.service_type, port};
}

struct UpnpJob {
    std::uint16_t port = 0;
    std::string description;
    UpnpDiscovery discovery;
};

// One thread does every map request in turn, started on the first one and
// joined when the process exits (requests still waiting are dropped then).
class UpnpWorker {
public:
    ~UpnpWorker() {
        {
            std::lock_guard<std::mutex> g(lock_);
            stop_ = true;
            jobs_.clear();
        }
        g_upnp_stopping = true;
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    // False when the queue is full or the thread cannot start.
    bool push(UpnpJob job) {
        std::lock_guard<std::mutex> g(lock_);
        if (stop_ || jobs_.size() >= kUpnpQueueLimit) return false;
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        jobs_.push_back(std::move(job));
        wake_.notify_one();
        return true;
    }
    std::size_t pending() {
        std::lock_guard<std::mutex> g(lock_);
        return jobs_.size() + (busy_ ? 1 : 0);
    }

private:
    void run() {
        name_this_thread("upnp-worker");
        for (;;) {
            UpnpJob job;
            {
                std::unique_lock<std::mutex> l(lock_);
                busy_ = false;
                wake_.wait(l, [this] { return stop_ || !jobs_.empty(); });
                if (stop_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
                busy_ = true;
            }
            upnp_run_job(job.port, job.description, job.discovery);
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<UpnpJob> jobs_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
};

UpnpWorker& upnp_worker() {
    upnp_state();  // built first, so it outlives the worker's join at exit
    static UpnpWorker w;
    return w;
}

}  // namespace

HttpUrl split_http_url(std::string_view url) {
    HttpUrl out;
    if (url.size() < 7 || url.substr(0, 7) != "http://") {
        out.error = "not an http URL";
        return out;
    }
    std::string_view rest = url.substr(7);
    std::size_t slash = rest.find('/');
    out.host_port = std::string(rest.substr(0, slash));
    out.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    if (out.host_port.find(':') == std::string::npos) out.host_port += ":80";
    return out;
}

std::optional<std::string> xml_element_text(std::string_view xml, std::string_view name) {
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    std::size_t a = xml.find(open);
    if (a == std::string_view::npos) return std::nullopt;
    a += open.size();
    std::size_t b = xml.find(close, a);
    if (b == std::string_view::npos) return std::nullopt;
    return std::string(trim_ws(xml.substr(a, b - a)));
}

bool ipv4_is_private_or_cgnat(std::string_view text) {
    int parts[4];
    for (int i = 0; i < 4; ++i) {
        std::size_t dot = text.find('.');
        std::string_view part = i < 3 ? text.substr(0, dot) : text;
        if ((i < 3 && dot == std::string_view::npos) || part.empty() || part.size() > 3) return false;
        int v = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        if (v > 255) return false;
        parts[i] = v;
        if (i < 3) text.remove_prefix(dot + 1);
    }
    const int a = parts[0], b = parts[1];
    return a == 10 || (a == 100 && b >= 64 && b <= 127) || (a == 172 && b >= 16 && b <= 31) ||
           (a == 192 && b == 168) || a == 127 || (a == 169 && b == 254);
}

std::string ssdp_search_message(std::string_view target) {
    return "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\nST: " +
           std::string(target) + "\r\n\r\n";
}

std::optional<std::string> ssdp_location(std::string_view reply) {
    while (!reply.empty()) {
        std::size_t end = reply.find('\n');
        std::string_view line = reply.substr(0, end);
        reply = end == std::string_view::npos ? std::string_view{} : reply.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        if (iequals(trim_ws(line.substr(0, colon)), "location")) return std::string(trim_ws(line.substr(colon + 1)));
    }
    return std::nullopt;
}

std::string soap_body(std::string_view service, std::string_view action, std::string_view arguments) {
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:" +
           std::string(action) + " xmlns:u=\"" + text::xml_escape(service, text::XmlQuotes::escape_both) + "\">" + std::string(arguments) + "</u:" +
           std::string(action) + "></s:Body></s:Envelope>";
}

std::optional<WanService> find_wan_service(std::string_view description) {
    std::size_t at = 0;
    for (;;) {
        std::size_t a = description.find("<service>", at);
        if (a == std::string_view::npos) return std::nullopt;
        std::size_t b = description.find("</service>", a);
        if (b == std::string_view::npos) return std::nullopt;
        std::string_view block = description.substr(a, b - a);
        at = b;
        auto type = xml_element_text(block, "serviceType");
        if (!type || (type->find("WANIPConnection") == std::string::npos &&
                      type->find("WANPPPConnection") == std::string::npos))
            continue;
        auto control = xml_element_text(block, "controlURL");
        if (!control) return std::nullopt;
        return WanService{*type, *control};
    }
}

std::string http_reply_body(std::string_view reply) {
    std::size_t head = reply.find("\r\n\r\n");
    return std::string(head == std::string_view::npos ? reply : reply.substr(head + 4));
}

void upnp_set_discovery(const UpnpDiscovery& d) {
    std::lock_guard<std::mutex> g(upnp_state().lock);
    upnp_state().discovery = d;
}

bool upnp_map(std::uint16_t port, const std::string& description) {
    UpnpJob job{port, description.empty() ? std::string("Tovu game") : description, {}};
    {
        std::lock_guard<std::mutex> g(upnp_state().lock);
        upnp_state().status.clear();
        job.discovery = upnp_state().discovery;
    }
    if (upnp_worker().push(std::move(job))) return true;
    std::lock_guard<std::mutex> g(upnp_state().lock);
    upnp_state().status = "fail|too many UPnP requests are waiting";
    return false;
}

std::size_t upnp_pending() { return upnp_worker().pending(); }

std::string upnp_poll() {
    std::lock_guard<std::mutex> g(upnp_state().lock);
    return upnp_state().status;
}

void upnp_unmap() {
    std::optional<UpnpMapping> m;
    {
        std::lock_guard<std::mutex> g(upnp_state().lock);
        m.swap(upnp_state().mapping);
    }
    if (!m) return;
    upnp_soap_call(m->control_url, m->service_type, "DeletePortMapping",
                   "<NewRemoteHost></NewRemoteHost><NewExternalPort>" + std::to_string(m->port) +
                       "</NewExternalPort><NewProtocol>TCP</NewProtocol>");
}

}  // namespace tovu::net
