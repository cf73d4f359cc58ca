// Keyboard and mouse records of the input library: one Button per key ever
// set, the modifier flags the modifier keys drive, the text and pointer
// movement of the current frame.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "game/input_button.h"

namespace tovu::game {

using Key = std::uint32_t;

struct Modifiers {
    bool ctrl = false, shift = false, alt = false, meta = false;
};

struct Keyboard {
    std::string text;
    std::map<Key, InputButton> keys;
    Modifiers modifiers;
};

// Keys 224-231 (left then right control, shift, alt, GUI) drive the
// modifier flags; left and right share one flag, which follows the key set last.
void keyboard_set_key(Keyboard& k, Key key, bool down, float dt);
bool keyboard_key_down(const Keyboard& k, Key key);
bool keyboard_key_pressed(const Keyboard& k, Key key);
bool keyboard_key_released(const Keyboard& k, Key key);
inline void keyboard_push_text(Keyboard& k, const std::string& s) { k.text += s; }

constexpr std::size_t kMouseButtons = 5;

struct Mouse {
    float x = 0, y = 0, dx = 0, dy = 0, wheel_x = 0, wheel_y = 0;
    std::array<InputButton, kMouseButtons> buttons{};
    bool captured = false;
};

// Out-of-range buttons are ignored.
void mouse_set_button(Mouse& m, std::uint8_t button, bool down, float dt);

}  // namespace tovu::game
