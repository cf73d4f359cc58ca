// On-screen controls: virtual sticks, round buttons and direction pads that
// touches drive, feeding a virtual gamepad of their own, with the colour
// themes they are drawn in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/input_actions.h"
#include "game/input_button.h"
#include "game/input_gesture.h"

namespace tovu::game {

struct ControlColor {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const ControlColor&) const = default;
};

struct ControlTheme {
    std::string name;
    ControlColor colors[6];
    float active_opacity = 0, idle_opacity = 0;
    float style[3] = {0, 0, 0};
    std::uint8_t shape = 0;
};

ControlTheme theme_tovu();
ControlTheme theme_neon();
ControlTheme theme_high_contrast();
ControlTheme theme_minimal();
float theme_opacity(const ControlTheme& t, float activity);
ControlColor color_lerp(ControlColor a, ControlColor b, float t);
ControlColor color_with_alpha(ControlColor c, float t);

struct ControlRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive
    bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

enum class StickMode : std::uint8_t { Fixed, Floating };

struct VirtualStick {
    bool engaged = false;
    std::uint64_t touch_id = 0;
    float center_x = 0, center_y = 0, knob_x = 0, knob_y = 0, out_x = 0, out_y = 0;
    float visibility = 0;
    bool engaged_last = false;
    float home_x = 0, home_y = 0;
    ControlRect zone;
    StickShape response;
    float radius = 0, knob_radius = 0;
    bool right = false;
    StickMode mode = StickMode::Fixed;
};

struct VirtualButton {
    std::string label;
    float x = 0, y = 0;
    InputButton state;
    float radius = 0, press = 0;
    std::uint8_t target_button = 0;
};

struct VirtualDpad {
    float x = 0, y = 0, reach = 0, dead_radius = 0;
    InputButton up, down, left, right;
};

struct OnScreenControls {
    std::vector<VirtualStick> sticks;
    std::vector<VirtualButton> buttons;
    std::vector<VirtualDpad> dpads;
    ControlTheme theme = theme_tovu();
    GamepadRecord pad;
    bool shown = false, enabled = true;
    std::uint8_t layout = 3;
};

// Two sticks (floating left, fixed right) and the four face buttons for a
// screen of w x h.
OnScreenControls on_screen_controls_default_layout(float w, float h);
void on_screen_controls_update(OnScreenControls& c, const TouchList& touches, float dt);
void virtual_stick_update(VirtualStick& s, const TouchList& touches, float dt);

}  // namespace tovu::game
