// The seven mix-bus settings of the drum kit, which its parameter setters
// try before their own parameters.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace tovu::daw {

// In this order: "bus duck", "bus room", "bus glue", "bus smash",
// "bus tape", "bus boom", "bus air".
struct DrumBus {
    std::array<float, 7> values{};
};

std::span<const std::string_view> drum_bus_param_names();

// True when `name` is one of the seven; the value is then stored held to
// 0..1 (a value that is not finite is not stored, but the name is still
// recognised). False, with nothing changed, for any other name.
bool drum_bus_set_param(DrumBus& bus, std::string_view name, float value);

}  // namespace tovu::daw
