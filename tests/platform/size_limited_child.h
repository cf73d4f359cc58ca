// A full disk without a full disk: the body runs in a child process whose
// files may not grow past a few kilobytes, so every write past that fails
// with EFBIG (SIGXFSZ is ignored there) as it would on a full device.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace tovu::testing {

// The body's verdict from the child: true when it saw what it expected;
// false also when the child could not be made or was not limited.
template <class Body>
bool passes_with_full_disk(Body body) {
    pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(100);
        ::_exit(body() ? 0 : 101);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tovu::testing
