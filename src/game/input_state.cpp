/*
 * Turns gamepad, touch and motion input into per-frame state and offers the pad part through the
 * pad-runtime interface. GamepadBridge::poll compares the library's readings with the last ones it
 * saw and passes the differences as events to InputState::apply_event, which stores raw levels by
 * player slot. InputState::update then derives presses, hold times and repeats from those levels,
 * so a button event shows in held() after the next update, not at once. frame_reset has to come
 * before the poll of a frame, or it would drop that frame's events.
 */
#include "game/input_state.h"

#include <algorithm>
#include <cmath>

namespace tovu::game {

// Call once per button and update: was_down is simply the down of the previous call, so a second
// call would wipe out the press edge. repeat is a pulse that lasts one call. With a delay of 0.5,
// an interval of 0.25 and dt 0.25, the press itself repeats, the second call reaches held 0.25 and
// stays silent, and the third reaches 0.5 and repeats again.
void button_update(InputButton& b, bool d, float dt) {
    b.was_down = b.down;
    b.down = d;
    b.repeat = false;
    if (!d) {
        b.held = 0;
        b.repeat_accum = 0;
        return;
    }
    if (b.was_down) {
        b.held += dt;
        if (b.repeat_delay > 0 && b.repeat_delay <= b.held) {
            b.repeat_accum += dt;
            // An interval of zero or less repeats on each update past the delay. It needs its own
            // branch because the subtraction loop below would never end with it.
            if (b.repeat_interval <= 0) {
                b.repeat = true;
            } else if (b.repeat_accum >= b.repeat_interval) {
                b.repeat = true;
                // One subtraction per interval gathered; a NaN stops at once.
                do {
                    b.repeat_accum -= b.repeat_interval;
                } while (b.repeat_accum >= b.repeat_interval);
            }
        }
        return;
    }
    // On the press edge the hold time starts at zero, so this call's dt is not counted.
    b.held = 0;
    b.repeat_accum = 0;
    b.repeat = b.repeat_delay > 0;
}

// Overwrites the caller's id and connected flag. Ids count up from 0 and pruning does not free
// them, so an old id doesn't come to mean a newer device until the 32-bit counter wraps.
std::uint32_t DeviceRegistry::register_device(DeviceInfo d) {
    d.id = next_id_++;
    d.connected = true;
    devices_.push_back(std::move(d));
    return devices_.back().id;
}

// With slots 0 and 2 taken the answer is 1. The answer is empty for an unknown id, or when all 256
// slots are held.
std::optional<std::uint8_t> DeviceRegistry::assign_player_slot(std::uint32_t id) {
    DeviceInfo* d = find_device(id);
    if (d == nullptr) return std::nullopt;
    std::array<bool, 256> held{};
    for (const DeviceInfo& e : devices_)
        if (e.player) held[*e.player] = true;
    for (std::size_t s = 0; s < held.size(); ++s) {
        if (held[s]) continue;
        d->player = static_cast<std::uint8_t>(s);
        return d->player;
    }
    return std::nullopt;
}

// The pointer leads into the vector, so registering or pruning devices can leave it dangling. Use
// it before the registry changes.
DeviceInfo* DeviceRegistry::find_device(std::uint32_t id) {
    for (DeviceInfo& d : devices_)
        if (d.id == id) return &d;
    return nullptr;
}

const DeviceInfo* DeviceRegistry::find_device(std::uint32_t id) const {
    for (const DeviceInfo& d : devices_)
        if (d.id == id) return &d;
    return nullptr;
}

// Frees the player slot at once but keeps the record, which stays findable by id until it is
// pruned.
void DeviceRegistry::mark_device_disconnected(std::uint32_t id) {
    if (DeviceInfo* d = find_device(id)) {
        d->connected = false;
        d->player.reset();
    }
}

void DeviceRegistry::prune_disconnected_devices() {
    std::erase_if(devices_, [](const DeviceInfo& d) { return !d.connected; });
}

std::uint64_t DeviceRegistry::connected_count() const {
    return static_cast<std::uint64_t>(std::count_if(devices_.begin(), devices_.end(), [](const DeviceInfo& d) { return d.connected; }));
}

const DeviceInfo* DeviceRegistry::find_connected_pad(std::uint8_t slot) const {
    for (const DeviceInfo& d : devices_)
        if (d.connected && d.player == slot) return &d;
    // Reached also when the slot's holder has no connection; a device without a slot never
    // matches, because an empty optional compares unequal to any number.
    return nullptr;
}

// Keeps at least one record, even when asked for zero slots.
InputState::InputState(std::size_t slots) : gamepads_(std::max<std::size_t>(slots, 1)) {}

void InputState::frame_reset() {
    frame_events_.clear();
    touches_begin_frame(touches_);
    keyboard_.text.clear();
    mouse_.dx = mouse_.dy = mouse_.wheel_x = mouse_.wheel_y = 0;
}

std::size_t InputState::slot_of(std::uint32_t dev) const {
    const DeviceInfo* d = devices_.find_device(dev);
    return d != nullptr && d->player ? *d->player : 0;
}

void InputState::apply_event(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Button: {
            const std::size_t slot = slot_of(e.dev);
            // Writes the raw level and leaves the edges to button_update. A press and release that
            // both arrive between two updates therefore show in frame_events_ but not in the
            // button record. Slots can run up to 255, hence the check against the number of
            // records.
            if (slot < gamepads_.size() && e.index < kPadButtons) gamepads_[slot].raw[e.index] = e.pressed;
            break;
        }
        case InputEvent::Axis: {
            const std::size_t slot = slot_of(e.dev);
            if (slot < gamepads_.size()) gamepads_[slot].axes[e.index >= 1 && e.index <= 5 ? e.index : 0] = e.value;
            break;
        }
        case InputEvent::TouchEvent: {
            const Touch& t = e.touch;
            if (t.phase == TouchPhase::Began) touch_begin(touches_, t.id, t.x, t.y, t.pressure);
            else if (t.phase == TouchPhase::Ended) touch_end(touches_, t.id);
            else if (t.phase == TouchPhase::Cancelled) touch_cancel(touches_, t.id);
            else touch_move(touches_, t.id, t.x, t.y, t.pressure);
            break;
        }
        case InputEvent::MotionEvent: motion_filter_update(motion_, e.motion); break;
        // Connected and Disconnected change nothing here, as the bridge has already updated the
        // registry; they are just logged below.
        default: break;
    }
    frame_events_.push_back(e);
}

