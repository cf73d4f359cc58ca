#pragma once
// Gamepads as tovu programs read them: one active pad followed through the
// gamepad library (with rumble), and the pad runtime of the game runtime.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/gamepad.h"

namespace tovu::gfx {

// Follows the pad the user touched last. One per thread in the runtime.
class GamepadState {
 public:
  GamepadState(platform::GamepadLibrary& library, platform::Clock& clock) : lib_(library), clock_(clock) {}

  void poll();
  bool any();
  void status_text(std::string& out);
  void start_rumble(uint16_t strong, uint16_t weak, uint32_t duration_ms);
  // Exact, case-sensitive names: a b x y l1 r1 l2 r2 l3 r3 start select dup ddown dleft dright.
  bool button(std::string_view name);
  // lx ly rx ry l2 r2; 0 for an unknown name or no active pad.
  float axis(std::string_view name);
  // True for exactly one poll after Start went down.
  bool start_edge() const { return ctx_ && start_edge_; }
  size_t rumbles_running() const { return effects_.size(); }

 private:
  bool ensure();

  platform::GamepadLibrary& lib_;
  platform::Clock& clock_;
  std::unique_ptr<platform::GamepadContext> ctx_;
  std::optional<uint64_t> active_;
  struct Running {
    std::unique_ptr<platform::RumbleEffect> effect;
    int64_t expiry_ns;
  };
  std::vector<Running> effects_;
  bool start_edge_ = false, start_prev_ = false;
};

// Rumble built-in arguments: strength 0..1 to a motor magnitude, and the
// duration in whole milliseconds.
uint16_t rumble_magnitude(float strength);
uint32_t rumble_duration_ms(double ms);

// Button names of the pad built-ins (ASCII-lowercased first); index 0..16.
std::optional<uint8_t> pad_button_index(std::string_view name);

// What the pad built-ins need of the game runtime's pad runtime.
class PadRuntime {
 public:
  virtual ~PadRuntime() = default;
  virtual void frame_reset() = 0;
  virtual void pump_events() = 0;
  virtual void update_timers(float dt) = 0;
  virtual uint64_t pad_count() const = 0;
  virtual size_t pad_records() const = 0;
  virtual bool held(size_t pad, uint8_t button) const = 0;
  virtual bool held_before(size_t pad, uint8_t button) const = 0;
  virtual float axis(size_t pad, uint8_t axis) const = 0;
  virtual bool connected_pad(uint8_t id) const = 0;
};

// Creates the game runtime's pad runtime for up to four pads. The game
// runtime's input devices are not built yet: until they are this answers
// nullptr, so the pad built-ins report no pads.
std::unique_ptr<PadRuntime> input_library_init();

// The interpreter's pad input: absent until a pad_poll creates it.
struct PadInput {
  std::unique_ptr<PadRuntime> runtime;
};
uint64_t pad_poll(PadInput& input);
bool pad_button_held(const PadInput& input, uint64_t pad, uint8_t index);
bool pad_button_pressed(const PadInput& input, uint64_t pad, uint8_t index);
double pad_axis_value(const PadInput& input, uint64_t pad, uint8_t axis);
bool pad_connected(const PadInput& input, uint64_t pad);
uint64_t pad_count(const PadInput& input);

}  // namespace tovu::gfx
