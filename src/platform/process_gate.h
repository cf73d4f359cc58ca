// Whether the code running on this thread may start other programs. The
// main program may; the runtime closes the gate around every built-in call
// of a worker that was not granted "proc", and the process runner
// (process_runner.h, child_process.h, bound_spawn.h) refuses to start a
// program while it is closed. So a built-in that starts a program cannot
// forget the check: it is made where every start goes through. A thread
// started for such a call (a render, a job) takes the gate of the thread
// that started it along (carry_process_gate).
#pragma once

#include <string_view>
#include <utility>

namespace tovu::platform {

// The text a refused start gives as its reason.
inline constexpr std::string_view kProcessNotGranted = "capability \"proc\" not granted";

bool process_starts_allowed();

// Opens or closes the gate of this thread until the end of the scope, then
// puts back what was there before.
class ProcessGateScope {
public:
    explicit ProcessGateScope(bool allowed);
    ~ProcessGateScope();
    ProcessGateScope(const ProcessGateScope&) = delete;
    ProcessGateScope& operator=(const ProcessGateScope&) = delete;

private:
    bool before_;
};

// `body` wrapped to run under the gate of the thread that wraps it: for the
// body of a thread started on behalf of the current call.
template <class F>
auto carry_process_gate(F body) {
    return [allowed = process_starts_allowed(), body = std::move(body)](auto&&... args) mutable {
        ProcessGateScope gate(allowed);
        return body(std::forward<decltype(args)>(args)...);
    };
}

}  // namespace tovu::platform
