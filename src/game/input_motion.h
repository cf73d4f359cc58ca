// Motion sensing and XR tracking data: a filter that turns gyroscope and
// accelerometer samples into an orientation, poses with their rotation
// helpers, and the headset, controller and play-space records.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/input_button.h"

namespace tovu::game {

struct MotionVec {
    float x = 0, y = 0, z = 0;
};

struct MotionQuat {
    float x = 0, y = 0, z = 0, w = 1;
};

MotionVec quat_rotate(const MotionQuat& q, const MotionVec& v);

struct MotionSample {
    MotionVec gyro;   // radians per second
    MotionVec accel;
    float dt = 0;  // seconds the sample covers
};

struct MotionFilter {
    MotionQuat orientation;
    MotionVec angular_velocity;
    MotionVec gravity{0, 1, 0};
    MotionVec linear_accel;
    float gravity_gain = 2.0f;
};

// Integrates the gyro in the device frame, then leans the orientation a
// little towards the accelerometer's idea of up.
void motion_filter_update(MotionFilter& f, const MotionSample& s);

struct Pose {
    MotionQuat orientation;
    MotionVec position;
    MotionVec linear_velocity, angular_velocity;
};

MotionVec pose_transform_point(const Pose& p, const MotionVec& v);
MotionVec pose_up(const Pose& p);
MotionVec pose_right(const Pose& p);
MotionVec pose_forward(const Pose& p);

constexpr std::size_t kHandJoints = 26;
constexpr std::size_t kXrButtons = 6;

struct HandSkeleton {
    std::array<Pose, kHandJoints> joints{};
    std::array<float, kHandJoints> radii = [] {
        std::array<float, kHandJoints> r{};
        r.fill(0.01f);
        return r;
    }();
    bool tracked = false;
};

enum class Hand : std::uint8_t { Left, Right };

struct XrController {
    HandSkeleton hand_skeleton;
    Pose grip;
    Pose pose;  // the aim ray
    float trigger = 0, grip_value = 0, thumb_x = 0, thumb_y = 0;
    float battery = -1.0f;
    std::array<InputButton, kXrButtons> buttons{};
    Hand hand = Hand::Left;
};

struct Ray3 {
    MotionVec origin, direction;
};

Ray3 controller_aim_ray(const XrController& c);
// Out-of-range buttons are ignored.
void controller_set_button(XrController& c, std::uint8_t button, bool down, float dt);

struct Headset {
    Pose head, left_eye, right_eye;
    float ipd = 0.063f;
};

struct PlaySpace {
    std::vector<std::pair<float, float>> boundary;
    std::uint8_t boundary_kind = 2;
};

struct Xr {
    PlaySpace space;
    Headset headset;
    std::array<XrController, 2> controllers = [] {
        std::array<XrController, 2> c{};
        c[1].hand = Hand::Right;
        return c;
    }();
    bool active = false;
};

}  // namespace tovu::game
