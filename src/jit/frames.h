// The names of the compiled calls in progress (for the runtime error's
// trace) and the way out of compiled code when a helper fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovu::jit {

// Deepest nesting of compiled calls, as in the interpreter.
inline constexpr std::uint64_t kMaxCompiledDepth = 100000;

// A compiled call writes its name at the index `depth` holds when it
// starts and clears it (null) when it returns, so the calls in progress are
// the names before the first null. The caller sets `depth` to the callee's
// index right before the call: its own index plus one, 0 from the entry.
// (Code may also increment `depth` on entry and decrement it on return,
// which keeps it right for the next call all the same.) Nothing reads
// `depth` across a call, so its value never forms a chain from one call
// to the next: only the depth of the recursion orders the loads.
struct CallFrames {
    const char* names[kMaxCompiledDepth + 1];
    std::uint64_t depth;
};
CallFrames& call_frames();
// The names of the calls in progress, outermost first.
std::vector<std::string> active_call_names();
// Forgets the calls a raised error left behind (run_guarded does it before
// each run).
void reset_call_frames();

// Runs `entry` (a compiled function without parameters). Returns true when it
// returned, false when a helper called jit_raise() on the way.
bool run_guarded(std::uint64_t (*entry)(), std::uint64_t& result);
// The same for a call of compiled code that `call(context)` makes.
bool run_guarded(std::uint64_t (*call)(void* context), void* context, std::uint64_t& result);
// Runs `work(context)`, which calls compiled code, so that a jit_raise()
// on the way comes back here (false) instead of leaving the caller's
// frame: a helper that holds objects across the call lets them go, then
// raises on. The calls in progress are left as the failure found them,
// for the error's trace.
bool run_catching(bool (*work)(void* context), void* context);
// Leaves the compiled code of the innermost run_guarded or run_catching;
// only helpers call it, with no object that needs destruction alive in
// their own frames.
[[noreturn]] void jit_raise();

}  // namespace tovu::jit
