#pragma once
// The gamepad input library: connected pads, their input events, button and
// axis state, and force-feedback effects.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovu::platform {

enum class PadButton : uint8_t {
  South, East, West, North, LeftBumper, RightBumper, LeftTrigger, RightTrigger,
  Select, Start, LeftStick, RightStick, DpadUp, DpadDown, DpadLeft, DpadRight, Guide,
  Count
};
enum class PadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

struct PadInfo {
  uint64_t id = 0;
  std::string name;
  bool connected = false;
  bool force_feedback = false;
  std::string mapping;  // where the button mapping comes from: "SdlMappings", "Driver" or "None"
};

// A playing force-feedback effect; destroying it stops it.
class RumbleEffect {
 public:
  virtual ~RumbleEffect() = default;
};

class GamepadContext {
 public:
  virtual ~GamepadContext() = default;
  // Connected gamepads in a stable order.
  virtual std::vector<PadInfo> pads() = 0;
  // Takes the next pending input event, applies it to the pad states and
  // returns the pad it came from; nullopt when none is pending.
  virtual std::optional<uint64_t> next_event() = 0;
  virtual bool pressed(uint64_t pad, PadButton button) = 0;
  virtual float axis(uint64_t pad, PadAxis axis) = 0;
  // Builds and starts an effect of a strong and a weak motor, each played for
  // `ticks` ticks of 50 ms; nullptr when it cannot be built.
  virtual std::unique_ptr<RumbleEffect> play_rumble(uint64_t pad, uint16_t strong, uint16_t weak, uint32_t ticks) = 0;
};

class GamepadLibrary {
 public:
  virtual ~GamepadLibrary() = default;
  virtual std::string name() const = 0;
  // nullptr when the library cannot start (tried again at the next use).
  virtual std::unique_ptr<GamepadContext> create() = 0;
};

}  // namespace tovu::platform
