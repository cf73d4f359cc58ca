#pragma once
// A scripted gamepad library for tests: pads are added, their buttons and
// axes changed by queued events, and rumble effects are recorded.
#include <map>
#include <memory>

#include "platform/gamepad.h"

namespace tovu::platform {

struct HeadlessPadState;

class HeadlessGamepads final : public GamepadLibrary {
 public:
  HeadlessGamepads();
  ~HeadlessGamepads() override;
  std::string name() const override { return "headless"; }
  std::unique_ptr<GamepadContext> create() override;

  // Script.
  void fail_create(bool fail);
  void add_pad(uint64_t id, const std::string& name, bool force_feedback = true);
  void set_button(uint64_t id, PadButton button, bool down);  // queued as an event
  void set_axis(uint64_t id, PadAxis axis, float value);      // queued as an event
  void set_connected(uint64_t id, bool connected);            // still listed when unplugged
  // Observation.
  int rumbles_started() const;
  int rumbles_playing() const;
  uint16_t last_strong() const;
  uint16_t last_weak() const;
  uint32_t last_ticks() const;

 private:
  std::shared_ptr<HeadlessPadState> state_;
};

}  // namespace tovu::platform
