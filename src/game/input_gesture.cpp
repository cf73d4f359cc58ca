/*
 * Keeps the touch list from input events and turns it into gestures. In a frame
 * touches_begin_frame runs first, then the touch events, then gesture_update, because finished
 * touches stay listed until the next touches_begin_frame and the recogniser reads their end
 * positions. The recogniser holds a track per touch id for timing, the last tap for double taps
 * and the previous pair of fingers for pinch and rotation. Its gestures last only until the next
 * update clears them.
 */
#include "game/input_gesture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovu::game {

namespace {

Touch* first_touch(TouchList& list, std::uint64_t id) {
    auto it = std::find_if(list.begin(), list.end(), [&](const Touch& t) { return t.id == id; });
    return it == list.end() ? nullptr : &*it;
}

float gesture_dist(float ax, float ay, float bx, float by) { return std::hypot(bx - ax, by - ay); }

}  // namespace

void touch_begin(TouchList& list, std::uint64_t id, float x, float y, float pressure) {
    // Removing an old entry with this id keeps ids unique, and appending keeps the list in order
    // of beginning.
    std::erase_if(list, [&](const Touch& t) { return t.id == id; });
    Touch n;
    n.id = id;
    n.x = n.start_x = n.prev_x = x;
    n.y = n.start_y = n.prev_y = y;
    n.pressure = pressure;
    n.phase = TouchPhase::Began;
    list.push_back(n);
}

void touch_move(TouchList& list, std::uint64_t id, float x, float y, float pressure) {
    Touch* t = first_touch(list, id);
    if (t == nullptr) return;
    t->x = x;
    t->y = y;
    t->pressure = pressure;
    // A touch that moves in its first frame still counts as Began, until touches_begin_frame makes
    // it stationary.
    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
}

void touch_end(TouchList& list, std::uint64_t id) {
    if (Touch* t = first_touch(list, id)) t->phase = TouchPhase::Ended;
}

void touch_cancel(TouchList& list, std::uint64_t id) {
    if (Touch* t = first_touch(list, id)) t->phase = TouchPhase::Cancelled;
}

const Touch* find_touch(const TouchList& list, std::uint64_t id) {
    return first_touch(const_cast<TouchList&>(list), id);
}

std::size_t active_touch_count(const TouchList& list) {
    return static_cast<std::size_t>(std::count_if(list.begin(), list.end(), [](const Touch& t) { return t.active(); }));
}

std::vector<Touch> active_touches(const TouchList& list) {
    std::vector<Touch> out;
    for (const Touch& t : list)
        if (t.active()) out.push_back(t);
    return out;
}

const Touch* nearest_touch(const TouchList& list, float x, float y, float radius) {
    const Touch* best = nullptr;
    float best_d = 0;
    for (const Touch& t : list) {
        if (!t.active()) continue;
        const float d = gesture_dist(x, y, t.x, t.y);
        if (d > radius) continue;
        if (best == nullptr || d < best_d) {
            best = &t;
            best_d = d;
        }
    }
    return best;
}

void touches_begin_frame(TouchList& list) {
    std::erase_if(list, [](const Touch& t) { return !t.active(); });
    for (Touch& t : list) {
        t.prev_x = t.x;
        t.prev_y = t.y;
        t.phase = TouchPhase::Stationary;
    }
}

