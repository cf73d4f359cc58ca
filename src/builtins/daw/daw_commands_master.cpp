// Master output commands: the master level and meters, the output limiter
// and the reduction it applied, the routes between tracks (sends,
// sidechains, note-triggered ducking, modulation) and the speaker test tone.
#include <algorithm>
#include <cmath>
#include <string>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_state.h"
#include "daw/engine/automation.h"
#include "daw/engine/engine.h"
#include "daw/project/route_edit.h"

namespace tovu::runtime {
namespace {

// Codes run from 0 to 3 and the limits lie halfway between them, so a number that is slightly off
// still finds its kind: 1.6 and 2.4 both give Duck. A code of 0.5 or less, negative codes
// included, gives Send.
daw::RouteKind route_kind_of(double code) {
    if (code > 2.5) return daw::RouteKind::Mod;
    if (code > 1.5) return daw::RouteKind::Duck;
    if (code > 0.5) return daw::RouteKind::Sidechain;
    return daw::RouteKind::Send;
}

// The reply is 0 for an unknown key, the same as for a level or meter that stands at 0.
DawReply master_get(DawState& st, const DawArgs& a) {
    const std::string key = arg_str(a, 0);
    auto g = st.lock();
    const daw::Project& p = st.engine().project;
    if (key == "vol") return DawValue::num(p.master_level);
    if (key == "meter_l") return DawValue::num(p.master_meter[0]);
    if (key == "meter_r") return DawValue::num(p.master_meter[1]);
    return DawValue::num(0);
}

DawReply master_set(DawState& st, const DawArgs& a) {
    if (arg_str(a, 0) != "vol") return DawValue::none();
    // The range is 0 to 2, so a request for 3 is stored as 2.
    const float level = std::clamp(static_cast<float>(arg_f64(a, 1)), 0.0f, 2.0f);
    {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        e.project.master_level = level;
        // The engine is told the clamped level within the same hold of the lock, so the touch and
        // the stored level agree.
        daw::engine_touch_param(e, daw::TouchTarget::Master, 0, "vol", level);
    }
    st.edited();
    return DawValue::none();
}

DawReply limiter_get(DawState& st, const DawArgs&) {
    auto g = st.lock();
    return DawValue::flag(st.engine().project.limiter);
}

DawReply limiter_set(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        st.engine().project.limiter = arg_flag(a, 0);
    }
    st.edited();
    return DawValue::none();
}

// The reduction since the previous call, in dB: read and reset in one hold
// of the lock so none is lost or counted twice.
DawReply limiter_gr(DawState& st, const DawArgs&) {
    // A gain of 1 means no reduction, and the engine's field holds the lowest gain since it was
    // last reset. A bounce lowers that same field when it ends, so its reduction shows up here
    // too.
    float gain = 1.0f;
    {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        gain = e.limiter_min_gain;
        e.limiter_min_gain = 1.0f;
    }
    // Clamping lets NaN through, because each comparison with it is false, so it is replaced
    // first.
    if (std::isnan(gain)) gain = 1.0f;
    // The floor keeps the logarithm finite: 0.0001 is the largest reduction that can be reported,
    // 80 dB.
    gain = std::clamp(gain, 0.0001f, 1.0f);
    // A gain of 0.5 gives about 6.02 dB. At a gain of 1 the product is negative zero, which the
    // maximum turns into plain 0.
    return DawValue::num(std::max(0.0, -20.0 * std::log10(static_cast<double>(gain))));
}

DawReply route_add(DawState& st, const DawArgs& a) {
    const daw::RouteKind kind = route_kind_of(arg_f64(a, 0));
    daw::RouteAdd r;
    {
        auto g = st.lock();
        r = daw::project_add_route(st.engine().project, kind, static_cast<std::size_t>(arg_usize(a, 1)),
                                   static_cast<std::size_t>(arg_usize(a, 2)));
    }
    // Two separate results are used here: only a route that was really added marks the project as
    // edited, while the reply is the index when there is one and -1 when there is none.
    if (r.added) st.edited();
    return DawValue::num(r.index ? static_cast<double>(*r.index) : -1.0);
}

DawReply route_count(DawState& st, const DawArgs&) {
    auto g = st.lock();
    return DawValue::num(static_cast<double>(st.engine().project.routes.size()));
}

DawReply route_get(DawState& st, const DawArgs& a) {
    const std::string field = arg_str(a, 1);
    auto g = st.lock();
    const auto& routes = st.engine().project.routes;
    const std::uint64_t i = arg_usize(a, 0);
    // An index past the end replies 0, which is also a valid value for a field. Callers that need
    // to tell the two apart must compare with daw_route_count first.
    if (i >= routes.size()) return DawValue::num(0);
    const daw::Route& r = routes[i];
    // This is the enum's own number, so the order of RouteKind has to match the codes in
    // route_kind_of for a kind read here to be usable in daw_route_add.
    if (field == "kind") return DawValue::num(static_cast<double>(r.kind));
    if (field == "from") return DawValue::num(static_cast<double>(r.from));
    if (field == "to") return DawValue::num(static_cast<double>(r.to));
    if (field == "amount") return DawValue::num(r.amount);
    return DawValue::num(0);
}

DawReply route_set(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        auto& routes = st.engine().project.routes;
        const std::uint64_t i = arg_usize(a, 0);
        // Only the amount can be changed, within 0 to 2. Another field name or an index past the
        // end leaves the routes as they are.
        if (i < routes.size() && arg_str(a, 1) == "amount")
            routes[i].amount = std::clamp(static_cast<float>(arg_f64(a, 2)), 0.0f, 2.0f);
    }
    st.edited();
    return DawValue::none();
}

DawReply route_remove(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        auto& routes = st.engine().project.routes;
        const std::uint64_t i = arg_usize(a, 0);
        // Later routes move down by one: after removing route 1, the former route 2 answers to
        // index 1. A caller removing several should start with the highest index.
        if (i < routes.size()) routes.erase(routes.begin() + static_cast<std::ptrdiff_t>(i));
    }
    st.edited();
    return DawValue::none();
}

DawReply test_tone(DawState& st, const DawArgs&) {
    {
        auto g = st.lock();
        daw::engine_start_test_tone(st.engine());
    }
    st.status = "Test tone: left, then right (" + st.output->device_name + ")";
    return DawValue::none();
}

const DawCommand kDawCommandsMasterCommands[] = {
    {"daw_master_get", master_get}, {"daw_master_set", master_set},   {"daw_limiter_get", limiter_get},
    {"daw_limiter_set", limiter_set}, {"daw_limiter_gr", limiter_gr}, {"daw_route_add", route_add},
    {"daw_route_count", route_count}, {"daw_route_get", route_get},   {"daw_route_set", route_set},
    {"daw_route_remove", route_remove}, {"daw_test_tone", test_tone},
};

}  // namespace

// The table has static storage, so the span stays valid after the return. A command can be reached
// through this span only if it has a row in the table.
std::span<const DawCommand> daw_master_commands() { return kDawCommandsMasterCommands; }

}  // namespace tovu::runtime
