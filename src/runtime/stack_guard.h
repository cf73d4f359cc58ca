// Keeps deep recursion of tovu code from overrunning the thread's stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tovu::runtime {

namespace stack_detail {
// The lowest address this thread's frames may reach: 0 until measured, 1
// when the thread's stack could not be measured (no check then).
extern __thread std::uintptr_t t_stack_limit;
std::uintptr_t measure_stack_limit();
}  // namespace stack_detail

// True when the calling thread's stack has less than a safety margin left.
// Inline: every tovu call runs it.
[[gnu::always_inline]] inline bool stack_nearly_full() {
    std::uintptr_t limit = stack_detail::t_stack_limit;
    if (limit == 0) [[unlikely]] limit = stack_detail::measure_stack_limit();
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < limit;
}

// Runs fn on a new thread with a stack of the given size and waits for it;
// deep recursion of tovu programs needs more than a default stack. Falls
// back to running on the calling thread when such a thread cannot start.
void run_with_stack(std::size_t bytes, const std::function<void()>& fn);

inline constexpr std::size_t kProgramStackBytes = std::size_t{256} << 20;

}  // namespace tovu::runtime
