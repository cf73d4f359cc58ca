/*
 * Finds a setting by name in a fixed table whose positions are also the indices into values, so
 * both must keep the same order.
 */
#include "daw/fx/drum_bus.h"

#include "daw/param.h"

namespace tovu::daw {
namespace {

constexpr std::array<std::string_view, 7> kDrumBusNames = {
    "bus duck", "bus room", "bus glue", "bus smash", "bus tape", "bus boom", "bus air",
};

}  // namespace

std::span<const std::string_view> drum_bus_param_names() { return kDrumBusNames; }

// "bus glue" is found at index 2 and sets values[2].
bool drum_bus_set_param(DrumBus& bus, std::string_view name, float value) {
    for (std::size_t i = 0; i < kDrumBusNames.size(); ++i) {
        if (kDrumBusNames[i] == name) {
            if (param_value_usable(value)) bus.values[i] = clamp01(value);
            return true;
        }
    }
    return false;
}

}  // namespace tovu::daw
