/*
 * Swaps a track's instrument between two saved parameter sets, reading the live values before
 * loading the other set, and renumbers the records when a track is inserted.
 */
#include "daw/inst/inst_compare.h"

#include <utility>

namespace tovu::daw {

int InstrumentComparisons::toggle(std::size_t track, Instrument& instrument) {
    OwnedParams current = instrument.params_owned();
    auto [it, fresh] = records_.try_emplace(track);
    Record& r = it->second;
    if (fresh) r.a = current;
    OwnedParams target;
    if (r.playing_b) {
        r.b = std::move(current);
        target = r.a;
    } else {
        r.a = current;
        // On the first toggle b is still empty, so the instrument gets its own values back; b is
        // filled when a later toggle leaves that side.
        target = r.b ? *r.b : std::move(current);
    }
    r.playing_b = !r.playing_b;
    instrument.set_params(target);
    return r.playing_b ? 1 : 0;
}

std::optional<int> InstrumentComparisons::side(std::size_t track) const {
    const auto it = records_.find(track);
    if (it == records_.end()) return std::nullopt;
    return it->second.playing_b ? 1 : 0;
}

void InstrumentComparisons::on_track_inserted(std::size_t index) {
    std::map<std::size_t, Record> moved;
    // An insert at 1 turns keys 0, 1, 2 into 0, 2, 3.
    for (auto& [track, record] : records_) moved.emplace(track >= index ? track + 1 : track, std::move(record));
    records_ = std::move(moved);
}

}  // namespace tovu::daw
