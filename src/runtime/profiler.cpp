/*
 * Gathers call statistics and rendering phase times for each thread and turns them into text
 * reports. A thread's state is a thread_local built from environment variables on first use, so a
 * later change to a variable is not picked up. Finished calls go through profiler_record, which
 * adds them to a table by name and writes the whole table each time the frame count reaches a
 * multiple of the period. Phase times go in through phase_add and come out of phase_tick as
 * averages, after which they start again from zero, while the call table keeps growing.
 */
#include "runtime/profiler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "lang/utf8.h"
#include "platform/clock.h"
#include "runtime/text_util.h"

namespace tovu::runtime {

EnvReader process_env() {
    return [](const char* key) -> std::optional<std::string> {
        const char* v = std::getenv(key);
        if (!v) return std::nullopt;
        // Copied at once, because the storage getenv points to can change with a later change to
        // the environment.
        return std::string(v);
    };
}

ProfilerHooks default_profiler_hooks() {
    ProfilerHooks h;
    h.write_err = [](std::string_view s) {
        std::fwrite(s.data(), 1, s.size(), stderr);
        std::fflush(stderr);
    };
    h.wall_seconds = [] {
        auto d = std::chrono::system_clock::now().time_since_epoch();
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
        // A clock set before the epoch reads as 0, not as a negative time.
        if (ns < 0) return 0.0;
        // Seconds and remainder are converted apart: 1500000000 ns gives 1 + 0.5. The full
        // nanosecond count of a present-day date is above 2^53, so converting it in one piece
        // would round it before the division.
        return static_cast<double>(ns / 1000000000) + static_cast<double>(ns % 1000000000) / 1e9;
    };
    return h;
}

bool env_switch_on(const std::optional<std::string>& raw) {
    if (!raw || !lang::utf8_valid(*raw)) return false;
    // Apart from an empty value only the exact text "0" means off, so "00" and "false" both switch
    // on.
    return !raw->empty() && *raw != "0";
}

std::uint64_t parse_profile_every(const std::optional<std::string>& raw) {
    constexpr std::uint64_t kDefault = 240;
    if (!raw || !lang::utf8_valid(*raw)) return kDefault;
    std::string_view s = *raw;
    // One sign at most is dropped: "+60" gives 60, while "+" and "++60" end in the default.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return kDefault;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return kDefault;
        std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so v never wraps. With v at 1844674407370955161 a final digit
        // 5 still fits (it gives UINT64_MAX), and a 6 is refused.
        if (v > (UINT64_MAX - d) / 10) return kDefault;
        v = v * 10 + d;
    }
    // profiler_record takes the frame count modulo this period, so it must not be 0.
    return v == 0 ? kDefault : v;
}

ProfileState make_profile_state(const EnvReader& env, const ProfilerHooks& hooks) {
    ProfileState st;
    st.enabled = env_switch_on(env("TOVU_PROFILE"));
    st.every = parse_profile_every(env("TOVU_PROFILE_EVERY"));
    if (st.enabled && hooks.write_err)
        hooks.write_err("#[tovu-profile] ON \xE2\x80\x94 report every " + std::to_string(st.every) +
                        " frames (set TOVU_PROFILE_EVERY to change)\n");
    return st;
}

bool is_present_name(std::string_view n) {
    // The cases are lengths in UTF-8 bytes, not characters: two CJK characters fall under 6. A new
    // name has to go under its own byte length or it never matches.
    switch (n.size()) {
        case 3: return n == "\xE6\x98\xBE";  // 显
        case 4: return n == "show";
        case 6:
            return n == "\xE5\x91\x88\xE7\x8E\xB0"     // 呈现
                   || n == "\xE8\xA1\xA8\xE7\xA4\xBA"  // 表示
                   || n == "\xED\x91\x9C\xEC\x8B\x9C"; // 표시
        case 7: return n == "present";
        case 11: return n == "gfx_present";
        case 18: return n == "\xE0\xB9\x81\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\x87\xE0\xB8\x9C\xE0\xB8\xA5";  // แสดงผล
        default: return false;
    }
}

