/*
 * Applies a list of wanted effects to a track, one after another. For each it finds or adds a
 * slot, sets the named parameters and then writes automation lanes addressed by slot and parameter
 * index. Effects and lanes the list does not mention stay as they are. Two entries with one name
 * work on the same slot, the later one's values winning.
 */
#include "daw/project/fx_specs.h"

#include <algorithm>
#include <cmath>

namespace tovu::daw {

void fx_chain_from_specs(Track& track, const std::vector<FxSpec>& specs, float sample_rate) {
    for (const FxSpec& spec : specs) {
        auto found = std::find_if(track.effects.begin(), track.effects.end(),
                                  [&](const FxSlot& s) { return s.name == spec.name; });
        std::size_t slot_index = 0;
        if (found == track.effects.end()) {
            std::optional<FxSlot> made = fx_slot_new(spec.name, sample_rate);
            // Skips the whole entry, its parameters and automation included.
            if (!made) continue;
            track.effects.push_back(std::move(*made));
            slot_index = track.effects.size() - 1;
        } else {
            slot_index = static_cast<std::size_t>(found - track.effects.begin());
        }
        // Taken only after the push_back, which may move the slots in memory. The index found
        // above stays valid either way.
        FxSlot& slot = track.effects[slot_index];
        auto param_index = [&](const std::string& name) -> std::optional<std::size_t> {
            for (std::size_t i = 0; i < slot.params.size(); ++i)
                if (slot.params[i].name == name) return i;
            return std::nullopt;
        };
        for (const auto& [name, value] : spec.params) {
            const auto i = param_index(name);
            // The finite check is needed besides the clamp, which would turn infinity into 0 or 1
            // and let NaN through.
            if (!i || !std::isfinite(value)) continue;
            fx_slot_set_param(slot, *i, std::clamp(value, 0.0f, 1.0f));
        }
        for (const FxTemplate& t : spec.automation) {
            const auto i = param_index(t.param);
            if (!i) continue;
            // Both numbers count from zero: parameter 1 of the third slot is "fx2.1".
            const std::string lane = "fx" + std::to_string(slot_index) + "." + std::to_string(*i);
            // Removing the lane first makes the template replace old automation instead of adding
            // a second lane of the same name.
            auto_lanes_remove(track.auto_lanes, lane);
            track.auto_lanes.push_back(AutoLane{lane, t.points});
        }
    }
}

}  // namespace tovu::daw
