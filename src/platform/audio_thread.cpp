#include "platform/audio_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <thread>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace tovu::platform {

unsigned logical_processor_count() {
    // The processors this process may run on: under `taskset` or a cgroup
    // cpuset that is fewer than the machine has, and threads beyond them
    // would only take turns.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int allowed = CPU_COUNT(&set);
        if (allowed > 0) return static_cast<unsigned>(allowed);
    }
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    if (n > 0) return static_cast<unsigned>(n);
    return std::thread::hardware_concurrency();
}

void name_current_thread(std::string_view name) {
    const std::string shortened(name.substr(0, 15));
    pthread_setname_np(pthread_self(), shortened.c_str());
}

void raise_current_thread_priority() {
    // Without CAP_SYS_NICE a negative nice value is refused; that is fine.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -2);
}

void flush_denormals_on_current_thread() {
#if defined(__SSE__)
    // Bit 15: flush to zero; bit 6: denormals are zero.
    _mm_setcsr(_mm_getcsr() | 0x8040u);
#endif
}

}  // namespace tovu::platform
