/*
 * Sets up, tunes, lists and removes duck routes, and answers what a target track's Ducker is set
 * to. duck_builtins picks a handler by name; the handler reads its arguments and works on the
 * shared project under st.lock(). Handlers that change the project keep the lock in an inner block
 * and call st.edited() once that block has closed, and a refused request returns before that call.
 * A route is known by its position in p.routes, so adding and listing answer the number that
 * removing takes.
 */
#include "builtins/daw/daw_duck_family.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_state.h"
#include "daw/fx/ducker.h"
#include "daw/project/duck_routes.h"
#include "daw/project/lane_names.h"

namespace tovu::runtime {
namespace {

// A name listed here needs its own branch in duck_builtins, otherwise it ends in daw_unknown.
constexpr std::string_view kDawDuckFamilyNames[] = {"daw_duck_add",  "daw_duck_set",  "daw_duck_get",   "daw_duck_keys",
                                       "daw_duck_list", "daw_duck_shape", "daw_duck_remove"};

// A single-precision value as the decimal number it shows (0.15f is 0.15).
double shown(float v) {
    char buf[32];
    // to_chars without a precision writes the shortest text that reads back as the same float,
    // which is what drops the digits a plain widening to double would show. One byte is held back
    // for the terminator that strtod needs.
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, v);
    *r.ptr = '\0';
    return std::strtod(buf, nullptr);
}

// Settings are read from the slot's values as they show and answered at
// single precision, so the factory Ducker reads 13.5 dB, 0.756 ms, 30 ms,
// 76.8 ms, not 30.000002 ms.
double setting_answer(double exact) { return shown(static_cast<float>(exact)); }

std::size_t track_arg(const DawArgs& a, std::size_t i) { return static_cast<std::size_t>(arg_usize(a, i)); }

// Answers the route's index and the Ducker's slot index, or an empty list when the request is
// refused. Asking again for the same pair of tracks updates the keys and amount of the existing
// route instead of adding a second one.
DawReply duck_add(DawState& st, const DawArgs& a) {
    const std::size_t from = track_arg(a, 0), to = track_arg(a, 1);
    const std::vector<std::uint8_t> keys = daw::parse_trigger_keys(arg_str(a, 2));
    // The fourth argument is optional: without it the amount is 1, and a given 3.5 becomes 2.
    const float amount = a.size() >= 4 ? std::clamp(static_cast<float>(arg_f64(a, 3)), 0.0f, 2.0f) : 1.0f;
    std::size_t route = 0, slot = 0;
    {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        daw::Project& p = e.project;
        const std::size_t n = p.tracks.size();
        if (from == to || from >= n || to >= n) return DawValue::items({});
        auto same = std::find_if(p.routes.begin(), p.routes.end(), [&](const daw::Route& r) {
            return r.kind == daw::RouteKind::Duck && r.from == from && r.to == to;
        });
        // The cycle check is needed only for a new connection; a route that is already there adds
        // none.
        if (same == p.routes.end() && daw::route_would_cycle(p, from, to)) return DawValue::items({});
        daw::Track& target = p.tracks[to];
        const std::optional<std::size_t> found = daw::find_ducker_index(target);
        // The Ducker is made before the project is touched, so a failure here leaves neither a
        // route without its effect nor a half-changed track.
        std::optional<daw::FxSlot> made;
        if (!found) {
            made = daw::fx_slot_new("Ducker", e.sample_rate);
            if (!made) return DawValue::items({});
        }
        if (same != p.routes.end()) {
            same->keys = keys;
            same->amount = amount;
            route = static_cast<std::size_t>(same - p.routes.begin());
        } else {
            daw::Route r;
            r.kind = daw::RouteKind::Duck;
            r.from = from;
            r.to = to;
            r.amount = amount;
            r.keys = keys;
            p.routes.push_back(std::move(r));
            route = p.routes.size() - 1;
        }
        if (found) {
            slot = *found;
        } else {
            // A new Ducker goes to the end of the chain, so the indices of the slots before it
            // stay as they were.
            target.effects.push_back(std::move(*made));
            slot = target.effects.size() - 1;
        }
    }
    st.edited();
    return DawValue::items({DawValue::num(static_cast<double>(route)), DawValue::num(static_cast<double>(slot))});
}

DawReply duck_set(DawState& st, const DawArgs& a) {
    // Converted to the Ducker's 0 to 1 parameters in slot order: depth, attack, hold, release,
    // curve. A depth of 13.5 dB becomes 13.5 / 30 = 0.45 and a hold of 30 ms becomes 30 / 200 =
    // 0.15. The order must match the indices used in the loop below and in duck_get.
    const float values[5] = {
        static_cast<float>(std::clamp(arg_f64(a, 1) / 30.0, 0.0, 1.0)),
        daw::ducker_attack_param(arg_f64(a, 2)),
        static_cast<float>(std::clamp(arg_f64(a, 3) / 200.0, 0.0, 1.0)),
        daw::ducker_release_param(arg_f64(a, 4)),
        static_cast<float>(std::clamp(arg_f64(a, 5), 0.0, 1.0)),
    };
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        const std::size_t t = track_arg(a, 0);
        if (t >= p.tracks.size()) return DawValue::num(0);
        const auto slot = daw::find_ducker_index(p.tracks[t]);
        // Unlike duck_add, this does not create a Ducker; a track without one answers 0.
        if (!slot) return DawValue::num(0);
        for (std::size_t i = 0; i < 5; ++i) daw::fx_slot_set_param(p.tracks[t].effects[*slot], i, values[i]);
    }
    st.edited();
    return DawValue::num(1);
}

