#include "net/net_thread.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>

namespace tovu::net {

namespace {

void* net_thread_entry(void* arg) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
    (*body)();
    return nullptr;
}

}  // namespace

bool start_detached_thread(std::size_t stack_bytes, std::function<void()> body) {
    auto* owned = new (std::nothrow) std::function<void()>(std::move(body));
    if (!owned) return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        delete owned;
        return false;
    }
    pthread_t th;
    bool started = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
                   pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0 &&
                   pthread_create(&th, &attr, net_thread_entry, owned) == 0;
    pthread_attr_destroy(&attr);
    if (!started) delete owned;
    return started;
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
