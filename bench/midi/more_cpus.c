// A preload that makes sched_getaffinity report at least MORE_CPUS
// processors (the mask filled up from processor 0), while the process stays
// on the cores it was given: the workstation sizes its render pool by the
// processors it may run on and starts none on fewer than three, so a bounce
// under `taskset -c 13,14` would time one thread. With this, two cores time
// the pool's batches, its wakes and its caches as a stand-in for the whole
// machine, with three threads taking turns on two cores.
//
//   gcc -O2 -shared -fPIC -o more_cpus.so bench/midi/more_cpus.c -ldl
//   MORE_CPUS=3 LD_PRELOAD=$PWD/more_cpus.so taskset -c 13,14 ./tovudesk
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdlib.h>

int sched_getaffinity(pid_t pid, size_t size, cpu_set_t* set) {
    static int (*real)(pid_t, size_t, cpu_set_t*);
    if (!real) real = (int (*)(pid_t, size_t, cpu_set_t*))dlsym(RTLD_NEXT, "sched_getaffinity");
    const int rc = real(pid, size, set);
    const char* want = getenv("MORE_CPUS");
    if (rc == 0 && want) {
        const int n = atoi(want);
        for (int c = 0; c < (int)(8 * size) && CPU_COUNT_S(size, set) < n; ++c) CPU_SET_S(c, size, set);
    }
    return rc;
}
