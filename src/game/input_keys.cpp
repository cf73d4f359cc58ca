/*
 * Feeds key and mouse button states into button_update and answers queries about keys from the
 * stored records.
 */
#include "game/input_keys.h"

namespace tovu::game {

void keyboard_set_key(Keyboard& k, Key key, bool down, float dt) {
    // Creates the record the first time a key is set; the queries below use find instead, so they
    // add nothing and report false for a key never set.
    button_update(k.keys[key], down, dt);
    switch (key) {
        case 224: case 228: k.modifiers.ctrl = down; break;
        case 225: case 229: k.modifiers.shift = down; break;
        case 226: case 230: k.modifiers.alt = down; break;
        case 227: case 231: k.modifiers.meta = down; break;
        default: break;
    }
}

bool keyboard_key_down(const Keyboard& k, Key key) {
    auto it = k.keys.find(key);
    return it != k.keys.end() && it->second.down;
}

bool keyboard_key_pressed(const Keyboard& k, Key key) {
    auto it = k.keys.find(key);
    return it != k.keys.end() && it->second.pressed();
}

bool keyboard_key_released(const Keyboard& k, Key key) {
    auto it = k.keys.find(key);
    return it != k.keys.end() && it->second.released();
}

void mouse_set_button(Mouse& m, std::uint8_t button, bool down, float dt) {
    if (button < kMouseButtons) button_update(m.buttons[button], down, dt);
}

}  // namespace tovu::game
