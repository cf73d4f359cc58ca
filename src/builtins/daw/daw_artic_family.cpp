/*
 * Runs the daw_artic_ commands, which carry an articulation session from begin through prompts and
 * applies to end, plus a skin command that works on a track without a session. Begin builds the
 * session from the project and parks it in the workstation state; prompt, apply and info look it
 * up there and answer an empty string or 0 when there is none. The project is read and written
 * under the engine lock, and edits are reported after that lock is released.
 */
#include "builtins/daw/daw_artic_family.h"

#include <cmath>
#include <optional>

#include "aitools/artic_session.h"
#include "aitools/growl_apply.h"
#include "aitools/track_material.h"
#include "assist/artic_prompt.h"
#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_state.h"
#include "platform/number_cast.h"

namespace tovu::runtime {
namespace {

// Has to hold the same names that artic_builtins compares against, since the two lists are kept by
// hand.
constexpr std::string_view kArticFamilyNames[] = {"daw_artic_system", "daw_artic_begin", "daw_artic_prompt",
                                                  "daw_artic_apply",  "daw_artic_info",  "daw_artic_end",
                                                  "daw_artic_skin"};

// The session lives in the workstation state between begin and end.
struct ArticSessionPart {
    // Empty after end, which resets the value but leaves the part in place, so readers test both
    // the part pointer and the optional.
    std::optional<aitools::ArticSession> session;
};

DawReply artic_begin_cmd(DawState& st, const DawArgs& a) {
    aitools::ArticBeginArgs in;
    in.scope = arg_str(a, 0);
    in.has_track = has_arg(a, 1);
    in.track = arg_f64(a, 1);
    in.count = arg_usize(a, 2);
    in.seed = arg_f64(a, 3);
    in.amount = arg_f64(a, 4);
    in.request = arg_str(a, 5);
    in.phrase_bars = arg_f64(a, 6);
    aitools::ArticBegun begun;
    {
        auto g = st.lock();
        begun = aitools::artic_begin(st.engine().project, in);
    }
    // Counted before the next line moves the session away, because a moved-from job list gives no
    // dependable size. A second begin replaces the session of the first.
    const double jobs = static_cast<double>(begun.session.jobs.size());
    st.part<ArticSessionPart>().session = std::move(begun.session);
    if (begun.changed) st.edited();
    return DawValue::num(jobs);
}

DawReply artic_prompt_cmd(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const ArticSessionPart* part = st.find_part<ArticSessionPart>();
    if (!part || !part->session) return DawValue::str({});
    return DawValue::str(aitools::artic_prompt(st.engine().project, *part->session, arg_usize(a, 0)));
}

DawReply artic_apply_cmd(DawState& st, const DawArgs& a) {
    ArticSessionPart* part = st.find_part<ArticSessionPart>();
    // The caller gets 0 for a missing session as well as for an apply that returned nothing. Only
    // a returned count, even a count of 0, marks the project edited.
    if (!part || !part->session) return DawValue::num(0);
    std::optional<std::uint64_t> written;
    {
        auto g = st.lock();
        written = aitools::artic_apply(st.engine().project, *part->session, arg_usize(a, 0), arg_str(a, 1));
    }
    if (!written) return DawValue::num(0);
    st.edited();
    return DawValue::num(static_cast<double>(*written));
}

DawReply artic_skin_cmd(DawState& st, const DawArgs& a) {
    const std::uint64_t track = arg_usize(a, 0);
    const std::string style = arg_str(a, 1);
    const auto amount = static_cast<float>(arg_f64(a, 2));
    const auto motion = static_cast<float>(arg_f64(a, 3));
    // The sign is dropped and 1 added, so 4 and -4 both give seed 5 and an argument of 0 gives 1.
    const std::uint64_t seed = platform::saturate_u64(std::fabs(arg_f64(a, 4))) + 1;
    std::string report;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        // Measured under the same lock as the skin, so the track cannot change between finding its
        // span and writing to it.
        const auto [from, to] = aitools::artic_span_of_track(p, track);
        report = aitools::apply_growl_skin(p, track, from, to, style, amount, motion, seed);
    }
    st.edited();
    return DawValue::str(std::move(report));
}

}  // namespace

std::span<const std::string_view> artic_command_names() { return kArticFamilyNames; }

DawReply artic_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    if (name == "daw_artic_system") return DawValue::str(std::string(assist::artic_system_text()));
    if (name == "daw_artic_begin") return artic_begin_cmd(st, args);
    if (name == "daw_artic_prompt") return artic_prompt_cmd(st, args);
    if (name == "daw_artic_apply") return artic_apply_cmd(st, args);
    if (name == "daw_artic_info") {
        const ArticSessionPart* part = st.find_part<ArticSessionPart>();
        return DawValue::str(part && part->session ? aitools::artic_info(*part->session) : std::string());
    }
    if (name == "daw_artic_end") {
        // Ending twice, or without a begin, changes nothing and gives the same reply.
        if (ArticSessionPart* part = st.find_part<ArticSessionPart>()) part->session.reset();
        return DawValue::none();
    }
    if (name == "daw_artic_skin") return artic_skin_cmd(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