// Turns the five stored parameters back into the units duck_set takes, in the same order. A
// missing track, a missing Ducker or a slot with fewer than five parameters gives an empty list.
DawReply duck_get(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const daw::Project& p = st.engine().project;
    const std::size_t t = track_arg(a, 0);
    if (t >= p.tracks.size()) return DawValue::items({});
    const auto slot = daw::find_ducker_index(p.tracks[t]);
    if (!slot || p.tracks[t].effects[*slot].params.size() < 5) return DawValue::items({});
    const daw::OwnedParams& v = p.tracks[t].effects[*slot].params;
    const double x[5] = {shown(v[0].value), shown(v[1].value), shown(v[2].value), shown(v[3].value),
                         shown(v[4].value)};
    // Attack and release follow a square law in seconds, then become milliseconds. Attack runs
    // from 0.5 to 40.5 ms: a parameter of 0.08 gives 0.04 * 0.0064 + 0.0005 = 0.000756 s, or 0.756
    // ms. Release runs from 30 to 1200 ms, and 0.2 gives 76.8 ms.
    const double units[5] = {x[0] * 30.0, (0.04 * x[1] * x[1] + 0.0005) * 1000.0, x[2] * 200.0,
                             (1.17 * x[3] * x[3] + 0.03) * 1000.0, x[4]};
    std::vector<DawValue> out;
    for (double u : units) out.push_back(DawValue::num(setting_answer(u)));
    return DawValue::items(std::move(out));
}

// Answers a flat list with three values per preset: its label, its keys text, and how many of the
// track's notes those keys match.
DawReply duck_keys(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const daw::Project& p = st.engine().project;
    const std::size_t t = track_arg(a, 0);
    if (t >= p.tracks.size()) return DawValue::items({});
    std::vector<DawValue> out;
    for (const daw::TriggerPreset& preset : daw::trigger_presets(p.tracks[t])) {
        const auto keys = daw::parse_trigger_keys(preset.keys);
        out.push_back(DawValue::str(std::string(preset.label)));
        out.push_back(DawValue::str(std::string(preset.keys)));
        out.push_back(DawValue::num(static_cast<double>(daw::count_trigger_notes(p.tracks[t], keys))));
    }
    return DawValue::items(std::move(out));
}

// Answers five values per duck route: route index, source, target, keys text and Ducker slot.
DawReply duck_list(DawState& st, const DawArgs&) {
    auto g = st.lock();
    const daw::Project& p = st.engine().project;
    std::vector<DawValue> out;
    for (std::size_t i = 0; i < p.routes.size(); ++i) {
        const daw::Route& r = p.routes[i];
        if (r.kind != daw::RouteKind::Duck) continue;
        std::optional<std::size_t> slot;
        if (r.to < p.tracks.size()) slot = daw::find_ducker_index(p.tracks[r.to]);
        // This is the position among all routes, not among duck routes, so the numbers may have
        // gaps. With another kind of route at 0 and a duck route at 1, the answer holds 1.
        out.push_back(DawValue::num(static_cast<double>(i)));
        out.push_back(DawValue::num(static_cast<double>(r.from)));
        out.push_back(DawValue::num(static_cast<double>(r.to)));
        out.push_back(DawValue::str(daw::trigger_keys_text(r.keys)));
        // A slot of -1 means that the target track does not exist or carries no Ducker.
        out.push_back(DawValue::num(slot ? static_cast<double>(*slot) : -1.0));
    }
    return DawValue::items(std::move(out));
}

