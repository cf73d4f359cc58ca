/*
 * Checks how raw keyboard, mouse and pad state turns into named action values, and how axis and
 * stick readings are shaped. A test first writes device state, through the setters or straight
 * into the pad record, then runs one update pass, then queries actions by name. A query sees a
 * device change only after an update has run, and a press edge is over at the update after the one
 * that raised it. The shaping functions at the end keep no state between calls: they map one
 * reading to one result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/input_actions.h"
#include "game/input_state.h"

namespace tovu::game {
namespace {

constexpr float kActionStep = 1.0f / 60;

TEST(Keyboard, KeysAndModifiers) {
    Keyboard k;
    EXPECT_FALSE(keyboard_key_down(k, 9));
    EXPECT_FALSE(keyboard_key_pressed(k, 9));
    EXPECT_FALSE(keyboard_key_released(k, 9));
    keyboard_set_key(k, 4, true, kActionStep);
    EXPECT_TRUE(keyboard_key_pressed(k, 4));
    // Setting a key that is already down is a further update of the same button, so the press edge
    // ends while the key stays down.
    keyboard_set_key(k, 4, true, kActionStep);
    EXPECT_FALSE(keyboard_key_pressed(k, 4));
    EXPECT_TRUE(keyboard_key_down(k, 4));
    keyboard_set_key(k, 4, false, kActionStep);
    EXPECT_TRUE(keyboard_key_released(k, 4));

    keyboard_set_key(k, 225, true, kActionStep);  // left shift
    EXPECT_TRUE(k.modifiers.shift);
    keyboard_set_key(k, 229, false, kActionStep);  // right shift up: the flag follows it
    EXPECT_FALSE(k.modifiers.shift);
    // The modifier follows the latest shift event and is not worked out from both keys: left shift
    // still reads as down here although the flag is off.
    EXPECT_TRUE(keyboard_key_down(k, 225));
    keyboard_set_key(k, 228, true, kActionStep);
    keyboard_set_key(k, 230, true, kActionStep);
    keyboard_set_key(k, 227, true, kActionStep);
    EXPECT_TRUE(k.modifiers.ctrl && k.modifiers.alt && k.modifiers.meta);
}

TEST(Keyboard, FrameResetClearsTextAndDeltasOnly) {
    InputState st(1);
    keyboard_push_text(st.keyboard(), "hé");
    Mouse& m = st.mouse();
    m.x = 5;
    m.dx = 2;
    m.wheel_y = 1;
    mouse_set_button(m, 1, true, kActionStep);
    mouse_set_button(m, 9, true, kActionStep);  // no such button: ignored
    // Text, dx and the wheel are amounts for one frame, so they go back to empty or 0. Position
    // and held buttons are lasting state and have to survive the reset.
    st.frame_reset();
    EXPECT_TRUE(st.keyboard().text.empty());
    EXPECT_EQ(m.dx, 0.0f);
    EXPECT_EQ(m.wheel_y, 0.0f);
    EXPECT_EQ(m.x, 5.0f);
    EXPECT_TRUE(m.buttons[1].down);
}

TEST(Actions, ButtonOrKeyBindingAndAxisHalf) {
    GamepadRecord pad;
    Keyboard kb;
    ActionMap m;
    // The helper returns the extended action, so nested calls chain bindings. Either source alone
    // is enough to hold the action.
    m["jump"] = action_with_binding(action_with_binding(Action{}, {Binding::PadButton, 0}), {Binding::KeyboardKey, 32});
    // The -1 picks the negative half of axis 0: a reading of -0.6 gives down with value 0.6, while
    // +0.6 gives up with value 0.
    m["left"].bindings.push_back({Binding::PadAxis, 0, -1, 0.5f});
    // A NaN sign belongs to neither half, so this action has to stay up at 0 through the rows
    // below.
    m["nan"].bindings.push_back({Binding::PadAxis, 0, NAN, 0.5f});
    // The context holds pointers, so changes made to pad and kb inside the loop are seen without
    // building it again.
    const ActionContext ctx{&pad, &kb, nullptr};

    struct Case {
        bool pad_a, key_space;
        float axis;
        bool jump, left;
        float left_value;
    } cases[] = {
        {false, false, 0, false, false, 0},
        {true, false, -0.6f, true, true, 0.6f},
        {false, true, 0.6f, true, false, 0},
        {true, true, -1.5f, true, true, 1},
    };
    for (const Case& c : cases) {
        button_update(pad.buttons[0], c.pad_a, kActionStep);
        keyboard_set_key(kb, 32, c.key_space, kActionStep);
        pad.axes[0] = c.axis;
        action_map_update(m, ctx, kActionStep);
        EXPECT_EQ(action_down(m, "jump"), c.jump);
        // A held button or key counts as 1, and two held together still read 1, not 2, as the last
        // row shows. That row also has the axis at -1.5, which is cut to 1.
        EXPECT_EQ(action_value(m, "jump"), c.jump ? 1.0f : 0.0f);
        EXPECT_EQ(action_down(m, "left"), c.left);
        EXPECT_FLOAT_EQ(action_value(m, "left"), c.left_value);
        EXPECT_FALSE(action_down(m, "nan"));
        EXPECT_EQ(action_value(m, "nan"), 0.0f);
    }
    EXPECT_FALSE(action_down(m, "none"));
    EXPECT_FALSE(action_pressed(m, "none"));
    EXPECT_EQ(action_value(m, "none"), 0.0f);

    // Negative zero picks the negative half too.
    m["neg0"].bindings.push_back({Binding::PadAxis, 0, -0.0f, 0.5f});
    pad.axes[0] = -0.7f;
    action_map_update(m, ctx, kActionStep);
    EXPECT_TRUE(action_down(m, "neg0"));
    // The action was added after the loop's last update, so this is the first update to find it
    // down, which makes it a press.
    EXPECT_TRUE(action_pressed(m, "neg0"));
    action_map_update(m, ActionContext{}, kActionStep);  // no devices: everything up
    EXPECT_FALSE(action_down(m, "neg0"));
}

TEST(Actions, Vectors) {
    GamepadRecord pad;
    Keyboard kb;
    ActionMap m;
    m["move"].vector_binding = {VectorBinding::Keys, 0, 82, 81, 80, 79};
    m["dpad"].vector_binding = {VectorBinding::DPad};
    m["look"].vector_binding = {VectorBinding::PadStick, 1};
    keyboard_set_key(kb, 82, true, kActionStep);  // up
    keyboard_set_key(kb, 79, true, kActionStep);  // right
    button_update(pad.buttons[15], true, kActionStep);  // pad left
    button_update(pad.buttons[14], true, kActionStep);  // pad down
    pad.axes[2] = 0.25f;
    pad.axes[3] = -0.5f;
    action_map_update(m, {&pad, &kb, nullptr}, kActionStep);
    // Up and right together would have length 1.414, so the pair is scaled to length 1: 1 / 1.414
    // = 0.7071. Up is negative y.
    EXPECT_FLOAT_EQ(action_vector(m, "move").first, 0.70710677f);
    EXPECT_FLOAT_EQ(action_vector(m, "move").second, -0.70710677f);
    // The direction pad is not scaled to unit length: left and down together give the full -1 and
    // 1.
    EXPECT_EQ(action_vector(m, "dpad"), std::make_pair(-1.0f, 1.0f));
    // Stick 1 reads axes 2 and 3 and passes them on with their signs unchanged.
    EXPECT_EQ(action_vector(m, "look"), std::make_pair(0.25f, -0.5f));
    EXPECT_EQ(action_vector(m, "none"), std::make_pair(0.0f, 0.0f));
}

TEST(Actions, BlockingSetHidesTheSetsBelow) {
    InputState st(1);
    ActionSets& s = st.actions();
    s.sets["A"].actions["fire"].bindings.push_back({Binding::MouseKey, 0});
    s.sets["B"].blocks_lower = true;
    // The last entry is the top of the stack. A name without a set must neither stop the walk nor
    // hide the sets below it.
    s.stack = {"A", "missing", "B"};
    mouse_set_button(st.mouse(), 0, true, kActionStep);
    st.update(kActionStep);
    EXPECT_FALSE(action_down(s.sets["A"].actions, "fire"));
    deactivate_action_set(s, "B");
    st.update(kActionStep);
    EXPECT_TRUE(action_down(s.sets["A"].actions, "fire"));
    // The mouse button has been down since before the first update, yet the action reads as
    // pressed: it was up while blocked, so its edge comes with the first update that reaches it.
    EXPECT_TRUE(action_pressed(s.sets["A"].actions, "fire"));
}

TEST(Shaping, AxisAndStick) {
    AxisShape a;
    a.dead_zone = 0.2f;
    struct AxisCase {
        // What lies beyond the dead zone is stretched back over 0 to 1: (0.6 - 0.2) / (1 - 0.2) =
        // 0.5. An input of 2 is cut to 1.
        float in, out;
    } axes[] = {{0.1f, 0}, {0.6f, 0.5f}, {-1, -1}, {2, 1}, {-0.6f, -0.5f}};
    for (const AxisCase& c : axes) EXPECT_NEAR(axis_apply(a, c.in), c.out, 1e-6f) << c.in;
    a.invert = true;
    EXPECT_NEAR(axis_apply(a, 0.6f), -0.5f, 1e-6f);
    AxisShape flat;
    flat.min = flat.center = flat.max = 0;  // no span: always 0
    EXPECT_EQ(axis_apply(flat, 0.9f), 0.0f);
    AxisShape smooth;
    smooth.curve = {Curve::Smooth};
    EXPECT_NEAR(axis_apply(smooth, 0.5f), 0.5f, 1e-6f);
    AxisShape power;
    power.curve = {Curve::Power, 2};
    // The power works on the size and the sign is put back: 0.5 squared is 0.25, so -0.5 gives
    // -0.25. Squaring the signed value would lose the direction.
    EXPECT_NEAR(axis_apply(power, -0.5f), -0.25f, 1e-6f);

    StickShape s;
    s.dead_zone = 0.2f;
    struct StickCase {
        // The dead zone applies to the length of the pair, which keeps its direction: (0.36, 0.48)
        // has length 0.6, which becomes 0.5 and gives (0.3, 0.4). (3, 4) has length 5 and is cut
        // to 1. (0, 0) has no direction to keep and must not end in a division by zero.
        float x, y, ox, oy;
    } sticks[] = {{0.1f, 0.1f, 0, 0}, {0.6f, 0.8f, 0.6f, 0.8f}, {0.36f, 0.48f, 0.3f, 0.4f}, {0, 0, 0, 0}, {3, 4, 0.6f, 0.8f}};
    for (const StickCase& c : sticks) {
        const auto [x, y] = stick_apply(s, c.x, c.y);
        EXPECT_NEAR(x, c.ox, 1e-6f);
        EXPECT_NEAR(y, c.oy, 1e-6f);
    }
    s.invert_y = true;
    EXPECT_NEAR(stick_apply(s, 0.6f, 0.8f).second, -0.8f, 1e-6f);
}

}  // namespace
}  // namespace tovu::game
