#include "net/net_thread.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "net/game_net.h"
#include "net/lan.h"
#include "net/ssh_server.h"
#include "net/transport_server.h"
#include "platform/program_end.h"

namespace tovu::net {

namespace {

struct NetThreads {
    std::mutex lock;
    std::uint64_t next = 0;
    std::map<std::uint64_t, pthread_t> running;
    std::vector<pthread_t> ended;  // returned from their body, not yet joined
    bool closed = false;
};
// Never destroyed: threads still ending use it while the process exits.
NetThreads& net_threads() {
    static auto* t = new NetThreads;
    return *t;
}

struct NetThreadStart {
    std::uint64_t id;
    std::function<void()> body;
};

void* net_thread_entry(void* arg) {
    std::unique_ptr<NetThreadStart> start(static_cast<NetThreadStart*>(arg));
    start->body();
    start->body = nullptr;  // what it holds goes before the thread counts as ended
    NetThreads& t = net_threads();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.running.find(start->id);
    if (it != t.running.end()) {
        t.ended.push_back(it->second);
        t.running.erase(it);
    }
    return nullptr;
}

void join_ended() {
    std::vector<pthread_t> ended;
    {
        NetThreads& t = net_threads();
        std::lock_guard<std::mutex> g(t.lock);
        ended.swap(t.ended);
    }
    for (pthread_t th : ended) pthread_join(th, nullptr);
}

}  // namespace

bool start_net_thread(std::size_t stack_bytes, std::function<void()> body) {
    static std::once_flag registered;
    std::call_once(registered, [] {
        platform::at_program_end(platform::EndStage::services, stop_network);
        // A process that ends without the steps (a test executable) still
        // joins the threads that have ended or are about to (a stopped
        // listener's last poll).
        std::atexit([] { join_net_threads(std::chrono::steady_clock::now() + std::chrono::milliseconds(200)); });
    });
    join_ended();
    auto* owned = new (std::nothrow) NetThreadStart{0, std::move(body)};
    if (!owned) return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        delete owned;
        return false;
    }
    bool started = stack_bytes == 0 || pthread_attr_setstacksize(&attr, stack_bytes) == 0;
    {
        // Held across the start, so that the thread's end finds its entry.
        NetThreads& t = net_threads();
        std::lock_guard<std::mutex> g(t.lock);
        pthread_t th;
        owned->id = t.next++;
        started = started && !t.closed && pthread_create(&th, &attr, net_thread_entry, owned) == 0;
        if (started) t.running.emplace(owned->id, th);
    }
    pthread_attr_destroy(&attr);
    if (!started) delete owned;
    return started;
}

bool join_net_threads(std::chrono::steady_clock::time_point deadline) {
    NetThreads& t = net_threads();
    for (;;) {
        join_ended();
        {
            std::lock_guard<std::mutex> g(t.lock);
            if (t.running.empty() && t.ended.empty()) return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool stop_network(std::chrono::steady_clock::time_point deadline) {
    {
        NetThreads& t = net_threads();
        std::lock_guard<std::mutex> g(t.lock);
        t.closed = true;
    }
    ssh_server_stop();
    transport_stop();
    lan_stop_all();
    game_net_close();
    return join_net_threads(deadline);
}

void fit_malloc_arenas_to_address_limit() {
    static std::once_flag once;
    std::call_once(once, [] {
        rlimit as{};
        if (::getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY) return;
        constexpr rlim_t kArenaReserve = rlim_t{64} << 20;
        const rlim_t arenas = std::max<rlim_t>(1, as.rlim_cur / 8 / kArenaReserve);
        ::mallopt(M_ARENA_MAX, static_cast<int>(std::min<rlim_t>(arenas, 1024)));
    });
}

}  // namespace tovu::net
