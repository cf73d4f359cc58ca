// Built-in call profiler and the per-thread frame-rate and phase-timing
// switches. Each thread (and so each isolate) has its own state, made from
// the environment the first time the thread needs it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tovu::runtime {

using u128 = unsigned __int128;

struct ProfileStat {
    std::uint64_t count = 0;
    u128 total_ns = 0;
};

struct ProfileState {
    std::unordered_map<std::string, ProfileStat> stats;
    std::uint64_t every = 240;
    std::uint64_t frames = 0;
    bool enabled = false;
};

// Reads one environment variable: nullopt when unset. The bytes are returned
// as they are; callers decide what an invalid UTF-8 value means.
using EnvReader = std::function<std::optional<std::string>(const char*)>;
EnvReader process_env();

// Where diagnostics go and what time it is; tests replace both.
struct ProfilerHooks {
    std::function<void(std::string_view)> write_err;  // standard error
    std::function<double()> wall_seconds;            // seconds since the Unix epoch
};
ProfilerHooks default_profiler_hooks();

// Parses a report period: optional single "+", then decimal digits only,
// within the unsigned 64-bit range. 0 or a parse failure gives 240.
std::uint64_t parse_profile_every(const std::optional<std::string>& raw);

// TOVU_PROFILE / TOVU_FPS rule: set, valid UTF-8, not empty and not "0".
bool env_switch_on(const std::optional<std::string>& raw);

// Builds a thread's profiler state from the environment and writes the banner
// when the profiler is on.
ProfileState make_profile_state(const EnvReader& env, const ProfilerHooks& hooks);

// True for the names under which a present call counts as a frame.
bool is_present_name(std::string_view name);

// Seconds measured on the wall clock -> whole nanoseconds, saturating.
u128 elapsed_ns(double before, double after);

// Adds one call to the statistics; counts a frame and prints the report on
// every `every`-th frame.
void profiler_record(ProfileState& st, std::string_view name, u128 ns, bool frame,
                     const ProfilerHooks& hooks);

// The cumulative statistics table, as written to standard error.
std::string profiler_report_text(const ProfileState& st);

// The calling thread's profiler state (created on first use from the process
// environment) and the hooks it reports through.
ProfileState& profile_settings();
// The hooks may be replaced before the thread's first wrapped call, so that
// the banner goes where a test wants it.
ProfilerHooks& thread_profiler_hooks();
// Tests: replace the calling thread's state and hooks.
void reset_thread_profiler(ProfileState st, ProfilerHooks hooks);

// Frame-rate meter switch (TOVU_FPS), per thread.
struct FpsState {
    double last_present = 0.0;
    std::uint32_t frames = 0;
    bool enabled = false;
    double frame_time_sum = 0.0;
};
FpsState make_fps_state(const EnvReader& env);
FpsState& tls_init_fps_state();

// Rendering phase timing (TOVU_PHASE), per thread.
enum class Phase : int { flush = 0, toon = 1, blit = 2, distort = 3, sort = 4 };
struct PhaseTiming {
    std::uint64_t frames = 0;
    bool enabled = false;
    u128 acc[5] = {0, 0, 0, 0, 0};
};
PhaseTiming make_phase_timing(const EnvReader& env);
PhaseTiming& tls_init_phase_timing();

void phase_add(PhaseTiming& pt, Phase p, u128 ns);
void phase_add(Phase p, u128 ns);
// Adds the time since `start_ns` (a platform::system_clock() monotonic
// reading) to the flush phase.
void phase_add_flush(std::int64_t start_ns);

// Ticks the phase timer at the start of a present; returns the "[phase] "
// line when one is due (every 120 frames), and resets the accumulators.
std::optional<std::string> phase_tick(PhaseTiming& pt);
void show_phase_report();

}  // namespace tovu::runtime
