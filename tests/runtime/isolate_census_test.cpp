// A worker granted no capability calls every built-in of the library, under
// every name the census knows, with arguments that name files in a folder
// the test watches and addresses of listeners the test holds. No call may
// open, create, change or remove a file there, nor reach a listener: what
// touches files or the network must be refused before it does any work.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "runtime/interpreter.h"
#include "runtime/name_census.h"
#include "runtime/test_support.h"

using namespace tovu::runtime;
using namespace tovu::runtime::testing;

namespace {

namespace fs = std::filesystem;

// The kinds of file a built-in may insist on by its name's ending.
constexpr std::string_view kCensusEndings[] = {"",     ".glb",  ".gltf", ".wav",  ".mid", ".tovudaw", ".txt", ".png",
                                               ".sf2", ".obj",  ".tovu", ".json", ".tmesh", ".svg",   ".zip", ".tar.gz"};

// A folder of bait files watched through inotify, a TCP listener and a UDP
// socket on loopback; `effects` tells what happened since the last look.
class CensusBait {
public:
    CensusBait() {
        std::string tmpl = (fs::temp_directory_path() / "tovu-census-XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
        fs::create_directory(dir_ / "sub");
        refill();
        watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const fs::path& p : {dir_, dir_ / "sub"})
            if (watch_ >= 0 && ::inotify_add_watch(watch_, p.c_str(), IN_ALL_EVENTS) < 0) {
                ::close(watch_);
                watch_ = -1;
            }
        tcp_ = listener(SOCK_STREAM, tcp_port_);
        udp_ = listener(SOCK_DGRAM, udp_port_);
        (void)effects();
    }
    ~CensusBait() {
        for (int fd : {watch_, tcp_, udp_})
            if (fd >= 0) ::close(fd);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    CensusBait(const CensusBait&) = delete;
    CensusBait& operator=(const CensusBait&) = delete;

    std::string in(std::string_view ending) const { return (dir_ / ("in" + std::string(ending))).string(); }
    std::string out(std::string_view ending) const { return (dir_ / "sub" / ("out" + std::string(ending))).string(); }
    std::string folder() const { return dir_.string(); }
    int tcp_port() const { return tcp_port_; }
    // Whether every watch and listener is in place: without them no effect
    // could be seen.
    bool watching() const { return watch_ >= 0 && tcp_ >= 0 && udp_ >= 0; }
    int udp_port() const { return udp_port_; }

    // What the last calls did: file events by name, connections, datagrams.
    std::set<std::string> effects() {
        std::set<std::string> seen;
        alignas(inotify_event) char buf[8192];
        for (ssize_t n; (n = ::read(watch_, buf, sizeof buf)) > 0;) {
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                // A listing of the folder itself counts too: it tells a worker
                // which files exist.
                seen.insert(std::string(e->len ? e->name : ".") + " " + event_text(e->mask));
                p += sizeof(inotify_event) + e->len;
            }
        }
        for (int fd; (fd = ::accept4(tcp_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
            seen.insert("tcp connection");
            ::close(fd);
        }
        char dgram[512];
        while (::recv(udp_, dgram, sizeof dgram, MSG_DONTWAIT) >= 0) seen.insert("udp datagram");
        return seen;
    }

    // Puts the bait back as it was after a call changed it.
    void refill() {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir_ / "sub", ec)) fs::remove_all(e.path(), ec);
        for (std::string_view ending : kCensusEndings) std::ofstream(in(ending), std::ios::binary) << "bait";
    }

private:
    static std::string event_text(std::uint32_t mask) {
        std::string t;
        for (const auto& [bit, word] : std::array<std::pair<std::uint32_t, const char*>, 10>{
                 {{IN_OPEN, "opened"},
                  {IN_ACCESS, "read"},
                  {IN_MODIFY, "changed"},
                  {IN_ATTRIB, "attributes"},
                  {IN_CREATE, "created"},
                  {IN_DELETE, "removed"},
                  {IN_MOVED_FROM, "moved"},
                  {IN_MOVED_TO, "moved in"},
                  {IN_CLOSE_WRITE, "written"},
                  {IN_CLOSE_NOWRITE, "closed"}}})
            if (mask & bit) t += (t.empty() ? "" : "+") + std::string(word);
        return t.empty() ? "touched" : t;
    }

    static int listener(int type, int& port) {
        const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
        if (type == SOCK_STREAM && ::listen(fd, 64) != 0) return -1;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        return fd;
    }

