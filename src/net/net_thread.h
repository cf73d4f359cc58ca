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

}  // namespace tovu::net
