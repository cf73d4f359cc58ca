// Touches of the current frame and the recogniser that turns them into
// taps, double taps, long presses, swipes, pinches and rotations once per
// update. Distances are in the touch source's units; time is the
// recogniser's own clock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tovu::game {

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    std::uint64_t id = 0;
    float x = 0, y = 0, start_x = 0, start_y = 0, prev_x = 0, prev_y = 0, pressure = 0;
    TouchPhase phase = TouchPhase::Began;
    bool active() const { return phase <= TouchPhase::Stationary; }
};

using TouchList = std::vector<Touch>;

void touch_begin(TouchList& list, std::uint64_t id, float x, float y, float pressure);
void touch_move(TouchList& list, std::uint64_t id, float x, float y, float pressure);
void touch_end(TouchList& list, std::uint64_t id);
void touch_cancel(TouchList& list, std::uint64_t id);
const Touch* find_touch(const TouchList& list, std::uint64_t id);
std::size_t active_touch_count(const TouchList& list);
std::vector<Touch> active_touches(const TouchList& list);
// The nearest active touch within `radius`; the earlier one on a tie.
const Touch* nearest_touch(const TouchList& list, float x, float y, float radius);
// Drops finished touches and makes the rest stationary at their position.
void touches_begin_frame(TouchList& list);

enum class SwipeDir : std::uint8_t { Up, Down, Left, Right };

struct Gesture {
    enum Kind : std::uint8_t { Tap, DoubleTap, LongPress, Swipe, Pinch, Rotate };
    Kind kind = Tap;
    float x = 0, y = 0;            // position, swipe end, or pinch/rotate centre
    SwipeDir dir = SwipeDir::Up;   // Swipe
    float start_x = 0, start_y = 0;  // Swipe
    float amount = 0;              // Pinch: scale; Rotate: angle change in radians
};

struct GestureRecognizer {
    struct Track {
        float start_x = 0, start_y = 0, time = 0;
        bool long_press_fired = false;
    };
    bool pinch_active = false;
    std::uint64_t pinch_a = 0, pinch_b = 0;
    float pinch_distance = 0, pinch_angle = 0;
    std::vector<Gesture> gestures;
    bool tap_pending = false;
    float last_tap_time = 0, last_tap_x = 0, last_tap_y = 0;
    std::map<std::uint64_t, Track> tracks;
    float tap_max_time = 0.3f, tap_max_move = 16, long_press_time = 0.55f, swipe_min_distance = 60,
          double_tap_interval = 0.3f;
    float clock = 0;
};

void gesture_update(GestureRecognizer& g, const TouchList& touches, float dt);

}  // namespace tovu::game