void gesture_update(GestureRecognizer& g, const TouchList& touches, float dt) {
    g.clock += dt;
    g.gestures.clear();
    for (const Touch& t : touches)
        if (t.active() && !g.tracks.contains(t.id)) g.tracks.emplace(t.id, GestureRecognizer::Track{t.start_x, t.start_y, g.clock, false});

    if (active_touch_count(touches) == 1) {
        const Touch& t = *std::find_if(touches.begin(), touches.end(), [](const Touch& x) { return x.active(); });
        auto it = g.tracks.find(t.id);
        // Fires once per touch, while it is the only active one. With the defaults, a touch first
        // seen at clock 10 fires in the first update at 10.55 or later in which it is within 16 of
        // its start.
        if (it != g.tracks.end() && !it->second.long_press_fired && g.clock - it->second.time >= g.long_press_time &&
            gesture_dist(t.start_x, t.start_y, t.x, t.y) <= g.tap_max_move) {
            it->second.long_press_fired = true;
            g.gestures.push_back({Gesture::LongPress, t.x, t.y});
        }
    }

    // Ids are gathered first because erasing from the map inside the loop over it would invalidate
    // the loop's iterator.
    std::vector<std::uint64_t> finished;
    for (const auto& [id, track] : g.tracks) {
        const Touch* t = find_touch(touches, id);
        if (t == nullptr || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Cancelled) finished.push_back(id);
    }
    for (std::uint64_t id : finished) {
        const GestureRecognizer::Track track = g.tracks.at(id);
        g.tracks.erase(id);
        const Touch* t = find_touch(touches, id);
        if (t == nullptr) continue;
        const float d = gesture_dist(t->start_x, t->start_y, t->x, t->y);
        // Swipes are tested first and have no time limit. With the defaults, a touch that ends
        // more than 16 but less than 60 units away gives neither swipe nor tap.
        if (d >= g.swipe_min_distance) {
            const float dx = t->x - t->start_x, dy = t->y - t->start_y;
            Gesture s{Gesture::Swipe, t->x, t->y};
            // The larger component decides, horizontal on a tie: 50 left and 40 down is 64 long
            // and gives Left.
            if (std::fabs(dx) >= std::fabs(dy)) s.dir = dx >= 0 ? SwipeDir::Right : SwipeDir::Left;
            else s.dir = dy >= 0 ? SwipeDir::Down : SwipeDir::Up;
            s.start_x = track.start_x;
            s.start_y = track.start_y;
            g.gestures.push_back(s);
        } else if (g.clock - track.time <= g.tap_max_time && !track.long_press_fired && d <= g.tap_max_move) {
            // The first tap has already been reported as Tap; the second becomes DoubleTap and
            // clears the pending state, so three quick taps give Tap, DoubleTap, Tap. The interval
            // runs from release to release.
            if (g.tap_pending && g.clock - g.last_tap_time <= g.double_tap_interval &&
                gesture_dist(g.last_tap_x, g.last_tap_y, t->x, t->y) <= 2 * g.tap_max_move) {
                g.tap_pending = false;
                g.gestures.push_back({Gesture::DoubleTap, t->x, t->y});
            } else {
                g.tap_pending = true;
                g.last_tap_time = g.clock;
                g.last_tap_x = t->x;
                g.last_tap_y = t->y;
                g.gestures.push_back({Gesture::Tap, t->x, t->y});
            }
        }
    }

    const std::vector<Touch> act = active_touches(touches);
    if (act.size() != 2) {
        // Dropping the reference makes the next two-finger update only store a new one, so a
        // finger added or lifted causes no jump.
        g.pinch_active = false;
        return;
    }
    const Touch& a = act[0];
    const Touch& b = act[1];
    const float angle = std::atan2(b.y - a.y, b.x - a.x);
    const float d = std::max(gesture_dist(a.x, a.y, b.x, b.y), 0.001f);
    if (g.pinch_active && g.pinch_a == a.id && g.pinch_b == b.id) {
        const float cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
        // Relative to the previous update, not to the start of the pinch: distances 100, 110, 121
        // give 1.1 twice.
        const float scale = d / std::max(g.pinch_distance, 0.001f);
        if (std::fabs(scale - 1) > 0.001f) {
            Gesture p{Gesture::Pinch, cx, cy};
            p.amount = scale;
            g.gestures.push_back(p);
        }
        constexpr float kPi = std::numbers::pi_v<float>;
        float change = angle - g.pinch_angle;
        // atan2 jumps at half a turn: from 3.1 to -3.1 the raw change is -6.2, which becomes about
        // 0.083.
        if (change > kPi) change -= 2 * kPi;
        else if (change < -kPi) change += 2 * kPi;
        if (std::fabs(change) > 0.0001f) {
            Gesture r{Gesture::Rotate, cx, cy};
            r.amount = change;
            g.gestures.push_back(r);
        }
    }
    g.pinch_active = true;
    g.pinch_a = a.id;
    g.pinch_b = b.id;
    g.pinch_distance = d;
    g.pinch_angle = angle;
}

}  // namespace tovu::game
