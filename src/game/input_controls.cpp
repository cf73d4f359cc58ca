/*
 * Turns touches into the axes and buttons of a virtual gamepad, and holds the themes and colour
 * helpers for drawing the controls. An update runs the touch list through the sticks, then the
 * buttons, then the direction pads, and all of them write into the pad of the same
 * OnScreenControls. A stick remembers its touch by id between updates, while buttons and direction
 * pads judge the current positions afresh. Touches and control geometry must share one coordinate
 * system, with y growing downwards.
 */
#include "game/input_controls.h"

#include <algorithm>
#include <cmath>

namespace tovu::game {

namespace {

// The part of the way to a target covered in one update of dt seconds for
// an easing time of `span` seconds; a non-positive dt jumps there.
float ease_factor(float dt, float span) { return dt <= 0 ? 1.0f : std::min(dt / span, 1.0f); }

// Converting a float outside the range of a byte is undefined, so the clamp comes first. The
// fraction is cut off, not rounded: 127.9 becomes 127.
std::uint8_t color_channel(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// The copy has no bound of its own, so colors may hold at most the six entries of
// ControlTheme::colors; a shorter list leaves the remaining slots at zero.
ControlTheme make_theme(const char* name, std::initializer_list<ControlColor> colors, float active, float idle,
                        float s0, float s1, float s2, std::uint8_t shape) {
    ControlTheme t;
    t.name = name;
    std::copy(colors.begin(), colors.end(), t.colors);
    t.active_opacity = active;
    t.idle_opacity = idle;
    t.style[0] = s0;
    t.style[1] = s1;
    t.style[2] = s2;
    t.shape = shape;
    return t;
}

void drive_pad_button(GamepadRecord& pad, std::size_t index, bool down, float dt) {
    if (index >= kPadButtons) return;
    pad.raw[index] = down;
    button_update(pad.buttons[index], down, dt);
}

}  // namespace

ControlTheme theme_tovu() {
    return make_theme("Tovu", {{20, 35, 61, 150}, {42, 157, 143, 220}, {59, 110, 165, 220}, {141, 153, 174, 255},
                               {232, 74, 111, 230}, {127, 176, 105, 255}},
                      0.95f, 0.45f, 0.2f, 18, 2.5f, 0);
}

ControlTheme theme_neon() {
    return make_theme("Neon", {{10, 10, 20, 160}, {232, 74, 111, 235}, {42, 157, 143, 255}, {141, 153, 174, 255},
                               {127, 176, 105, 235}, {127, 176, 105, 255}},
                      0.95f, 0.45f, 0.2f, 18, 2.5f, 3);
}

ControlTheme theme_high_contrast() {
    return make_theme("High Contrast", {{0, 0, 0, 255}, {255, 255, 0, 255}, {255, 255, 255, 255}, {255, 255, 255, 255},
                                        {255, 80, 80, 255}, {0, 255, 255, 255}},
                      1.0f, 1.0f, 0, 18, 5, 0);
}

ControlTheme theme_minimal() {
    return make_theme("Minimal", {{141, 153, 174, 40}, {255, 255, 255, 180}, {141, 153, 174, 80}, {141, 153, 174, 255},
                                  {232, 74, 111, 230}, {127, 176, 105, 255}},
                      0.8f, 0.15f, 0.2f, 18, 2.5f, 0);
}

float theme_opacity(const ControlTheme& t, float activity) {
    const float a = std::clamp(activity, 0.0f, 1.0f);
    return std::clamp(t.idle_opacity + (t.active_opacity - t.idle_opacity) * a, 0.0f, 1.0f);
}

ControlColor color_lerp(ControlColor a, ControlColor b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    auto mix = [&](std::uint8_t x, std::uint8_t y) { return color_channel(x + (float(y) - float(x)) * t); };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

ControlColor color_with_alpha(ControlColor c, float t) {
    c.a = color_channel(c.a * std::clamp(t, 0.0f, 1.0f));
    return c;
}

OnScreenControls on_screen_controls_default_layout(float w, float h) {
    // Sizes follow the height alone; the width only places the right-hand group. For 1920 x 1000,
    // m is 180, r 130, o 70, s 154 and bx, by 1740, 450, so the sticks sit at x 310 and 1610, y
    // 690, and the four buttons form a diamond around 1586, 450.
    const float m = 0.18f * h, r = 0.13f * h, z = 1.5f * r, o = 0.07f * h, s = 2.2f * o, bx = w - m, by = 0.45f * h;
    OnScreenControls c;
    auto stick = [&](float x, bool right, StickMode mode) {
        VirtualStick v;
        const float y = h - m - r;
        v.center_x = v.knob_x = v.home_x = x;
        v.center_y = v.knob_y = v.home_y = y;
        v.zone = {x - z, y - z, x + z, y + z};
        v.response.dead_zone = 0.12f;
        v.response.outer = 0.95f;
        v.radius = r;
        v.knob_radius = 0.4f * r;
        v.right = right;
        v.mode = mode;
        return v;
    };
    c.sticks.push_back(stick(m + r, false, StickMode::Floating));
    c.sticks.push_back(stick(bx - r, true, StickMode::Fixed));
    auto button = [&](const char* label, float x, float y, std::uint8_t target) {
        VirtualButton b;
        b.label = label;
        b.x = x;
        b.y = y;
        b.radius = o;
        b.target_button = target;
        return b;
    };
    c.buttons = {button("A", bx - s, by + s, 0), button("B", bx, by, 1), button("X", bx - 2 * s, by, 2),
                 button("Y", bx - s, by - s, 3)};
    return c;
}

void virtual_stick_update(VirtualStick& s, const TouchList& touches, float dt) {
    const Touch* t = nullptr;
    if (s.engaged) {
        t = find_touch(touches, s.touch_id);
        // An ended touch can still be in the list, so finding its id is not enough to keep the
        // stick engaged.
        if (t != nullptr && !t->active()) t = nullptr;
    }
    // After losing its touch the stick may take another in the same update. The test uses where a
    // touch started, so one that slides in from outside the zone is not caught.
    if (t == nullptr) {
        s.engaged = false;
        for (const Touch& c : touches) {
            if (c.active() && s.zone.contains(c.start_x, c.start_y)) {
                t = &c;
                break;
            }
        }
        if (t != nullptr) {
            s.engaged = true;
            s.touch_id = t->id;
            s.center_x = s.mode == StickMode::Floating ? t->start_x : s.home_x;
            s.center_y = s.mode == StickMode::Floating ? t->start_y : s.home_y;
        } else {
            s.out_x = s.out_y = 0;
            s.engaged_last = false;
            if (s.mode == StickMode::Fixed) {
                s.center_x = s.knob_x = s.home_x;
                s.center_y = s.knob_y = s.home_y;
            }
        }
    }
    if (t != nullptr) {
        const float rad = std::max(s.radius, 1.0f);
        float dx = (t->x - s.center_x) / rad, dy = (t->y - s.center_y) / rad;
        // The response gets the unlimited offset in units of the radius; only the knob is limited
        // below. With radius 130, a touch 260 to the right passes 2 to stick_apply while the knob
        // stops at 130.
        std::tie(s.out_x, s.out_y) = stick_apply(s.response, dx, dy);
        const float l = std::hypot(dx, dy);
        if (l > 1) {
            dx /= l;
            dy /= l;
        }
        s.knob_x = s.center_x + s.radius * dx;
        s.knob_y = s.center_y + s.radius * dy;
        s.engaged_last = true;
    }
    // Each update covers dt / 0.2 of the remaining way: with dt 0.05 the visibility of an engaged
    // stick goes 0, 0.25, 0.4375.
    s.visibility += ((s.engaged ? 1.0f : 0.0f) - s.visibility) * ease_factor(dt, 0.2f);
}

void on_screen_controls_update(OnScreenControls& c, const TouchList& touches, float dt) {
    if (!c.enabled) return;
    c.shown = true;
    c.pad.layout = c.layout;
    for (VirtualStick& s : c.sticks) {
        virtual_stick_update(s, touches, dt);
        const std::size_t axis = s.right ? 2 : 0;
        c.pad.axes[axis] = s.out_x;
        c.pad.axes[axis + 1] = s.out_y;
    }
    for (VirtualButton& b : c.buttons) {
        // Any active touch inside the circle counts, wherever it began, so a finger can slide from
        // one button to another.
        const bool pressed = std::any_of(touches.begin(), touches.end(), [&](const Touch& t) {
            return t.active() && std::hypot(t.x - b.x, t.y - b.y) <= b.radius;
        });
        button_update(b.state, pressed, dt);
        b.press += ((pressed ? 1.0f : 0.0f) - b.press) * ease_factor(dt, 0.12f);
        drive_pad_button(c.pad, b.target_button, pressed, dt);
        if (b.target_button == 6) c.pad.axes[4] = b.state.down ? 1.0f : 0.0f;
        if (b.target_button == 7) c.pad.axes[5] = b.state.down ? 1.0f : 0.0f;
    }
    for (VirtualDpad& d : c.dpads) {
        bool up = false, down = false, left = false, right = false;
        if (const Touch* t = nearest_touch(touches, d.x, d.y, d.reach)) {
            const float dx = t->x - d.x, dy = t->y - d.y;
            // Past the dead radius a direction needs more than 0.4 of that radius on its axis, so
            // two neighbours can be down together. With dead_radius 20 the limit is 8: an offset
            // of 18, 10 gives right and down, while 20, 5 gives only right.
            if (std::hypot(dx, dy) >= d.dead_radius) {
                const float th = 0.4f * d.dead_radius;
                right = dx > 0 && std::fabs(dx) > th;
                left = dx < 0 && std::fabs(dx) > th;
                up = dy < 0 && std::fabs(dy) > th;
                down = dy > 0 && std::fabs(dy) > th;
            }
        }
        // Runs without a touch too, so that the false values release directions held before.
        button_update(d.up, up, dt);
        button_update(d.down, down, dt);
        button_update(d.left, left, dt);
        button_update(d.right, right, dt);
        drive_pad_button(c.pad, 13, up, dt);
        drive_pad_button(c.pad, 14, down, dt);
        drive_pad_button(c.pad, 15, left, dt);
        drive_pad_button(c.pad, 16, right, dt);
    }
}

}  // namespace tovu::game
