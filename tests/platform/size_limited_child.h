// A full disk without a full disk: while the body runs, files of this
// process may not grow past a few kilobytes, so every write past that fails
// with EFBIG (SIGXFSZ is ignored meanwhile) as it would on a full device.
//
// The body runs in this process, not in a forked child: a child of a
// process whose worker threads hold locks at the fork (the allocator's, a
// pool's) can wait on them forever, and a shard of tests has such threads
// from the tests before.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace tovu::testing {

// The body's verdict: true when it saw what it expected; false also when
// the limit could not be set.
template <class Body>
bool passes_with_full_disk(Body body) {
    struct rlimit old {};
    if (::getrlimit(RLIMIT_FSIZE, &old) != 0) return false;
    struct rlimit lim = old;
    lim.rlim_cur = 4096;
    if (old.rlim_max != RLIM_INFINITY && old.rlim_max < lim.rlim_cur) lim.rlim_cur = old.rlim_max;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) {
        std::signal(SIGXFSZ, previous);
        return false;
    }
    bool verdict = body();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    return verdict;
}

}  // namespace tovu::testing
