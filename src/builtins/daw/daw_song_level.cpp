#include "builtins/daw/daw_song_level.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <cstdlib>
#include <string>
#include <thread>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_state.h"
#include "daw/master/master_chain.h"
#include "mix/master_limiter.h"
#include "mix/space_moves.h"
#include "music/genre_tables.h"

namespace tovu::runtime {

namespace {

constexpr std::size_t kPlanRowValues = 6;  // track, kind, reason, three values

// How far the master may be pushed into its limiter beyond the loudness it
// lacks. The assistant's push reaches the genre's target whatever it costs;
// past the missing loudness every decibel is taken off the loud sections
// alone, and the sections the song keeps quiet rise to meet the chorus.
constexpr double kPushBeyondGapDb = 3.0;

// The loudness the built song's genre aims at, when the build named one.
std::optional<double> genre_target(const DawState& st) {
    for (const auto& [key, value] : st.engine().project.meta)
        if (key == "ai.genre") return music::find_genre_preset(value).loudness;
    return std::nullopt;
}

// Holds the master limiter's push at the loudness gap plus the allowance.
void hold_master_push(DawState& st, double measured_lufs) {
    auto g = st.lock();
    const std::optional<double> target = genre_target(st);
    if (!target || !std::isfinite(measured_lufs)) return;
    daw::Project& p = st.engine().project;
    const std::optional<std::size_t> at = mix::find_master_limiter(p.master_effects);
    if (!at) return;
    daw::FxSlot& slot = p.master_effects[*at];
    const bool chain = slot.name == daw::kMasterChainName;
    const std::string_view name = chain ? "push" : "gain";
    float push = 0.0f;
    for (const auto& q : slot.params)
        if (q.name == name) push = 24.0f * q.value;
    const double most = std::max(*target - measured_lufs, 0.0) + kPushBeyondGapDb;
    if (push > most) mix::set_slot_param_by_name(slot, name, static_cast<float>(most / 24.0));
}

bool reply_number_is(const DawReply& r, double want) {
    return !r.error && r.value.kind == DawValue::Number && r.value.number == want;
}

}  // namespace

bool song_level_pass_wanted() {
    const char* v = std::getenv("TOVU_SONG_LEVEL");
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
        if (v[1].number == 1) {
            if (v[0].number != 1) {
                out.error = v[2].text.empty() ? std::string("the analysis failed") : v[2].text;
                return out;
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    out.measured = true;
    const DawReply master = daw_dispatch(st, "daw_mix_master", {});
    const double measured = !master.error && master.value.kind == DawValue::List && !master.value.list.empty()
                                ? master.value.list[0].number
                                : std::nan("");
    const DawReply plan = daw_dispatch(st, "daw_mix_plan", {});
    if (plan.error || plan.value.kind != DawValue::List) return out;
    const std::vector<DawValue>& rows = plan.value.list;
    std::string skip;
    for (std::size_t i = 0; i + kPlanRowValues <= rows.size(); i += kPlanRowValues) {
        const std::size_t position = i / kPlanRowValues;
        ++out.planned;
        if (is_song_level_move(rows[i + 1].text)) continue;
        if (!skip.empty()) skip += ",";
        skip += std::to_string(position);
    }
    const DawReply applied = daw_dispatch(st, "daw_mix_apply", {DawValue::str(skip)});
    if (!applied.error && applied.value.kind == DawValue::Number && applied.value.number > 0)
        out.applied = static_cast<std::size_t>(applied.value.number);
    hold_master_push(st, measured);
    return out;
}

}  // namespace tovu::runtime
