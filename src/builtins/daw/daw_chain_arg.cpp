/*
 * Turns the leading command arguments into pointers to an effect chain and one of its slots, and
 * routes touched effect values to the same owner. An index past the last track gives an empty
 * ChainRef, which slot_arg passes on as null. The pointers reach into the project's vectors, so
 * they hold only until those are resized.
 */
#include "builtins/daw/daw_chain_arg.h"

#include <cmath>
#include <limits>

#include "daw/engine/automation.h"

namespace tovu::runtime {

std::int64_t chain_number(const DawArgs& a) {
    // Truncation makes -0.5 select track 0, while -1 selects the master.
    const double d = std::trunc(arg_f64(a, 0));
    if (std::isnan(d)) return 0;
    // The bound is 2^63; converting a double that large to int64 is undefined, so both ends are
    // tested before the cast.
    if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

ChainRef chain_arg(daw::Project& p, const DawArgs& a) {
    const std::int64_t n = chain_number(a);
    if (n < 0) return {&p.master_effects, &p.master_auto, true};
    const auto i = static_cast<std::uint64_t>(n);
    if (i >= p.tracks.size()) return {};
    daw::Track& t = p.tracks[static_cast<std::size_t>(i)];
    return {&t.effects, &t.auto_lanes, false};
}

daw::FxSlot* slot_arg(const ChainRef& c, const DawArgs& a, std::size_t i) {
    if (!c.slots) return nullptr;
    const std::uint64_t s = arg_usize(a, i);
    return s < c.slots->size() ? &(*c.slots)[static_cast<std::size_t>(s)] : nullptr;
}

void offer_chain_value(daw::DawEngine& e, const DawArgs& a, const std::string& lane, float value) {
    if (chain_number(a) < 0) {
        daw::engine_touch_param(e, daw::TouchTarget::Master, 0, lane, value);
        return;
    }
    const std::uint64_t track = arg_usize(a, 0);
    if (track >= e.project.tracks.size()) return;
    daw::engine_touch_param(e, daw::TouchTarget::Track, static_cast<std::size_t>(track), lane, value);
}

}  // namespace tovu::runtime
