#include "runtime/stack_guard.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>

namespace tovu::runtime {

namespace {

struct StackBounds {
    std::uintptr_t limit = 0;  // lowest address we let frames reach
    bool known = false;
};

StackBounds compute_bounds() {
    StackBounds b;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return b;
    void* addr = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr && size) {
        // Leave room for the built-ins and library code that run between two
        // checks; sanitizer builds need far more per frame.
        std::size_t margin = std::clamp<std::size_t>(size / 8, 256 * 1024, 8u << 20);
        b.limit = reinterpret_cast<std::uintptr_t>(addr) + margin;
        b.known = true;
    }
    pthread_attr_destroy(&attr);
    return b;
}

// Constant-initialised, so that reading it is a plain thread-local load:
// the check runs on every call.
thread_local StackBounds t_bounds;
thread_local bool t_bounds_set = false;

}  // namespace

bool stack_nearly_full() {
    if (!t_bounds_set) [[unlikely]] {
        t_bounds = compute_bounds();
        t_bounds_set = true;
    }
    if (!t_bounds.known) return false;
    auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return here < t_bounds.limit;
}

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
