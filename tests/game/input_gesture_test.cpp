/*
 * Checks the list of touches and the recogniser that turns it into taps, long presses, swipes,
 * pinches and rotations. The list keeps a phase and the start, previous and current position of a
 * touch, and the recogniser is run over it once per frame. The Screen helper owns both and keeps
 * the order of a frame: reset, changes, recognition. Most gestures of one finger are judged when
 * it lifts, a long press while it is still held, and two-finger gestures from one frame to the
 * next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/input_gesture.h"

namespace tovu::game {
namespace {

constexpr float kGestureStep = 1.0f / 60;

// One frame as the runtime runs it: the frame reset, the touch changes of
// the frame, then the recogniser.
struct Screen {
    TouchList touches;
    GestureRecognizer g;
    template <class F>
    const std::vector<Gesture>& frame(F&& change) {
        // The reset has to come before the changes: it drops ended touches and turns the other
        // phases into Stationary. Run after them, it would wipe the phases the recogniser is about
        // to read.
        touches_begin_frame(touches);
        change(touches);
        gesture_update(g, touches, kGestureStep);
        // This is the recogniser's own list, not a copy. The next frame rewrites it, so a caller
        // has to read the result before running another one.
        return g.gestures;
    }
    const std::vector<Gesture>& frame() {
        return frame([](TouchList&) {});
    }
    // Holds for `frames` updates after the one that saw the press.
    void hold(int frames) {
        for (int i = 0; i < frames; ++i) frame();
    }
};

TEST(TouchList, OperationsFollowTheFirstTouchWithTheId) {
    TouchList l;
    touch_begin(l, 7, 1, 2, 0.5f);
    touch_move(l, 7, 5, 6, 0.9f);
    ASSERT_NE(find_touch(l, 7), nullptr);
    EXPECT_EQ(find_touch(l, 7)->phase, TouchPhase::Began);  // a move keeps Began
    EXPECT_EQ(find_touch(l, 7)->start_x, 1.0f);
    touch_begin(l, 8, 10, 10, 0);
    touch_begin(l, 7, 3, 3, 0);  // same id again: the old touch is replaced
    // The new touch goes to the back of the list and does not take the old one's place, so id 8 is
    // now first.
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1].id, 7u);
    touches_begin_frame(l);
    touch_move(l, 7, 4, 3, 0);
    EXPECT_EQ(find_touch(l, 7)->phase, TouchPhase::Moved);
    EXPECT_EQ(find_touch(l, 7)->prev_x, 3.0f);
    EXPECT_EQ(nearest_touch(l, 4, 3, 1)->id, 7u);
    EXPECT_EQ(nearest_touch(l, 50, 50, 5), nullptr);
    touch_cancel(l, 8);
    // A cancelled touch stays in the list until the next frame begins, but it no longer counts as
    // active.
    EXPECT_EQ(active_touch_count(l), 1u);
    touch_end(l, 99);  // unknown ids change nothing
    touches_begin_frame(l);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].phase, TouchPhase::Stationary);
}

TEST(TouchList, NearestPrefersTheEarlierOnATie) {
    TouchList l;
    touch_begin(l, 1, -2, 0, 0);
    touch_begin(l, 2, 2, 0, 0);
    // Both touches are 2 away, so a later one has to be strictly nearer to win.
    EXPECT_EQ(nearest_touch(l, 0, 0, 5)->id, 1u);
}

TEST(Gestures, TouchBeganAndEndedBetweenUpdatesIsNeverSeen) {
    Screen s;
    // By the time the recogniser runs, the touch has already ended. Tracking starts only from a
    // touch that is still down, so there is nothing to judge as a tap.
    const auto& g = s.frame([](TouchList& l) {
        touch_begin(l, 1, 0, 0, 0);
        touch_end(l, 1);
    });
    EXPECT_TRUE(g.empty());
    EXPECT_TRUE(s.g.tracks.empty());
}

struct PressCase {
    const char* name;
    int frames_held;  // updates after the press before the lift
    float move_x, move_y;
    std::vector<Gesture::Kind> on_lift;
};

TEST(Gestures, OneFingerPresses) {
    // The rows lie on both sides of the limits: 12 updates are 0.2 s and 25 are 0.42 s. A wobble
    // of (10, 10) is 14.1 long and still a tap, a move of 30 is too far for a tap and too short
    // for a swipe, and 60 is a swipe.
    const PressCase cases[] = {
        {"quick tap", 12, 0, 0, {Gesture::Tap}},
        {"tap with a small wobble", 12, 10, 10, {Gesture::Tap}},
        {"held too long for a tap", 25, 0, 0, {}},
        {"moved 30: neither tap nor swipe", 6, 30, 0, {}},
        {"swipe", 6, 60, 0, {Gesture::Swipe}},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        s.frame([](TouchList& l) { touch_begin(l, 1, 100, 100, 1); });
        // The move below is one more update, so one is taken off here to make the total equal to
        // frames_held.
        s.hold(c.frames_held - 1);
        s.frame([&](TouchList& l) { touch_move(l, 1, 100 + c.move_x, 100 + c.move_y, 1); });
        const auto& g = s.frame([](TouchList& l) { touch_end(l, 1); });
        // Stops the test on a wrong count, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(g.size(), c.on_lift.size());
        for (std::size_t i = 0; i < g.size(); ++i) EXPECT_EQ(g[i].kind, c.on_lift[i]);
    }
}

TEST(Gestures, LongPressFiresOnceAndSwallowsTheTap) {
    Screen s;
    s.frame([](TouchList& l) { touch_begin(l, 1, 0, 0, 1); });
    int long_presses = 0;
    // 40 frames are 0.67 s, enough to pass the hold time and then show that the gesture does not
    // fire again.
    for (int i = 0; i < 40; ++i)
        for (const Gesture& g : s.frame()) long_presses += g.kind == Gesture::LongPress;
    EXPECT_EQ(long_presses, 1);
    EXPECT_TRUE(s.frame([](TouchList& l) { touch_end(l, 1); }).empty());
}

TEST(Gestures, SecondTapCloseByIsADoubleTapAndTheThirdATapAgain) {
    Screen s;
    std::vector<Gesture::Kind> seen;
    const float xs[] = {100, 110, 120};
    for (float x : xs) {
        s.frame([&](TouchList& l) { touch_begin(l, 1, x, 100, 1); });
        s.hold(3);
        for (const Gesture& g : s.frame([](TouchList& l) { touch_end(l, 1); })) seen.push_back(g.kind);
    }
    // A double tap uses up the tap before it. Otherwise the third, just as close, would make a
    // second pair with the second one.
    EXPECT_EQ(seen, (std::vector<Gesture::Kind>{Gesture::Tap, Gesture::DoubleTap, Gesture::Tap}));

    Screen far;  // 40 apart: more than twice the tap movement
    seen.clear();
    for (float x : {100.0f, 140.0f}) {
        far.frame([&](TouchList& l) { touch_begin(l, 1, x, 100, 1); });
        for (const Gesture& g : far.frame([](TouchList& l) { touch_end(l, 1); })) seen.push_back(g.kind);
    }
    EXPECT_EQ(seen, (std::vector<Gesture::Kind>{Gesture::Tap, Gesture::Tap}));
}

TEST(Gestures, SwipeDirections) {
    struct Case {
        float dx, dy;
        SwipeDir dir;
    } cases[] = {{80, 0, SwipeDir::Right}, {-80, 0, SwipeDir::Left}, {0, 80, SwipeDir::Down},
                 {0, -80, SwipeDir::Up},   {50, 50, SwipeDir::Right}, {-50, -50, SwipeDir::Left}};
    for (const Case& c : cases) {
        Screen s;
        s.frame([](TouchList& l) { touch_begin(l, 1, 200, 200, 1); });
        s.frame([&](TouchList& l) { touch_move(l, 1, 200 + c.dx, 200 + c.dy, 1); });
        const auto& g = s.frame([](TouchList& l) { touch_cancel(l, 1); });  // judged like an end
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0].kind, Gesture::Swipe);
        EXPECT_EQ(g[0].dir, c.dir) << c.dx << "," << c.dy;
        EXPECT_EQ(g[0].start_x, 200.0f);
        EXPECT_EQ(g[0].x, 200 + c.dx);
    }
}

TEST(Gestures, TwoFingersPinchAndRotate) {
    Screen s;
    s.frame([](TouchList& l) {
        touch_begin(l, 1, 100, 100, 1);
        touch_begin(l, 2, 200, 100, 1);
    });
    EXPECT_TRUE(s.g.pinch_active);
    const auto& g = s.frame([](TouchList& l) { touch_move(l, 2, 250, 100, 1); });
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].kind, Gesture::Pinch);
    // The amount is the ratio of the new distance to the one in the frame before: 150 / 100 = 1.5.
    // The position is the midpoint, (100 + 250) / 2 = 175.
    EXPECT_FLOAT_EQ(g[0].amount, 1.5f);
    EXPECT_FLOAT_EQ(g[0].x, 175.0f);

    // The list order swapped: tracking restarts without a gesture.
    const auto& swapped = s.frame([](TouchList& l) { std::swap(l[0], l[1]); });
    EXPECT_TRUE(swapped.empty());
    EXPECT_EQ(s.g.pinch_a, 2u);
}

TEST(Gestures, RotationThroughTheHalfTurnLineIsSmall) {
    Screen s;
    // b left of a, a little above: the angle is just below pi.
    s.frame([](TouchList& l) {
        touch_begin(l, 1, 0, 0, 1);
        touch_begin(l, 2, -100, 1, 1);
    });
    // The angle goes from pi - 0.01 to -pi + 0.01, a plain difference of -2 pi + 0.02, which has
    // to be wrapped to 0.02. The distance between the fingers stays the same, so no pinch comes
    // with it.
    const auto& g = s.frame([](TouchList& l) { touch_move(l, 2, -100, -1, 1); });
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].kind, Gesture::Rotate);
    EXPECT_NEAR(g[0].amount, 0.02f, 1e-3f);  // not about -2 pi
}

}  // namespace
}  // namespace tovu::game
