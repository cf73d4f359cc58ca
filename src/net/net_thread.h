// The network area's threads: servers' one-thread-per-connection work, the
// LAN announcer and listener, the game network. Each runs with a stack
// size of the caller's choosing (a small stack keeps hundreds of
// connections within a modest address space), a thread the system refuses
// is reported instead of thrown, and every one is joined: by a later start
// once it has ended, and at the end of the program, which first stops the
// servers, the LAN threads and the game network (`stop_network`).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace tovu::net {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::size_t kStackScale = 4;  // instrumented frames are several times larger
#else
inline constexpr std::size_t kStackScale = 1;
#endif

// False when the thread could not be started, or the program is ending;
// `body` then never runs. A stack size of 0 keeps the system's default.
bool start_net_thread(std::size_t stack_bytes, std::function<void()> body);

// Waits until every thread started above has ended and joins them; false
// when some still run at the deadline.
bool join_net_threads(std::chrono::steady_clock::time_point deadline);

// Stops the SSH and transport servers, the LAN announcer and listener and
// the game network, refuses new network threads, and joins the running
// ones until the deadline. Registered with platform::at_program_end by the
// first network thread.
bool stop_network(std::chrono::steady_clock::time_point deadline);

// Under an address-space limit (RLIMIT_AS), caps the C library's malloc
// arenas so that their reservations (64 MiB each, one per thread up to
// eight per processor) take at most an eighth of the limit: otherwise a
// few dozen connection threads reserve the whole space and every later
// allocation fails. Without a limit, reserved space costs nothing and the
// arenas stay as they are. Once per process.
void fit_malloc_arenas_to_address_limit();

}  // namespace tovu::net
