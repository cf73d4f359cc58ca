#pragma once
// Chooses the real (SDL) or headless window facility and gamepad library:
// TOVU_HEADLESS set to anything but "" or "0" selects the headless ones.
#include <memory>

#include "platform/gamepad.h"
#include "platform/headless_window.h"
#include "platform/window.h"

namespace tovu::platform {

std::unique_ptr<WindowSystem> make_window_system();
std::unique_ptr<GamepadLibrary> make_gamepad_library();

}  // namespace tovu::platform
