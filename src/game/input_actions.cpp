/*
 * Turns raw pad, keyboard and mouse state into named actions, and shapes raw axis and stick
 * readings. An update reads each action's bindings and stores button, value and vector in the
 * action; the query functions only look up those stored results, so they reflect the last update.
 * Sets are updated from the top of a stack downwards, and a set may cut off input to those below
 * it. Axis and stick shaping is separate and keeps no state.
 */
#include "game/input_actions.h"

#include <algorithm>
#include <cmath>

#include "game/input_state.h"

namespace tovu::game {

namespace {

// Spans and stick lengths at or below this count as zero, which avoids dividing by them.
constexpr float kTinySpan = 1.1920929e-7f;

struct BindingRead {
    bool down = false;
    float value = 0;
};

// A missing device or a button index out of range reads as not pressed, so an empty context
// releases everything.
BindingRead read_binding(const Binding& b, const ActionContext& ctx) {
    switch (b.kind) {
        case Binding::PadButton:
            if (ctx.pad != nullptr && b.index < kPadButtons && ctx.pad->buttons[b.index].down) return {true, 1};
            return {};
        case Binding::PadAxis: {
            if (ctx.pad == nullptr) return {};
            // Indexes 0 and 2 to 5 select their own axis; any other reads axis 1.
            const std::size_t axis = b.index == 0 || (b.index >= 2 && b.index <= 5) ? b.index : 1;
            // Only the sign of the direction counts, and -0.0 is negative. A NaN direction makes
            // the reading NaN, so the threshold test fails and the binding is not down.
            const float s = std::isnan(b.direction) ? NAN : (std::signbit(b.direction) ? -1.0f : 1.0f);
            const float v = s * ctx.pad->axes[axis];
            return {v >= b.threshold, std::clamp(v, 0.0f, 1.0f)};
        }
        case Binding::KeyboardKey:
            if (ctx.keyboard != nullptr && keyboard_key_down(*ctx.keyboard, b.index)) return {true, 1};
            return {};
        case Binding::MouseKey:
            if (ctx.mouse != nullptr && b.index < kMouseButtons && ctx.mouse->buttons[b.index].down) return {true, 1};
            return {};
    }
    return {};
}

std::pair<float, float> read_vector(const VectorBinding& v, const ActionContext& ctx) {
    switch (v.kind) {
        case VectorBinding::PadStick: {
            if (ctx.pad == nullptr) return {0, 0};
            const std::size_t s = v.stick == 0 ? 0 : 2;
            return {ctx.pad->axes[s], ctx.pad->axes[s + 1]};
        }
        case VectorBinding::DPad: {
            if (ctx.pad == nullptr) return {0, 0};
            auto on = [&](std::size_t i) { return ctx.pad->buttons[i].down ? 1.0f : 0.0f; };
            return {on(16) - on(15), on(14) - on(13)};
        }
        case VectorBinding::Keys: {
            if (ctx.keyboard == nullptr) return {0, 0};
            auto on = [&](Key k) { return keyboard_key_down(*ctx.keyboard, k) ? 1.0f : 0.0f; };
            float x = on(v.right) - on(v.left), y = on(v.down) - on(v.up);
            const float l = std::hypot(x, y);
            // Two keys together would give length 1.41, so diagonals are scaled to about 0.71
            // each. Opposite keys cancel to 0.
            if (l > 1) {
                x /= l;
                y /= l;
            }
            return {x, y};
        }
        case VectorBinding::None: break;
    }
    return {0, 0};
}

const Action* find_action(const ActionMap& m, const std::string& name) {
    auto it = m.find(name);
    return it == m.end() ? nullptr : &it->second;
}

// dz within 0..0.999 and the outer edge at least a little past it.
std::pair<float, float> shape_zone(float dead_zone, float outer) {
    const float dz = std::clamp(dead_zone, 0.0f, 0.999f);
    return {dz, std::clamp(outer, dz + 0.001f, 1.0f)};
}

}  // namespace

// Removes every entry with this name, not just the topmost.
void deactivate_action_set(ActionSets& s, const std::string& name) { std::erase(s.stack, name); }

bool action_down(const ActionMap& m, const std::string& name) {
    const Action* a = find_action(m, name);
    return a != nullptr && a->button.down;
}

bool action_pressed(const ActionMap& m, const std::string& name) {
    const Action* a = find_action(m, name);
    return a != nullptr && a->button.pressed();
}

float action_value(const ActionMap& m, const std::string& name) {
    const Action* a = find_action(m, name);
    return a == nullptr ? 0 : a->value;
}

std::pair<float, float> action_vector(const ActionMap& m, const std::string& name) {
    const Action* a = find_action(m, name);
    return a == nullptr ? std::pair<float, float>{0, 0} : std::pair<float, float>{a->vx, a->vy};
}

// Bindings combine: the action is down if any binding is, and its value is the largest reading,
// never below 0. The button is updated even with no bindings, so its state keeps up with dt.
void action_map_update(ActionMap& m, const ActionContext& ctx, float dt) {
    for (auto& [name, a] : m) {
        bool down = false;
        float value = 0;
        for (const Binding& b : a.bindings) {
            const BindingRead r = read_binding(b, ctx);
            down = down || r.down;
            if (r.value > value) value = r.value;  // NaN never wins
        }
        button_update(a.button, down, dt);
        a.value = value;
        std::tie(a.vx, a.vy) = read_vector(a.vector_binding, ctx);
    }
}

void action_sets_update(ActionSets& s, const ActionContext& ctx, float dt) {
    const std::vector<std::string> stack = s.stack;
    bool blocked = false;
    // The last stack entry is the top. Sets under a blocking one are still updated, but with an
    // empty context, so a held button is released instead of staying down. Names without a set are
    // skipped and block nothing.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        auto set = s.sets.find(*it);
        if (set == s.sets.end()) continue;
        if (blocked) {
            action_map_update(set->second.actions, ActionContext{}, dt);
        } else {
            action_map_update(set->second.actions, ctx, dt);
            blocked = set->second.blocks_lower;
        }
    }
}

float Curve::apply(float m) const {
    switch (kind) {
        case Linear: return m;
        case Power: return std::pow(m, exponent);
        // Keeps 0 and 1 fixed and flattens both ends: 0.25 becomes 0.15625.
        case Smooth: return (3 - 2 * m) * m * m;
    }
    return m;
}

float axis_apply(const AxisShape& a, float x) {
    const float span = x >= a.center ? a.max - a.center : a.center - a.min;
    const float t = span > kTinySpan ? (x - a.center) / span : 0;
    const auto [dz, hi] = shape_zone(a.dead_zone, a.outer);
    const float f = std::clamp(t, -1.0f, 1.0f);
    const float mag = std::fabs(f);
    const float m = mag <= dz ? 0 : std::min((mag - dz) / (hi - dz), 1.0f);
    float r = a.curve.apply(std::clamp(m, 0.0f, 1.0f));
    if (f < 0) r = -r;
    return a.invert ? -r : r;
}

std::pair<float, float> stick_apply(const StickShape& s, float x, float y) {
    if (s.invert_x) x = -x;
    if (s.invert_y) y = -y;
    const float l = std::hypot(x, y);
    if (l <= kTinySpan) return {0, 0};
    const auto [dz, hi] = shape_zone(s.dead_zone, s.outer);
    if (l <= dz) return {0, 0};
    const float m = s.curve.apply(std::clamp((l - dz) / (hi - dz), 0.0f, 1.0f));
    return {x * m / l, y * m / l};
}

}  // namespace tovu::game
