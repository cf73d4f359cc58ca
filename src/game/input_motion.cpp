/*
 * Estimates a device's orientation from gyro and accelerometer samples, and offers pose and
 * controller helpers on the same quaternion arithmetic. motion_filter_update first turns the
 * orientation by the gyro, then blends the accelerometer into a gravity direction and leans the
 * orientation so that this direction moves towards world +Y. The gyro step comes first because the
 * lean is worked out from the orientation it produced.
 */
#include "game/input_motion.h"

#include <algorithm>
#include <cmath>

namespace tovu::game {

namespace {

MotionVec mv_add(MotionVec a, MotionVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
MotionVec mv_sub(MotionVec a, MotionVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
MotionVec mv_scale(MotionVec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float mv_dot(MotionVec a, MotionVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
MotionVec mv_cross(MotionVec a, MotionVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float mv_length(MotionVec a) { return std::sqrt(mv_dot(a, a)); }

MotionQuat mq_mul(const MotionQuat& a, const MotionQuat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

MotionQuat mq_normalise(MotionQuat q) {
    const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(l > 0) || !std::isfinite(l)) return MotionQuat{};
    return {q.x / l, q.y / l, q.z / l, q.w / l};
}

// The shortest rotation taking unit vector a onto unit vector b.
MotionQuat rotation_between(MotionVec a, MotionVec b) {
    const float d = mv_dot(a, b);
    if (d < -0.999999f) {
        // Opposite: half a turn about any axis at right angles to a.
        MotionVec axis = mv_cross({1, 0, 0}, a);
        if (mv_length(axis) < 1e-6f) axis = mv_cross({0, 0, 1}, a);
        axis = mv_scale(axis, 1 / mv_length(axis));
        return {axis.x, axis.y, axis.z, 0};
    }
    const MotionVec c = mv_cross(a, b);
    // Normalising this gives the half angle: for vectors at right angles d is 0, so w becomes
    // 0.707, the cosine of 45 degrees.
    return mq_normalise({c.x, c.y, c.z, 1 + d});
}

MotionQuat slerp_from_identity(MotionQuat a, float t) {
    // A quaternion and its negative are the same rotation; a positive w picks the shorter way.
    if (a.w < 0) a = {-a.x, -a.y, -a.z, -a.w};
    const MotionQuat id;
    // Near the identity sin(theta) goes to 0 and would spoil the division below, so the blend is
    // linear.
    if (std::fabs(a.w) > 0.9999999f)
        return mq_normalise({id.x + (a.x - id.x) * t, id.y + (a.y - id.y) * t, id.z + (a.z - id.z) * t, id.w + (a.w - id.w) * t});
    const float theta = std::acos(std::clamp(a.w, -1.0f, 1.0f));
    const float s = std::sin(theta);
    const float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return {a.x * wb, a.y * wb, a.z * wb, wa + a.w * wb};
}

}  // namespace

MotionVec quat_rotate(const MotionQuat& q, const MotionVec& v) {
    const MotionVec u{q.x, q.y, q.z};
    // Holds for a unit q; any other also scales the result by its squared length.
    return mv_add(mv_add(mv_scale(v, q.w * q.w - mv_dot(u, u)), mv_scale(u, 2 * mv_dot(u, v))), mv_scale(mv_cross(u, v), 2 * q.w));
}

void motion_filter_update(MotionFilter& f, const MotionSample& s) {
    f.angular_velocity = s.gyro;
    // A negative dt counts as 0, and k is then 0 too, so neither the gyro nor the lean turns the
    // orientation.
    const float h = std::max(s.dt, 0.0f);
    if (h > 0) {
        const MotionVec r = mv_scale(s.gyro, h);
        const float angle = mv_length(r);
        MotionQuat step;
        if (angle > 0) {
            const MotionVec axis = mv_scale(r, std::sin(angle / 2) / angle);
            step = {axis.x, axis.y, axis.z, std::cos(angle / 2)};
        }
        // The step is on the right because the gyro measures in the device's own axes; the lean
        // below is a world rotation and goes on the left.
        f.orientation = mq_normalise(mq_mul(f.orientation, step));
    }
    if (mv_dot(s.accel, s.accel) <= 1e-6f) return;
    const float k = std::clamp(h * f.gravity_gain, 0.0f, 1.0f);
    MotionVec g = mv_add(mv_scale(s.accel, k), mv_scale(f.gravity, 1 - k));
    const float inv = 1 / mv_length(g);
    // A zero-length blend makes inv infinite; the vector is then stored unscaled.
    if (std::isnormal(inv)) g = mv_scale(g, inv);
    f.gravity = g;
    f.linear_accel = mv_sub(s.accel, mv_scale(f.gravity, mv_dot(s.accel, f.gravity)));
    const float gl = mv_length(f.gravity);
    const MotionVec unit = gl > 0 && std::isfinite(gl) ? mv_scale(f.gravity, 1 / gl) : MotionVec{};
    const MotionVec world = quat_rotate(f.orientation, unit);
    if (mv_length(world) < 1e-6f) return;  // no direction to lean towards
    const MotionQuat a = rotation_between(world, {0, 1, 0});
    // At most half of the error is taken out per update, however large dt or the gain.
    const MotionQuat c = slerp_from_identity(a, std::min(k, 0.5f));
    f.orientation = mq_normalise(mq_mul(c, f.orientation));
}

// Rotates about the pose's own origin first, then moves by its position.
MotionVec pose_transform_point(const Pose& p, const MotionVec& v) { return mv_add(p.position, quat_rotate(p.orientation, v)); }
MotionVec pose_up(const Pose& p) { return quat_rotate(p.orientation, {0, 1, 0}); }
MotionVec pose_right(const Pose& p) { return quat_rotate(p.orientation, {1, 0, 0}); }
MotionVec pose_forward(const Pose& p) { return quat_rotate(p.orientation, {0, 0, -1}); }

Ray3 controller_aim_ray(const XrController& c) { return {c.pose.position, pose_forward(c.pose)}; }

void controller_set_button(XrController& c, std::uint8_t button, bool down, float dt) {
    if (button < kXrButtons) button_update(c.buttons[button], down, dt);
}

}  // namespace tovu::game
