#include "runtime/stack_guard.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>

namespace tovu::runtime {

namespace {

// The lowest address frames may reach, or 1 when the stack is unknown.
std::uintptr_t compute_limit() {
    std::uintptr_t limit = 1;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return limit;
    void* addr = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr && size) {
        // Leave room for the built-ins and library code that run between two
        // checks; sanitizer builds need far more per frame.
        std::size_t margin = std::clamp<std::size_t>(size / 8, 256 * 1024, 8u << 20);
        limit = reinterpret_cast<std::uintptr_t>(addr) + margin;
    }
    pthread_attr_destroy(&attr);
    return limit;
}

}  // namespace

namespace stack_detail {

// A plain thread-local word (no wrapper call): the check runs on every call.
__thread std::uintptr_t t_stack_limit = 0;

std::uintptr_t measure_stack_limit() {
    t_stack_limit = compute_limit();
    return t_stack_limit;
}

}  // namespace stack_detail

namespace {
void* thread_entry(void* arg) {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
}
}  // namespace

void run_with_stack(std::size_t bytes, const std::function<void()>& fn) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_t th;
    bool started = pthread_attr_setstacksize(&attr, bytes) == 0 &&
                   pthread_create(&th, &attr, &thread_entry, const_cast<std::function<void()>*>(&fn)) == 0;
    pthread_attr_destroy(&attr);
    if (!started) {
        fn();
        return;
    }
    pthread_join(th, nullptr);
}

}  // namespace tovu::runtime
