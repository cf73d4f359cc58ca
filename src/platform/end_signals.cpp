/*
 * Records the first of three end signals in one flag, which the program has to poll through
 * end_signal_caught().
 */
#include "platform/end_signals.h"

#include <csignal>
#include <mutex>

namespace tovu::platform {
namespace {

volatile std::sig_atomic_t g_end_signal = 0;

extern "C" void note_end_signal(int signo) {
  // Each signal has its own one-shot handler, so SIGINT followed by SIGTERM runs this twice and
  // SIGINT is kept.
  if (g_end_signal == 0) g_end_signal = signo;
}

}  // namespace

void catch_end_signals() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_handler = note_end_signal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets restartable system calls carry on after the handler instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
      // A signal the process was started to ignore (nohup) stays ignored.
      struct sigaction was {};
      if (::sigaction(signo, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
      ::sigaction(signo, &sa, nullptr);
    }
  });
}

int end_signal_caught() { return static_cast<int>(g_end_signal); }

}  // namespace tovu::platform
