// Keeps deep recursion of tovu code from overrunning the thread's stack.
#pragma once

#include <cstddef>
#include <functional>

namespace tovu::runtime {

// True when the calling thread's stack has less than a safety margin left.
bool stack_nearly_full();

// Runs fn on a new thread with a stack of the given size and waits for it;
// deep recursion of tovu programs needs more than a default stack. Falls
// back to running on the calling thread when such a thread cannot start.
void run_with_stack(std::size_t bytes, const std::function<void()>& fn);

inline constexpr std::size_t kProgramStackBytes = std::size_t{256} << 20;

}  // namespace tovu::runtime