// Buttons are advanced first and the action sets run last, so that the actions see the edges of
// this same update. Their context points at the first gamepad record.
void InputState::update(float dt) {
    clock_ += dt;
    for (GamepadRecord& g : gamepads_)
        for (std::size_t k = 0; k < kPadButtons; ++k) button_update(g.buttons[k], g.raw[k], dt);
    gesture_update(gestures_, touches_, dt);
    on_screen_controls_update(controls_, touches_, dt);
    const ActionContext ctx{gamepads_.empty() ? nullptr : &gamepads_.front(), &keyboard_, &mouse_};
    action_sets_update(actions_, ctx, dt);
}

namespace {

using platform::PadAxis;
using platform::PadButton;

// The input library's button index of each of the gamepad library's
// buttons, in PadButton order.
constexpr std::uint8_t kButtonIndex[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 10};
// translate indexes the table by PadButton, so a button added without an entry has to stop the
// build.
static_assert(std::size(kButtonIndex) == static_cast<std::size_t>(PadButton::Count));

// The input library's axis of each of the gamepad library's axes, and
// whether its sign flips (stick y: up is negative here).
struct AxisRoute {
    std::uint8_t axis;
    bool negate;
};
constexpr AxisRoute kAxisRoute[] = {{0, false}, {1, true}, {2, false}, {3, true}, {4, false}, {5, false}};
static_assert(std::size(kAxisRoute) == static_cast<std::size_t>(PadAxis::Count));

}  // namespace

// On first sight the pad is registered, given a slot and announced, in that order. The returned
// reference stays valid while further pads are added, since std::map does not move its nodes.
GamepadBridge::Seen& GamepadBridge::known(InputState& state, std::uint64_t pad,
                                          const std::vector<platform::PadInfo>& list, std::vector<InputEvent>& out) {
    auto it = ids_.find(pad);
    if (it != ids_.end()) return it->second;
    DeviceInfo d;
    d.kind = 1;
    for (const platform::PadInfo& p : list)
        if (p.id == pad) d.name = p.name;
    Seen seen;
    seen.dev = state.devices().register_device(d);
    state.devices().assign_player_slot(seen.dev);
    InputEvent e;
    e.kind = InputEvent::Connected;
    // Copied after the slot was assigned, so the event carries the player number.
    e.device = *state.devices().find_device(seen.dev);
    out.push_back(std::move(e));
    return ids_.emplace(pad, seen).first->second;
}