// Needs no project and takes no lock. The arguments are those of duck_set without the leading
// track, followed by the number of points.
DawReply duck_shape(DawState&, const DawArgs& a) {
    daw::DuckerSettings s;
    // Settings pass through the same 0 to 1 range as in duck_set, so out-of-range input is limited
    // the same way: 45 dB is drawn as 30 dB.
    s.depth_db = static_cast<float>(std::clamp(arg_f64(a, 0) / 30.0, 0.0, 1.0)) * 30.0f;
    s.attack = daw::ducker_attack_seconds(daw::ducker_attack_param(arg_f64(a, 1)));
    s.hold = static_cast<float>(std::clamp(arg_f64(a, 2) / 200.0, 0.0, 1.0)) * 0.2f;
    s.release = daw::ducker_release_seconds(daw::ducker_release_param(arg_f64(a, 3)));
    s.curve = 3.6f * static_cast<float>(std::clamp(arg_f64(a, 4), 0.0, 1.0)) + 0.4f;
    const double count = arg_f64(a, 5);
    // At least 2 and at most 256 points: 2.9 gives 2, 3.7 gives 3 and 1000 gives 256.
    std::size_t n = count < 3.0 ? 2 : static_cast<std::size_t>(std::min(count, 256.0));
    std::vector<DawValue> out;
    for (float v : daw::duck_gain_curve(s, n)) out.push_back(DawValue::num(v));
    return DawValue::items(std::move(out));
}

DawReply duck_remove(DawState& st, const DawArgs& a) {
    std::vector<daw::FxSlot> removed;  // destroyed after the lock is released
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        const std::uint64_t i = arg_usize(a, 0);
        if (i >= p.routes.size() || p.routes[i].kind != daw::RouteKind::Duck) return DawValue::num(0);
        // Read before the erase, after which index i belongs to the next route or to none.
        const std::size_t target = p.routes[i].to;
        p.routes.erase(p.routes.begin() + static_cast<std::ptrdiff_t>(i));
        const bool drop = a.size() >= 2 && arg_f64(a, 1) > 0.5;
        // Runs after the erase, so the removed route does not count as one that still needs the
        // Ducker.
        const bool still_ducked = std::any_of(p.routes.begin(), p.routes.end(), [&](const daw::Route& r) {
            return r.kind == daw::RouteKind::Duck && r.to == target;
        });
        if (drop && !still_ducked && target < p.tracks.size()) {
            daw::Track& t = p.tracks[target];
            // Goes from the last slot to the first, because an erase shifts only the slots behind
            // it, and those have been visited already. The automation lanes are told about each
            // removal with the index valid at that moment, so they stay in step with the chain.
            for (std::size_t s = t.effects.size(); s-- > 0;) {
                if (t.effects[s].name != "Ducker") continue;
                removed.push_back(std::move(t.effects[s]));
                t.effects.erase(t.effects.begin() + static_cast<std::ptrdiff_t>(s));
                daw::fx_lanes_slot_removed(t.auto_lanes, s);
            }
        }
    }
    st.edited();
    return DawValue::num(1);
}

}  // namespace

std::span<const std::string_view> duck_command_names() { return kDawDuckFamilyNames; }

DawReply duck_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    if (name == "daw_duck_add") return duck_add(st, args);
    if (name == "daw_duck_set") return duck_set(st, args);
    if (name == "daw_duck_get") return duck_get(st, args);
    if (name == "daw_duck_keys") return duck_keys(st, args);
    if (name == "daw_duck_list") return duck_list(st, args);
    if (name == "daw_duck_shape") return duck_shape(st, args);
    if (name == "daw_duck_remove") return duck_remove(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
