#include "net/net_thread.h"

#include <pthread.h>

#include <memory>

namespace tovu::net {

namespace {

void* net_thread_entry(void* arg) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
    (*body)();
    return nullptr;
}

}  // namespace

bool start_detached_thread(std::size_t stack_bytes, std::function<void()> body) {
    auto* owned = new std::function<void()>(std::move(body));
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

}  // namespace tovu::net