void GamepadBridge::translate(std::uint64_t pad, Seen& seen, std::vector<InputEvent>& out) {
    for (std::size_t b = 0; b < seen.buttons.size(); ++b) {
        const bool now = ctx_->pressed(pad, static_cast<PadButton>(b));
        if (now == seen.buttons[b]) continue;
        seen.buttons[b] = now;
        InputEvent e;
        e.kind = InputEvent::Button;
        e.dev = seen.dev;
        e.index = kButtonIndex[b];
        e.pressed = now;
        out.push_back(e);
    }
    for (std::size_t a = 0; a < seen.axes.size(); ++a) {
        const float now = ctx_->axis(pad, static_cast<PadAxis>(a));
        // NaN differs even from itself; without the second test an axis stuck at NaN would send an
        // event each time.
        if (now == seen.axes[a] || (std::isnan(now) && std::isnan(seen.axes[a]))) continue;
        // Stores the library's own sign, before any flip, because the next comparison is made
        // against the library's value.
        seen.axes[a] = now;
        InputEvent e;
        e.kind = InputEvent::Axis;
        e.dev = seen.dev;
        e.index = kAxisRoute[a].axis;
        e.value = kAxisRoute[a].negate ? -now : now;
        out.push_back(e);
    }
}

void GamepadBridge::poll(InputState& state) {
    std::vector<InputEvent> pending;
    const std::vector<platform::PadInfo> list = ctx_->pads();
    // Pads the library lists are known before their first event, so the
    // first seen holds the lowest slot.
    for (const platform::PadInfo& p : list)
        if (p.connected) known(state, p.id, list, pending);
    while (std::optional<std::uint64_t> pad = ctx_->next_event()) translate(*pad, known(state, *pad, list, pending), pending);
    for (auto& [pad_id, seen] : ids_) {
        // Copied: clang 14 cannot capture a structured binding.
        const auto pad = pad_id;
        const bool listed =
            std::any_of(list.begin(), list.end(), [&](const platform::PadInfo& p) { return p.id == pad && p.connected; });
        const DeviceInfo* d = state.devices().find_device(seen.dev);
        // ids_ keeps entries of pads that are gone, so the connected flag is what stops a second
        // Disconnected event on the next poll.
        if (listed || d == nullptr || !d->connected) continue;
        state.devices().mark_device_disconnected(seen.dev);
        InputEvent e;
        e.kind = InputEvent::Disconnected;
        e.dev = seen.dev;
        pending.push_back(e);
    }
    for (const InputEvent& e : pending) state.apply_event(e);
}

namespace {

class InputRuntime final : public gfx::PadRuntime {
public:
    InputRuntime(std::unique_ptr<platform::GamepadLibrary> library, std::unique_ptr<platform::GamepadContext> ctx)
        : library_(std::move(library)), state_(4), bridge_(std::move(ctx)) {}
    void frame_reset() override { state_.frame_reset(); }
    void pump_events() override { bridge_.poll(state_); }
    void update_timers(float dt) override { state_.update(dt); }
    std::uint64_t pad_count() const override { return state_.devices().connected_count(); }
    std::size_t pad_records() const override { return state_.gamepads().size(); }
    // An unknown button reads as not held, but pad is not checked: it must be below pad_records().
    bool held(std::size_t pad, std::uint8_t button) const override {
        return button < kPadButtons && state_.gamepads()[pad].buttons[button].down;
    }
    bool held_before(std::size_t pad, std::uint8_t button) const override {
        return button < kPadButtons && state_.gamepads()[pad].buttons[button].was_down;
    }
    float axis(std::size_t pad, std::uint8_t axis) const override {
        return axis < kPadAxes ? state_.gamepads()[pad].axes[axis] : 0.0f;
    }
    bool connected_pad(std::uint8_t id) const override { return state_.devices().find_connected_pad(id) != nullptr; }

private:
    // Declared before bridge_ and so destroyed after it: the context inside the bridge goes away
    // while its library still exists.
    std::unique_ptr<platform::GamepadLibrary> library_;
    InputState state_;
    GamepadBridge bridge_;
};

}  // namespace

std::unique_ptr<gfx::PadRuntime> input_runtime_open(std::unique_ptr<platform::GamepadLibrary> library) {
    if (!library) return nullptr;
    // The context is created before the library is moved into the runtime. Failure at either step
    // gives nullptr, and no runtime is built.
    std::unique_ptr<platform::GamepadContext> ctx = library->create();
    if (!ctx) return nullptr;
    return std::make_unique<InputRuntime>(std::move(library), std::move(ctx));
}

}  // namespace tovu::game
