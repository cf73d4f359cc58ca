/*
 * Checks touch controls drawn on the screen, their themes, haptic effects, and the motion filter
 * with its pose maths. The control tests fill a touch list, run one update, and read both the
 * control's own state and the pad record that the update writes. Haptic effects are sampled at a
 * given time first, then played through a player that keeps its own clock. The motion tests feed
 * gyro and accelerometer samples with a time step and compare orientation, gravity and linear
 * acceleration, and the last one sends a sample in as an input event.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/input_controls.h"
#include "game/input_haptics.h"
#include "game/input_motion.h"
#include "game/input_state.h"

namespace tovu::game {
namespace {

constexpr float kControlStep = 1.0f / 60;

TEST(OnScreenControls, DefaultLayoutOn720p) {
    const OnScreenControls c = on_screen_controls_default_layout(1280, 720);
    ASSERT_EQ(c.sticks.size(), 2u);
    // Measured against the height of 720, the radius is 0.13 x 720 = 93.6, and the home point lies
    // 0.31 x 720 = 223.2 from both the left and the bottom edge.
    EXPECT_FLOAT_EQ(c.sticks[0].home_x, 223.2f);
    EXPECT_FLOAT_EQ(c.sticks[0].home_y, 496.8f);
    EXPECT_FLOAT_EQ(c.sticks[0].radius, 93.6f);
    EXPECT_EQ(c.sticks[0].mode, StickMode::Floating);
    EXPECT_EQ(c.sticks[1].mode, StickMode::Fixed);
    EXPECT_TRUE(c.sticks[1].right);
    ASSERT_EQ(c.buttons.size(), 4u);
    EXPECT_EQ(c.buttons[1].label, "B");
    // Counted from the right edge: 1280 - 0.18 x 720 = 1150.4. The y is 0.45 x 720 = 324.
    EXPECT_FLOAT_EQ(c.buttons[1].x, 1150.4f);
    EXPECT_FLOAT_EQ(c.buttons[1].y, 324.0f);
    EXPECT_EQ(c.theme.name, "Tovu");
}

TEST(OnScreenControls, DisabledChangesNothing) {
    OnScreenControls c = on_screen_controls_default_layout(1280, 720);
    c.enabled = false;
    TouchList t;
    // This point lies on button 1 of the default layout, so the touch would press it if the
    // controls were enabled.
    touch_begin(t, 1, 1150, 324, 1);
    on_screen_controls_update(c, t, kControlStep);
    EXPECT_FALSE(c.shown);
    EXPECT_FALSE(c.buttons[1].state.down);
}

TEST(OnScreenControls, FloatingAndFixedSticks) {
    OnScreenControls c = on_screen_controls_default_layout(1280, 720);
    VirtualStick& left = c.sticks[0];
    VirtualStick& right = c.sticks[1];
    TouchList t;
    // Starts outside the left zone and slides in: never takes the stick.
    touch_begin(t, 9, 700, 100, 1);
    // The touch ends up within a pixel of the left stick's home, so only its starting point can be
    // what keeps it from taking the stick.
    touch_move(t, 9, 223, 496, 1);
    on_screen_controls_update(c, t, kControlStep);
    EXPECT_FALSE(left.engaged);
    // Empties the list so that touch 9 plays no part in the steps that follow.
    t.clear();

    touch_begin(t, 1, 200, 480, 1);
    touch_begin(t, 2, right.home_x + 10, right.home_y, 1);
    on_screen_controls_update(c, t, kControlStep);
    EXPECT_TRUE(left.engaged);
    EXPECT_EQ(left.center_x, 200.0f);  // floating: centred where the touch began
    // Pull both twice their radius away: knobs on the rim, outputs full.
    touch_move(t, 1, 200 + 2 * left.radius, 480, 1);
    touch_move(t, 2, right.home_x, right.home_y - 2 * right.radius, 1);
    on_screen_controls_update(c, t, kControlStep);
    EXPECT_NEAR(left.knob_x, 200 + left.radius, 1e-3f);
    EXPECT_NEAR(left.out_x, 1.0f, 1e-6f);
    EXPECT_NEAR(c.pad.axes[0], 1.0f, 1e-6f);
    // The right stick was pulled towards the top of the screen, where y gets smaller, so its
    // vertical axis reads -1.
    EXPECT_NEAR(c.pad.axes[3], -1.0f, 1e-6f);
    EXPECT_GT(left.visibility, 0.0f);

    touch_end(t, 1);
    touch_end(t, 2);
    // Ended touches stay in the list until the next touches_begin_frame, which is not called here,
    // so their phase alone has to free the sticks.
    on_screen_controls_update(c, t, kControlStep);
    EXPECT_FALSE(left.engaged);
    EXPECT_EQ(left.center_x, 200.0f);  // a floating stick keeps where it was
    EXPECT_NEAR(left.knob_x, 200 + left.radius, 1e-3f);
    EXPECT_EQ(right.knob_y, right.home_y);  // a fixed stick goes home
    // The left knob is still drawn on its rim, but the output has to drop to 0 at once, or the pad
    // would go on steering after the lift.
    EXPECT_EQ(c.pad.axes[0], 0.0f);
}

TEST(OnScreenControls, ButtonHeldByEitherOfTwoTouches) {
    OnScreenControls c = on_screen_controls_default_layout(1280, 720);
    const VirtualButton& b = c.buttons[1];
    TouchList t;
    touch_begin(t, 1, b.x, b.y, 1);
    touch_begin(t, 2, b.x + 5, b.y, 1);
    on_screen_controls_update(c, t, kControlStep);
    EXPECT_TRUE(c.buttons[1].state.pressed());
    EXPECT_TRUE(c.pad.buttons[1].down);
    EXPECT_GT(c.buttons[1].press, 0.0f);
    touch_end(t, 1);
    on_screen_controls_update(c, t, kControlStep);
    // One finger has lifted and the other still holds, so the button stays down without a new
    // edge. The release comes with the last finger.
    EXPECT_TRUE(c.buttons[1].state.down);
    touch_end(t, 2);
    on_screen_controls_update(c, t, kControlStep);
    EXPECT_TRUE(c.buttons[1].state.released());
    EXPECT_FALSE(c.pad.raw[1]);
}

TEST(OnScreenControls, TriggerButtonsDriveTheTriggerAxes) {
    OnScreenControls c;
    VirtualButton lt;
    lt.x = lt.y = 50;
    lt.radius = 10;
    lt.target_button = 6;
    c.buttons.push_back(lt);
    TouchList t;
    touch_begin(t, 1, 50, 50, 1);
    on_screen_controls_update(c, t, kControlStep);
    // Button 6 is the left trigger. A press on the screen is either on or off, so the matching
    // axis 4 goes straight to a full pull.
    EXPECT_EQ(c.pad.axes[4], 1.0f);
}

TEST(OnScreenControls, DirectionPad) {
    struct Case {
        float dx, dy;
        bool up, down, left, right;
    } cases[] = {
        {30, 30, false, true, false, true},   // 45 degrees: two directions
        {0, -30, true, false, false, false},
        {-30, 2, false, false, true, false},  // 2 is within 0.4 x the dead radius
        {5, 5, false, false, false, false},   // inside the dead radius
        {200, 0, false, false, false, false}, // out of reach
    };
    for (const Case& k : cases) {
        // Built anew for each row, so no direction held in one case can carry over into the next.
        OnScreenControls c;
        VirtualDpad d;
        d.x = d.y = 100;
        d.reach = 60;
        // The dead radius is a circle round the centre: (5, 5) lies 7.07 away and gives nothing.
        // Outside it a direction counts only when its own offset is beyond 0.4 x 10 = 4, so the 2
        // in (-30, 2) is dropped while both parts of (30, 30) count. At 42.4 from the centre that
        // last one is still within the reach of 60.
        d.dead_radius = 10;
        c.dpads.push_back(d);
        TouchList t;
        touch_begin(t, 1, 100 + k.dx, 100 + k.dy, 1);
        on_screen_controls_update(c, t, kControlStep);
        const VirtualDpad& r = c.dpads[0];
        EXPECT_EQ(r.up.down, k.up) << k.dx << "," << k.dy;
        EXPECT_EQ(r.down.down, k.down) << k.dx << "," << k.dy;
        EXPECT_EQ(r.left.down, k.left) << k.dx << "," << k.dy;
        EXPECT_EQ(r.right.down, k.right) << k.dx << "," << k.dy;
        // Pad buttons 13 and 16 are up and right. The update fills the raw flags as well as the
        // timed buttons, so both are looked at.
        EXPECT_EQ(c.pad.buttons[16].down, k.right);
        EXPECT_EQ(c.pad.raw[13], k.up);
    }
}

TEST(OnScreenControls, ThemesAndColours) {
    EXPECT_EQ(theme_neon().shape, 3);
    EXPECT_EQ(theme_high_contrast().colors[1], (ControlColor{255, 255, 0, 255}));
    EXPECT_EQ(theme_minimal().name, "Minimal");
    EXPECT_FLOAT_EQ(theme_opacity(theme_tovu(), 0.5f), 0.7f);
    // An amount above 1 is cut to 1, which gives the theme's full opacity of 0.95.
    EXPECT_FLOAT_EQ(theme_opacity(theme_tovu(), 7), 0.95f);
    // Channels are cut to whole numbers, not rounded: half of 255 is 127.5 and gives 127.
    EXPECT_EQ(color_lerp({0, 0, 0, 0}, {255, 100, 10, 255}, 0.5f), (ControlColor{127, 50, 5, 127}));
    EXPECT_EQ(color_lerp({0, 0, 0, 0}, {255, 100, 10, 255}, 3), (ControlColor{255, 100, 10, 255}));
    // The factor scales the alpha that is already there, 200 x 0.5 = 100, and leaves the colour
    // channels alone.
    EXPECT_EQ(color_with_alpha({1, 2, 3, 200}, 0.5f), (ControlColor{1, 2, 3, 100}));
}

TEST(Haptics, EffectsAndPlayer) {
    struct Case {
        HapticEffect e;
        // A looping effect wraps its time by its length. With the heartbeat's 0.9 s, 1.0 becomes
        // 0.1, while 0.94 and -0.86 both become 0.04 and so must give the same strengths. An
        // effect that does not loop still plays at exactly its end, 1.0, and is silent just after
        // it. An effect without steps gives 0 and must not read a step.
        float t, low, high;
    } cases[] = {
        {haptic_tick(1), 0.02f, 0, 0.5f},
        {haptic_tick(1), 0.05f, 0, 0},
        {haptic_heartbeat(true), 1.0f, 0.12f, 0.04f},
        {haptic_heartbeat(true), 0.94f, 0.45f, 0.15f},
        {haptic_heartbeat(true), -0.86f, 0.45f, 0.15f},  // a negative time wraps too
        {haptic_rumble(0.5f, 1), 1.0f, 0.5f, 0.5f},
        {haptic_rumble(0.5f, 1), 1.002f, 0, 0},
        {HapticEffect{}, 0.3f, 0, 0},
    };
    for (const Case& c : cases) {
        const auto [low, high] = haptic_sample(c.e, c.t);
        EXPECT_NEAR(low, c.low, 1e-4f) << c.t;
        EXPECT_NEAR(high, c.high, 1e-4f) << c.t;
    }
    EXPECT_FLOAT_EQ(haptic_duration(haptic_heartbeat(false)), 0.9f);

    HapticPlayer p;
    EXPECT_EQ(haptic_update(p, 0.1f), std::make_pair(0.0f, 0.0f));
    // One step of 0.5 s with low 0.3 and high 0.7, not looping. Three updates bring the clock to
    // 0.25, 0.5 and 0.75: the second lands on the end and still plays, the third passes it and
    // stops the player.
    haptic_play(p, HapticEffect{{{0.5f, 0.3f, 0.7f}}, false});
    EXPECT_EQ(haptic_update(p, 0.25f), std::make_pair(0.3f, 0.7f));
    EXPECT_EQ(haptic_update(p, 0.25f), std::make_pair(0.3f, 0.7f));
    EXPECT_EQ(haptic_update(p, 0.25f), std::make_pair(0.0f, 0.0f));
    EXPECT_FALSE(p.playing);

    haptic_play(p, haptic_heartbeat(false));
    int frames = 0;
    // The frame limit keeps the test from hanging if the player does not stop.
    while (p.playing && frames < 1000) {
        haptic_update(p, kControlStep);
        ++frames;
    }
    // 54 frames of 1/60 s make 0.9 s, which is not yet past the end, so it takes one more.
    EXPECT_EQ(frames, 55);  // stops in the frame its clock passes 0.9 s
    haptic_play(p, haptic_heartbeat(true));
    // 200 frames are 3.33 s, more than three rounds of the 0.9 s loop.
    for (int i = 0; i < 200; ++i) haptic_update(p, kControlStep);
    EXPECT_TRUE(p.playing);
}

// Compares each component on its own. A NaN in either vector makes a comparison false, so it fails
// the check.
bool near3(MotionVec a, MotionVec b, float eps = 1e-4f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

TEST(Motion, GyroTurnsHalfATurnAboutZ) {
    MotionFilter f;
    // Pi radians per second over 60 steps of 1/60 s add up to half a turn, whose quaternion has z
    // = sin(pi / 2) = 1 and w = cos(pi / 2) = 0. The check takes the size of z because a
    // quaternion and its negative are the same rotation.
    for (int i = 0; i < 60; ++i) motion_filter_update(f, {{0, 0, std::numbers::pi_v<float>}, {}, 1.0f / 60});
    EXPECT_NEAR(std::fabs(f.orientation.z), 1.0f, 1e-4f);
    EXPECT_NEAR(f.orientation.w, 0.0f, 1e-3f);
    EXPECT_TRUE(near3(f.gravity, {0, 1, 0}));  // no acceleration: untouched
}

TEST(Motion, AccelerometerSteps) {
    MotionFilter still;
    // At rest the sensor reads 9.81 along up. All of that is gravity, so no linear acceleration is
    // left and the orientation needs no correction.
    motion_filter_update(still, {{}, {0, 9.81f, 0}, 1.0f / 60});
    EXPECT_TRUE(near3(still.linear_accel, {0, 0, 0}));
    EXPECT_NEAR(still.orientation.w, 1.0f, 1e-6f);

    MotionFilter zero_dt;
    // With no time passed nothing is integrated, but the rates and the linear acceleration are
    // still stored. The reading of 3 is at right angles to gravity and comes out whole.
    motion_filter_update(zero_dt, {{1, 2, 3}, {3, 0, 0}, 0});
    EXPECT_TRUE(near3(zero_dt.angular_velocity, {1, 2, 3}));
    EXPECT_TRUE(near3(zero_dt.gravity, {0, 1, 0}));  // k is 0: only renormalised
    EXPECT_TRUE(near3(zero_dt.linear_accel, {3, 0, 0}));
    EXPECT_EQ(zero_dt.orientation.w, 1.0f);

    MotionFilter tiny;
    motion_filter_update(tiny, {{}, {0.0005f, 0, 0}, 1.0f / 60});
    EXPECT_TRUE(near3(tiny.gravity, {0, 1, 0}));
    // 0.0005 is more than the tolerance of near3, so this passes only if so small a reading is
    // treated as none at all.
    EXPECT_TRUE(near3(tiny.linear_accel, {0, 0, 0}));

    // A device tipped on its side leans towards the measured up.
    MotionFilter side;
    // The filter moves towards the measured direction a little at a time, so it gets ten seconds
    // of samples to settle.
    for (int i = 0; i < 600; ++i) motion_filter_update(side, {{}, {9.81f, 0, 0}, 1.0f / 60});
    EXPECT_TRUE(near3(side.gravity, {1, 0, 0}, 1e-3f));
    // Gravity is kept in the device's own frame. Turned by the orientation it has to point up in
    // the world, which ties the two results together.
    EXPECT_TRUE(near3(quat_rotate(side.orientation, side.gravity), {0, 1, 0}, 1e-2f));

    MotionFilter upside;  // up measured straight down: the half-turn case
    // Opposite directions have a cross product of zero, so a rotation axis taken from it could not
    // be normalised and would bring in NaN.
    for (int i = 0; i < 100; ++i) motion_filter_update(upside, {{}, {0, -9.81f, 0}, 1.0f / 60});
    EXPECT_TRUE(std::isfinite(upside.orientation.w));
}

TEST(Motion, PosesAndControllers) {
    Pose p;
    EXPECT_TRUE(near3(pose_forward(p), {0, 0, -1}));
    EXPECT_TRUE(near3(pose_up(p), {0, 1, 0}));
    // A quaternion holds the sine and cosine of half the angle. For a quarter turn that is 45
    // degrees, where both are the square root of 0.5.
    const float s = std::sqrt(0.5f);
    p.orientation = {0, s, 0, s};  // a quarter turn about y
    p.position = {1, 2, 3};
    EXPECT_TRUE(near3(pose_right(p), {0, 0, -1}));
    // The point is turned first and moved after: (1, 0, 0) becomes (0, 0, -1), and adding (1, 2,
    // 3) gives (1, 2, 2).
    EXPECT_TRUE(near3(pose_transform_point(p, {1, 0, 0}), {1, 2, 2}));

    Xr xr;
    EXPECT_EQ(xr.controllers[1].hand, Hand::Right);
    EXPECT_FLOAT_EQ(xr.headset.ipd, 0.063f);
    EXPECT_FLOAT_EQ(xr.controllers[0].hand_skeleton.radii[25], 0.01f);
    xr.controllers[0].pose = p;
    const Ray3 r = controller_aim_ray(xr.controllers[0]);
    EXPECT_TRUE(near3(r.origin, {1, 2, 3}));
    EXPECT_TRUE(near3(r.direction, {-1, 0, 0}));
    controller_set_button(xr.controllers[0], 2, true, kControlStep);
    controller_set_button(xr.controllers[0], 6, true, kControlStep);  // no such button
    EXPECT_TRUE(xr.controllers[0].buttons[2].pressed());
}

TEST(Motion, MotionEventsFeedTheStateFilter) {
    InputState st(1);
    InputEvent e;
    e.kind = InputEvent::MotionEvent;
    // One radian per second for 0.5 s turns by 0.5, and the quaternion takes half of that, hence
    // sin(0.25). The filter runs inside apply_event, so no update call is needed before the
    // checks.
    e.motion = {{0, 0, 1}, {}, 0.5f};
    st.apply_event(e);
    EXPECT_TRUE(near3(st.motion().angular_velocity, {0, 0, 1}));
    EXPECT_NEAR(st.motion().orientation.z, std::sin(0.25f), 1e-5f);
    EXPECT_EQ(st.frame_events().size(), 1u);
}

}  // namespace
}  // namespace tovu::game
