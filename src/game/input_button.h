// The state of one digital control with its hold time and repeat pulses,
// shared by gamepads, keys, mouse buttons and actions, and the record of
// one gamepad slot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tovu::game {

struct InputButton {
    float held = 0, repeat_delay = 0, repeat_interval = 0, repeat_accum = 0;
    bool down = false, was_down = false, repeat = false;
    bool pressed() const { return down && !was_down; }
    bool released() const { return was_down && !down; }
};
void button_update(InputButton& b, bool down, float dt);
inline void button_update_analog(InputButton& b, float value, float threshold, float dt) {
    button_update(b, value >= threshold, dt);
}

constexpr std::size_t kPadButtons = 23;
constexpr std::size_t kPadAxes = 6;  // left x, left y, right x, right y, left trigger, right trigger

struct GamepadRecord {
    std::array<float, kPadAxes> axes{};
    std::array<InputButton, kPadButtons> buttons{};
    std::uint8_t layout = 3;
    std::array<bool, kPadButtons> raw{};
};

}  // namespace tovu::game
