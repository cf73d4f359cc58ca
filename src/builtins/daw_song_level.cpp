/*
 * Runs the mix analysis on the current song, waits for its result and applies only the
 * level-related moves of the plan. song_level_pass drives the workstation commands in a fixed
 * order: start, poll until finished, plan, apply. Each failure up to the measurement sets an error
 * text; after it, a missing plan just leaves the applied count untouched.
 */
#include "builtins/daw_song_level.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "builtins/daw_commands.h"
#include "builtins/daw_state.h"

namespace tovu::runtime {

namespace {

constexpr std::size_t kPlanRowValues = 6;  // track, kind, reason, three values

bool reply_number_is(const DawReply& r, double want) {
    return !r.error && r.value.kind == DawValue::Number && r.value.number == want;
}

}  // namespace

bool song_level_pass_wanted() {
    const char* v = std::getenv("TOVU_SONG_LEVEL");
    // An unset variable means yes; only the exact lower-case text "off" turns the pass off.
    return v == nullptr || std::string_view(v) != "off";
}

bool is_song_level_move(std::string_view kind) { return kind == "gain" || kind == "comp" || kind == "master"; }

SongLevelPass song_level_pass(DawState& st, double longest_seconds) {
    SongLevelPass out;
    const DawReply started = daw_dispatch(st, "daw_mix_start", {DawValue::num(longest_seconds)});
    if (!reply_number_is(started, 1)) {
        out.error = started.error ? *started.error : std::string("another analysis is running");
        return out;
    }
    // The analysis runs on its own thread; the build waits for it, as a
    // user would before planning.
    for (;;) {
        const DawReply poll = daw_dispatch(st, "daw_mix_poll", {});
        if (poll.error || poll.value.kind != DawValue::List || poll.value.list.size() < 3) {
            out.error = "the analysis answered nothing";
            return out;
        }
        const std::vector<DawValue>& v = poll.value.list;
        // The second value says the analysis has finished and the first whether it succeeded; the
        // third is its error text.
        if (v[1].number == 1) {
            if (v[0].number != 1) {
                out.error = v[2].text.empty() ? std::string("the analysis failed") : v[2].text;
                return out;
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    out.measured = true;
    const DawReply plan = daw_dispatch(st, "daw_mix_plan", {});
    if (plan.error || plan.value.kind != DawValue::List) return out;
    const std::vector<DawValue>& rows = plan.value.list;
    std::string skip;
    // The bound drops an incomplete last row: 13 values make two rows.
    for (std::size_t i = 0; i + kPlanRowValues <= rows.size(); i += kPlanRowValues) {
        const std::size_t position = i / kPlanRowValues;
        ++out.planned;
        // Apply takes the positions to leave out, so other kinds are collected: gain, eq, comp
        // gives "1".
        if (is_song_level_move(rows[i + 1].text)) continue;
        if (!skip.empty()) skip += ",";
        skip += std::to_string(position);
    }
    const DawReply applied = daw_dispatch(st, "daw_mix_apply", {DawValue::str(skip)});
    if (!applied.error && applied.value.kind == DawValue::Number && applied.value.number > 0)
        out.applied = static_cast<std::size_t>(applied.value.number);
    return out;
}

}  // namespace tovu::runtime
