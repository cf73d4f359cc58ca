// The names of the compiled calls in progress (for the runtime error's
// trace) and the way out of compiled code when a helper fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovu::jit {

// Deepest nesting of compiled calls, as in the interpreter.
inline constexpr std::uint64_t kMaxCompiledDepth = 100000;

// Compiled code writes the called name at index `depth` and increments
// `depth` on entry, decrements it on return.
struct CallFrames {
    const char* names[kMaxCompiledDepth + 1];
    std::uint64_t depth;
};
CallFrames& call_frames();
// The names of the calls in progress, outermost first.
std::vector<std::string> active_call_names();

// Runs `entry` (a compiled function without parameters). Returns true when it
// returned, false when a helper called jit_raise() on the way.
bool run_guarded(std::uint64_t (*entry)(), std::uint64_t& result);
// Leaves the compiled code of the innermost run_guarded; only helpers call
// it, with no object that needs destruction alive in their own frames.
[[noreturn]] void jit_raise();

}  // namespace tovu::jit