u128 elapsed_ns(double before, double after) {
    double ns = (after - before) * 1e9;
    if (!(ns > 0)) return 0;  // negative or NaN
    // 2^128 as a double; anything at or above it saturates.
    constexpr double kTwo128 = 340282366920938463463374607431768211456.0;
    // Casting a double that the integer type cannot hold is undefined, so both ends are settled
    // before the cast. From 2.0 to 2.5 seconds gives 500000000.
    if (ns >= kTwo128) return ~u128{0};
    return static_cast<u128>(ns);
}

void profiler_record(ProfileState& st, std::string_view name, u128 ns, bool frame,
                     const ProfilerHooks& hooks) {
    auto it = st.stats.find(std::string(name));
    if (it == st.stats.end()) it = st.stats.emplace(std::string(name), ProfileStat{}).first;
    it->second.count += 1;
    it->second.total_ns += ns;
    if (frame) {
        // The call was added above, so a report printed here already includes the present that
        // triggered it. With a period of 240 it prints at frames 240, 480 and so on, without
        // clearing the table.
        st.frames += 1;
        if (st.frames % st.every == 0 && hooks.write_err) hooks.write_err(profiler_report_text(st));
    }
}

namespace {

std::string rule(std::string_view lead, int n) {
    std::string s(lead);
    for (int i = 0; i < n; ++i) s += "\xE2\x94\x80";  // ─
    s += '\n';
    return s;
}

double u128_to_double(u128 v) { return static_cast<double>(v); }

}  // namespace

std::string profiler_report_text(const ProfileState& st) {
    // The rows point into st.stats instead of copying names, which holds as long as the map is not
    // changed while the text is built.
    std::vector<std::pair<const std::string*, const ProfileStat*>> rows;
    rows.reserve(st.stats.size());
    for (const auto& [name, stat] : st.stats) rows.emplace_back(&name, &stat);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.second->total_ns > b.second->total_ns; });

    u128 grand = 0;
    std::uint64_t calls = 0;
    for (const auto& r : rows) {
        grand += r.second->total_ns;
        calls += r.second->count;
    }
    // At least 1, so a report asked for before the first frame does not divide by zero.
    const double f = static_cast<double>(std::max<std::uint64_t>(st.frames, 1));
    const double grand_ms = u128_to_double(grand) / 1e6;

    std::string out = "\n\xE2\x94\x8C\xE2\x94\x80 TOVU PROFILE \xE2\x94\x80\xE2\x94\x80 frames=" +
                      std::to_string(st.frames) +
                      " \xE2\x94\x80 builtin calls by total inclusive time ";
    for (int i = 0; i < 13; ++i) out += "\xE2\x94\x80";
    out += '\n';
    out += "\xE2\x94\x82 " + pad_right("builtin", 24) + " " + pad_left("calls", 9) + " " +
           pad_left("calls/fr", 9) + " " + pad_left("total_ms", 10) + " " + pad_left("ms/frame", 9) + " " +
           pad_left("%time", 6) + "\n";
    out += rule("\xE2\x94\x9C", 78);
    std::size_t shown = 0;
    for (const auto& [name, stat] : rows) {
        // Only the 30 costliest names get a row; the TOTAL line and the percentages still cover
        // them all.
        if (shown++ == 30) break;
        std::string label = *name;
        // A name of more than 24 characters keeps its first 23 and gets an ellipsis, which fills
        // the column exactly.
        if (utf8_count(label) > 24) label = label.substr(0, utf8_offset(label, 23)) + "\xE2\x80\xA6";
        const double total_ms = u128_to_double(stat->total_ns) / 1e6;
        // When all recorded times are 0 the share is shown as 0, since 0 / 0 would print as NaN.
        const double pct = grand == 0 ? 0.0 : u128_to_double(stat->total_ns) / u128_to_double(grand) * 100.0;
        out += "\xE2\x94\x82 " + pad_right(label, 24) + " " + pad_left(std::to_string(stat->count), 9) + " " +
               pad_left(format_fixed(static_cast<double>(stat->count) / f, 1), 9) + " " +
               pad_left(format_fixed(total_ms, 1), 10) + " " + pad_left(format_fixed(total_ms / f, 3), 9) + " " +
               pad_left(format_fixed(pct, 1), 5) + "%\n";
    }
    out += rule("\xE2\x94\x9C", 78);
    out += "\xE2\x94\x82 TOTAL " + std::to_string(calls) + " builtin calls, " + format_fixed(grand_ms, 1) +
           " ms over " + std::to_string(st.frames) + " frames  \xE2\x86\x92  " +
           format_fixed(static_cast<double>(calls) / f, 0) + " calls/frame, " + format_fixed(grand_ms / f, 2) +
           " ms/frame in builtins\n";
    out += rule("\xE2\x94\x94", 78);
    return out;
}

