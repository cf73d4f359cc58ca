/*
 * Checks button timing, player slots, touch events, and the runtime that joins them to a gamepad
 * library. A button gets its edges, hold time and repeats from one update per frame. Events change
 * the input state at once, and the frame reset later clears what belongs to a single frame. The
 * runtime tests drive a headless library and look at its pads only through polls, so a change made
 * to a pad shows up at the next one.
 */
#include <gtest/gtest.h>

#include "game/input_state.h"
#include "platform/headless_gamepad.h"

namespace tovu::game {
namespace {

using platform::PadAxis;
using platform::PadButton;

TEST(InputButton, PressHoldRepeatAndRelease) {
    InputButton b;
    b.repeat_delay = 0.5f;
    b.repeat_interval = 0.2f;
    button_update(b, true, 0.1f);
    EXPECT_TRUE(b.pressed());
    EXPECT_TRUE(b.repeat);  // a press pulses when repeats are on
    // The update that sees the press does not add its own time. The hold starts from 0 and grows
    // with the next update.
    EXPECT_EQ(b.held, 0.0f);
    int repeats = 0;
    for (int i = 0; i < 10; ++i) {  // one second held in steps of 0.1
        button_update(b, true, 0.1f);
        repeats += b.repeat ? 1 : 0;
        EXPECT_FALSE(b.pressed());
    }
    EXPECT_NEAR(b.held, 1.0f, 1e-5f);
    // Repeats fall due at 0.5, 0.7 and 0.9 s. Steps of 0.1 are not exact in floating point, so the
    // last one may slip past the loop and both 2 and 3 are accepted.
    EXPECT_GE(repeats, 2);
    EXPECT_LE(repeats, 3);
    button_update(b, false, 0.1f);
    EXPECT_TRUE(b.released());
    EXPECT_EQ(b.held, 0.0f);
    // The repeat time is cleared too, so time left over from this press cannot bring on an early
    // repeat in the next.
    EXPECT_EQ(b.repeat_accum, 0.0f);

    InputButton every;
    every.repeat_delay = 0.1f;
    button_update(every, true, 0.1f);
    button_update(every, true, 0.1f);
    EXPECT_TRUE(every.repeat);  // no interval: a repeat on every update
}

TEST(DeviceRegistry, SlotsAreLowestFreeFirstAndFreedAtDisconnect) {
    DeviceRegistry r;
    const std::uint32_t a = r.register_device({});
    const std::uint32_t b = r.register_device({});
    EXPECT_EQ(r.assign_player_slot(a), 0);
    EXPECT_EQ(r.assign_player_slot(b), 1);
    r.mark_device_disconnected(a);
    const std::uint32_t c = r.register_device({});
    // Slot 0 came free when the first device left, and the new one takes it. The second device
    // keeps slot 1 and is not moved down.
    EXPECT_EQ(r.assign_player_slot(c), 0);
    EXPECT_EQ(r.connected_count(), 2u);
    EXPECT_EQ(r.find_connected_pad(0)->id, c);
    // An id that was not registered gives an empty result, not a slot number.
    EXPECT_FALSE(r.assign_player_slot(99).has_value());
    r.prune_disconnected_devices();
    // A disconnected device stays in the list until it is pruned: three were registered and one
    // has left.
    EXPECT_EQ(r.devices().size(), 2u);
}

TEST(InputState, TouchesBeginMoveEndAndLeaveAtTheNextFrame) {
    InputState s(4);
    InputEvent e;
    e.kind = InputEvent::TouchEvent;
    e.touch.id = 7;
    e.touch.x = 10;
    e.touch.y = 20;
    s.apply_event(e);
    // The event is reused, so fields not set again, such as the id and y, keep their values.
    e.touch.phase = TouchPhase::Moved;
    e.touch.x = 15;
    s.apply_event(e);
    ASSERT_EQ(s.touches().size(), 1u);
    EXPECT_EQ(s.touches()[0].phase, TouchPhase::Began);  // a move in the same frame keeps Began
    EXPECT_EQ(s.touches()[0].start_x, 10.0f);
    EXPECT_EQ(s.touches()[0].x, 15.0f);
    s.frame_reset();
    EXPECT_EQ(s.touches()[0].phase, TouchPhase::Stationary);
    e.touch.phase = TouchPhase::Ended;
    s.apply_event(e);
    // An ended touch stays in the list for the rest of its frame so that readers can see the lift.
    // The next reset removes it.
    EXPECT_EQ(s.touches()[0].phase, TouchPhase::Ended);
    EXPECT_EQ(s.frame_events().size(), 1u);
    s.frame_reset();
    EXPECT_TRUE(s.touches().empty());
    EXPECT_TRUE(s.frame_events().empty());
}

// One pad_poll: reset, events, a 1/60 s update.
void poll(gfx::PadRuntime& rt) {
    // The reset has to come before the events, or it would clear what they just brought in. The
    // timers run last so that they work on the new button state.
    rt.frame_reset();
    rt.pump_events();
    rt.update_timers(1.0f / 60.0f);
}

TEST(InputRuntime, PadsGetSlotsPressesLastOnePollAndSticksPointUp) {
    auto lib = std::make_unique<platform::HeadlessGamepads>();
    // Ownership moves into the runtime below. This reference is how the test still reaches the
    // library, and it is valid only while rt lives.
    platform::HeadlessGamepads& pads = *lib;
    std::unique_ptr<gfx::PadRuntime> rt = input_runtime_open(std::move(lib));
    ASSERT_TRUE(rt);
    poll(*rt);
    EXPECT_EQ(rt->pad_count(), 0u);
    pads.add_pad(11, "first");
    pads.add_pad(12, "second");
    pads.set_button(12, PadButton::South, true);
    pads.set_axis(12, PadAxis::LeftY, 0.5f);
    pads.set_axis(12, PadAxis::LeftX, 0.25f);
    pads.set_axis(12, PadAxis::LeftTrigger, 0.75f);
    pads.set_button(12, PadButton::LeftTrigger, true);
    poll(*rt);
    EXPECT_EQ(rt->pad_count(), 2u);
    EXPECT_TRUE(rt->connected_pad(0));
    EXPECT_TRUE(rt->connected_pad(1));
    EXPECT_FALSE(rt->connected_pad(2));
    EXPECT_TRUE(rt->held(1, 0));
    EXPECT_FALSE(rt->held_before(1, 0));  // pressed in this poll
    EXPECT_TRUE(rt->held(1, 6));
    // The library's y axis points down and the runtime's points up, so 0.5 comes back as -0.5. The
    // x axis and the trigger keep their sign.
    EXPECT_FLOAT_EQ(rt->axis(1, 1), -0.5f);
    EXPECT_FLOAT_EQ(rt->axis(1, 0), 0.25f);
    EXPECT_FLOAT_EQ(rt->axis(1, 4), 0.75f);
    // Input from the second pad must not show up in the first pad's slot.
    EXPECT_FALSE(rt->held(0, 0));
    poll(*rt);
    EXPECT_TRUE(rt->held(1, 0));
    EXPECT_TRUE(rt->held_before(1, 0));  // no longer a press
    pads.set_button(12, PadButton::South, false);
    poll(*rt);
    EXPECT_FALSE(rt->held(1, 0));
}

TEST(InputRuntime, NoLibraryOrAFailingOneGivesNoRuntime) {
    EXPECT_FALSE(input_runtime_open(nullptr));
    auto lib = std::make_unique<platform::HeadlessGamepads>();
    // Makes the library's start-up fail. The caller then gets an empty pointer, the same as for a
    // null library.
    lib->fail_create(true);
    EXPECT_FALSE(input_runtime_open(std::move(lib)));
}

}  // namespace
}  // namespace tovu::game
