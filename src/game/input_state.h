// The game runtime's input library: buttons with hold times and repeats,
// the device registry with its player slots, gamepad records per slot, the
// touches of the frame and the events seen in it. The pad built-ins read it
// through the rasteriser's pad-runtime interface (gfx/gamepad_state.h).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/input_actions.h"
#include "game/input_button.h"
#include "game/input_controls.h"
#include "game/input_gesture.h"
#include "game/input_keys.h"
#include "game/input_motion.h"
#include "gfx/gamepad_state.h"
#include "platform/gamepad.h"

namespace tovu::game {

struct DeviceInfo {
    std::string name;
    std::uint8_t kind = 0;  // 1: gamepad
    std::uint32_t id = 0;
    float battery = -1.0f;
    std::optional<std::uint8_t> player;
    bool connected = false;
};

class DeviceRegistry {
public:
    std::uint32_t register_device(DeviceInfo d);
    // The lowest slot no device holds, given to device `id`.
    std::optional<std::uint8_t> assign_player_slot(std::uint32_t id);
    DeviceInfo* find_device(std::uint32_t id);
    const DeviceInfo* find_device(std::uint32_t id) const;
    void mark_device_disconnected(std::uint32_t id);
    void prune_disconnected_devices();
    std::uint64_t connected_count() const;
    const DeviceInfo* find_connected_pad(std::uint8_t slot) const;
    const std::vector<DeviceInfo>& devices() const { return devices_; }

private:
    std::vector<DeviceInfo> devices_;
    std::uint32_t next_id_ = 0;
};

struct InputEvent {
    enum Kind : std::uint8_t { Connected, Disconnected, Button, Axis, TouchEvent, MotionEvent = 6 };
    Kind kind = Connected;
    DeviceInfo device;         // Connected
    std::uint32_t dev = 0;     // Disconnected, Button, Axis
    std::uint8_t index = 0;    // Button: button index; Axis: axis index
    bool pressed = false;      // Button
    float value = 0;           // Axis
    Touch touch;               // TouchEvent
    MotionSample motion;       // MotionEvent
};

class InputState {
public:
    explicit InputState(std::size_t slots);

    void frame_reset();
    void apply_event(const InputEvent& e);
    void update(float dt);

    DeviceRegistry& devices() { return devices_; }
    const DeviceRegistry& devices() const { return devices_; }
    const std::vector<GamepadRecord>& gamepads() const { return gamepads_; }
    const std::vector<Touch>& touches() const { return touches_; }
    // What a host of the library feeds and game code reads between updates.
    TouchList& touches() { return touches_; }
    const GestureRecognizer& gestures() const { return gestures_; }
    Keyboard& keyboard() { return keyboard_; }
    Mouse& mouse() { return mouse_; }
    ActionSets& actions() { return actions_; }
    OnScreenControls& controls() { return controls_; }
    const MotionFilter& motion() const { return motion_; }
    Xr& xr() { return xr_; }
    const std::vector<InputEvent>& frame_events() const { return frame_events_; }
    float clock() const { return clock_; }

private:
    std::size_t slot_of(std::uint32_t dev) const;

    DeviceRegistry devices_;
    std::vector<GamepadRecord> gamepads_;
    std::vector<Touch> touches_;
    GestureRecognizer gestures_;
    Keyboard keyboard_;
    Mouse mouse_;
    ActionSets actions_;
    OnScreenControls controls_;
    MotionFilter motion_;
    Xr xr_;
    std::vector<InputEvent> frame_events_;
    float clock_ = 0;
};

// Turns what the gamepad library reports into input events: a pad is
// registered (with the lowest free player slot) the first time it is seen,
// each change of a button or axis since the last poll becomes an event
// (stick y values negated, so up is negative), and a pad that left the
// library's list is disconnected.
class GamepadBridge {
public:
    explicit GamepadBridge(std::unique_ptr<platform::GamepadContext> ctx) : ctx_(std::move(ctx)) {}
    void poll(InputState& state);

private:
    struct Seen {
        std::uint32_t dev = 0;
        std::array<bool, static_cast<std::size_t>(platform::PadButton::Count)> buttons{};
        std::array<float, static_cast<std::size_t>(platform::PadAxis::Count)> axes{};
    };
    Seen& known(InputState& state, std::uint64_t pad, const std::vector<platform::PadInfo>& list,
                std::vector<InputEvent>& out);
    void translate(std::uint64_t pad, Seen& seen, std::vector<InputEvent>& out);

    std::unique_ptr<platform::GamepadContext> ctx_;
    std::map<std::uint64_t, Seen> ids_;
};

// The pad runtime of four player slots over `library` (kept for the
// runtime's life); nullptr when there is none or it cannot start.
std::unique_ptr<gfx::PadRuntime> input_runtime_open(std::unique_ptr<platform::GamepadLibrary> library);

}  // namespace tovu::game
