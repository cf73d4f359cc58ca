/*
 * Keeps the names of the compiled calls in progress and, per thread, the innermost place a raise
 * returns to. Each guarded run points t_exit at its own jump buffer and restores the outer one on
 * both ways out, so runs nest.
 */
#include "jit/frames.h"

#include <csetjmp>
#include <cstdlib>

namespace tovu::jit {

namespace {

CallFrames g_frames;
thread_local std::jmp_buf* t_exit = nullptr;

}  // namespace

CallFrames& call_frames() { return g_frames; }

std::vector<std::string> active_call_names() {
    std::vector<std::string> out;
    for (std::uint64_t i = 0; i <= kMaxCompiledDepth && g_frames.names[i]; ++i) out.emplace_back(g_frames.names[i]);
    return out;
}

void reset_call_frames() {
    for (std::uint64_t i = 0; i <= kMaxCompiledDepth && g_frames.names[i]; ++i) g_frames.names[i] = nullptr;
    g_frames.depth = 0;
}

bool run_guarded(std::uint64_t (*entry)(), std::uint64_t& result) {
    return run_guarded([](void* f) { return reinterpret_cast<std::uint64_t (*)()>(f)(); },
                       reinterpret_cast<void*>(entry), result);
}

bool run_guarded(std::uint64_t (*call)(void* context), void* context, std::uint64_t& result) {
    std::jmp_buf here;
    std::jmp_buf* outer = t_exit;
    t_exit = &here;
    reset_call_frames();
    if (setjmp(here) != 0) {
        // `outer` was set before setjmp and not changed since, so its value is still defined after
        // the jump.
        t_exit = outer;
        return false;
    }
    result = call(context);
    t_exit = outer;
    return true;
}

bool run_catching(bool (*work)(void* context), void* context) {
    std::jmp_buf here;
    std::jmp_buf* outer = t_exit;
    t_exit = &here;
    if (setjmp(here) != 0) {
        t_exit = outer;
        return false;
    }
    const bool done = work(context);
    t_exit = outer;
    return done;
}

void jit_raise() {
    // With no run active there is no buffer to jump to, so the process ends.
    if (t_exit == nullptr) std::abort();
    std::longjmp(*t_exit, 1);
}

}  // namespace tovu::jit
