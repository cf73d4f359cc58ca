// Device-independent controls: named actions bound to pad buttons, pad
// axes, keys and mouse buttons, grouped in action sets on a stack where a
// blocking set hides the sets below it; and the response curves that shape
// analog values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/input_button.h"
#include "game/input_keys.h"

namespace tovu::game {

struct GamepadRecord;

struct Binding {
    enum Kind : std::uint8_t { PadButton, PadAxis, KeyboardKey, MouseKey };
    Kind kind = PadButton;
    std::uint32_t index = 0;  // button index, axis index, key code or mouse button
    float direction = 1;      // PadAxis: the sign bit picks the half of the axis
    float threshold = 0.5f;   // PadAxis: value from which the binding is down
};

struct VectorBinding {
    enum Kind : std::uint8_t { PadStick, DPad, Keys, None };
    Kind kind = None;
    std::uint8_t stick = 0;  // PadStick: 0 left, 1 right
    Key up = 0, down = 0, left = 0, right = 0;  // Keys
};

struct Action {
    std::vector<Binding> bindings;
    InputButton button;
    float value = 0;
    VectorBinding vector_binding;
    float vx = 0, vy = 0;
};

using ActionMap = std::map<std::string, Action>;

struct ActionSet {
    ActionMap actions;
    bool blocks_lower = false;
};

struct ActionSets {
    std::vector<std::string> stack;  // active set names, bottom first
    std::map<std::string, ActionSet> sets;
};

// The devices an update reads; any may be absent.
struct ActionContext {
    const GamepadRecord* pad = nullptr;
    const Keyboard* keyboard = nullptr;
    const Mouse* mouse = nullptr;
};

inline Action action_with_binding(Action a, const Binding& b) {
    a.bindings.push_back(b);
    return a;
}
void deactivate_action_set(ActionSets& s, const std::string& name);
bool action_down(const ActionMap& m, const std::string& name);
bool action_pressed(const ActionMap& m, const std::string& name);
float action_value(const ActionMap& m, const std::string& name);
std::pair<float, float> action_vector(const ActionMap& m, const std::string& name);
void action_map_update(ActionMap& m, const ActionContext& ctx, float dt);
void action_sets_update(ActionSets& s, const ActionContext& ctx, float dt);

struct Curve {
    enum Kind : std::uint8_t { Linear, Power, Smooth };
    Kind kind = Linear;
    float exponent = 1;
    float apply(float m) const;
};

struct AxisShape {
    Curve curve;
    float dead_zone = 0, outer = 1, min = -1, center = 0, max = 1;
    bool invert = false;
};

struct StickShape {
    Curve curve;
    float dead_zone = 0, outer = 1;
    bool invert_x = false, invert_y = false;
};

float axis_apply(const AxisShape& a, float x);
std::pair<float, float> stick_apply(const StickShape& s, float x, float y);

}  // namespace tovu::game
