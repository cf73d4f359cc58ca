// UPnP mapping against a fake router on loopback: it answers the SSDP
// search, serves a description and answers the SOAP calls as scripted.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "net/tcp.h"
#include "platform/process_runner.h"
#include "net/upnp.h"
#include "net_test_probes.h"

namespace tovu::net {
namespace {

using namespace std::chrono_literals;

struct RouterScript {
    int add_errors = 0;             // AddPortMapping replies with an errorCode before succeeding
    // Has to lie outside the private and carrier-grade ranges, or the mapping is reported as cgnat
    // instead of ok.
    std::string external = "203.0.113.7";
    std::string control = "/ctl";  // as the description gives it
    // The host named in the Location header. The client ignores an answer whose host is not the
    // address that sent it.
    std::string location_host = "127.0.0.1";
    bool answer_ssdp = true;
};

// Serves the SSDP socket and the HTTP listener from one thread, so exchanges are handled one after
// another and requests() lists them in that order. After construction the worker alone touches
// script_, while requests_ is shared with the test and guarded by lock_.
class FakeRouter {
public:
    explicit FakeRouter(RouterScript script) : script_(std::move(script)) {
        udp_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so the system picks a free one and getsockname reads it back. Tests
        // running side by side do not collide.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(udp_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(udp_, reinterpret_cast<sockaddr*>(&a), &len);
        ssdp_port = ntohs(a.sin_port);
        http_ = tcp_listen(0, true);
        http_port_ = tcp_local_port(http_);
        // Started last, because run() uses both sockets and the HTTP port at once.
        worker_ = std::thread([this] { run(); });
    }
    ~FakeRouter() {
        done_ = true;
        // Joined before the sockets are closed, so the worker never polls a closed descriptor or
        // one that was reused. An idle worker notices done_ within one 20 ms poll.
        worker_.join();
        ::close(udp_);
        tcp_close(http_);
    }
    std::vector<std::string> requests() {
        // Hands out a copy, since the worker may append while the test is reading.
        std::lock_guard<std::mutex> g(lock_);
        return requests_;
    }
    std::uint16_t ssdp_port = 0;

private:
    void run() {
        while (!done_) {
            pollfd p[2] = {{udp_, POLLIN, 0}, {http_, POLLIN, 0}};
            // The timeout lets the loop look at done_ again when nothing arrives. Errors such as
            // an interrupted poll simply retry.
            if (::poll(p, 2, 20) <= 0) continue;
            if (p[0].revents & POLLIN) answer_search();
            if (p[1].revents & POLLIN) answer_http();
        }
    }
    void answer_search() {
        char buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = ::recvfrom(udp_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // A silent router returns before recording, so ignored searches do not appear in
        // requests().
        if (n <= 0 || !script_.answer_ssdp) return;
        record(std::string(buf, static_cast<std::size_t>(n)));
        // The blanks around the header name are deliberate: the client has to find the location in
        // spite of them.
        std::string reply = "HTTP/1.1 200 OK\r\nST: x\r\n Location : http://" + script_.location_host + ":" +
                            std::to_string(http_port_) + "/desc.xml\r\n\r\n";
        ::sendto(udp_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
    void answer_http() {
        int fd = ::accept(http_, nullptr, nullptr);
        if (fd < 0) return;
        // The request may arrive in several pieces, so recv has to wait for the rest.
        tcp_set_blocking(fd, true);
        std::string req;
        char buf[4096];
        // Read the head and the body its Content-Length announces.
        for (;;) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            req.append(buf, static_cast<std::size_t>(n));
            std::size_t head = req.find("\r\n\r\n");
            // The head is not complete yet, so the body length cannot be known.
            if (head == std::string::npos) continue;
            std::size_t cl = req.find("Content-Length: ");
            // 16 is the length of "Content-Length: ", and stoul stops at the line end after the
            // number. A GET without the header wants 0 bytes and is complete at the blank line.
            std::size_t want = cl == std::string::npos ? 0 : std::stoul(req.substr(cl + 16));
            if (req.size() >= head + 4 + want) break;
        }
        // Recorded before the reply goes out, so once the client reports a result, the requests
        // behind it are already in the list.
        record(req);
        std::string body;
        if (req.rfind("GET /desc.xml", 0) == 0) {
            // The first service is a decoy with its own controlURL. A client that took the first
            // controlURL in the text would post to /l3 instead of script_.control.
            body = "<root><device><serviceList><service><serviceType>urn:schemas-upnp-org:service:Layer3Forwarding:1"
                   "</serviceType><controlURL>/l3</controlURL></service><service><serviceType>"
                   "urn:schemas-upnp-org:service:WANIPConnection:1</serviceType><controlURL>" +
                   script_.control + "</controlURL></service></serviceList></device></root>";
        } else if (req.find("#AddPortMapping") != std::string::npos) {
            // The count is tested before it drops: with 1 the first call is refused and the second
            // succeeds, with 2 both are refused.
            body = script_.add_errors-- > 0
                       ? "<s:Fault><detail><UPnPError><errorCode>725</errorCode><errorDescription>OnlyPermanentLeasesSupported"
                         "</errorDescription></UPnPError></detail></s:Fault>"
                       : "<u:AddPortMappingResponse/>";
        } else if (req.find("#GetExternalIPAddress") != std::string::npos) {
            // The blanks around the address check that the client trims the element text.
            body = "<NewExternalIPAddress> " + script_.external + " </NewExternalIPAddress>";
        }
        // A refusal also carries status 200, so the client has to find the errorCode in the body.
        // No length is sent: closing the connection marks the end. Calls not matched above, such
        // as DeletePortMapping, get an empty body.
        std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n" + body;
        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(fd);
    }
    void record(std::string r) {
        std::lock_guard<std::mutex> g(lock_);
        requests_.push_back(std::move(r));
    }

    RouterScript script_;
    int udp_ = -1, http_ = -1;
    std::uint16_t http_port_ = 0;
    std::atomic<bool> done_{false};
    std::thread worker_;
    std::mutex lock_;
    std::vector<std::string> requests_;
};

// Polls for about 10 s and returns the first status that is not empty. An empty result means that
// time ran out.
std::string upnp_wait_status() {
    std::string s;
    for (int i = 0; i < 1000 && (s = upnp_poll()).empty(); ++i) std::this_thread::sleep_for(10ms);
    return s;
}

// Sends the search to the fake router's loopback port instead of the multicast address. The
// setting is shared by the whole process, so call this before upnp_map, and keep the router alive
// until the request is done. A short attempt keeps the cases without an answer quick.
void point_at(const FakeRouter& r, std::chrono::milliseconds attempt = 300ms) {
    UpnpDiscovery d;
    d.host = "127.0.0.1";
    d.port = r.ssdp_port;
    d.attempt = attempt;
    upnp_set_discovery(d);
}

TEST(Upnp, MapsThroughTheRoutersExchanges) {
    // Mapping state outlives a test, so drop whatever an earlier one in this process left behind.
    upnp_unmap();
    FakeRouter router(RouterScript{});
    point_at(router);
    upnp_map(4747, "A&B <game>");
    EXPECT_EQ(upnp_wait_status(), "ok|203.0.113.7");
    auto reqs = router.requests();
    // The order is search, description, AddPortMapping, GetExternalIPAddress, and the indexes
    // below rely on it.
    ASSERT_GE(reqs.size(), 4u);
    EXPECT_EQ(reqs[0], "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\n"
                       "ST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n\r\n");
    // The first 30 characters end right after "Host: ", because the port that follows differs from
    // run to run.
    EXPECT_EQ(reqs[1].substr(0, 30), "GET /desc.xml HTTP/1.1\r\nHost: ");
    // Refers into reqs, so it must not be used once reqs is assigned again after the unmap.
    const std::string& add = reqs[2];
    EXPECT_EQ(add.substr(0, 19), "POST /ctl HTTP/1.1\r");
    EXPECT_NE(add.find("SOAPAction: \"urn:schemas-upnp-org:service:WANIPConnection:1#AddPortMapping\"\r\n"),
              std::string::npos);
    EXPECT_NE(add.find("<NewExternalPort>4747</NewExternalPort><NewProtocol>TCP</NewProtocol><NewInternalPort>4747"),
              std::string::npos);
    EXPECT_NE(add.find("<NewInternalClient>127.0.0.1</NewInternalClient>"), std::string::npos);
    EXPECT_NE(add.find("<NewPortMappingDescription>A&amp;B &lt;game&gt;</NewPortMappingDescription>"),
              std::string::npos);
    EXPECT_NE(add.find("<NewLeaseDuration>7200</NewLeaseDuration>"), std::string::npos);
    EXPECT_NE(reqs[3].find("#GetExternalIPAddress"), std::string::npos);

    upnp_unmap();
    // Read without waiting, so upnp_unmap has to return only after the router has received the
    // delete request.
    reqs = router.requests();
    EXPECT_NE(reqs.back().find("#DeletePortMapping"), std::string::npos);
    EXPECT_NE(reqs.back().find("<NewExternalPort>4747</NewExternalPort><NewProtocol>TCP</NewProtocol></u:"),
              std::string::npos);
    const std::size_t before = reqs.size();
    upnp_unmap();  // no mapping left: nothing is sent
    // Gives a request sent in error time to arrive before the count is compared.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(router.requests().size(), before);
}

int upnp_worker_threads() { return static_cast<int>(testing::thread_names().count("upnp-worker")); }

TEST(Upnp, OneBoundedWorkerForEveryRequest) {
    RouterScript silent;
    silent.answer_ssdp = false;
    FakeRouter router(silent);
    point_at(router, 40ms);
    // The first request keeps the worker busy while the rest fill the queue.
    std::size_t accepted = 0;
    bool refused = false;
    // With a limit of N, at most N requests wait and one more is in the worker's hands, so N + 1
    // can be accepted and try N + 2 must be refused.
    for (std::size_t i = 0; i < kUpnpQueueLimit + 2 && !refused; ++i) {
        if (upnp_map(5000, "")) {
            ++accepted;
        } else {
            refused = true;
        }
    }
    ASSERT_TRUE(refused);
    // Exactly the limit is accepted if the worker has not yet taken its first request, one more if
    // it has.
    EXPECT_GE(accepted, kUpnpQueueLimit);
    EXPECT_LE(accepted, kUpnpQueueLimit + 1);
    // The refusal is reported at once, while the accepted requests are still pending.
    EXPECT_EQ(upnp_poll(), "fail|too many UPnP requests are waiting");
    // The worker names itself once it runs; give it a moment to do so.
    for (int i = 0; i < 200 && upnp_worker_threads() == 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(upnp_worker_threads(), 1);
    for (int i = 0; i < 1000 && upnp_pending() > 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(upnp_pending(), 0u);
    EXPECT_EQ(upnp_poll(), "fail|no UPnP router answered (UPnP may be switched off in the router)");

    // Room again once the queue drained, and still the one thread.
    FakeRouter good(RouterScript{});
    // Safe to switch routers here because nothing is pending that could still search for the
    // silent one.
    point_at(good, 100ms);
    EXPECT_TRUE(upnp_map(5001, ""));
    EXPECT_EQ(upnp_wait_status(), "ok|203.0.113.7");
    EXPECT_EQ(upnp_worker_threads(), 1);
    // Called while the good router still exists, so the delete request has someone to answer it.
    upnp_unmap();
}

// Run by the next test in a child process: leaves while the worker is in
// the middle of a long search.
TEST(Upnp, DISABLED_ExitWhileSearching) {
    RouterScript silent;
    silent.answer_ssdp = false;
    FakeRouter router(silent);
    point_at(router, 1500ms);  // six attempts: 9 s if nothing cut it short
    ASSERT_TRUE(upnp_map(5000, ""));
    ASSERT_TRUE(upnp_map(5001, ""));  // still waiting at exit: dropped
    // Time for the worker to begin its search. The count below takes in the running request as
    // well as the waiting one.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(upnp_pending(), 2u);
}

TEST(Upnp, WorkerIsJoinedPromptlyAtExit) {
    const auto start = std::chrono::steady_clock::now();
    // A sharded run must not shard the child's one test away.
    auto r = platform::run_process({"/usr/bin/env", "GTEST_TOTAL_SHARDS=1", "GTEST_SHARD_INDEX=0",
                                    std::filesystem::read_symlink("/proc/self/exe").string(),
                                    "--gtest_also_run_disabled_tests",
                                    "--gtest_filter=Upnp.DISABLED_ExitWhileSearching"});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(r.started) << r.error;
    // A std::thread destroyed while still joinable ends the process abnormally, so code 0 also
    // shows that the worker was joined.
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // A filter that matches nothing also exits with 0, so make sure the child really ran its test.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
    // Far below the 9 s of one full search, with room for a slow process start.
    EXPECT_LT(took, 5s);
}

TEST(Upnp, RouterAnswersTable) {
    struct Case {
        const char* what;
        RouterScript script;
        std::string status;
    };
    RouterScript once;
    // The first try asks for a lease of 7200 s and is refused, the second asks for 0 and succeeds.
    once.add_errors = 1;
    RouterScript twice;
    // There is one retry, so a second refusal is final and its description ends up in the status.
    twice.add_errors = 2;
    RouterScript cgnat;
    cgnat.external = "100.72.1.5";
    RouterScript loopback;
    loopback.external = "127.0.0.1";
    RouterScript unset;
    // Counts as no address at all, hence a failure and not cgnat.
    unset.external = "0.0.0.0";
    RouterScript full_url;
    full_url.control = "http://127.0.0.1:1/elsewhere";  // used unchanged: nothing listens there
    RouterScript elsewhere;
    elsewhere.location_host = "192.0.2.1";  // not the responder: ignored
    RouterScript silent;
    silent.answer_ssdp = false;
    const Case cases[] = {
        {"lease 0 after an errorCode", once, "ok|203.0.113.7"},
        {"two errorCodes", twice, "fail|the router refused the forward (OnlyPermanentLeasesSupported)"},
        {"carrier-grade NAT", cgnat, "cgnat|100.72.1.5"},
        {"loopback answer", loopback, "cgnat|127.0.0.1"},
        {"no public address", unset, "fail|the router didn't report its public address"},
        {"full control URL", full_url, "fail|Connection refused"},
        {"location on another host", elsewhere, "fail|no UPnP router answered (UPnP may be switched off in the router)"},
        {"no router", silent, "fail|no UPnP router answered (UPnP may be switched off in the router)"},
    };
    for (const Case& c : cases) {
        // A new router for each case, since the worker counts add_errors down in its own copy of
        // the script.
        FakeRouter router(c.script);
        point_at(router, 100ms);
        upnp_map(5000, "");
        EXPECT_EQ(upnp_wait_status(), c.status) << c.what;
    }
    // Runs the retry case once more to look at the requests themselves: index 2 is the refused
    // call and index 3 the retry.
    FakeRouter lease(once);
    point_at(lease, 100ms);
    upnp_map(5000, "");
    upnp_wait_status();
    auto reqs = lease.requests();
    ASSERT_GE(reqs.size(), 4u);
    EXPECT_NE(reqs[2].find("<NewLeaseDuration>7200<"), std::string::npos);
    EXPECT_NE(reqs[3].find("<NewLeaseDuration>0<"), std::string::npos);
    // The empty name passed to upnp_map is replaced by a default description.
    EXPECT_NE(reqs[3].find("<NewPortMappingDescription>Tovu game<"), std::string::npos);
    upnp_unmap();
}

TEST(Upnp, PiecesTable) {
    EXPECT_EQ(split_http_url("http://10.0.0.1:5000/a/b").host_port, "10.0.0.1:5000");
    EXPECT_EQ(split_http_url("http://10.0.0.1:5000/a/b").path, "/a/b");
    // Without a port or path in the URL, 80 and "/" are filled in.
    EXPECT_EQ(split_http_url("http://router").host_port, "router:80");
    EXPECT_EQ(split_http_url("http://router").path, "/");
    EXPECT_EQ(split_http_url("https://x/").error, "not an http URL");
    EXPECT_EQ(split_http_url("http:/").error, "not an http URL");

    EXPECT_EQ(xml_element_text("<a><b> x </b></a>", "b").value_or("-"), "x");
    // The start tag must match exactly: attributes, a missing end tag or another letter case give
    // no value.
    EXPECT_FALSE(xml_element_text("<b x='1'>x</b>", "b"));
    EXPECT_FALSE(xml_element_text("<b>x", "b"));
    EXPECT_FALSE(xml_element_text("<B>x</B>", "b"));

    struct Addr {
        const char* text;
        bool inner;
    };
    // The pairs sit on the edges of the ranges: 100.127 is inside and 100.128 outside, 172.31
    // inside and 172.32 outside. Text that is not four numbers up to 255 gives false.
    const Addr addrs[] = {{"10.1.2.3", true},     {"100.64.0.1", true},  {"100.127.255.255", true},
                          {"100.128.0.1", false}, {"172.31.0.1", true},  {"172.32.0.1", false},
                          {"192.168.1.1", true},  {"192.169.1.1", false}, {"127.0.0.1", true},
                          {"169.254.3.4", true},  {"8.8.8.8", false},     {"10.1.2", false},
                          {"10.1.2.3.4", false},  {"10.1.2.256", false},  {"::1", false},
                          {"10..2.3", false},     {"", false}};
    for (const Addr& a : addrs) EXPECT_EQ(ipv4_is_private_or_cgnat(a.text), a.inner) << a.text;

    EXPECT_EQ(ssdp_location("HTTP/1.1 200 OK\r\nLOCATION: http://a/b\r\n\r\n").value_or("-"), "http://a/b");
    // A bare line feed, lower case and a missing blank after the colon are accepted, but the
    // header name must match as a whole, so "locations" is not found.
    EXPECT_EQ(ssdp_location("x\nlocation:http://c\n").value_or("-"), "http://c");
    EXPECT_FALSE(ssdp_location("locations: http://c\r\n"));
    EXPECT_EQ(http_reply_body("HTTP/1.1 500 x\r\nA: b\r\n\r\nbody"), "body");
    // Without a blank line there is no head to cut off, and the whole text is the body.
    EXPECT_EQ(http_reply_body("no head"), "no head");
    auto wan = find_wan_service("<service><serviceType>WANPPPConnection:1</serviceType><controlURL>c</controlURL></service>");
    ASSERT_TRUE(wan);
    // The control URL comes back as written, even when it is relative.
    EXPECT_EQ(wan->control_path, "c");
    // A WAN service without a control URL cannot be called, so it counts as not found.
    EXPECT_FALSE(find_wan_service("<service><serviceType>WANIPConnection:1</serviceType></service>"));
    EXPECT_FALSE(find_wan_service("<service><serviceType>Other</serviceType><controlURL>c</controlURL></service>"));
}

}  // namespace
}  // namespace tovu::net
