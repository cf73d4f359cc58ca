// Set-up of threads that render audio: a visible name, the highest normal
// priority, and denormal numbers flushed to zero so that decaying filter
// and reverb tails never fall onto the slow path.
#pragma once

#include <string_view>

namespace tovu::platform {

// Logical processors this process may run on (its affinity mask, else the
// machine's); 0 when it cannot be told.
unsigned logical_processor_count();

// Names the calling thread (the kernel keeps the first 15 bytes).
void name_current_thread(std::string_view name);

// Raises the calling thread's priority as far as an unprivileged process
// may; a refusal is ignored (the thread then runs at normal priority).
void raise_current_thread_priority();

// Flush-to-zero and denormals-are-zero for the calling thread's SSE unit.
void flush_denormals_on_current_thread();

}  // namespace tovu::platform
