// Detached threads with a stack size of the caller's choosing, for the
// servers' one-thread-per-connection work: a small stack keeps hundreds of
// connections within a modest address space, and a thread the system
// refuses is reported instead of thrown.
#pragma once

#include <cstddef>
#include <functional>

namespace tovu::net {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::size_t kStackScale = 4;  // instrumented frames are several times larger
#else
inline constexpr std::size_t kStackScale = 1;
#endif

// False when the thread could not be started; `body` then never runs.
bool start_detached_thread(std::size_t stack_bytes, std::function<void()> body);

// Under an address-space limit (RLIMIT_AS), caps the C library's malloc
// arenas so that their reservations (64 MiB each, one per thread up to
// eight per processor) take at most an eighth of the limit: otherwise a
// few dozen connection threads reserve the whole space and every later
// allocation fails. Without a limit, reserved space costs nothing and the
// arenas stay as they are. Once per process.
void fit_malloc_arenas_to_address_limit();

}  // namespace tovu::net
