#include "runtime/call_wrapper.h"

#include "runtime/dispatch.h"
#include "runtime/profiler.h"

namespace tovu::runtime {

BuiltinResult call_builtin_profiled(Interpreter& interp, std::string_view name, std::vector<Value>& args) {
    if (!profile_settings().enabled) return call_builtin(interp, name, args);
    ProfilerHooks& hooks = thread_profiler_hooks();
    const double before = hooks.wall_seconds();
    BuiltinResult result = call_builtin(interp, name, args);
    const double after = hooks.wall_seconds();
    // Looked up again after the call: nested calls may have created entries.
    profiler_record(profile_settings(), name, elapsed_ns(before, after), is_present_name(name), hooks);
    return result;
}

}  // namespace tovu::runtime