    fs::path dir_;
    int watch_ = -1, tcp_ = -1, udp_ = -1;
    int tcp_port_ = 0, udp_port_ = 0;
};

// The argument lists tried for every name: a file that exists and one that
// does not (alone, as a pair, after an index, after an instrument kind, as
// a command's text), the folder, and loopback addresses in the forms the
// network built-ins take.
std::vector<std::vector<Value>> census_arguments(const CensusBait& bait) {
    std::vector<std::vector<Value>> out;
    for (std::string_view e : kCensusEndings) {
        const std::string in = bait.in(e), made = bait.out(e);
        out.push_back({S(in)});
        out.push_back({S(made)});
        out.push_back({S(in), S(made)});
        out.push_back({N(0), S(in)});
        out.push_back({N(0), S(made)});
        // The instrument commands, for the kinds that load a file.
        if (e.empty() || e == ".sf2" || e == ".wav" || e == ".tovu") {
            out.push_back({S("sf2"), S(in)});
            out.push_back({N(0), S("load"), S(in)});
        }
    }
    out.push_back({S(bait.folder())});
    out.push_back({S(bait.folder()), S(bait.out(""))});
    const std::string host = "127.0.0.1";
    for (int port : {bait.tcp_port(), bait.udp_port()}) {
        const std::string hp = host + ":" + std::to_string(port);
        out.push_back({S("http://" + hp + "/x")});
        out.push_back({S("http://" + hp + "/x"), S("body")});
        out.push_back({S(host), N(port)});
        out.push_back({S(host), N(port), S("x")});
        out.push_back({S(hp)});
        out.push_back({S(hp), S("x")});
        out.push_back({N(port), S(host)});
        out.push_back({S("tovu"), S(host), N(port)});
    }
    return out;
}

std::string shown(const std::vector<Value>& args) {
    std::string t;
    for (const Value& v : args) t += (t.empty() ? "" : ", ") + value_to_string(v);
    return t;
}

// Built-ins whose every call is slow by design, whatever the arguments (a
// password hash, a probe for speech models, sculpting and simulation set-up,
// a picture rendered, a plan computed, a sleep that takes a port number for
// milliseconds): these get only the first lists, a file that exists and one
// that does not, alone and as a pair.
constexpr std::string_view kCostlyNames[] = {"password_hash",  "stt_available", "stt_models",     "body_preview",
                                             "body_sim_begin", "image_svg",     "daw_cycle_plan", "sleep"};
constexpr std::size_t kPlainTries = 3;

// Standard output goes nowhere while the printing built-ins are called.
class QuietStdout {
public:
    QuietStdout() : saved_(::dup(1)) {
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_;
};

TEST(IsolateCensus, BareWorkerTouchesNoFileAndNoListener) {
    std::set<std::string> names = census::family_names();
    for (const census::AliasRow& row : census::alias_table().rows)
        if (row.built) names.emplace(row.names.front());
    ASSERT_GT(names.size(), 1000u);

    CensusBait bait;
    ASSERT_TRUE(bait.watching());
    const std::vector<std::vector<Value>> tries = census_arguments(bait);
    std::vector<std::string> faults;
    std::size_t calls = 0;
    {
        QuietStdout quiet;
        for (const std::string& name : names) {
            const bool costly = std::find(std::begin(kCostlyNames), std::end(kCostlyNames), name) != std::end(kCostlyNames);
            auto worker = interp_new_isolate({});
            for (std::size_t t = 0; t < (costly ? kPlainTries : tries.size()); ++t) {
                std::vector<Value> a = tries[t];
                (void)call_builtin(*worker, name, a);
                ++calls;
                const std::set<std::string> seen = bait.effects();
                if (seen.empty()) continue;
                std::string what = name + "(" + shown(tries[t]) + ") in a worker granted nothing:";
                for (const std::string& s : seen) what += "\n  " + s;
                faults.push_back(std::move(what));
                bait.refill();
                (void)bait.effects();
                break;  // one report per name
            }
        }
    }
    // A job a call left running may touch a file only later: whatever is
    // seen once the walk is over fails too, if without a name.
    for (const std::string& s : bait.effects()) faults.push_back("after the walk: " + s);
    for (const std::string& f : faults) ADD_FAILURE() << f;
    EXPECT_GT(calls, 100000u);  // the walk was not cut short
}

}  // namespace