namespace {

struct ThreadProfiler {
    ProfilerHooks hooks = default_profiler_hooks();
    // Unset until profile_settings needs it, so reaching for the hooks alone neither reads the
    // environment nor writes the banner.
    std::optional<ProfileState> state;
};

ThreadProfiler& thread_profiler() {
    thread_local ThreadProfiler tp;
    return tp;
}

}  // namespace

ProfileState& profile_settings() {
    ThreadProfiler& tp = thread_profiler();
    if (!tp.state) tp.state = make_profile_state(process_env(), tp.hooks);
    return *tp.state;
}

ProfilerHooks& thread_profiler_hooks() { return thread_profiler().hooks; }

void reset_thread_profiler(ProfileState st, ProfilerHooks hooks) {
    ThreadProfiler& tp = thread_profiler();
    tp.hooks = std::move(hooks);
    // With a state in place profile_settings returns it as it is, without consulting the
    // environment.
    tp.state = std::move(st);
}

FpsState make_fps_state(const EnvReader& env) {
    FpsState s;
    s.enabled = env_switch_on(env("TOVU_FPS"));
    return s;
}

FpsState& tls_init_fps_state() {
    thread_local FpsState s = make_fps_state(process_env());
    return s;
}

PhaseTiming make_phase_timing(const EnvReader& env) {
    PhaseTiming p;
    // Presence alone counts here, unlike the other switches: TOVU_PHASE=0 turns timing on.
    p.enabled = env("TOVU_PHASE").has_value();
    return p;
}

PhaseTiming& tls_init_phase_timing() {
    thread_local PhaseTiming p = make_phase_timing(process_env());
    return p;
}

void phase_add(PhaseTiming& pt, Phase p, u128 ns) {
    // The enum value is the index, so a new Phase needs acc to grow with it.
    if (pt.enabled) pt.acc[static_cast<int>(p)] += ns;
}

void phase_add(Phase p, u128 ns) { phase_add(tls_init_phase_timing(), p, ns); }

void phase_add_flush(std::int64_t start_ns) {
    PhaseTiming& pt = tls_init_phase_timing();
    // Leaves before the clock is read, so a thread with timing off does not pay for it.
    if (!pt.enabled) return;
    phase_add(pt, Phase::flush, platform::system_clock().elapsed_ns(start_ns));
}

std::optional<std::string> phase_tick(PhaseTiming& pt) {
    if (!pt.enabled) return std::nullopt;
    pt.frames += 1;
    if (pt.frames < 120) return std::nullopt;
    const double fr = static_cast<double>(pt.frames);
    // Nanoseconds to milliseconds, then per frame: 240000000 ns over 120 frames prints as 2.00.
    auto ms = [&](Phase p) { return format_fixed(u128_to_double(pt.acc[static_cast<int>(p)]) / 1e6 / fr, 2); };
    std::string line = "[phase] sort=" + ms(Phase::sort) + " flush=" + ms(Phase::flush) + " toon=" +
                       ms(Phase::toon) + " blit=" + ms(Phase::blit) + " distort=" + ms(Phase::distort) +
                       " ms/frame\n";
    pt.frames = 0;
    for (u128& a : pt.acc) a = 0;
    return line;
}

void show_phase_report() {
    if (auto line = phase_tick(tls_init_phase_timing())) thread_profiler_hooks().write_err(*line);
}

}  // namespace tovu::runtime
